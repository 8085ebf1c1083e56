#pragma once

#include "core/base/Clock.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>

namespace pelmar {

class ShellProcess;
class ZshHost;

// The commands that keep running after their request was answered. Each
// gets a shell id and a terminal file (terminals/<id>.txt, for the user
// alone) holding its whole output under a header whose status and running
// time stay current, and a footer once it ends on its own. A shell that
// ends normally hands its state to the zsh host like any command.
//
// Adopted shells are watched by jobs on the adopting thread; they hold the
// registry weakly, so it may go first.
class BackgroundShells : public std::enable_shared_from_this<BackgroundShells> {
public:
    static std::shared_ptr<BackgroundShells> create(QString terminalsFolder, Clock& clock, Sleeper& sleeper,
                                                    std::optional<qint64> firstId = std::nullopt);

    QString terminalsFolder() const { return m_terminalsFolder; }
    // A free id from 1000 to 999999.
    qint64 reserveId();
    qint64 adopt(std::shared_ptr<ShellProcess> process, const QString& command, const QString& folder,
                 const std::optional<QString>& title, std::shared_ptr<ZshHost> host, const QDateTime& started,
                 std::optional<qint64> hardTimeoutMs);
    // Stops every shell: SIGTERM now, SIGKILL a second later to those still
    // running.
    void terminateAll();
    bool isRunning(qint64 id) const;
    qsizetype runningCount() const;
    // Waits until every terminal-file write queued so far is done.
    static void flushTerminals();
    // Called by a shell's watch when it has ended.
    void finished(qint64 id);

private:
    BackgroundShells(QString terminalsFolder, Clock& clock, Sleeper& sleeper, qint64 firstId);

    QString m_terminalsFolder;
    Clock& m_clock;
    Sleeper& m_sleeper;
    mutable std::mutex m_mutex;
    qint64 m_nextId;
    QHash<qint64, std::shared_ptr<ShellProcess>> m_running;
};

} // namespace pelmar
