#pragma once

#include "core/account/LoopbackSignIn.h"
#include "core/base/Clock.h"

#include <QObject>

#include <coroutine>
#include <memory>
#include <optional>

namespace pelmar {

// A one-shot listener for the browser's return from a connector's sign-in:
// it listens on the loopback addresses only (127.0.0.1 and ::1) at the
// loopback port, answers the one request that carries its state with a
// redirect to the finish address, and hands that answer to one waiting
// caller. Every other request gets the 404 reply; the catcher keeps
// listening until it is stopped.
//
// Lives on the thread that starts it, whose event loop serves its
// connections; `stop` may be called from any thread.
class LoopbackCatcher : public QObject, public std::enable_shared_from_this<LoopbackCatcher> {
public:
    // Listens for `state`, trying up to five times 250 ms apart while the
    // port (on either address) is taken; none when it stays taken.
    static QCoro::Task<std::shared_ptr<LoopbackCatcher>> start(QString state, QString finish,
                                                               Sleeper& sleeper = Sleeper::system(),
                                                               quint16 port = LoopbackSignIn::port);
    ~LoopbackCatcher() override;

    // The caught answer; at once when it is already in (even after a stop),
    // none once the catcher is stopped without one. One caller at a time.
    QCoro::Task<std::optional<LoopbackSignIn::Answer>> answer();
    // Stops listening and ends a pending `answer` with none. Final; later
    // calls do nothing.
    void stop();

    bool isListening() const;

private:
    class Server;
    class Connection;
    struct Wait;

    LoopbackCatcher(QString state, QString finish);
    bool listen(quint16 port);
    // The reply to one request's bytes: the redirect for the first that
    // carries the state (caught as the answer), the 404 for any other.
    QByteArray reply(const QByteArray& received);
    void resumeWaiter();

    const QString m_state;
    const QString m_finish;
    std::unique_ptr<Server> m_ipv4;
    std::unique_ptr<Server> m_ipv6;
    std::optional<LoopbackSignIn::Answer> m_caught;
    bool m_stopped = false;
    std::coroutine_handle<> m_waiting;
};

} // namespace pelmar
