#pragma once

#include "core/voice/CallState.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace pelmar {

// What the floating call banner shows of a call state: its look, its
// one-line status and the heights of its voice wave. Pure functions.
namespace CallBanner {

inline constexpr int cardWidth = 360;
// From the top and the right edge of the screen's visible area.
inline constexpr int topInset = 12;
inline constexpr int rightInset = 16;

// "What you both say shows up here.": shown in place of the transcript
// while the call has no line yet.
const QString& transcriptHint();

enum class Look { ringing, speaking, listening, working, ended, failed };

QString lookRaw(Look look);
std::optional<Look> lookFromRaw(const QString& raw);

// Failed whatever the phase; live calls are working while an activity
// runs, else speaking or listening.
Look look(const CallState& state);
// Whether the voice wave shows: speaking or listening.
bool showsWave(const CallState& state);
// "Calling…", the call's clock or its activity, "Call ended · 3:20", or
// the failure in plain words.
QString statusLine(const CallState& state, const QDateTime& now);
// `count` bar heights in points, at least 2 each, highest in the middle,
// with the levels spread evenly over the bars.
QList<double> bars(const QList<double>& levels, bool speaking, int count);

} // namespace CallBanner

size_t qHash(CallBanner::Look look, size_t seed = 0);

// The chat message a finished call leaves in an agent's chat, read back for
// the call record card: "Voice call · 3:07", then a blank line and the
// recap when there is one.
struct CallRecord {
    QString duration;
    std::optional<QString> recap;

    static std::optional<CallRecord> parse(const QString& text);

    bool operator==(const CallRecord&) const = default;
};

} // namespace pelmar
