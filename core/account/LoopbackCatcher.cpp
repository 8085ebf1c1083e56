#include "core/account/LoopbackCatcher.h"

#include <QMetaObject>
#include <QTcpSocket>
#include <QThread>

namespace pelmar {

namespace {

// Reads come in pieces of at most this many bytes, and a request is read
// once its first line has ended or this many bytes are in, so a connection
// never holds more than twice this.
constexpr qint64 readLimit = 16384;

} // namespace

// The bytes one connection has sent so far.
struct LoopbackCatcher::Connection {
    QByteArray received;
    bool answered = false;
};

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
    : m_state(std::move(state)), m_finish(std::move(finish)), m_ipv4(this), m_ipv6(this)
{
}

LoopbackCatcher::~LoopbackCatcher() = default;

bool LoopbackCatcher::listen(quint16 port)
{
    // Loopback addresses only; Qt asks for address reuse (so a port whose
    // last connections linger can be taken again), never for port sharing.
    if (!m_ipv4.listen(QHostAddress::LocalHost, port))
        return false;
    if (!m_ipv6.listen(QHostAddress::LocalHostIPv6, port) && m_ipv6.serverError() == QAbstractSocket::AddressInUseError) {
        m_ipv4.close();
        return false;
    }
    // Without an IPv6 loopback on this machine, IPv4 alone serves.
    connect(&m_ipv4, &QTcpServer::newConnection, this, [this] { serve(m_ipv4); });
    connect(&m_ipv6, &QTcpServer::newConnection, this, [this] { serve(m_ipv6); });
    return true;
}

bool LoopbackCatcher::isListening() const
{
    return m_ipv4.isListening() || m_ipv6.isListening();
}

void LoopbackCatcher::serve(QTcpServer& server)
{
    while (QTcpSocket* socket = server.nextPendingConnection()) {
        socket->setReadBufferSize(readLimit);
        auto connection = std::make_shared<Connection>();
        connect(socket, &QIODevice::readyRead, this, [this, socket, connection] { read(socket, connection, false); });
        connect(socket, &QAbstractSocket::disconnected, this, [this, socket, connection] { read(socket, connection, true); });
        connect(socket, &QAbstractSocket::errorOccurred, this, [this, socket, connection] { read(socket, connection, true); });
        read(socket, connection, false);
    }
}

void LoopbackCatcher::read(QTcpSocket* socket, const std::shared_ptr<Connection>& connection, bool ended)
{
    if (connection->answered)
        return;
    for (;;) {
        const qint64 count = std::min(socket->bytesAvailable(), readLimit);
        if (count > 0)
            connection->received += socket->read(count);
        if (ended || connection->received.contains('\n') || connection->received.size() >= readLimit)
            break;
        if (count <= 0 || socket->bytesAvailable() <= 0)
            return;
    }
    connection->answered = true;
    reply(socket, connection->received);
}

void LoopbackCatcher::reply(QTcpSocket* socket, const QByteArray& received)
{
    const std::optional<LoopbackSignIn::Answer> answer = LoopbackSignIn::parseRequest(QString::fromUtf8(received));
    const bool matches = answer && answer->state == m_state && !m_caught;
    if (matches)
        m_caught = answer;
    socket->write(matches ? LoopbackSignIn::redirectReply(m_finish) : LoopbackSignIn::notFoundReply());
    socket->flush();
    // The reply outlives the catcher: a caller that stops and drops it as
    // soon as the answer is in must not cut the browser's redirect short.
    socket->disconnect(this);
    socket->setParent(nullptr);
    connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    socket->disconnectFromHost();
    if (socket->state() == QAbstractSocket::UnconnectedState)
        socket->deleteLater();
    if (matches)
        resumeWaiter();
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
    m_ipv4.close();
    m_ipv6.close();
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
