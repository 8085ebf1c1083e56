#pragma once

#include <QtGlobal>

#include <chrono>

namespace pelmar {

// Whether the process `pid` has ended (gone, or a zombie waiting to be
// reaped).
bool processEnded(qint64 pid);
// Waits, polling, until the process `pid` has ended or `limit` has passed;
// whether it ended. A relaunched Pelmar waits here for the one it replaces,
// before anything else of the launch runs.
bool waitForProcessEnd(qint64 pid, std::chrono::milliseconds limit);

} // namespace pelmar
