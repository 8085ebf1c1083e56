#pragma once

#include "core/base/CancelToken.h"
#include "core/base/Clock.h"

#include <QObject>
#include <QSettings>
#include <QString>
#include <QThreadPool>
#include <QVariantMap>

#include <atomic>
#include <optional>

namespace pelmar {

// Puts the drafts record into the settings file away from the keystroke.
// A save only holds the newest record; the file is written
// `writeSpacingMs` after the first change it hasn't written, whatever the
// pace of typing, so the file is rewritten at most once in that time and a
// crash loses at most that much of the typing. The write runs on a thread
// of its own, through a QSettings of the same file and format (Qt keeps
// instances of one file in one process coherent), as one `setValue` and one
// `sync`: the file stays what any reader of the settings reads. `flush`
// writes what is held at once and waits for every write; the saver flushes
// on quit and when it goes.
//
// A settings object without a file a second instance could open is written
// through directly, on its own thread, after the same wait.
//
// The wait runs on the given `Sleeper`, so a test can pace it in virtual
// time; the writes themselves take whatever the disk takes.
class DraftSaver : public QObject {
    Q_OBJECT

public:
    static constexpr int writeSpacingMs = 2000;

    DraftSaver(QSettings& settings, QString key, Sleeper& sleeper = Sleeper::system(), QObject* parent = nullptr);
    ~DraftSaver() override;

    // Holds `record` as the newest; written at the latest `writeSpacingMs`
    // after the first change not yet written.
    void save(QVariantMap record);
    // Starts writing the held record now, without waiting for it.
    void writeNow();
    // Writes the held record now and returns when every write is on disk.
    void flush();
    // Returns when every write begun so far is on disk; what is held stays
    // held.
    void waitForWrites();
    // Whether a record waits to be written or is being written.
    bool pending() const;
    // Writes finished so far (each one `sync` of the file).
    int writes() const { return m_writes.load(); }

private:
    void writeHeld();
    QCoro::Task<> writeAfterWait(CancelToken wait);

    QSettings& m_settings;
    const QString m_key;
    const QString m_fileName;
    const QSettings::Format m_format;
    Sleeper& m_sleeper;
    // Cancelled when the held record is written before its wait ends.
    CancelToken m_wait;
    std::optional<QVariantMap> m_held;
    // One thread, so writes reach the file in the order they were made.
    QThreadPool m_pool;
    std::atomic<int> m_writes{0};
    std::atomic<int> m_inFlight{0};
};

} // namespace pelmar
