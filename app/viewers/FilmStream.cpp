#include "app/viewers/private/FilmStream.h"

#include "core/viewers/FilePreview.h"

#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>

namespace pelmar {

namespace {

// What the player may ask at once, and how much waits in a socket.
constexpr qsizetype filmStreamRequestCap = 8192;
constexpr qint64 filmStreamChunk = 256 * 1024;
constexpr qint64 filmStreamQueued = 1024 * 1024;
constexpr int filmStreamReaders = 8;

QByteArray filmStreamType(const QString& name)
{
    const std::optional<QString> ext = FilePreview::fileExtension(name);
    if (ext == u"webm")
        return "video/webm";
    if (ext == u"mp4" || ext == u"m4v")
        return "video/mp4";
    if (ext == u"mov")
        return "video/quicktime";
    if (ext == u"ogv")
        return "video/ogg";
    return "application/octet-stream";
}

} // namespace

struct FilmStream::Reader {
    QTcpSocket* socket = nullptr;
    QByteArray request;
    bool serving = false;
    qint64 offset = 0;
    // One past the last byte to send; -1: to the end, whenever that is.
    qint64 end = -1;
};

FilmStream::FilmStream(const QString& name, QObject* parent) : QObject(parent), m_type(filmStreamType(name))
{
    m_server = new QTcpServer(this);
    // Loopback only: nothing off this computer reaches the film.
    if (!m_server->listen(QHostAddress::LocalHost, 0))
        return;
    quint32 secret[4];
    QRandomGenerator::system()->fillRange(secret);
    const QByteArray token = QByteArray(reinterpret_cast<const char*>(secret), sizeof secret).toHex();
    QString safe = name;
    safe.replace(u'/', u'-').replace(u'\\', u'-');
    if (safe.isEmpty())
        safe = QStringLiteral("film");
    m_path = "/" + token + "/" + QUrl::toPercentEncoding(safe);
    m_url = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server->serverPort()) + QString::fromLatin1(m_path));
    connect(m_server, &QTcpServer::newConnection, this, &FilmStream::accept);
}

FilmStream::~FilmStream()
{
    for (Reader* reader : std::as_const(m_readers)) {
        reader->socket->disconnect(this);
        reader->socket->abort();
        delete reader;
    }
}

void FilmStream::setLength(qint64 length)
{
    m_length = length;
}

void FilmStream::append(const QByteArray& piece)
{
    if (m_finished || piece.isEmpty())
        return;
    m_bytes += piece;
    const QList<Reader*> readers = m_readers;
    for (Reader* reader : readers)
        pump(*reader);
}

void FilmStream::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    // What never came is not coming: the film ends where it is.
    m_length = m_bytes.size();
    const QList<Reader*> readers = m_readers;
    for (Reader* reader : readers)
        pump(*reader);
}

void FilmStream::accept()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        if (m_readers.size() >= filmStreamReaders) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto* reader = new Reader;
        reader->socket = socket;
        socket->setParent(this);
        m_readers.append(reader);
        connect(socket, &QTcpSocket::readyRead, this, [this, reader] { readRequest(*reader); });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, reader] { pump(*reader); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { drop(socket); });
    }
}

void FilmStream::drop(QTcpSocket* socket)
{
    for (qsizetype i = 0; i < m_readers.size(); ++i)
        if (m_readers[i]->socket == socket) {
            delete m_readers.takeAt(i);
            break;
        }
    socket->disconnect(this);
    socket->deleteLater();
}

void FilmStream::readRequest(Reader& reader)
{
    if (reader.serving) {
        reader.socket->readAll();
        return;
    }
    reader.request += reader.socket->read(filmStreamRequestCap + 1 - reader.request.size());
    const qsizetype headEnd = reader.request.indexOf("\r\n\r\n");
    if (headEnd < 0) {
        if (reader.request.size() > filmStreamRequestCap)
            reader.socket->abort();
        return;
    }
    reader.serving = true;
    const QList<QByteArray> lines = reader.request.left(headEnd).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    const QByteArray method = first.value(0);
    const auto answer = [&](const QByteArray& status, const QByteArray& headers) {
        reader.socket->write("HTTP/1.1 " + status + "\r\nConnection: close\r\nCache-Control: no-store\r\n" + headers
                             + "\r\n");
    };
    if ((method != "GET" && method != "HEAD") || first.value(1) != m_path) {
        answer("404 Not Found", "Content-Length: 0\r\n");
        reader.socket->disconnectFromHost();
        return;
    }
    qint64 from = 0;
    qint64 to = -1;
    bool ranged = false;
    for (const QByteArray& line : lines) {
        const qsizetype colon = line.indexOf(':');
        if (colon < 0 || line.left(colon).trimmed().toLower() != "range")
            continue;
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (!value.startsWith("bytes=") || value.contains(','))
            break;
        const QList<QByteArray> ends = value.mid(6).split('-');
        bool ok = false;
        from = ends.value(0).toLongLong(&ok);
        if (!ok || from < 0)
            from = 0;
        else
            ranged = true;
        if (const QByteArray last = ends.value(1).trimmed(); !last.isEmpty())
            to = last.toLongLong(&ok) + 1;
        if (!ok)
            to = -1;
    }
    const qint64 total = m_length;
    QByteArray headers = "Content-Type: " + m_type + "\r\n";
    if (total < 0) {
        // Of unknown length, the film is read from its start, once.
        from = 0;
        to = -1;
        answer("200 OK", headers);
    } else {
        headers += "Accept-Ranges: bytes\r\n";
        if (ranged && from >= total && total > 0) {
            answer("416 Range Not Satisfiable", "Content-Range: bytes */" + QByteArray::number(total) + "\r\n");
            reader.socket->disconnectFromHost();
            return;
        }
        to = to < 0 || to > total ? total : to;
        if (ranged) {
            answer("206 Partial Content", headers + "Content-Range: bytes " + QByteArray::number(from) + "-"
                                              + QByteArray::number(to - 1) + "/" + QByteArray::number(total)
                                              + "\r\nContent-Length: " + QByteArray::number(to - from) + "\r\n");
        } else {
            from = 0;
            answer("200 OK", headers + "Content-Length: " + QByteArray::number(total) + "\r\n");
        }
    }
    reader.offset = from;
    reader.end = to;
    if (method == "HEAD") {
        reader.socket->disconnectFromHost();
        return;
    }
    pump(reader);
}

void FilmStream::pump(Reader& reader)
{
    if (!reader.serving || reader.socket->state() != QAbstractSocket::ConnectedState)
        return;
    const qint64 available = reader.end < 0 ? m_bytes.size() : std::min<qint64>(reader.end, m_bytes.size());
    while (reader.offset < available && reader.socket->bytesToWrite() < filmStreamQueued) {
        const qint64 n = std::min(filmStreamChunk, available - reader.offset);
        reader.socket->write(m_bytes.constData() + reader.offset, n);
        reader.offset += n;
        m_served = std::max(m_served, reader.offset);
    }
    const bool done = reader.end >= 0 ? reader.offset >= reader.end : m_finished && reader.offset >= m_bytes.size();
    if (done || (m_finished && reader.offset >= m_bytes.size()))
        reader.socket->disconnectFromHost();
}

} // namespace pelmar

#include "private/moc_FilmStream.cpp"
