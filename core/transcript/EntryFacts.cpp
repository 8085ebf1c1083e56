#include "core/transcript/EntryFacts.h"

#include "core/common/ChatCalendar.h"
#include "core/transcript/Stamps.h"
#include "core/wire/JSONRead.h"

#include <cmath>

namespace pelmar::Chat {

namespace {

const JSON* party(const JSON& raw, QStringView key)
{
    const JSON* value = raw.find(key);
    return value && JSONRead::textPtr(*value, u"id") ? value : nullptr;
}

} // namespace

EntryFacts EntryFacts::of(const Entry& entry)
{
    EntryFacts facts;
    facts.entry = &entry;
    facts.time = JSONRead::number(entry.raw, u"timestampMs");
    if (!entry.is(EntryKind::Message)) {
        if (entry.is(EntryKind::SendMessage)) {
            facts.message = entry.raw.find(u"message");
            if (const QString* type = facts.message ? JSONRead::string(*facts.message, u"type") : nullptr)
                facts.messageType = *type;
        }
        facts.speaker = speakerKeyView(entry);
        facts.routineEvent = entry.isRoutineEvent();
        return facts;
    }
    if (!entry.raw.objectPtr())
        return facts;
    if (const QString* nonce = JSONRead::string(entry.raw, u"clientNonce"); nonce && !nonce->isEmpty())
        facts.nonce = nonce;
    facts.fromAgent = party(entry.raw, u"fromAgent");
    facts.toAgent = party(entry.raw, u"toAgent");
    // The speaker as `speakerKeyView` tells it, from the participants read
    // above.
    const JSON* to = facts.toAgent ? facts.toAgent : JSONRead::nonNull(entry.raw, u"toAgent");
    facts.toNonAgent = to && !JSONRead::hasText(*to, u"kind", u"agent");
    if (facts.toNonAgent)
        facts.speaker = u"other";
    else if (facts.fromAgent || facts.toAgent || JSONRead::nonNull(entry.raw, u"fromUser"))
        facts.speaker = u"assistant";
    else if (const QString* role = JSONRead::textPtr(entry.raw, u"role"))
        facts.speaker = *role;
    return facts;
}

std::optional<double> EntryFacts::usableTime() const
{
    return time && *time > 0 && std::isfinite(*time) ? time : std::nullopt;
}

QList<EntryFacts> classify(const QList<const Entry*>& entries)
{
    QList<EntryFacts> facts;
    facts.reserve(entries.size());
    for (const Entry* entry : entries)
        facts.append(EntryFacts::of(*entry));
    return facts;
}

QList<EntryFacts> classify(const QList<Entry>& entries)
{
    QList<EntryFacts> facts;
    facts.reserve(entries.size());
    for (const Entry& entry : entries)
        facts.append(EntryFacts::of(entry));
    return facts;
}

qint64 DayCache::day(double ms)
{
    if (m_last.set && m_last.ms == ms)
        return m_last.day;
    if (m_before.set && m_before.ms == ms)
        return m_before.day;
    m_before = m_last;
    m_last = {ms, m_calendar.dayNumber(ms), true};
    return m_last.day;
}

} // namespace pelmar::Chat
