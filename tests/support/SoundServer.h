#pragma once

#include <QString>

namespace pelmar::test {

// A sound server of the tests' own: a private PulseAudio whose one sink
// plays to nowhere, in a runtime folder of its own (user-only), so tests
// that play sound do so alike on a desktop, on a bare machine with nothing
// running and as root or an ordinary user, and never through the speakers.
// Started at the first call in the process; ended by endOwnSoundServer, or
// with the process (it is the test process's child, and dies with it), but
// then its folder stays behind. The call points PULSE_SERVER at it, which
// QtMultimedia and GStreamer read when they first connect: call it before
// the test's first sound. Returns "" once the server answers, else why it
// could not start.
QString useOwnSoundServer();
// Ends the server, if one was started, and removes its folder: the test
// program's last step before it ends.
void endOwnSoundServer();

} // namespace pelmar::test
