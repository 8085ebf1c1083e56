#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QUrl>

class QTcpServer;
class QTcpSocket;

namespace pelmar {

// A film that arrives from the web as it loads, handed to the player
// through a loopback address only the player knows (127.0.0.1, a random
// port and a random 128-bit path): the player reads it as it would a web
// film, from any place that has arrived, waiting at the edge for more. The
// bytes stay in memory (nothing of the film is written to disk) and go
// with the stream.
class FilmStream final : public QObject {
    Q_OBJECT

public:
    // `name` ends the address, so the player knows the film's type.
    explicit FilmStream(const QString& name, QObject* parent = nullptr);
    ~FilmStream() override;

    // The address to play; empty when no loopback port could be had.
    QUrl url() const { return m_url; }

    // The whole film's length when the web server announced it (-1: unknown).
    void setLength(qint64 length);
    void append(const QByteArray& piece);
    // Everything arrived; or the load failed and the film ends where it is.
    void finish();
    qint64 received() const { return m_bytes.size(); }
    bool finished() const { return m_finished; }
    // The most the player has asked for so far (how far it read).
    qint64 served() const { return m_served; }

private:
    struct Reader;
    void accept();
    void readRequest(Reader& reader);
    void pump(Reader& reader);
    void drop(QTcpSocket* socket);

    QTcpServer* m_server = nullptr;
    QUrl m_url;
    QByteArray m_path;
    QByteArray m_type;
    QByteArray m_bytes;
    qint64 m_length = -1;
    bool m_finished = false;
    qint64 m_served = 0;
    QList<Reader*> m_readers;
};

} // namespace pelmar
