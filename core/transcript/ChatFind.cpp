#include "core/transcript/ChatFind.h"

#include "core/agents/Payload.h"
#include "core/wire/JSONRead.h"

#include <QHashFunctions>

namespace pelmar {

namespace ChatFind {

QString text(const QString& kind, const JSON& payload)
{
    return text(Entry::kindOf(kind), payload);
}

QString text(EntryKind kind, const JSON& payload)
{
    using namespace JSONRead;
    if (kind == EntryKind::Message) {
        if (Payload::hasParty(payload, u"toAgent") || Payload::hasParty(payload, u"fromAgent"))
            return QString();
        return stringOr(payload, u"content");
    }
    if (kind == EntryKind::SendMessage) {
        const JSON& message = at(payload, u"message");
        const QString type = stringOr(message, u"type");
        if (JSONRead::is(type, u"text"))
            return stringOr(message, u"content");
        if (JSONRead::is(type, u"widget"))
            return stringOr(at(message, u"widget"), u"prompt");
        if (JSONRead::is(type, u"slack-draft"))
            return stringOr(at(message, u"draft"), u"body");
        if (JSONRead::is(type, u"email-draft")) {
            const JSON& draft = at(message, u"draft");
            return stringOr(draft, u"subject") + u'\n' + stringOr(draft, u"body");
        }
        return QString();
    }
    if (kind == EntryKind::Notice)
        return stringOr(payload, u"text");
    return QString();
}

QList<Match> matches(const QString& query, const QList<Entry>& entries)
{
    if (QStringView(query).trimmed().isEmpty() || entries.isEmpty())
        return {};
    const QString needle = query.toLower();
    QList<Match> found;
    for (const Entry& entry : entries) {
        const QString haystack = text(entry.knownKind(), entry.raw).toLower();
        if (haystack.size() < needle.size())
            continue;
        qsizetype occurrence = 0;
        qsizetype from = 0;
        while (true) {
            // A literal, case-sensitive search of the lower-cased texts: no
            // locale and no folding of accents or widths.
            const qsizetype at = haystack.indexOf(needle, from, Qt::CaseSensitive);
            if (at < 0)
                break;
            found.append({entry.id, occurrence++});
            from = at + needle.size();
        }
    }
    return found;
}

std::optional<Match> step(const QList<Match>& matches, const std::optional<Match>& current, qsizetype step)
{
    const qsizetype n = matches.size();
    if (n == 0)
        return std::nullopt;
    qsizetype index = n - 1;
    if (current)
        if (const qsizetype at = matches.indexOf(*current); at >= 0)
            index = at;
    const qsizetype r = ((index + step) % n + n) % n;
    return matches[r];
}

qsizetype position(const QList<Match>& matches, const std::optional<Match>& current)
{
    if (!current)
        return 0;
    return matches.indexOf(*current) + 1;
}

} // namespace ChatFind

size_t qHash(const ChatFind::Match& match, size_t seed)
{
    return qHashMulti(seed, match.rowId, match.occurrence);
}

} // namespace pelmar
