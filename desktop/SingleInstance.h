#pragma once

#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

namespace pelmar {

// One running application per user. A later launch hands its link (or
// nothing, just "come forward") to the first over a local socket that only
// this user can reach, and exits. The running one reads one line of at
// most 4 KiB from each caller it trusts (same user, checked on the socket)
// and reports it.
class SingleInstance final : public QObject {
    Q_OBJECT

public:
    static constexpr qsizetype maxLine = 4096;

    // The socket's address: in the user's runtime folder, else in the
    // temporary folder under the user's id.
    static QString defaultName();

    explicit SingleInstance(QString name = defaultName(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // Tells a running instance about `link`; true when one took it (then
    // this process should end).
    bool handOver(const QString& link, int timeoutMs = 2000) const;
    // Starts answering later launches; false when the socket can't be made.
    bool listen();
    const QString& name() const { return m_name; }

    // The peer of a connected local socket runs as this user.
    static bool peerIsThisUser(qintptr descriptor);

Q_SIGNALS:
    // A later launch: its link, empty when it had none.
    void received(const QString& link);

private:
    void take(QLocalSocket* socket);

    QString m_name;
    QLocalServer* m_server = nullptr;
};

} // namespace pelmar
