#pragma once

#include "Journey.h"
#include "support/QtMessageCheck.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <functional>
#include <initializer_list>
#include <memory>
#include <thread>

namespace pelmar::journey {

// A journey with Orca listening: Pelmar's window read aloud by Debian's
// screen reader with its default settings (see XSession), driven by keys
// alone. Its assertions are the words Orca says, read back from the file
// the speech module writes each utterance to. Throughout, a watchdog
// checks that the window keeps answering: a window that stops handling
// events for `stallLimit` ends the journey at once, naming the stall.
//
// Beside Orca, a real AT-SPI client of the journey's own watches the events
// the window sends its readers (an element shown, focused or selected, a
// notification): a journey awaits Orca's words once the window has told
// it, so a reader that is slow on a busy machine is waited for, while a
// window that never tells it fails at once.
class OrcaJourney : public Journey {
public:
    OrcaJourney();
    ~OrcaJourney() override;

protected:
    void SetUp() override;
    void TearDown() override;

    // A point of the journey to wait from: how much Orca had said and how
    // many events the window had sent its readers. As a number it is the
    // utterances, for reading what was said since.
    struct Mark {
        int spoken = 0;
        int sent = 0;
        operator int() const { return spoken; }
    };
    // The event a journey awaits from the window before Orca's words.
    enum class Sent {
        anything,
        // A notification shown with the words (the window's announcement).
        announcement,
        // An element focused.
        focus,
    };

    // Everything Orca has said so far, one utterance a line.
    QStringList heard() const;
    // Where the journey is: a mark to read or wait from.
    Mark heardCount() const;
    // What was said after `mark`, joined with " / " (for failures).
    QString heardSince(int mark) const;
    // What the window sent its readers after `mark` (for failures).
    QString sentSince(const Mark& mark) const;
    // Handles events until the window has sent a reader the event `sent`
    // since `mark` (an announcement's or a focused element's naming
    // `words`), then until an utterance after `mark` contains `words`
    // (case-sensitively). Fails the journey naming `what`, what was sent
    // and what was said when either doesn't come within `hangGuard`.
    bool waitToHear(const QString& words, const Mark& mark, const char* what, Sent sent = Sent::anything);
    // The window's announcement of `words`, made by now (its cause is
    // seen): fails at once when the window didn't make it, else waits to
    // hear it as waitToHear does.
    bool hearAnnounced(const QString& words, const Mark& mark, const char* what);
    // Handles events until Orca has said nothing new for `quietMs` (at
    // most `timeoutMs`): what it says about a key is done.
    void waitForQuiet(int quietMs = 700, int timeoutMs = 15000);
    // Presses `keys` until `done` holds, at most `times`, each press given
    // a moment from when it reached the window: the reader holds each key
    // until it has looked at it, which on a busy machine can be late, and
    // may keep one it took for its own.
    bool pressUntil(std::initializer_list<const char*> keys, const std::function<bool()>& done, int times);
    // Presses `keys` and handles events until the last of them has reached
    // the window (its key press or shortcut), at most `hangGuard`.
    bool pressAndDeliver(std::initializer_list<const char*> keys, const char* what);

    // The longest the window went without handling an event since
    // `resetLongestPause` (or the start).
    std::chrono::milliseconds longestPause() const;
    void resetLongestPause();
    // The longest the window goes without handling an event while nothing
    // happens, over a hundred of the watchdog's beats: the bound a journey
    // sets for the window's answers is measured against it, on the same
    // machine in the same run.
    std::chrono::milliseconds idlePause();

public:
    static constexpr std::chrono::seconds stallLimit{20};
    // How long a journey waits for anything before it takes it for never:
    // the speech of a screen reader on a loaded machine comes late, not
    // this late.
    static constexpr std::chrono::seconds hangGuard{120};

private:
    struct Watchdog;
    struct EventWatch;
    struct KeyArrivals;
    std::shared_ptr<Watchdog> m_watchdog;
    std::unique_ptr<EventWatch> m_events;
    std::unique_ptr<KeyArrivals> m_keys;
    // Qt's bridge holds each key until the reader's registry answers and
    // gives it to the window anyway when the answer is late; a late answer
    // then finds no key waiting. Both are the reader's lateness, not the
    // window's.
    std::unique_ptr<test::ExpectedQtMessage> m_lateKeyAnswers;
    std::unique_ptr<test::ExpectedQtMessage> m_strayKeyAnswers;
    // Orca reads a list's rows a moment after the list tells of them; when
    // typing has replaced the rows meanwhile, it asks for a row that is no
    // longer there and Qt's item-view bridge says so. The question is the
    // screen reader's, late, not the window's.
    std::unique_ptr<test::ExpectedQtMessage> m_lateRowQuestions;
};

} // namespace pelmar::journey
