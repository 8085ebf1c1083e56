#include "support/LoopbackServer.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>

#include <httplib.h>

#include <stdexcept>

namespace pelmar::test {

std::optional<QString> makeLoopbackCertificate(const QString& folder)
{
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty())
        return QStringLiteral("openssl is not on the path");
    const QDir dir(folder);
    QProcess make;
    make.setProcessChannelMode(QProcess::MergedChannels);
    make.start(openssl, {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                         QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                         QStringLiteral("1"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                         QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1,DNS:pictures.test"),
                         QStringLiteral("-keyout"), dir.filePath(QStringLiteral("key.pem")), QStringLiteral("-out"),
                         dir.filePath(QStringLiteral("cert.pem"))});
    if (!make.waitForFinished(30000))
        return QStringLiteral("openssl did not finish");
    if (make.exitStatus() != QProcess::NormalExit || make.exitCode() != 0)
        return QStringLiteral("openssl failed: ") + QString::fromLocal8Bit(make.readAll()).trimmed();
    return std::nullopt;
}

LoopbackServer::LoopbackServer() : m_server(std::make_unique<httplib::Server>())
{
    // One request per connection: the server then never lingers in a
    // keep-alive wait when it stops.
    m_server->set_keep_alive_max_count(1);
}

LoopbackServer::LoopbackServer(const QString& certificatePath, const QString& keyPath)
    : m_server(std::make_unique<httplib::SSLServer>(certificatePath.toLocal8Bit().constData(),
                                                     keyPath.toLocal8Bit().constData())),
      m_secure(true)
{
    m_server->set_keep_alive_max_count(1);
}

LoopbackServer::~LoopbackServer()
{
    stop();
}

httplib::Server& LoopbackServer::http()
{
    return *m_server;
}

void LoopbackServer::start()
{
    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0)
        throw std::runtime_error("no free loopback port");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    while (!m_server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void LoopbackServer::stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable()) {
        m_server->stop();
        m_thread.join();
    }
}

QString LoopbackServer::base() const
{
    return (m_secure ? QStringLiteral("https://127.0.0.1:%1") : QStringLiteral("http://127.0.0.1:%1")).arg(m_port);
}

QUrl LoopbackServer::url(const QString& path) const
{
    return QUrl(base() + path);
}

bool LoopbackServer::holdUntilReleased(std::unique_lock<std::mutex>& lock, const std::function<bool()>& until)
{
    const quint64 releases = m_releases;
    m_changed.wait(lock, [&] { return m_stopping || m_releases != releases || (until && until()); });
    return !m_stopping;
}

void LoopbackServer::release()
{
    {
        std::lock_guard lock(m_mutex);
        ++m_releases;
    }
    m_changed.notify_all();
}

} // namespace pelmar::test
