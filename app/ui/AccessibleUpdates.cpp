#include "app/ui/AccessibleUpdates.h"

#include "app/ui/AccessibleQuiet.h"

#include <QAccessible>
#include <QList>

#include <utility>

namespace pelmar::AccessibleUpdates {

namespace {

// The handler's own state, one for the process as the handler is.
struct Chain {
    bool installed = false;
    // What was in place as the handler went in; never the handler itself.
    QAccessible::UpdateHandler previous = nullptr;
    QList<Teller> tellers;
};

Chain chain;

void deliver(QAccessibleEvent* event)
{
    if (const QAccessible::UpdateHandler previous = chain.previous) {
        previous(event);
        return;
    }
    // No handler before this one: the platform's own delivery, reached by
    // stepping out of the way for the one event (whatever is on top now,
    // this handler or one a test put over it, goes back after).
    const QAccessible::UpdateHandler top = QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(top);
}

void handler(QAccessibleEvent* event)
{
    if (AccessibleQuiet::holds(event->object()))
        return;
    for (const Teller teller : std::as_const(chain.tellers)) {
        if (const std::unique_ptr<QAccessibleEvent> told = teller(event)) {
            deliver(told.get());
            return;
        }
    }
    deliver(event);
}

} // namespace

void install()
{
    if (chain.installed)
        return;
    chain.installed = true;
    const QAccessible::UpdateHandler before = QAccessible::installUpdateHandler(handler);
    chain.previous = before == handler ? nullptr : before;
}

void addTeller(Teller teller)
{
    install();
    if (teller && !chain.tellers.contains(teller))
        chain.tellers.append(teller);
}

} // namespace pelmar::AccessibleUpdates
