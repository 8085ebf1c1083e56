#include "core/transcript/EntryFacts.h"

#include "core/base/Blanks.h"
#include "core/common/ChatCalendar.h"
#include "core/transcript/Emoji.h"
#include "core/transcript/IdTable.h"
#include "core/transcript/PlainText.h"
#include "core/transcript/Stamps.h"
#include "core/wire/JSONRead.h"

#include <algorithm>
#include <cmath>

namespace pelmar::Chat {

namespace {

// Whether `text` is `word`, compared inline: every entry's member names are
// told apart, and its type and role sorted, by a few short words, and an
// inline loop over a few code units beats a call to compare strings.
template <size_t N>
bool spells(QStringView text, const char16_t (&word)[N])
{
    return text.size() == qsizetype(N - 1) && std::equal(word, word + N - 1, text.utf16());
}

// A participant's non-empty "id", when it is an object.
const QString* partyId(const JSON* value)
{
    return value ? JSONRead::textPtr(*value, u"id") : nullptr;
}

} // namespace

// Three cache lines: every pass of a layout walks one record per entry.
static_assert(sizeof(void*) != 8 || sizeof(EntryFacts) <= 192);

EntryFacts EntryFacts::of(const Entry& entry)
{
    EntryFacts facts;
    facts.read(entry);
    return facts;
}

namespace {

// The payload's members a layout reads, found in one walk: every pass of a
// layout reads a dozen members of each entry, and a look-up each scanned
// the members a dozen times.
struct PayloadMembers {
    const JSON* timestampMs = nullptr;
    const JSON* message = nullptr;
    const JSON* streaming = nullptr;
    const JSON* clientNonce = nullptr;
    const JSON* fromAgent = nullptr;
    const JSON* toAgent = nullptr;
    const JSON* role = nullptr;
    const JSON* fromUser = nullptr;
    const JSON* content = nullptr;
    const JSON* channel = nullptr;
    const JSON* author = nullptr;
    const JSON* replyTo = nullptr;
    const JSON* branched = nullptr;
    const JSON* isStreaming = nullptr;
    const JSON* reactions = nullptr;
    const JSON* richText = nullptr;
    const JSON* boxRequestId = nullptr;
    const JSON* images = nullptr;
    const JSON* batchId = nullptr;
    bool sentOffline = false;
    bool channelSender = false;

    explicit PayloadMembers(const JSON& payload)
    {
        const JSONObject* object = payload.objectPtr();
        if (!object)
            return;
        for (const JSONObject::Member& member : *object) {
            const QStringView key = member.key;
            const JSON* value = &member.value;
            // Lengths first: most members are told apart without reading a
            // character.
            switch (key.size()) {
            case 4:
                take(key, u"role", role, value);
                break;
            case 6:
                take(key, u"author", author, value) || take(key, u"images", images, value);
                break;
            case 7:
                take(key, u"content", content, value) || take(key, u"message", message, value)
                    || take(key, u"replyTo", replyTo, value) || take(key, u"channel", channel, value)
                    || take(key, u"toAgent", toAgent, value) || take(key, u"batchId", batchId, value);
                break;
            case 8:
                take(key, u"fromUser", fromUser, value) || take(key, u"branched", branched, value)
                    || take(key, u"richText", richText, value);
                break;
            case 9:
                take(key, u"fromAgent", fromAgent, value) || take(key, u"streaming", streaming, value)
                    || take(key, u"reactions", reactions, value);
                break;
            case 11:
                take(key, u"timestampMs", timestampMs, value) || take(key, u"isStreaming", isStreaming, value)
                    || take(key, u"clientNonce", clientNonce, value);
                break;
            case 12:
                take(key, u"boxRequestId", boxRequestId, value);
                break;
            case 13:
                channelSender = channelSender || spells(key, u"channelSender");
                break;
            case 20:
                sentOffline = sentOffline || spells(key, u"sentWhileOfflineAtMs");
                break;
            default:
                break;
            }
        }
    }

