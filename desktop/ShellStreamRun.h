#pragma once

#include "core/base/Clock.h"
#include "core/wire/JSON.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>

#include <qcorotask.h>

namespace pelmar {

class BackgroundShells;
class ZshHost;

// One agent shell command run in the zsh host: its start, its output as it
// arrives (whole characters only), and how it ended (exited, timed out,
// cancelled, or moved to the background at its time-out), each as one
// event handed to `send`.
struct ShellStreamRun {
    // The request's arguments ("command", "workingDirectory", "timeout",
    // "hardTimeout", "isBackground", "timeoutBehavior", "closeStdin",
    // "description").
    JSON args;
    QString root;
    // The host's folder when the request arrived.
    QString carried;
    std::shared_ptr<ZshHost> shell;
    std::shared_ptr<BackgroundShells> background;
    QString requestId;
    // Whether the request has been cancelled; asked every 100 ms.
    std::function<bool()> isCancelled;
    QDateTime started;
    Clock* clock = nullptr;
    Sleeper* sleeper = nullptr;
    std::function<void(const JSON&)> send;
    std::function<QString(const QString&)> resolvePath;

    // Returns once the last event is sent. Throws `LocalHandsError` when
    // the command cannot be started (after the start event).
    QCoro::Task<> run() const;
};

} // namespace pelmar
