#include "core/computer/HandoffCardState.h"

#include "core/common/L10n.h"

#include <QHashFunctions>

#include <array>

namespace pelmar {

namespace {

constexpr std::array<const char16_t*, 4> outcomeNames{u"done", u"answered", u"skipped", u"canceled"};

} // namespace

QString rawValue(HandoffOutcome outcome)
{
    return QString::fromUtf16(outcomeNames[size_t(outcome)]);
}

std::optional<HandoffOutcome> handoffOutcomeFromRaw(QStringView raw)
{
    for (size_t i = 0; i < outcomeNames.size(); ++i) {
        if (raw == QStringView(outcomeNames[i]))
            return HandoffOutcome(i);
    }
    return std::nullopt;
}

size_t qHash(HandoffOutcome outcome, size_t seed)
{
    return ::qHash(QStringView(outcomeNames[size_t(outcome)]), seed);
}

HandoffOutcome handoffOutcome(const std::optional<QString>& resolution)
{
    if (!resolution)
        return HandoffOutcome::done;
    if (*resolution == u"replied")
        return HandoffOutcome::answered;
    if (*resolution == u"dismissed")
        return HandoffOutcome::skipped;
    if (*resolution == u"cancelled" || *resolution == u"canceled")
        return HandoffOutcome::canceled;
    return HandoffOutcome::done;
}

QString label(HandoffOutcome outcome)
{
    // Named keys, each with its English default.
    static const struct {
        const char* key;
        const char* english;
    } labels[] = {
        {"handoff.done", "Done"},
        {"handoff.answered", "Answered"},
        {"handoff.skipped", "Skipped"},
        {"handoff.canceled", "Canceled"},
    };
    const auto& entry = labels[size_t(outcome)];
    const QString found = L10n::string(entry.key);
    return found == QLatin1String(entry.key) ? QString::fromLatin1(entry.english) : found;
}

HandoffCardState HandoffCardState::make(const QString& requestId, const QString& instruction,
                                        const std::optional<QString>& resolution,
                                        const std::optional<BoxStatus>& status)
{
    HandoffCardState state;
    state.ending = handoffOutcome(resolution);
    if (status && status->handoff && status->handoff->requestId == requestId) {
        state.waiting = true;
        state.instruction = status->handoff->instruction;
        state.snapshotDataUrl = status->handoff->snapshotDataUrl;
        return state;
    }
    state.waiting = !resolution;
    state.instruction = instruction;
    return state;
}

} // namespace pelmar
