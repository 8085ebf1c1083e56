#pragma once

#include "core/base/CancelToken.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include <qcorotask.h>

namespace pelmar {

// One running zsh child. It leads its own session (so its whole process
// group can be stopped), gets only the descriptors named here (everything
// past them is closed), keeps a bounded copy of its output (1 MiB per
// stream) for listeners that come late, collects what it writes on
// descriptor 4 (its shell state), and records how it ended.
//
// Each output pipe has a reader thread and the child a waiter thread; they
// hold the shared state, not this handle, so releasing the handle closes
// the child's stdin pipe even while output still flows. Everything here is
// safe to use from any thread; waits resume on the thread that began them.
class ShellProcess {
public:
    struct Exit {
        // None when a signal ended the child.
        std::optional<int> code;
        bool signaled = false;
        bool operator==(const Exit&) const = default;
    };
    struct Chunk {
        QString stream; // "stdout" or "stderr"
        QByteArray bytes;
        bool operator==(const Chunk&) const = default;
    };
    using OutputHandler = std::function<void(const QString& stream, const QByteArray& bytes)>;

    // A program that runs the shell (a sandbox): its arguments, the shell
    // and the shell's arguments follow it.
    struct Wrapper {
        QStringList command;
        // Descriptors the program gets besides the shell's: this process's
        // descriptor and the number it has in the child. They must not be
        // below `firstWrapperDescriptor`.
        QList<std::pair<int, int>> descriptors;
        // Called once, right after the spawn, with the child's pid (0 when
        // the spawn failed); it owns this process's ends of `descriptors`.
        std::function<void(qint64 pid)> spawned;
        // Called once the program has ended: ends whatever of it may
        // outlive it.
        std::function<void()> ended;
        // Where the spawn changes to instead of the shell's folder, when the
        // program changes to that itself (inside what it builds): that
        // folder's place on this computer, so a folder that is nowhere
        // still fails the spawn. Empty: the shell's folder.
        QString hostFolder;
    };
    // The first descriptor number a wrapper's own descriptors may use.
    static constexpr int firstWrapperDescriptor = 6;
    // `fd` moved (close-on-exec) to a number above every one a child is
    // given, so no descriptor handed over is overwritten by another on the
    // way; -1 and closed when that fails. A wrapper's descriptors stay
    // below `raisedFloor`.
    static int raised(int fd);
    static constexpr int raisedFloor = 256;

    struct SpawnOptions {
        // After the program.
        QStringList arguments;
        // None: the shell runs itself.
        std::optional<Wrapper> wrapper;
        // Empty: the caller's folder.
        QString folder;
        std::map<QString, QString> environment;
        bool stdinPipe = false;
        // Written to descriptor 3, then closed.
        std::optional<QByteArray> stateText;
        // Written to descriptor 5, then closed: the command text, which
        // stays out of the argument list every local user can read.
        std::optional<QByteArray> commandText;
        // Collect descriptor 4 into the state.
        bool stateOut = false;
        // Collect stdout into the state instead of passing it on.
        bool stdoutToState = false;
        // How long the waiter gives the output pipes to close after the
        // child exits before it stops the whole group.
        std::chrono::milliseconds closeGrace = std::chrono::milliseconds(5000);
    };

    ~ShellProcess();
    ShellProcess(const ShellProcess&) = delete;
    ShellProcess& operator=(const ShellProcess&) = delete;

    // Throws `LocalHandsError`.
    static std::shared_ptr<ShellProcess> spawn(const SpawnOptions& options);
    // The system's own zsh (`systemProgram`), whatever $SHELL or the PATH
    // say: /bin/zsh when it has none, which then fails to start.
    static QString shellPath();
    static QString closeEventLine(std::chrono::milliseconds grace);

    qint64 pid() const { return m_pid; }

    // Adds a listener after handing the output already kept to `replay`,
    // both under the process's lock: nothing is lost, repeated or reordered
    // between the replay and live chunks. Handlers run on reader threads;
    // `replay` on the calling thread and must not wait.
    void addListener(OutputHandler handler, const std::function<void(const QList<Chunk>&)>& replay);
    QByteArray state() const;
    std::optional<Exit> exit() const;

    QCoro::Task<Exit> waitForExit();
    // The exit, or none as soon as `token` is cancelled (the child runs on).
    QCoro::Task<std::optional<Exit>> exitUnlessCancelled(CancelToken token);

    // SIGTERM to the group (to the child alone when that fails), SIGKILL to
    // the group a second later if the child has still not exited.
    void kill();

    struct Core;

private:
    ShellProcess(qint64 pid, int stdinFd, std::shared_ptr<Core> core);

    qint64 m_pid;
    int m_stdinFd;
    std::shared_ptr<Core> m_core;
};

} // namespace pelmar
