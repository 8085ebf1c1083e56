#include "core/transcript/Stamps.h"

#include "core/transcript/ChatCalendar.h"
#include "core/transcript/PayloadRead.h"

#include <cmath>

namespace pelmar::Chat {

namespace {

bool hasParty(const JSON& raw, QStringView key)
{
    const JSON* member = raw.find(key);
    if (!member)
        return false;
    const JSON* id = member->find(u"id");
    return id && id->stringPtr() && !id->stringPtr()->isEmpty();
}

} // namespace

QHash<QString, double> nonceTimes(const QList<Entry>& entries)
{
    QHash<QString, double> times;
    for (const Entry& entry : entries) {
        if (!PayloadRead::is(entry.kind, u"message") || !entry.raw.objectPtr())
            continue;
        const QString* nonce = PayloadRead::string(entry.raw, u"clientNonce");
        if (!nonce || nonce->isEmpty())
            continue;
        if (const auto ms = PayloadRead::number(entry.raw, u"timestampMs"))
            times.insert(*nonce, *ms);
    }
    return times;
}

QString speakerKey(const Entry& entry)
{
    if (PayloadRead::is(entry.kind, u"message")) {
        const JSON& raw = entry.raw;
        if (raw.objectPtr()) {
            const JSON* to = raw.find(u"toAgent");
            if (to && !to->isNull() && !PayloadRead::hasText(*to, u"kind", u"agent"))
                return QStringLiteral("other");
        }
        const JSON* fromUser = raw.find(u"fromUser");
        if (hasParty(raw, u"fromAgent") || hasParty(raw, u"toAgent") || (fromUser && !fromUser->isNull()))
            return QStringLiteral("assistant");
        if (const QString* role = PayloadRead::string(raw, u"role"); role && !role->isEmpty())
            return *role;
        return QString();
    }
    if (PayloadRead::is(entry.kind, u"send-message"))
        return QStringLiteral("assistant");
    if (PayloadRead::is(entry.kind, u"user-attachment"))
        return QStringLiteral("user");
    return QStringLiteral("other");
}

void placeStamp(const Entry& entry, StampState& state)
{
    const auto ownTime = PayloadRead::number(entry.raw, u"timestampMs");
    if (!state.unreadPlaced && state.lastReadMs && ownTime && *ownTime > *state.lastReadMs && !entry.isFromUser()) {
        state.rows.append(ChatRow::Unread{QStringLiteral("unread-divider")});
        state.unreadPlaced = true;
    }
    const QString key = speakerKey(entry);
    std::optional<double> time = ownTime;
    if (!time)
        if (const QString* nonce = PayloadRead::string(entry.raw, u"clientNonce"); nonce && !nonce->isEmpty())
            if (auto it = state.nonceTimes.constFind(*nonce); it != state.nonceTimes.cend())
                time = *it;
    if (!time) {
        if (state.pendingKey != key) {
            state.pendingIndex = state.rows.size();
            state.pendingKey = key;
        }
        return;
    }
    const bool needed = !state.previousMs || std::fabs(*time - *state.previousMs) >= ChatRow::stampGap * 1000.0
                        || state.calendar.dayNumber(*time) != state.calendar.dayNumber(*state.previousMs);
    if (needed) {
        const qsizetype at = state.pendingKey == key ? state.pendingIndex : state.rows.size();
        // Times beyond what a date can name are held at its edge.
        const qint64 ms = qint64(std::clamp(*time, -8.64e15, 8.64e15));
        state.rows.insert(at, ChatRow::Stamp{QStringLiteral("stamp-") + entry.id,
                                             QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC)});
    }
    state.previousMs = time;
    state.pendingIndex = 0;
    state.pendingKey.reset();
}

} // namespace pelmar::Chat
