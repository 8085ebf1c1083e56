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
    if (entry.is(EntryKind::SendMessage)) {
        facts.message = entry.raw.find(u"message");
        if (const QString* type = facts.message ? JSONRead::string(*facts.message, u"type") : nullptr)
            facts.messageType = *type;
    } else if (entry.is(EntryKind::Message) && entry.raw.objectPtr()) {
        if (const QString* nonce = JSONRead::string(entry.raw, u"clientNonce"); nonce && !nonce->isEmpty())
            facts.nonce = nonce;
        facts.fromAgent = party(entry.raw, u"fromAgent");
        facts.toAgent = party(entry.raw, u"toAgent");
    } else {
        facts.routineEvent = entry.isRoutineEvent();
    }
    return facts;
}

void EntryFacts::readSpeaker() const
{
    m_speakerRead = true;
    if (!entry->is(EntryKind::Message)) {
        m_speaker = speakerKeyView(*entry);
        return;
    }
    if (!entry->raw.objectPtr())
        return;
    // As `speakerKeyView` tells it, with the participants already read.
    const JSON* to = toAgent ? toAgent : JSONRead::nonNull(entry->raw, u"toAgent");
    m_toNonAgent = to && !JSONRead::hasText(*to, u"kind", u"agent");
    if (m_toNonAgent)
        m_speaker = u"other";
    else if (fromAgent || toAgent || JSONRead::nonNull(entry->raw, u"fromUser"))
        m_speaker = u"assistant";
    else if (const QString* role = JSONRead::textPtr(entry->raw, u"role"))
        m_speaker = *role;
}

QStringView EntryFacts::speaker() const
{
    if (!m_speakerRead)
        readSpeaker();
    return m_speaker;
}

bool EntryFacts::toNonAgent() const
{
    if (!m_speakerRead)
        readSpeaker();
    return m_toNonAgent;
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
