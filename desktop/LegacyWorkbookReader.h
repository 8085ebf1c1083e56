#pragma once

#include "core/viewers/Workbook.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>


namespace pelmar {

class HelperSandbox;

// Where an old workbook's read runs and how far it may go.
struct LegacyWorkbookLimits {
    // Empty: the system's own bubblewrap.
    QString bubblewrap;
    std::chrono::milliseconds time{20000};
    qint64 memory = 256LL * 1024 * 1024;
    // The reader's listing, read at most.
    qint64 output = 64LL * 1024 * 1024;
    // The program run in the sandbox; empty: the reader built in. (Tests
    // hand in a stand-in that does what a taken-over reader would.)
    QByteArray program;
};

// Reads an old binary workbook (.xls) outside the application's process:
// FreeXL runs in a program of its own, in a bubblewrap sandbox with
// nothing of the user's in it (no network, no home, no session bus or
// display, no names of the user's kernel keys, the system read-only, the
// file its only input), under the agents' system call filter and one that
// lets it make no process or thread, so that the memory limit of its one
// process holds for all it does, within a time and a processor-time limit
// too. It counts the cells every sheet declares from the file's own
// records before FreeXL sees the file, and hands back the cells kept as
// lines on a pipe, read up to `Limits::output` bytes and checked again
// here, off the window's thread. Dropping the read kills the sandbox.
class LegacyWorkbookRead final : public QObject {
    Q_OBJECT

public:
    using Limits = LegacyWorkbookLimits;
    // The workbook read, or none when it could not be (refused, malformed,
    // past a limit, or no sandbox to read it in).
    using Done = std::function<void(std::optional<Workbook>)>;

    // Starts reading; `done` is called once, later, on this thread, unless
    // the read is dropped first.
    static std::unique_ptr<LegacyWorkbookRead> start(const QByteArray& bytes, Done done, Limits limits = {});
    ~LegacyWorkbookRead() override;

    bool running() const;
    // The sandbox's process id while it runs (0 otherwise).
    qint64 processId() const;

private:
    explicit LegacyWorkbookRead(Done done);
    void launch(const QByteArray& bytes, const Limits& limits);
    void take();
    void finish(std::optional<Workbook> book);

    Done m_done;
    std::unique_ptr<HelperSandbox> m_sandbox;
    QByteArray m_listing;
    bool m_finished = false;
};

} // namespace pelmar
