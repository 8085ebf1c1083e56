#include "core/transcript/EntryFacts.h"

#include "core/common/ChatCalendar.h"
#include "core/transcript/IdTable.h"
#include "core/transcript/PlainText.h"
#include "core/transcript/Stamps.h"
#include "core/wire/JSONRead.h"

#include <cmath>

namespace pelmar::Chat {

namespace {

const JSON* asParty(const JSON* value)
{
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
        streaming = JSONRead::is(messageType, u"text") && JSONRead::flag(entry.raw, u"streaming");
    } else if (entry.is(EntryKind::Message) && entry.raw.objectPtr()) {
        if (const QString* clientNonce = JSONRead::string(entry.raw, u"clientNonce");
            clientNonce && !clientNonce->isEmpty())
            nonce = clientNonce;
        fromAgent = asParty(entry.raw.find(u"fromAgent"));
        m_to = entry.raw.find(u"toAgent");
        toAgent = asParty(m_to);
        role = JSONRead::string(entry.raw, u"role");
        fromUser = entry.raw.find(u"fromUser");
    } else if (entry.is(EntryKind::UserMessage) || entry.is(EntryKind::HumanMessage)) {
        role = JSONRead::string(entry.raw, u"role");
        fromUser = entry.raw.find(u"fromUser");
    } else {
        routineEvent = entry.isRoutineEvent();
    }
}

bool EntryFacts::isFromUser() const
{
    // As `Entry::isFromUser` tells it, with the members already read.
    if (entry->is(EntryKind::Message))
        return hasUserRole() && !fromAgent;
    return entry->isFromUser();
}

const QString* EntryFacts::content() const
{
    if (!m_contentRead) {
        m_contentRead = true;
        if (entry->is(EntryKind::SendMessage))
            m_content = message ? JSONRead::string(*message, u"content") : nullptr;
        else
            m_content = JSONRead::string(entry->raw, u"content");
    }
    return m_content;
}

const JSON* EntryFacts::channel() const
{
    if (!m_channelRead) {
        m_channelRead = true;
        m_channel = entry->raw.find(u"channel");
    }
    return m_channel;
}

const JSON* EntryFacts::author() const
{
    if (!m_authorRead) {
        m_authorRead = true;
        m_author = entry->raw.find(u"author");
    }
    return m_author;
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
    // As `speakerKeyView` tells it, with the members already read.
    const JSON* to = m_to && !m_to->isNull() ? m_to : nullptr;
    m_toNonAgent = to && !JSONRead::hasText(*to, u"kind", u"agent");
    if (m_toNonAgent)
        m_speaker = u"other";
    else if (fromAgent || toAgent || (fromUser && !fromUser->isNull()))
        m_speaker = u"assistant";
    else if (role && !role->isEmpty())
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
        static const QString none;
        const QString* text = content();
        const QString* richText = entry->is(EntryKind::SendMessage) ? nullptr
                                                                    : JSONRead::string(entry->raw, u"richText");
        m_loneLink = Chat::loneLink(text ? *text : none, richText ? std::optional(*richText) : std::nullopt);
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
