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

// Runs `fn` on behalf of `receiver`: at once when the receiver lives on the
// calling thread, else queued to its thread; never once the receiver is
// gone (or when there is none), so a callback never reaches a destroyed
// object.
void callFor(QObject* receiver, std::function<void()> fn);

} // namespace pelmar
