#pragma once

#include <memory>

class QAccessibleEvent;

namespace pelmar::AccessibleUpdates {

// What the window tells assistive technology passes through one update
// handler, installed once for the whole process. It holds back what
// `AccessibleQuiet` holds, then asks each teller in turn whether an event
// is to be told in other terms, and hands the result on to whatever was
// there before it (the platform's own delivery, or a handler a test put in
// place first). Parts of the window never install handlers of their own:
// handlers chained by each part as it is first made call one another for
// ever once a second part takes the first as the one before it.

// An event told anew: the event to tell in place of `event`, or none to
// let `event` go on as it is.
using Teller = std::unique_ptr<QAccessibleEvent> (*)(QAccessibleEvent* event);

// Puts the one handler in place, if it isn't yet. Called before the first
// window is made; any later call does nothing.
void install();

// `teller` is asked about every event from now on; adding one twice adds
// it once. Installs the handler if need be.
void addTeller(Teller teller);

} // namespace pelmar::AccessibleUpdates
