#include "core/transcript/EntryFacts.h"

#include "core/common/ChatCalendar.h"
#include "core/transcript/IdTable.h"
#include "core/transcript/PlainText.h"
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
    facts.read(entry);
    return facts;
}

void EntryFacts::read(const Entry& entry)
{
    this->entry = &entry;
    time = JSONRead::number(entry.raw, u"timestampMs");
    if (entry.is(EntryKind::SendMessage)) {
        message = entry.raw.find(u"message");
        if (const QString* type = message ? JSONRead::string(*message, u"type") : nullptr)
            messageType = *type;
    } else if (entry.is(EntryKind::Message) && entry.raw.objectPtr()) {
        if (const QString* clientNonce = JSONRead::string(entry.raw, u"clientNonce");
            clientNonce && !clientNonce->isEmpty())
            nonce = clientNonce;
        fromAgent = party(entry.raw, u"fromAgent");
        toAgent = party(entry.raw, u"toAgent");
    } else {
        routineEvent = entry.isRoutineEvent();
    }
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

const std::optional<QUrl>& EntryFacts::loneLink() const
{
    if (!m_loneLinkRead) {
        m_loneLinkRead = true;
        if (entry->is(EntryKind::SendMessage))
            m_loneLink = Chat::loneLink(message ? JSONRead::stringOr(*message, u"content") : QString(), std::nullopt);
        else
            m_loneLink = Chat::loneLink(JSONRead::stringOr(entry->raw, u"content"),
                                        JSONRead::optString(entry->raw, u"richText"));
    }
    return m_loneLink;
}

qint64 EntryFacts::day(DayCache& days) const
{
    if (!m_dayRead) {
        m_day = days.day(*time);
        m_dayRead = true;
    }
    return m_day;
}

size_t EntryFacts::idHash() const
{
    if (!m_idHashRead)
        setIdHash(pelmar::idHash(entry->id));
    return m_idHash;
}

std::optional<double> EntryFacts::usableTime() const
{
    return time && *time > 0 && std::isfinite(*time) ? time : std::nullopt;
}

QList<EntryFacts> classify(const QList<const Entry*>& entries)
{
    // Read in place: facts are not trivially copyable, and copying thousands
    // of them into the list showed in every layout.
    QList<EntryFacts> facts(entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i)
        facts[i].read(*entries[i]);
    return facts;
}

QList<EntryFacts> classify(const QList<Entry>& entries)
{
    QList<EntryFacts> facts(entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i)
        facts[i].read(entries[i]);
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
