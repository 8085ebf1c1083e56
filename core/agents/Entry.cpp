/*
 * Wraps a transcript entry's raw JSON and answers questions about it from that JSON and from the
 * kind parsed in the constructor. fromJSON() is the checked way in and goes through that
 * constructor, which alone derives m_kind from the kind string; assigning `kind` later would leave
 * m_kind stale. Nothing read from the payload is cached, so accessors look into `raw` on each
 * call. A change such as togglingOwnReaction() yields a new entry and leaves this one as it was.
 */
#include "core/agents/Entry.h"

#include "core/agents/Preview.h"
#include "core/wire/JSONRead.h"

#include <QHashFunctions>

#include <cmath>

namespace pelmar {

namespace {

bool isFromUser(EntryKind kind, const JSON& raw)
{
    switch (kind) {
    case EntryKind::Message:
        // A message relayed from an agent carries the user's role too. Read
        // without building the agent's party: every layout asks this.
        return JSONRead::hasText(raw, u"role", u"user") && !Payload::hasParty(raw, u"fromAgent");
    case EntryKind::UserMessage:
    case EntryKind::HumanMessage:
    case EntryKind::UserAttachment:
        return true;
    default:
        return false;
    }
}

// Both "me" and "user" count as the user's own, though togglingOwnReaction() itself writes only
// "me".
bool isOwnReaction(const JSON& reaction)
{
    const QString* by = JSONRead::string(reaction, u"by");
    return by && (*by == u"me" || *by == u"user");
}

} // namespace

// kindOf() must read this->kind: the parameter of the same name has been moved from by then. It
// relies on `kind` being declared before m_kind, as members are initialised in declaration order.
Entry::Entry(QString id, QString kind, JSON raw)
    : id(std::move(id)), kind(std::move(kind)), raw(std::move(raw)), m_kind(kindOf(this->kind))
{
}

EntryKind Entry::kindOf(QStringView kind)
{
    // Kinds are told apart by their length first: most lookups then take a
    // single comparison.
    using enum EntryKind;
    static constexpr std::pair<QStringView, EntryKind> table[] = {
        {u"message", Message},       {u"send-message", SendMessage},       {u"user-message", UserMessage},
        {u"human-message", HumanMessage}, {u"user-attachment", UserAttachment}, {u"notice", Notice},
        {u"event", Event},           {u"tool-call", ToolCall},
    };
    for (const auto& [name, known] : table)
        if (name.size() == kind.size() && name == kind)
            return known;
    return Other;
}

std::optional<Entry> Entry::fromJSON(const JSON& value)
{
    const QString* id = JSONRead::textPtr(value, u"id");
    const QString* kind = JSONRead::textPtr(value, u"kind");
    if (!id || !kind)
        return std::nullopt;
    return Entry{*id, *kind, value};
}

bool Entry::isFromUser(const QString& kind, const JSON& raw)
{
    return pelmar::isFromUser(kindOf(kind), raw);
}

bool Entry::isFromUser() const
{
    return pelmar::isFromUser(m_kind, raw);
}

bool Entry::isThreadKind() const
{
    switch (m_kind) {
    case EntryKind::Message:
    case EntryKind::SendMessage:
    case EntryKind::UserAttachment:
    case EntryKind::Notice:
        return true;
    default:
        return false;
    }
}

bool Entry::isRoutineEvent() const
{
    return m_kind == EntryKind::Event && JSONRead::hasText(JSONRead::at(raw, u"event"), u"type", u"automation-changed");
}

std::optional<Entry::VoiceCallParts> Entry::voiceCallParts(const QString& id)
{
    const QStringList pieces = id.split(u':', Qt::SkipEmptyParts);
    if (pieces.size() < 3 || pieces.first() != u"voice-call")
        return std::nullopt;
    // Digits with an optional sign only: toLongLong alone would also take
    // surrounding spaces.
    const QString& last = pieces.last();
    const qsizetype signLength = last.startsWith(u'+') || last.startsWith(u'-') ? 1 : 0;
    // A lone sign, as in "voice-call:a:-", has no digits and is refused.
    if (last.size() == signLength)
        return std::nullopt;
    for (qsizetype i = signLength; i < last.size(); ++i)
        if (last.at(i) < u'0' || last.at(i) > u'9')
            return std::nullopt;
    bool ok = false;
    // The text is known to be digits here, so what can still fail is a number too large for 64
    // bits.
    const qint64 line = last.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return VoiceCallParts{pieces.mid(1, pieces.size() - 2).join(u':'), line};
}

Entry Entry::togglingOwnReaction(const QString& emoji) const
{
    // Works on a copy; a payload without a "reactions" array starts from an empty list.
    JSON::Array list;
    if (const JSON::Array* current = JSONRead::array(raw, u"reactions"))
        list = *current;

    qsizetype found = -1;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const JSON& element = list.at(i);
        const QString* e = JSONRead::textPtr(element, u"emoji");
        // Emoji and owner must both match, so another party's reaction with the same emoji stays.
        // Only the first match is removed.
        if (e && *e == emoji && isOwnReaction(element)) {
            found = i;
            break;
        }
    }
    if (found >= 0)
        list.removeAt(found);
    else
        list.append(JSON::object({{QStringLiteral("emoji"), emoji}, {QStringLiteral("by"), "me"}}));

