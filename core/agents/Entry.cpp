#include "core/agents/Entry.h"

#include "core/agents/Preview.h"

#include <QHashFunctions>

#include <cmath>

namespace pelmar {

namespace {

const QString* nonEmptyString(const JSON* value)
{
    const QString* s = value ? value->stringPtr() : nullptr;
    return s && !s->isEmpty() ? s : nullptr;
}

bool isThreadKind(const QString& kind)
{
    return kind == u"message" || kind == u"send-message" || kind == u"user-attachment" || kind == u"notice";
}

bool isOwnReactionBy(const JSON* by)
{
    const QString* s = by ? by->stringPtr() : nullptr;
    return s && (*s == u"me" || *s == u"user");
}

} // namespace

std::optional<Entry> Entry::fromJSON(const JSON& value)
{
    if (!value.objectPtr())
        return std::nullopt;
    const QString* id = nonEmptyString(value.find(u"id"));
    const QString* kind = nonEmptyString(value.find(u"kind"));
    if (!id || !kind)
        return std::nullopt;
    return Entry{*id, *kind, value};
}

bool Entry::isFromUser(const QString& kind, const JSON& raw)
{
    if (kind == u"message" && raw.objectPtr() && Payload::role(raw) == u"user" && !Payload::fromAgent(raw))
        return true;
    return kind == u"user-message" || kind == u"human-message" || kind == u"user-attachment";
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
    if (last.size() == signLength)
        return std::nullopt;
    for (qsizetype i = signLength; i < last.size(); ++i)
        if (last.at(i) < u'0' || last.at(i) > u'9')
            return std::nullopt;
    bool ok = false;
    const qint64 line = last.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return VoiceCallParts{pieces.mid(1, pieces.size() - 2).join(u':'), line};
}

Entry Entry::togglingOwnReaction(const QString& emoji) const
{
    JSON::Array list;
    if (const JSON* current = raw.objectPtr() ? raw.find(u"reactions") : nullptr; current && current->arrayPtr())
        list = *current->arrayPtr();

    qsizetype found = -1;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const JSON& element = list.at(i);
        if (!element.objectPtr())
            continue;
        const QString* e = nonEmptyString(element.find(u"emoji"));
        if (e && *e == emoji && isOwnReactionBy(element.find(u"by"))) {
            found = i;
            break;
        }
    }
    if (found >= 0)
        list.removeAt(found);
    else
        list.append(JSON::object({{QStringLiteral("emoji"), emoji}, {QStringLiteral("by"), "me"}}));

    JSON changed = raw;
    if (const JSON::Object* object = raw.objectPtr()) {
        JSON::Object members = *object;
        if (list.isEmpty())
            members.remove(u"reactions");
        else
            members.insert(QStringLiteral("reactions"), JSON(std::move(list)));
        changed = JSON(std::move(members));
    }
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
    return QDateTime::fromMSecsSinceEpoch(qint64(*ms), Qt::UTC);
}

bool Entry::isStreaming() const
{
    const JSON* value = raw.objectPtr() ? raw.find(u"isStreaming") : nullptr;
    return value && value->boolValue().value_or(false);
}

bool Entry::isBranched() const
{
    if (!isThreadKind(kind) || !raw.objectPtr())
        return false;
    const JSON* value = raw.find(u"branched");
    return value && value->boolValue().value_or(false);
}

std::optional<QString> Entry::replyTo() const
{
    if (!isThreadKind(kind) || !raw.objectPtr())
        return std::nullopt;
    if (const QString* s = nonEmptyString(raw.find(u"replyTo")))
        return *s;
    return std::nullopt;
}

std::optional<QString> Entry::previewLine() const
{
    return Preview::line(kind, raw);
}

size_t qHash(const Entry& entry, size_t seed)
{
    QtPrivate::QHashCombine hash;
    seed = hash(seed, entry.id);
    seed = hash(seed, entry.kind);
    return hash(seed, entry.raw);
}

} // namespace pelmar
