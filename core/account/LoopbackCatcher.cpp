#include "core/account/LoopbackCatcher.h"

#include <QMetaObject>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace pelmar {

namespace {

// A request is read once its first line has ended, its sender has closed its
// side, or this many bytes are in, so a connection never holds more.
constexpr qsizetype readLimit = 16384;

// How long a connection may linger after its reply before it is closed
// whatever the browser does.
constexpr int lingerMs = 10000;

} // namespace

// A listener that hands each accepted socket to a `Connection` of its own.
class LoopbackCatcher::Server : public QTcpServer {
public:
    explicit Server(LoopbackCatcher* catcher) : m_catcher(catcher) {}

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    LoopbackCatcher* m_catcher;
};

// One browser connection, served on its descriptor directly: a browser may
// send its request and then close its sending side, and Qt's sockets close
// the whole connection on that end of input, before the redirect could be
// written. Here the reply is written whatever the browser's side has done;
// then the sending side is shut, the rest of the input is read and dropped
// (closing with unread input would reset the connection and could cost the
// browser the reply), and the descriptor is closed.
//
// It outlives the catcher: a caller that stops and drops the catcher as soon
// as the answer is in must not cut the browser's redirect short.
class LoopbackCatcher::Connection : public QObject {
public:
    Connection(int descriptor, std::weak_ptr<LoopbackCatcher> catcher)
        : m_fd(descriptor), m_catcher(std::move(catcher)), m_reads(descriptor, QSocketNotifier::Read),
          m_writes(descriptor, QSocketNotifier::Write)
    {
        m_writes.setEnabled(false);
        connect(&m_reads, &QSocketNotifier::activated, this, [this] { readSome(); });
        connect(&m_writes, &QSocketNotifier::activated, this, [this] { writeSome(); });
    }

    ~Connection() override
    {
        m_reads.setEnabled(false);
        m_writes.setEnabled(false);
        ::close(m_fd);
    }

    void readSome()
    {
        for (;;) {
            char chunk[4096];
            const ssize_t count = ::recv(m_fd, chunk, sizeof chunk, 0);
            if (count < 0 && errno == EINTR)
                continue;
            if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                break;
            if (count <= 0) {
                // The browser's side has ended (or failed): answer what came.
                m_inputEnded = true;
                m_reads.setEnabled(false);
                break;
            }
            if (m_reply.isNull()) {
                m_received.append(chunk, std::min<qsizetype>(count, readLimit - m_received.size()));
                if (m_received.contains('\n') || m_received.size() >= readLimit)
                    break;
            }
        }
        if (m_reply.isNull() && (m_inputEnded || m_received.contains('\n') || m_received.size() >= readLimit))
            answer();
        else if (m_inputEnded && m_sent == m_reply.size())
            finish();
    }

private:
    void answer()
    {
        const std::shared_ptr<LoopbackCatcher> catcher = m_catcher.lock();
        if (!catcher) {
            finish();
            return;
        }
        m_reply = catcher->reply(m_received);
        m_received.clear();
        QTimer::singleShot(lingerMs, this, [this] { finish(); });
        writeSome();
    }

    void writeSome()
    {
        while (m_sent < m_reply.size()) {
            const ssize_t count = ::send(m_fd, m_reply.constData() + m_sent, size_t(m_reply.size() - m_sent),
                                         MSG_NOSIGNAL);
            if (count < 0 && errno == EINTR)
                continue;
            if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                m_writes.setEnabled(true);
                return;
            }
            if (count < 0) {
                finish();
                return;
            }
            m_sent += count;
        }
        m_writes.setEnabled(false);
        ::shutdown(m_fd, SHUT_WR);
        if (m_inputEnded)
            finish();
    }

    void finish()
    {
        if (m_finished)
            return;
        m_finished = true;
        m_reads.setEnabled(false);
        m_writes.setEnabled(false);
        deleteLater();
    }

    const int m_fd;
    const std::weak_ptr<LoopbackCatcher> m_catcher;
    QSocketNotifier m_reads;
    QSocketNotifier m_writes;
    QByteArray m_received;
    QByteArray m_reply;
    qsizetype m_sent = 0;
    bool m_inputEnded = false;
    bool m_finished = false;
};

