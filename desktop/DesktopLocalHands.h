#pragma once

#include "core/base/CancelToken.h"
#include "core/base/Clock.h"
#include "core/base/SharedTask.h"

#include <QDeadlineTimer>
#include <QFuture>
#include "core/localexec/LocalToolPermission.h"

#include <functional>
#include <memory>
#include <optional>

#include <qcorotask.h>

class QObject;

namespace pelmar {

class Gateway;
class LocalToolApprovals;

// Switches local execution on and off: runs one provider loop for the
// gateway it is given, on a thread of the provider's own (with its own HTTP
// client), replaces it when the gateway changes and cancels it on request.
// A replaced loop finishes its shutdown beside the new one. Used on the
// gateway's (the GUI) thread.
class DesktopLocalHands {
public:
    struct Options {
        std::shared_ptr<LocalToolApprovals> approvals;
        std::function<LocalToolPermission()> permission;
        Clock* clock = &Clock::system();
        Sleeper* sleeper = &Sleeper::system();
    };

    explicit DesktopLocalHands(Options options);
    ~DesktopLocalHands();

    // The application's one instance, over the shared approvals and the
    // stored permission.
    static DesktopLocalHands& shared();

    // Makes sure a provider loop serves exactly `gateway`.
    void start(const std::shared_ptr<Gateway>& gateway);
    // Cancels the loop without waiting.
    void cancel();
    // Cancels the loop and waits until it has shut down (background shells
    // stopped, running requests ended).
    QCoro::Task<> stop();
    // At quit: cancels the loop and waits until it has shut down or the
    // deadline passes, handling the GUI thread's events meanwhile (the loop
    // posts its gateway calls there). Whether it ended in time.
    bool stopWithin(QDeadlineTimer deadline);
    bool isRunning() const { return m_loop.has_value(); }

private:
    struct Loop {
        CancelToken token;
        QFuture<void> done;
    };

    Options m_options;
    std::optional<Loop> m_loop;
    std::weak_ptr<Gateway> m_gateway;
    const Gateway* m_gatewayIdentity = nullptr;
};

} // namespace pelmar
