#include "support/ConnectStandIn.h"

#include <QTimer>

namespace pelmar::test {

ConnectStandIn::ConnectStandIn(Script script) : m_script(std::move(script))
{
    m_server.listen(QHostAddress::LocalHost);
    QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            m_sockets.append(socket);
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
                buffer->append(socket->readAll());
                const qsizetype headerEnd = buffer->indexOf("\r\n\r\n");
                if (headerEnd < 0 || socket->property("served").toBool())
                    return;
                Request request;
                const QList<QByteArray> lines = buffer->left(headerEnd).split('\n');
                const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
                request.method = first.value(0);
                request.path = first.value(1);
                for (qsizetype i = 1; i < lines.size(); ++i) {
                    const qsizetype colon = lines[i].indexOf(':');
                    if (colon > 0)
                        request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
                }
                const qsizetype length = request.headers.value("content-length").toLongLong();
                if (buffer->size() < headerEnd + 4 + length)
                    return; // the body is still coming
                request.body = buffer->mid(headerEnd + 4, length);
                socket->setProperty("served", true);
                m_requests.append(request);
                const Answer answer = m_script(request);
                QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + " Status\r\n";
                if (answer.status >= 200 && answer.status < 300)
                    head += "content-type: application/connect+json\r\nconnection: close\r\n\r\n";
                else
                    head += "content-type: application/json\r\ncontent-length: 2\r\nconnection: close\r\n\r\n{}";
                socket->write(head);
                writePieces(socket, answer.pieces, answer.hold);
            });
        }
    });
}

ConnectStandIn::~ConnectStandIn()
{
    for (const auto& socket : m_sockets) {
        if (socket)
            socket->abort();
    }
}

QUrl ConnectStandIn::url(const QString& path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
}

int ConnectStandIn::openConnections() const
{
    int open = 0;
    for (const auto& socket : m_sockets) {
        if (socket && socket->state() == QAbstractSocket::ConnectedState)
            ++open;
    }
    return open;
}

QList<QByteArray> ConnectStandIn::bytewise(const QByteArray& bytes)
{
    QList<QByteArray> pieces;
    for (char byte : bytes)
        pieces.append(QByteArray(1, byte));
    return pieces;
}

void ConnectStandIn::writePieces(QPointer<QTcpSocket> socket, QList<QByteArray> pieces, bool hold)
{
    if (!socket)
        return;
    if (pieces.isEmpty()) {
        if (!hold)
            socket->disconnectFromHost();
        return;
    }
    socket->write(pieces.takeFirst());
    socket->flush();
    QTimer::singleShot(1, this, [this, socket, pieces, hold] { writePieces(socket, pieces, hold); });
}

} // namespace pelmar::test
