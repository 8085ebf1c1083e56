#pragma once

namespace pelmar {

// Ends this process with `status` once its own objects are down, without
// the libraries' teardown at exit. Qt 6.4's sound devices take their
// PulseAudio connection down there from outside the thread that serves it,
// without that thread's lock; when the thread wakes in the middle (on a
// busy machine it does), PulseAudio finds its books wrong and aborts the
// process as it quits, after any sound, film or call. The global thread
// pool's work is waited for and the standard streams flushed first, as the
// teardown would; under the leak checker, its check runs here.
[[noreturn]] void endProcess(int status);

} // namespace pelmar
