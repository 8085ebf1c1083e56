#pragma once

#include <functional>

class QObject;
class QThread;

namespace pelmar {

// A QObject that lives as long as the current thread's event loop, used as
// the context for work that must run on that thread (a coroutine's wake-up,
// for instance).
QObject* currentThreadContext();

// Runs `fn` on the thread that owns `context`, after the current event has
// been handled. Dropped silently when the context is gone.
void postTo(QObject* context, std::function<void()> fn);

} // namespace pelmar
