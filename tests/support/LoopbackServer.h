#pragma once

#include <QString>
#include <QUrl>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace httplib {
class Server;
}

namespace pelmar::test {

// Makes a self-signed certificate for 127.0.0.1 (and the name pictures.test,
// which tests that resolve names themselves point there) with openssl, as cert.pem
// and key.pem in `folder`, for an https LoopbackServer; what went wrong
// when it could not (openssl missing or failing).
std::optional<QString> makeLoopbackCertificate(const QString& folder);

// A real HTTP server on 127.0.0.1 at a free port, running in its own thread:
// register handlers on `http()`, then `start()`. Handlers run on server
// threads, so state they share with the test needs a lock (`mutex()`).
// Handlers that hold a request open wait with `holdUntilReleased`, which
// `release()` and the server's stop end, so the server always shuts down.
class LoopbackServer {
public:
    LoopbackServer();
    // An https server with the given PEM certificate and key.
    LoopbackServer(const QString& certificatePath, const QString& keyPath);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    httplib::Server& http();
    void start();
    void stop();

    int port() const { return m_port; }
    // http://127.0.0.1:<port> followed by `path`.
    QUrl url(const QString& path = {}) const;
    QString base() const;

    std::mutex& mutex() { return m_mutex; }
    // Blocks a handler until `release()`, the server's stop, or `wake()` with
    // `until` holding (checked under `mutex()`); answers whether the server
    // is still running. Called with `lock` held on `mutex()`.
    bool holdUntilReleased(std::unique_lock<std::mutex>& lock, const std::function<bool()>& until = {});
    // Ends every hold.
    void release();
    // Re-checks the holds' conditions.
    void wake() { m_changed.notify_all(); }

private:
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
    bool m_secure = false;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    quint64 m_releases = 0;
    bool m_stopping = false;
};

} // namespace pelmar::test
