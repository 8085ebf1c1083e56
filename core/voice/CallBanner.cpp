/*
 * Turns a call state into what the banner draws, and reads a finished call's chat message back
 * into a record. look ranks the state's flags into one look and showsWave builds on it, while
 * statusLine walks failure and phase in the same order by itself, so a change to that order
 * concerns both. Nothing is kept but constant text and a compiled pattern; the time comes in as an
 * argument.
 */
#include "core/voice/CallBanner.h"

#include "core/agents/PlainWords.h"
#include "core/common/AppLanguage.h"
#include "core/common/DateWording.h"
#include "core/common/L10n.h"
#include "core/voice/CallWords.h"

#include <QHashFunctions>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pelmar {

namespace CallBanner {

const QString& transcriptHint()
{
    static const QString text = localizedCoreString(QStringLiteral("What you both say shows up here."));
    return text;
}

QString lookRaw(Look look)
{
    switch (look) {
    case Look::ringing:
        return QStringLiteral("ringing");
    case Look::speaking:
        return QStringLiteral("speaking");
    case Look::listening:
        return QStringLiteral("listening");
    case Look::working:
        return QStringLiteral("working");
    case Look::ended:
        return QStringLiteral("ended");
    case Look::failed:
        return QStringLiteral("failed");
    }
    return {};
}

std::optional<Look> lookFromRaw(const QString& raw)
{
    // lookRaw is the one table of names, so both directions agree; a new look must join this list
    // as well to be read back.
    for (Look look : {Look::ringing, Look::speaking, Look::listening, Look::working, Look::ended, Look::failed}) {
        if (raw == lookRaw(look))
            return look;
    }
    return std::nullopt;
}

Look look(const CallState& state)
{
    if (state.failed)
        return Look::failed;
    switch (state.phase) {
    case CallState::Phase::ringing:
        return Look::ringing;
    case CallState::Phase::ended:
        return Look::ended;
    case CallState::Phase::live:
        break;
    }
    // An activity that is set but empty still counts, and it wins over a speaking agent, which
    // also hides the wave.
    if (state.activity)
        return Look::working;
    return state.agentSpeaking ? Look::speaking : Look::listening;
}

bool showsWave(const CallState& state)
{
    const Look shown = look(state);
    return shown == Look::speaking || shown == Look::listening;
}

QString statusLine(const CallState& state, const QDateTime& now)
{
    if (state.failed) {
        if (state.status.isEmpty())
            return CallWords::couldntConnect();
        return PlainWords::orFallback(state.status, CallWords::couldntConnect());
    }
    switch (state.phase) {
    case CallState::Phase::ringing:
        return CallWords::calling();
    case CallState::Phase::live:
        if (state.activity)
            return *state.activity;
        return formatClockDuration(state.seconds(now));
    case CallState::Phase::ended:
        if (!state.connectedAt)
            return CallWords::callEnded();
        return L10n::string("Call ended \u00b7 %1").arg(formatClockDuration(state.seconds(now)));
    }
    return {};
}

QList<double> bars(const QList<double>& levels, bool speaking, int count)
{
    QList<double> heights;
    if (count <= 0)
        return heights;
    heights.reserve(count);
    const double max = speaking ? 16 : 12;
    for (int i = 0; i < count; ++i) {
        // Sampling at the middle of each bar keeps the row symmetric: with 5 bars the third gets
        // sin(pi / 2) = 1, so a full level while speaking gives 16 + 2 = 18.
        const double shape = std::sin((i + 0.5) * std::numbers::pi / count);
        double level = 0;
        // Ten levels over 5 bars picks levels 0, 2, 4, 6 and 8; with fewer levels than bars,
        // neighbours share one. Without levels the bars stay at 2.
        if (!levels.isEmpty())
            level = std::clamp(levels.at(qsizetype(i) * levels.size() / count), 0.0, 1.0);
        heights.append(shape * max * level + 2);
    }
    return heights;
}

} // namespace CallBanner

size_t qHash(CallBanner::Look look, size_t seed)
{
    return ::qHash(int(look), seed);
}

std::optional<CallRecord> CallRecord::parse(const QString& text)
{
    // Hours are optional and a recap needs a blank line before it: "1:03:20" matches, "3:7" does
    // not, nor does text after a single line break.
    static const QRegularExpression pattern(
        QStringLiteral("^Voice call \u00b7 (\\d{1,2}:\\d{2}(?::\\d{2})?)(?:\\n\\n([\\s\\S]+))?\\z"),
        QRegularExpression::UseUnicodePropertiesOption);
    const QString trimmed = text.trimmed();
    if (!trimmed.startsWith(QStringLiteral("Voice call \u00b7 ")))
        return std::nullopt;
    const auto match = pattern.match(trimmed);
    if (!match.hasMatch())
        return std::nullopt;
    CallRecord record{match.captured(1), std::nullopt};
    if (const QString recap = match.captured(2).trimmed(); !recap.isEmpty())
        record.recap = recap;
    return record;
}

} // namespace pelmar
