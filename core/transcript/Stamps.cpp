/*
 * Places time stamps and the unread divider among a chat's rows as the entries are walked in
 * order. The caller passes the same StampState to placeStamp for each entry in turn, because the
 * previous time, the pending place and the divider's flag carry over from one call to the next.
 * Entries without a time of their own can borrow one through their nonce from the nonceTimes
 * table. The speaker keys decide whether a stamp may move up over untimed entries.
 */
#include "core/transcript/Stamps.h"

#include "core/common/ChatCalendar.h"
#include "core/transcript/IdTable.h"
#include "core/wire/JSONRead.h"

#include <algorithm>
#include <cmath>

namespace pelmar::Chat {

QHash<QString, double> nonceTimes(const QList<Entry>& entries)
{
    QHash<QString, double> times;
    for (const Entry& entry : entries) {
        if (!entry.is(EntryKind::Message))
            continue;
        const QString* nonce = JSONRead::string(entry.raw, u"clientNonce");
        if (!nonce || nonce->isEmpty())
            continue;
        // A nonce met twice keeps the later entry's time, as insert replaces the value.
        if (const auto ms = JSONRead::number(entry.raw, u"timestampMs"))
            times.insert(*nonce, *ms);
    }
    return times;
}

QHash<QString, double> nonceTimes(const QList<EntryFacts>& entries)
{
    QHash<QString, double> times;
    for (const EntryFacts& facts : entries)
        if (facts.nonce && facts.time())
            times.insert(*facts.nonce, *facts.time());
    return times;
}

QStringView speakerKeyView(const Entry& entry)
{
    switch (entry.knownKind()) {
    case EntryKind::Message: {
        const JSON& raw = entry.raw;
        // This test comes first: a message to a party that is not an agent is "other" even if it
        // also names a sending agent.
        if (const JSON* to = JSONRead::nonNull(raw, u"toAgent"); to && !JSONRead::hasText(*to, u"kind", u"agent"))
            return u"other";
        // These win over the role, so a message with role "user" sent by an agent is keyed
        // "assistant".
        if (entry.hasParty(u"fromAgent") || entry.hasParty(u"toAgent") || JSONRead::nonNull(raw, u"fromUser"))
            return u"assistant";
        if (const QString* role = JSONRead::textPtr(raw, u"role"))
            return *role;
        return {};
    }
    case EntryKind::SendMessage:
        return u"assistant";
    case EntryKind::UserAttachment:
        return u"user";
    default:
        return u"other";
    }
}

QString speakerKey(const Entry& entry)
{
    // The view may point into the entry's own role text, so it must not outlive the entry.
    const QStringView key = speakerKeyView(entry);
    if (key.isEmpty())
        return QString();
    // A role is the payload's own string: share it. The literals live as
    // long as the program and are wrapped without a copy.
    if (const QString* role = entry.is(EntryKind::Message) ? JSONRead::string(entry.raw, u"role") : nullptr;
        role && role->constData() == key.data())
        return *role;
    return QString::fromRawData(key.data(), key.size());
}

QString prefixedId(QStringView prefix, QStringView id)
{
    // The buffer starts unset; the two copies below fill exactly its length.
    QString joined(prefix.size() + id.size(), Qt::Uninitialized);
    QChar* out = joined.data();
    std::copy(prefix.begin(), prefix.end(), out);
    std::copy(id.begin(), id.end(), out + prefix.size());
    return joined;
}

void placeStamp(const EntryFacts& facts, StampState& state, bool rowIsLast)
{
    const Entry& entry = *facts.entry;
    const std::optional<double> ownTime = facts.time();
    // Where the entry's row stands or will; the row's own key is added
    // after this, so the place is the same in `rowKeys`.
    auto rowAt = [&] { return state.rows.size() - (rowIsLast ? 1 : 0); };
    // Only an entry's own time counts here, not a borrowed one, and a time equal to the mark is
    // still read. The person's own entries never bring up the divider.
    if (!state.unreadPlaced && state.lastReadMs && ownTime && *ownTime > *state.lastReadMs && !facts.isFromUser()) {
        ChatRow::Unread unread{QStringLiteral("unread-divider")};
        // The key is taken before the row is moved from. Rows and keys are then inserted at the
        // same index, which keeps the two lists parallel.
        const RowKey key{unread.id, idHash(unread.id)};
        const qsizetype at = rowAt();
        state.rows.emplace(at, std::move(unread));
        state.rowKeys.insert(at, key);
        state.unreadPlaced = true;
    }
    std::optional<double> time = ownTime;
    if (!time)
        if (const QString* nonce = JSONRead::string(entry.raw, u"clientNonce"); nonce && !nonce->isEmpty()) {
            if (state.nonceLookups)
                state.nonceLookups->append(&entry);
            if (auto it = state.nonceTimes.constFind(*nonce); it != state.nonceTimes.cend())
                time = *it;
        }
    if (!time) {
        // The place is that of the first untimed entry in a stretch by one speaker; another
        // speaker starts a new stretch.
        if (state.pendingKey != facts.speaker()) {
            state.pendingIndex = rowAt();
            state.pendingKey = facts.speaker();
        }
        return;
    }
    // Times may run backwards, hence the absolute gap. A change of day is enough by itself: 23:59
    // followed by 00:01 gets a stamp.
    const bool needed = !state.previousMs || std::fabs(*time - *state.previousMs) >= ChatRow::stampGap * 1000.0
                        || (ownTime ? facts.day(state.days) : state.days.day(*time))
                               != state.days.day(*state.previousMs);
    if (needed) {
        // With untimed rows at 5 and 6 and a timed entry by the same speaker at 7, the stamp goes
        // in at 5, above all three. For another speaker it goes directly above the timed entry,
        // below a divider just placed.
        const qsizetype at = state.pendingKey && *state.pendingKey == facts.speaker() ? state.pendingIndex : rowAt();
        // Times beyond what a date can name are held at its edge.
        const qint64 ms = qint64(std::clamp(*time, -8.64e15, 8.64e15));
        ChatRow::Stamp stamp{prefixedId(u"stamp-", entry.id), QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC)};
        const RowKey key{stamp.id, idHash(stamp.id)};
        state.rows.emplace(at, std::move(stamp));
        state.rowKeys.insert(at, key);
    }
    // This moves on even when no stamp was needed, so gaps are measured from the previous timed
    // entry, not from the last stamp.
    state.previousMs = time;
    state.pendingIndex = 0;
    state.pendingKey.reset();
}

} // namespace pelmar::Chat
