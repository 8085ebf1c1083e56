#include "core/agents/Entry.h"

#include "core/agents/Preview.h"
#include "core/wire/JSONRead.h"

#include <QHashFunctions>

#include <cmath>

namespace pelmar {

namespace {

bool isThreadKind(const QString& kind)
{
    return kind == u"message" || kind == u"send-message" || kind == u"user-attachment" || kind == u"notice";
}

bool isOwnReaction(const JSON& reaction)
{
    const QString* by = JSONRead::string(reaction, u"by");
    return by && (*by == u"me" || *by == u"user");
}

} // namespace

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
    if (const JSON::Array* current = JSONRead::array(raw, u"reactions"))
        list = *current;

    qsizetype found = -1;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const JSON& element = list.at(i);
        const QString* e = JSONRead::textPtr(element, u"emoji");
        if (e && *e == emoji && isOwnReaction(element)) {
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
    return JSONRead::flag(raw, u"isStreaming");
}

bool Entry::isBranched() const
{
    return isThreadKind(kind) && JSONRead::flag(raw, u"branched");
}

std::optional<QString> Entry::replyTo() const
{
    if (!isThreadKind(kind))
        return std::nullopt;
    return JSONRead::text(raw, u"replyTo");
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