    // A raw value that is not an object cannot hold reactions and stays unchanged.
    JSON changed = raw;
    if (const JSON::Object* object = raw.objectPtr()) {
        // When the last reaction goes, the key is removed rather than left as an empty array, so
        // adding and then removing one restores a payload that had no "reactions".
        JSON::Object members = *object;
        if (list.isEmpty())
            members.remove(u"reactions");
        else
            members.insert(QStringLiteral("reactions"), JSON(std::move(list)));
        changed = JSON(std::move(members));
    }
    // This fails when `raw` lacks a usable "id" or "kind", which the public constructor permits;
    // the entry's own id and kind are then carried over.
    if (auto entry = fromJSON(changed))
        return *entry;
    return Entry{id, kind, changed};
}

std::optional<QDateTime> Entry::date() const
{
    const auto ms = timestampMs();
    // Beyond the range of dates a time can name (±100,000,000 days) there is
    // no moment to give.
    if (!ms || !(std::fabs(*ms) <= 8.64e15))
        return std::nullopt;
    // The negated comparison above also turns away NaN, for which <= is false, so this cast stays
    // in range. It cuts off any fraction of a millisecond.
    return QDateTime::fromMSecsSinceEpoch(qint64(*ms), Qt::UTC);
}

bool Entry::isStreaming() const
{
    return JSONRead::flag(raw, u"isStreaming");
}

bool Entry::isBranched() const
{
    // For other kinds the flag is ignored even if the payload carries it.
    return isThreadKind() && JSONRead::flag(raw, u"branched");
}

std::optional<QString> Entry::replyTo() const
{
    if (!isThreadKind())
        return std::nullopt;
    return JSONRead::text(raw, u"replyTo");
}

std::optional<QString> Entry::previewLine() const
{
    return Preview::line(m_kind, raw);
}

size_t qHash(const Entry& entry, size_t seed)
{
    // m_kind is left out because the constructor derives it from `kind`, so it would tell no
    // further entries apart.
    QtPrivate::QHashCombine hash;
    seed = hash(seed, entry.id);
    seed = hash(seed, entry.kind);
    return hash(seed, entry.raw);
}

Entry::Entry(const Entry& other) = default;
Entry::Entry(Entry&& other) noexcept = default;
Entry& Entry::operator=(const Entry& other) = default;
Entry& Entry::operator=(Entry&& other) noexcept = default;
Entry::~Entry() = default;
bool Entry::operator==(const Entry& other) const = default;

} // namespace pelmar