void LoopbackCatcher::Server::incomingConnection(qintptr descriptor)
{
    const int flags = ::fcntl(int(descriptor), F_GETFL);
    ::fcntl(int(descriptor), F_SETFL, flags | O_NONBLOCK);
    auto* connection = new Connection(int(descriptor), m_catcher->weak_from_this());
    connection->readSome();
}

struct LoopbackCatcher::Wait {
    LoopbackCatcher* catcher;
    bool await_ready() const { return catcher->m_caught || catcher->m_stopped; }
    void await_suspend(std::coroutine_handle<> handle) { catcher->m_waiting = handle; }
    void await_resume() const {}
};

QCoro::Task<std::shared_ptr<LoopbackCatcher>> LoopbackCatcher::start(QString state, QString finish, Sleeper& sleeper,
                                                                     quint16 port)
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (attempt > 0) {
            try {
                auto pause = sleeper.sleep(std::chrono::milliseconds(250));
                co_await std::move(pause);
            } catch (...) {
                // A cut pause still leads to the next attempt.
            }
        }
        std::shared_ptr<LoopbackCatcher> catcher(new LoopbackCatcher(state, finish));
        if (catcher->listen(port))
            co_return catcher;
        catcher->stop();
    }
    co_return std::shared_ptr<LoopbackCatcher>();
}

LoopbackCatcher::LoopbackCatcher(QString state, QString finish)
    : m_state(std::move(state)), m_finish(std::move(finish)), m_ipv4(std::make_unique<Server>(this)),
      m_ipv6(std::make_unique<Server>(this))
{
}

LoopbackCatcher::~LoopbackCatcher() = default;

bool LoopbackCatcher::listen(quint16 port)
{
    // Loopback addresses only; Qt asks for address reuse (so a port whose
    // last connections linger can be taken again), never for port sharing.
    if (!m_ipv4->listen(QHostAddress::LocalHost, port))
        return false;
    if (!m_ipv6->listen(QHostAddress::LocalHostIPv6, port) &&
        m_ipv6->serverError() == QAbstractSocket::AddressInUseError) {
        m_ipv4->close();
        return false;
    }
    // Without an IPv6 loopback on this machine, IPv4 alone serves.
    return true;
}

bool LoopbackCatcher::isListening() const
{
    return m_ipv4->isListening() || m_ipv6->isListening();
}

QByteArray LoopbackCatcher::reply(const QByteArray& received)
{
    const std::optional<LoopbackSignIn::Answer> answer = LoopbackSignIn::parseRequest(QString::fromUtf8(received));
    const bool matches = answer && answer->state == m_state && !m_caught;
    if (!matches)
        return LoopbackSignIn::notFoundReply();
    m_caught = answer;
    resumeWaiter();
    return LoopbackSignIn::redirectReply(m_finish);
}

QCoro::Task<std::optional<LoopbackSignIn::Answer>> LoopbackCatcher::answer()
{
    auto self = shared_from_this();
    if (!m_caught && !m_stopped) {
        if (m_waiting) // another caller is already waiting
            co_return std::nullopt;
        Wait wait{this};
        co_await wait;
    }
    co_return std::optional<LoopbackSignIn::Answer>(m_caught);
}

void LoopbackCatcher::stop()
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [this] { stop(); }, Qt::QueuedConnection);
        return;
    }
    if (m_stopped)
        return;
    m_stopped = true;
    m_ipv4->close();
    m_ipv6->close();
    resumeWaiter();
}

void LoopbackCatcher::resumeWaiter()
{
    // Resumed from the event loop, never inside a socket's signal: the
    // waiter may stop and drop the catcher at once.
    if (std::coroutine_handle<> handle = std::exchange(m_waiting, nullptr))
        QMetaObject::invokeMethod(this, [handle] { handle.resume(); }, Qt::QueuedConnection);
}

} // namespace pelmar
