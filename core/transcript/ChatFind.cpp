#include "core/transcript/ChatFind.h"

#include "core/agents/Payload.h"
#include "core/wire/JSONRead.h"

#include <QHash>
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

// Appends the occurrences of `needle` in one lower-cased text.
static void chatFindSearch(const QString& needle, const QString& id, const QString& haystack, QList<Match>& found)
{
    if (haystack.size() < needle.size())
        return;
    qsizetype occurrence = 0;
    qsizetype from = 0;
    while (true) {
        // A literal, case-sensitive search of the lower-cased texts: no
        // locale and no folding of accents or widths.
        const qsizetype at = haystack.indexOf(needle, from, Qt::CaseSensitive);
        if (at < 0)
            break;
        found.append({id, occurrence++});
        from = at + needle.size();
    }
}

QList<Match> matches(const QString& query, const QList<Entry>& entries)
{
    if (QStringView(query).trimmed().isEmpty() || entries.isEmpty())
        return {};
    const QString needle = query.toLower();
    QList<Match> found;
    for (const Entry& entry : entries)
        chatFindSearch(needle, entry.id, text(entry.knownKind(), entry.raw).toLower(), found);
    return found;
}

void SearchedTexts::update(const QList<Entry>& entries)
{
    QHash<QString, qsizetype> old;
    old.reserve(m_items.size());
    for (qsizetype i = 0; i < m_items.size(); ++i)
        old.insert(m_items[i].id, i);
    QList<Item> items;
    items.reserve(entries.size());
    for (const Entry& entry : entries) {
        // Payloads are shared until changed: an unchanged entry compares
        // by its data at once.
        const auto it = old.constFind(entry.id);
        if (it != old.cend()) {
            const Item& kept = m_items[*it];
            if (kept.kind == entry.knownKind() && kept.raw == entry.raw) {
                items.append(kept);
                continue;
            }
        }
        ++m_reads;
        items.append(Item{entry.id, entry.knownKind(), entry.raw, text(entry.knownKind(), entry.raw).toLower()});
    }
    m_items = std::move(items);
}

QList<Match> SearchedTexts::matches(const QString& query) const
{
    if (QStringView(query).trimmed().isEmpty())
        return {};
    const QString needle = query.toLower();
    QList<Match> found;
    for (const Item& item : m_items)
        chatFindSearch(needle, item.id, item.lower, found);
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
