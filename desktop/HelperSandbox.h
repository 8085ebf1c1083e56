#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <vector>

class QProcess;
class QTimer;

namespace pelmar {

// Bubblewrap's arguments, after its --proc, that hide this user's kernel
// keys from a sandbox as the agents' commands have them hidden: /proc/keys
// (the names of every key the user may view) and /proc/key-users as
// /dev/null, where this kernel has them.
QStringList keysHiddenArguments();

// An in-memory file holding `bytes`, read from its start by whoever it is
// handed to; -1 when it could not be made.
int memoryFile(const char* name, QByteArrayView bytes);

// The descriptors a sandbox is handed, closed when this goes (bubblewrap
// has its own copies by then).
class HandedFiles {
public:
    HandedFiles() = default;
    HandedFiles(const HandedFiles&) = delete;
    HandedFiles& operator=(const HandedFiles&) = delete;
    ~HandedFiles();

    // An in-memory file of `bytes` handed on; -1 when it could not be made,
    // which `complete` then tells.
    int add(const char* name, QByteArrayView bytes);
    bool complete() const { return m_complete; }
    const std::vector<int>& descriptors() const { return m_fds; }

private:
    std::vector<int> m_fds;
    bool m_complete = true;
};

// One run of a helper program in a bubblewrap sandbox, for a file's bytes
// the application's process must not parse itself: bubblewrap starts with
// an address-space and a processor-time limit that it and all it starts
// keep, no descriptor of ours past the standard three but those handed to
// it, a process group of its own, and a death signal tied to this process,
// so a crash of the application takes the sandbox along. It is killed,
// with its whole group, past its time, when stopped and when dropped;
// bubblewrap is the sandbox's parent, so everything in it goes too.
//
// Start it on a thread that outlives the run (the window's): the death
// signal follows the thread that started it.
class HelperSandbox final : public QObject {
    Q_OBJECT

public:
    struct Limits {
        std::chrono::milliseconds time{20000};
        qint64 memory = 256LL * 1024 * 1024;
    };

    explicit HelperSandbox(QObject* parent = nullptr);
    ~HelperSandbox() override;

    // The process, for its channels: set them before `start`.
    QProcess& process() { return *m_process; }

    // Starts bubblewrap with `arguments`; `handed` stay open in it.
    void start(const QString& bubblewrap, const QStringList& arguments, const HandedFiles& handed, Limits limits);
    // Kills the sandbox now, and tells nothing more.
    void stop();

    bool running() const;
    // The sandbox's process id while it runs (0 otherwise).
    qint64 processId() const;

Q_SIGNALS:
    // Once, unless stopped first: whether the helper exited normally with
    // 0 (false too when it could not start).
    void ended(bool succeeded);
    // Once, past its time, after which it has been killed.
    void timedOut();

private:
    QProcess* m_process = nullptr;
    QTimer* m_limit = nullptr;
};

} // namespace pelmar
