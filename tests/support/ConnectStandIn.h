#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <functional>

namespace pelmar::test {

// A raw HTTP/1.1 server on 127.0.0.1 that answers each request with a
// script, byte for byte: the status line and header fields, then body bytes
// in whatever pieces the script asks for (one byte at a time, say), then a
// close or a hold. It runs on the test's thread and its event loop, so it
// can stand in for the computer service's enveloped streams and their
// faults.
class ConnectStandIn : public QObject {
public:
    struct Request {
        QByteArray method;
        QByteArray path;
        QMap<QByteArray, QByteArray> headers; // names lower-cased
        QByteArray body;
    };

    // What to answer: a status, then body pieces written in order (each
    // after the previous was handed to the socket and the event loop ran),
    // then a close unless `hold` keeps the connection open.
    struct Answer {
        int status = 200;
        QList<QByteArray> pieces;
        bool hold = false;
    };

    using Script = std::function<Answer(const Request&)>;

    explicit ConnectStandIn(Script script);
    ~ConnectStandIn() override;

    QUrl url(const QString& path = {}) const;
    QList<Request> requests() const { return m_requests; }
    // Connections still open (a held answer, or one the client has not
    // closed yet).
    int openConnections() const;

    // Splits `bytes` into one-byte pieces.
    static QList<QByteArray> bytewise(const QByteArray& bytes);

private:
    void serve(QTcpSocket* socket);
    void writePieces(QPointer<QTcpSocket> socket, QList<QByteArray> pieces, bool hold);

    Script m_script;
    QTcpServer m_server;
    QList<Request> m_requests;
    QList<QPointer<QTcpSocket>> m_sockets;
};

} // namespace pelmar::test