    template <size_t N>
    static bool take(QStringView key, const char16_t (&name)[N], const JSON*& slot, const JSON* value)
    {
        if (!spells(key, name))
            return false;
        slot = value;
        return true;
    }
};

const QString* stringOf(const JSON* value)
{
    return value ? value->stringPtr() : nullptr;
}

const QString* textOf(const JSON* value)
{
    const QString* s = stringOf(value);
    return s && !s->isEmpty() ? s : nullptr;
}

bool flagOf(const JSON* value)
{
    return value && value->boolValue() == true;
}

bool hasItems(const JSON* value)
{
    const JSON::Array* list = value ? value->arrayPtr() : nullptr;
    return list && !list->isEmpty();
}

// The posted message's members a layout reads, found in one walk: its
// "type" and "content" strings, and whether it has pictures, a channel and
// an introduction flag (the row reads those two only when present).
struct PostedMembers {
    const QString* type = nullptr;
    const QString* content = nullptr;
    bool images = false;
    bool channel = false;
    bool introduction = false;

    explicit PostedMembers(const JSON* message)
    {
        const JSONObject* object = message ? message->objectPtr() : nullptr;
        if (!object)
            return;
        // The first of each name counts, as a look-up finds it.
        bool typeSeen = false, contentSeen = false, imagesSeen = false;
        for (const JSONObject::Member& member : *object) {
            const QStringView key = member.key;
            if (!typeSeen && key == u"type") {
                typeSeen = true;
                type = member.value.stringPtr();
            } else if (!contentSeen && key == u"content") {
                contentSeen = true;
                content = member.value.stringPtr();
            } else if (!imagesSeen && key == u"images") {
                imagesSeen = true;
                images = hasItems(&member.value);
            } else if (key == u"channel") {
                channel = true;
            } else if (key == u"introduction") {
                introduction = true;
            }
        }
    }
};

} // namespace

void EntryFacts::read(const Entry& entry)
{
    this->entry = &entry;
    m_kind = entry.knownKind();
    set(ThreadKind, entry.isThreadKind());
    set(HasMembers, entry.raw.objectPtr() && !entry.raw.objectPtr()->isEmpty());
    const PayloadMembers members(entry.raw);
    if (const std::optional<double> ms = members.timestampMs ? members.timestampMs->numberValue() : std::nullopt) {
        m_time = *ms;
        set(HasTime, true);
    }
    m_channel = members.channel;
    if (const JSON* name = members.author ? members.author->find(u"name") : nullptr)
        m_authorName = name->stringPtr();
    set(HasSentOffline, members.sentOffline);
    set(HasChannelSender, members.channelSender);
    m_richText = stringOf(members.richText);
    replyTo = textOf(members.replyTo);
    branched = flagOf(members.branched);
    isStreaming = flagOf(members.isStreaming);
    reactions = members.reactions;
    boxRequestId = textOf(members.boxRequestId);
    batchId = textOf(members.batchId);
    authorId = partyId(members.author);
    ownImages = hasItems(members.images);
    if (entry.is(EntryKind::SendMessage)) {
        message = members.message;
        const PostedMembers posted(message);
        m_messageType = posted.type;
        m_posted = sortedPosted(posted.type);
        streaming = m_posted == Posted::Text && flagOf(members.streaming);
        m_content = posted.content;
        postedImages = posted.images;
        postedChannel = posted.channel;
        postedIntroduction = posted.introduction;
        m_speaker = sortedSpeaker(speakerKeyView(entry));
        readText();
        return;
    }
    m_content = stringOf(members.content);
    readText();
    if (entry.is(EntryKind::Message) && entry.raw.objectPtr()) {
        if (const QString* clientNonce = stringOf(members.clientNonce); clientNonce && !clientNonce->isEmpty())
            nonce = clientNonce;
        fromAgentId = partyId(members.fromAgent);
        toAgentId = partyId(members.toAgent);
        toAgentIsAgent = toAgentId && JSONRead::hasText(*members.toAgent, u"kind", u"agent");
        role = stringOf(members.role);
        set(UserRole, role && spells(*role, u"user"));
        fromUser = members.fromUser;
        readSpeaker(members.toAgent);
        return;
    }
    if (entry.is(EntryKind::UserMessage) || entry.is(EntryKind::HumanMessage)) {
        role = stringOf(members.role);
        set(UserRole, role && spells(*role, u"user"));
        fromUser = members.fromUser;
    } else {
        routineEvent = entry.isRoutineEvent();
    }
    // Other kinds' keys follow from the kind alone.
    m_speaker = sortedSpeaker(speakerKeyView(entry));
}

void EntryFacts::readText()
{
    if (!m_content)
        return;
    set(TextMayBeImagesOnly, firstNonSpace(*m_content) == u'!');
    set(TextMayBeSingleEmoji, mayBeSingleEmoji(*m_content));
    set(TextIsBlank, isWhitespaceOnly(*m_content));
}

std::optional<Party> EntryFacts::author() const
{
    if (!authorId)
        return std::nullopt;
    return Party{*authorId, m_authorName ? *m_authorName : QString()};
}

bool EntryFacts::isFromUser() const
{
    // As `Entry::isFromUser` tells it, with the members already read.
    if (is(EntryKind::Message))
        return hasUserRole() && !fromAgentId;
    return entry->isFromUser();
}

void EntryFacts::readSpeaker(const JSON* to)
{
    // As `speakerKeyView` tells a "message" entry's, with the members
    // already read.
    if (to && to->isNull())
        to = nullptr;
    set(ToNonAgent, to && (toAgentId ? !toAgentIsAgent : !JSONRead::hasText(*to, u"kind", u"agent")));
    if (has(ToNonAgent))
        m_speaker = Speaker::Other;
    else if (fromAgentId || toAgentId || (fromUser && !fromUser->isNull()))
        m_speaker = Speaker::Assistant;
    else if (role && !role->isEmpty())
        m_speaker = sortedSpeaker(*role);
}

EntryFacts::Speaker EntryFacts::sortedSpeaker(QStringView key)
{
    if (key.isEmpty())
        return Speaker::None;
    if (spells(key, u"user"))
        return Speaker::User;
    if (spells(key, u"assistant"))
        return Speaker::Assistant;
    if (spells(key, u"other"))
        return Speaker::Other;
    return Speaker::Role;
}

EntryFacts::Posted EntryFacts::sortedPosted(const QString* type)
{
    if (!type)
        return Posted::None;
    if (spells(*type, u"text"))
        return Posted::Text;
    if (spells(*type, u"attachment"))
        return Posted::Attachment;
    if (spells(*type, u"local-tool-permission"))
        return Posted::LocalToolPermission;
    return Posted::Other;
}

QStringView EntryFacts::speaker() const
{
    // The fixed words are the program's own: comparing them reads nothing
    // of the entry.
    switch (m_speaker) {
    case Speaker::None:
        break;
    case Speaker::User:
        return u"user";
    case Speaker::Other:
        return u"other";
    case Speaker::Assistant:
        return u"assistant";
    case Speaker::Role:
        return *role;
    }
    return {};
}

const std::optional<QUrl>& EntryFacts::loneLink() const
{
    if (!has(LoneLinkRead)) {
        set(LoneLinkRead, true);
        static const QString none;
        const QString* text = content();
        const QString* richText = is(EntryKind::SendMessage) ? nullptr : m_richText;
        m_loneLink = Chat::loneLink(text ? *text : none, richText ? std::optional(*richText) : std::nullopt);
    }
    return m_loneLink;
}

qint64 EntryFacts::day(DayCache& days) const
{
    if (!has(DayRead)) {
        m_day = days.day(m_time);
        set(DayRead, true);
    }
    return m_day;
}

size_t EntryFacts::idHash() const
{
    if (!has(IdHashRead))
        setIdHash(pelmar::idHash(entry->id));
    return m_idHash;
}

std::optional<double> EntryFacts::usableTime() const
{
    return has(HasTime) && m_time > 0 && std::isfinite(m_time) ? std::optional(m_time) : std::nullopt;
}

namespace {

// A chat's entries lie scattered over the heap, each its own tree of small
// blocks, and a long chat's do not fit the processor's caches: reading one
// entry's members waits on memory at every step of the way down (the
// member list, then each key, then the message's own members), and each
// step's answer decides the next. What the walk will need a few entries
// ahead is asked for early, a level further down the nearer it comes, so
// those waits overlap instead of queueing.
void fetchSoon(const void* at)
{
    __builtin_prefetch(at);
}

// The member list of an object.
void fetchMembers(const JSON& value)
{
    const JSONObject* object = value.objectPtr();
    if (!object)
        return;
    const char* from = reinterpret_cast<const char*>(object->begin());
    const char* to = reinterpret_cast<const char*>(object->end());
    for (const char* at = from; at < to; at += 64)
        fetchSoon(at);
}

// The keys and strings of an object's members, and the member lists of the
// objects among them (the posted message, the author, the event).
void fetchMemberValues(const JSON& value)
{
    const JSONObject* object = value.objectPtr();
    if (!object)
        return;
    for (const JSONObject::Member& member : *object) {
        fetchSoon(member.key.constData());
        if (const QString* text = member.value.stringPtr())
            fetchSoon(text->constData());
        else
            fetchMembers(member.value);
    }
}

// The keys and strings of the objects among an object's members.
void fetchInnerValues(const JSON& value)
{
    const JSONObject* object = value.objectPtr();
    if (!object)
        return;
    for (const JSONObject::Member& member : *object)
        if (member.value.objectPtr())
            fetchMemberValues(member.value);
}

// `hashes`, when given, receives `idHash` of each entry's id. Each id is
// hashed as its entry is read: the id shares its characters with the
// payload's "id" member, which the walk has asked for already.
template <typename At>
QList<EntryFacts> classifyEach(qsizetype count, At at, size_t* hashes = nullptr)
{
    // Read in place: facts are not trivially copyable, and copying thousands
    // of them into the list showed in every layout. The records are made a
    // few dozen at a time, just before they are read, while their memory is
    // at hand: a list made whole first writes a long chat's records out to
    // memory once, only for the reads to fetch them back.
    QList<EntryFacts> facts;
    facts.reserve(count);
    constexpr qsizetype made = 64;
    EntryFacts* out = nullptr;
    // How many entries ahead each level is asked for.
    constexpr qsizetype members = 12, values = 6, inner = 3;
    for (qsizetype i = 0; i < count; ++i) {
        if (i + members < count)
            fetchMembers(at(i + members).raw);
        if (i + values < count)
            fetchMemberValues(at(i + values).raw);
        if (i + inner < count)
            fetchInnerValues(at(i + inner).raw);
        if (i % made == 0) {
            facts.resize(std::min(count, i + made));
            out = facts.data();
        }
        const Entry& entry = at(i);
        out[i].read(entry);
        const size_t hash = pelmar::idHash(entry.id);
        out[i].setIdHash(hash);
        if (hashes)
            hashes[i] = hash;
    }
    return facts;
}

} // namespace

QList<EntryFacts> classify(const QList<const Entry*>& entries)
{
    const Entry* const* list = entries.constData();
    return classifyEach(entries.size(), [list](qsizetype i) -> const Entry& { return *list[i]; });
}

QList<EntryFacts> classify(const QList<Entry>& entries)
{
    const Entry* list = entries.constData();
    return classifyEach(entries.size(), [list](qsizetype i) -> const Entry& { return list[i]; });
}

QList<EntryFacts> classify(const QList<Entry>& entries, QList<size_t>& idHashes)
{
    const Entry* list = entries.constData();
    idHashes.resize(entries.size());
    return classifyEach(entries.size(), [list](qsizetype i) -> const Entry& { return list[i]; }, idHashes.data());
}

qint64 DayCache::day(double ms)
{
    if (!m_span.contains(ms)) {
        m_span = m_calendar.offsetSpan(ms);
        if (!m_span.contains(ms))
            return m_calendar.dayNumber(ms);
    }
    return m_span.dayNumber(ms);
}

} // namespace pelmar::Chat
