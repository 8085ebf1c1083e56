/*
 * Builds the rows of a thread between two agents in one pass over a transcript, and sorts parties
 * by name. For each message kept, rows() may add a stamp, then closes the previous run if a new
 * one opens, and only then appends the message. That order matters, because closeRun() marks
 * whichever message is last in the list at that moment.
 */
#include "core/agents/ExchangeRow.h"

#include "core/agents/Entry.h"
#include "core/common/ChatCalendar.h"

#include <QCollator>

#include <algorithm>
#include <cmath>
#include <optional>

namespace pelmar {

namespace {

constexpr double burstGapSeconds = 900;

void closeRun(QList<ExchangeRow>& rows)
{
    // Walks backwards because a stamp may already follow the run's last message. With no message
    // yet it does nothing.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row)
        if (ExchangeRow::Message* message = row->message()) {
            message->last = true;
            return;
        }
}

} // namespace

QList<ExchangeRow> ExchangeRow::rows(const QList<Entry>& entries, const QString& ownId, const QString& ownName,
                                     const QString& peerId, const ChatCalendar& calendar)
{
    QList<ExchangeRow> result;
    std::optional<double> lastDate;
    std::optional<QString> previousSender;
    for (const Entry& entry : entries) {
        if (!entry.is(EntryKind::Message))
            continue;
        const std::optional<Party> counterpart = entry.counterpart();
        if (!counterpart || counterpart->id != peerId || Entry::voiceCallParts(counterpart->id))
            continue;
        Party sender;
        // A message with a receiving agent was sent by the own agent; otherwise the sender is the
        // agent it came from.
        if (entry.toAgent())
            sender = Party{ownId, ownName};
        else if (std::optional<Party> from = entry.fromAgent())
            sender = *from;

        // Runs are told apart by sender id, so a changed name does not break one.
        bool opensRun = !previousSender || *previousSender != sender.id;
        if (const std::optional<double> ms = entry.timestampMs()) {
            const double date = *ms / 1000;
            // The absolute gap lets a message dated well before the previous one open a burst too.
            const bool stamp = !lastDate || std::abs(date - *lastDate) >= burstGapSeconds
                               || calendar.dayNumber(date * 1000) != calendar.dayNumber(*lastDate * 1000);
            // Moves on with every dated message, so the gap is measured from the previous one and
            // not from the last stamp: messages at 0, 10 and 20 minutes share one stamp. An
            // undated message gets no stamp and leaves this value alone.
            lastDate = date;
            if (stamp) {
                result.append(Stamp{u"stamp-" + entry.id, date});
                // A stamp splits a run even when the sender stays the same.
                opensRun = true;
            }
        }
        if (opensRun)
            closeRun(result);
        result.append(Message{entry.id, sender, entry.content().value_or(QString()), opensRun, false});
        previousSender = sender.id;
    }
    // No later message will close the final run, so it is closed here.
    closeRun(result);
    return result;
}

QList<Party> ExchangeRow::sortedByName(QList<Party> parties)
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(parties.begin(), parties.end(),
                     [&](const Party& a, const Party& b) { return collator.compare(a.name, b.name) < 0; });
    return parties;
}

size_t qHash(const ExchangeRow& row, size_t seed)
{
    // The leading 0 or 1 keeps stamps and messages apart in the hash.
    if (const ExchangeRow::Stamp* stamp = row.stamp())
        return qHashMulti(seed, 0, stamp->id, stamp->date);
    const ExchangeRow::Message* message = row.message();
    return qHashMulti(seed, 1, message->id, message->sender, message->text, message->first, message->last);
}

} // namespace pelmar
