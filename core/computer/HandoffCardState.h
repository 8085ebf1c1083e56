#pragma once

#include "core/computer/BoxStatus.h"

#include <QString>

#include <optional>

namespace pelmar {

// How a hand-off request ended.
enum class HandoffOutcome { done, answered, skipped, canceled };

QString rawValue(HandoffOutcome outcome);
std::optional<HandoffOutcome> handoffOutcomeFromRaw(QStringView raw);
size_t qHash(HandoffOutcome outcome, size_t seed = 0);
// The outcome a chat entry's resolution names; no resolution is `done`.
HandoffOutcome handoffOutcome(const std::optional<QString>& resolution);
// The localised word for it ("Done", "Answered", …).
QString label(HandoffOutcome outcome);

// What a hand-off card shows: while the computer still reports the card's
// request, the live status wins and the card waits; afterwards the card's
// own fields and resolution decide.
struct HandoffCardState {
    bool waiting = false;
    QString instruction;
    std::optional<QString> snapshotDataUrl;
    HandoffOutcome ending = HandoffOutcome::done;

    static HandoffCardState make(const QString& requestId, const QString& instruction,
                                 const std::optional<QString>& resolution, const std::optional<BoxStatus>& status);

    bool operator==(const HandoffCardState&) const = default;
};

} // namespace pelmar
