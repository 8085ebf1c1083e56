#include "app/render/TranscriptRules.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace pelmar::Transcript {

double gutter(double width)
{
    return std::max((width - columnMax) * 0.5, gutterMin);
}

double contentWidth(double width)
{
    return std::max(width - 2 * gutter(width), 0.0);
}

double cardWidth(double width, double cap)
{
    return std::max(0.0, std::min({0.88 * width, cap, width - 82}));
}

QString arrivalKey(const QString& agentId, const std::optional<QString>& threadRoot)
{
    return agentId + u'|' + threadRoot.value_or(QString());
}

QSet<QString> Arrivals::note(const QList<ChatRow>& rows, const QStringList& brought, const QString& key, bool pinned,
                             double now)
{
    if (!m_started || key != m_key) {
        m_started = true;
        m_key = key;
        m_seen.takeIn(rows);
        // Noted before a change: the rows are about to be changed.
        m_seen.settle();
        m_since.clear();
        return {};
    }
    // Back from the end to the newest row seen: what follows it is new.
    qsizetype after = 0;
    for (qsizetype i = rows.size() - 1; i >= 0; --i) {
        if (m_seen.contains(rows[i].id(), i)) {
            after = i + 1;
            break;
        }
    }
    if (pinned && !m_seen.isEmpty()) {
        for (qsizetype i = std::max(after, rows.size() - enteringAtMost); i < rows.size(); ++i)
            m_since.insert(rows[i].id(), now);
    }
    for (qsizetype i = after; i < rows.size(); ++i)
        m_seen.insert(rows[i].id());
    for (const QString& id : brought)
        m_seen.insert(id);
    for (auto it = m_since.begin(); it != m_since.end();) {
        if (now - it.value() < enteringSeconds)
            ++it;
        else
            it = m_since.erase(it);
    }
    QSet<QString> entering;
    for (auto it = m_since.cbegin(); it != m_since.cend(); ++it)
        entering.insert(it.key());
    return entering;
}

PinStep pinStep(const Bottom& old, const Bottom& now, bool pinned, bool userScrolling, bool resizing)
{
    PinStep step;
    const double dw = std::abs(now.width - old.width);
    step.resized = dw >= 0.5;
    resizing = resizing || step.resized;
    const bool steady = std::abs(now.height - old.height) < 0.5 && std::abs(now.container - old.container) < 0.5
        && dw < 0.5;
    step.pinned = pinned;
    if (now.gap <= pinReach)
        step.pinned = true;
    else if (now.gap > old.gap + 0.5 && (userScrolling || (steady && !resizing)))
        step.pinned = false;
    if (!steady && step.pinned) {
        const bool grew = dw < 0.5 && !resizing && old.height < now.height && old.container < old.height;
        step.follow = grew ? PinStep::Follow::animated : PinStep::Follow::immediate;
    }
    return step;
}

NewRows newRowsAfter(const QString& oldLastId, const QList<ChatRow>& rows)
{
    NewRows result;
    qsizetype at = -1;
    for (qsizetype i = rows.size() - 1; i >= 0; --i) {
        if (rows[i].id() == oldLastId) {
            at = i;
            break;
        }
    }
    if (at < 0)
        return result;
    result.found = true;
    for (qsizetype i = at + 1; i < rows.size(); ++i) {
        // A file the person sent alone is a row of its own, and as much their
        // message as a bubble: sent from up the chat, it is followed too.
        if (const ChatRow::File* file = rows[i].get<ChatRow::File>(); file && file->fromPerson) {
            result.own = true;
            return result;
        }
        if (const Bubble* bubble = rows[i].get<Bubble>()) {
            if (bubble->fromPerson) {
                result.own = true;
                return result;
            }
            ++result.agentMessages;
        }
    }
    return result;
}

double toEndSpring(double seconds)
{
    if (seconds <= 0)
        return 0;
    if (seconds >= toEndSpringSeconds)
        return 1;
    constexpr double damping = 0.85;
    const double omega = 2 * M_PI / 0.5;
    const double decay = damping * omega;
    const double ringing = omega * std::sqrt(1 - damping * damping);
    return 1 - std::exp(-decay * seconds) * (std::cos(ringing * seconds) + decay / ringing * std::sin(ringing * seconds));
}

ToEndLook toEndLook(double progress)
{
    return {std::clamp(progress, 0.0, 1.0), 0.6 + 0.4 * progress};
}

QString unseenWords(int count)
{
    if (count <= 0)
        return {};
    if (count == 1)
        return QCoreApplication::translate("Transcript", "1 new message");
    return QCoreApplication::translate("Transcript", "%1 new messages").arg(count);
}

std::optional<double> rowTime(const ChatRow& row, const QHash<QString, double>& entryTimes)
{
    if (row.is<ChatRow::Stamp>() || row.is<ChatRow::Unread>() || row.is<ChatRow::FailedSend>()
        || row.is<ChatRow::QueuedSend>() || row.is<ChatRow::Thread>())
        return std::nullopt;
    if (const Bubble* bubble = row.get<Bubble>(); bubble && bubble->timestampMs)
        return bubble->timestampMs;
    const auto it = entryTimes.constFind(row.id());
    if (it == entryTimes.cend())
        return std::nullopt;
    return it.value();
}

QHash<QString, double> entryTimes(const QList<Entry>& entries)
{
    QHash<QString, double> times;
    times.reserve(entries.size());
    for (const Entry& entry : entries) {
        if (times.contains(entry.id))
            continue;
        if (const std::optional<double> ms = entry.timestampMs())
            times.insert(entry.id, *ms);
    }
    return times;
}

QHash<QString, qint64> threadCounts(const QList<ChatRow>& rows)
{
    QSet<QString> bubbles;
    bool anyThread = false;
    for (const ChatRow& row : rows) {
        if (const Bubble* bubble = row.get<Bubble>())
            bubbles.insert(bubble->id);
        else if (row.is<ChatRow::Thread>())
            anyThread = true;
    }
    QHash<QString, qint64> counts;
    if (!anyThread)
        return counts;
    for (const ChatRow& row : rows) {
        const ChatRow::Thread* thread = row.get<ChatRow::Thread>();
        if (thread && bubbles.contains(thread->rootId) && !counts.contains(thread->rootId))
            counts.insert(thread->rootId, thread->count);
    }
    return counts;
}

} // namespace pelmar::Transcript
