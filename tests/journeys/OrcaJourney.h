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
// events for `stallLimit` ends the journey at once, naming the stall, and
// the longest pause is checked against `pauseLimit` when it ends.
class OrcaJourney : public Journey {
protected:
    void SetUp() override;
    void TearDown() override;

    // Everything Orca has said so far, one utterance a line.
    QStringList heard() const;
    // How many utterances so far: a mark to read or wait from.
    int heardCount() const { return int(heard().size()); }
    // What was said after `mark`, joined with " / " (for failures).
    QString heardSince(int mark) const;
    // Handles events until an utterance after `mark` contains `words`
    // (case-sensitively); fails the journey naming `what` and what was
    // said meanwhile when none does within `timeoutMs`.
    bool waitToHear(const QString& words, int mark, const char* what, int timeoutMs = 20000);
    // Handles events until Orca has said nothing new for `quietMs` (at
    // most `timeoutMs`): what it says about a key is done.
    void waitForQuiet(int quietMs = 700, int timeoutMs = 15000);
    // Presses `keys` until `done` holds, at most `times`, each press given
    // a moment (a reader re-posts the keys it hears).
    bool pressUntil(std::initializer_list<const char*> keys, const std::function<bool()>& done, int times);

    // The longest the window went without handling an event so far.
    std::chrono::milliseconds longestPause() const;
    static constexpr std::chrono::seconds pauseLimit{5};
    static constexpr std::chrono::seconds stallLimit{20};

private:
    struct Watchdog;
    std::shared_ptr<Watchdog> m_watchdog;
    // Orca reads a list's rows a moment after the list tells of them; when
    // typing has replaced the rows meanwhile, it asks for a row that is no
    // longer there and Qt's item-view bridge says so. The question is the
    // screen reader's, late, not the window's.
    std::unique_ptr<test::ExpectedQtMessage> m_lateRowQuestions;
};

} // namespace pelmar::journey
