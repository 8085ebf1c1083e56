#pragma once

#include "app/render/SeenRows.h"
#include "core/transcript/ChatRow.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace pelmar {

// The transcript's bookkeeping as pure rules, apart from any widget: the
// column, widths, arrivals, pinning, unseen messages and row times.
namespace Transcript {

// The widest the row column gets, and the least gutter beside it.
constexpr double columnMax = 960;
constexpr double gutterMin = 16;
// Space above the rows: under the header, or under a thread's header.
constexpr double headerInset = 116;
constexpr double threadHeaderInset = 44;
// Within this much of the end the view counts as at the end.
constexpr double pinReach = 4;
// How long an appended row plays its entrance.
constexpr double enteringSeconds = 0.32;
// Of the rows appended at once, the last this many play their entrance:
// the rest stand above the end the view follows, out of sight.
constexpr qsizetype enteringAtMost = 64;
// After a width change, following the end is immediate for this long.
constexpr double resizeQuietSeconds = 0.6;

// max((width − 960) / 2, 16), in points.
double gutter(double width);
// The column between the gutters, never negative.
double contentWidth(double width);
// What a card or message column is offered: max(0, min(0.88 w, cap, w − 82)).
double cardWidth(double width, double cap);

// "agentId|threadRoot": a chat's main line and each thread keep their own
// arrivals.
QString arrivalKey(const QString& agentId, const std::optional<QString>& threadRoot);

// Which rows count as just arrived: rows appended after the newest row
// already seen, while the view follows the end, for 0.32 s. A new key (a
// new chat or thread) takes everything as seen.
class Arrivals {
public:
    // The rows as they stand now, and the ids of those new since the last
    // note (in any order; more is harmless, a reload brings them all): the
    // rest were noted before, so no note reads every row. `now` in seconds
    // on any steady clock.
    QSet<QString> note(const QList<ChatRow>& rows, const QStringList& brought, const QString& key, bool pinned,
                       double now);
    const QString& key() const { return m_key; }
    // The next note starts afresh, whatever its key.
    void restart() { m_started = false; }

private:
    QString m_key;
    bool m_started = false;
    SeenRows m_seen;
    QHash<QString, double> m_since;
};

// The scroll geometry the pinning rule reads.
struct Bottom {
    // How far the end of the content lies below the visible area.
    double gap = 0;
    // Content height, visible height, visible width.
    double height = 0;
    double container = 0;
    double width = 0;
    bool operator==(const Bottom&) const = default;
};

// What a change of the scroll geometry does to pinning and scrolling.
struct PinStep {
    bool pinned = true;
    // Push the quiet window after a width change to `now` + 0.6 s.
    bool resized = false;
    enum class Follow { none, animated, immediate };
    Follow follow = Follow::none;
};
PinStep pinStep(const Bottom& old, const Bottom& now, bool pinned, bool userScrolling, bool resizing);

// What rows after the old last row mean for the unseen count.
struct NewRows {
    // The user sent a message: pin and go to the end.
    bool own = false;
    // Agent message bubbles among them.
    int agentMessages = 0;
    // The old last row is still there.
    bool found = false;
};
NewRows newRowsAfter(const QString& oldLastId, const QList<ChatRow>& rows);

// The accessibility value of the jump-to-latest button.
QString unseenWords(int count);

// The jump-to-latest button comes and goes on a spring of response 0.5 s
// and damping 0.85, from 0 to 1 over `seconds` (it overshoots a little);
// it is taken as still within a thousandth of 1 after this long.
constexpr double toEndSpringSeconds = 0.8;
double toEndSpring(double seconds);
// The button at a point of that spring: opacity, and scale from 0.6.
struct ToEndLook {
    double opacity = 1;
    double scale = 1;
    bool operator==(const ToEndLook&) const = default;
};
ToEndLook toEndLook(double progress);

// The time a row shows during a peek: a bubble's own, else its entry's;
// none for stamps, dividers, send-state rows and thread openers.
std::optional<double> rowTime(const ChatRow& row, const QHash<QString, double>& entryTimes);
// Entry id → "timestampMs" for the entries that have one; the first wins.
QHash<QString, double> entryTimes(const QList<Entry>& entries);

// The root ids of thread openers whose root bubble is in the rows, with
// the first opener's count.
QHash<QString, qint64> threadCounts(const QList<ChatRow>& rows);

} // namespace Transcript

} // namespace pelmar
