/*
 * Loads the emoji catalogue into function-local statics and searches it by text. Data flows from
 * decode() into categories(), is flattened by all(), and is then indexed on the first default
 * search. That index keeps only a span into the list behind all(), so the list has to stay alive
 * and unchanged. Both search() overloads end in searchIndex(). The shortcode helpers work as a
 * pair on the same last colon: shortcodeQuery() decides whether a shortcode is being typed, and
 * replacingShortcode() then cuts the text there.
 */
#include "core/agents/EmojiCatalog.h"

#include "core/common/CoreBundle.h"
#include "core/wire/JSONRead.h"
#include "core/common/L10n.h"

#include <QHash>

#include <algorithm>
#include <climits>

namespace pelmar::EmojiCatalog {

namespace {

// Upper-case letters are refused, so typing ":Smile" gives no query.
bool isShortcodeCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_' || u == '+' || u == '-';
}

// The scalar that ends just before `end`, joining a surrogate pair.
char32_t scalarBefore(QStringView text, qsizetype end)
{
    // `end` must be at least 1; the caller checks that the colon is not the first character.
    const QChar low = text[end - 1];
    // A letter outside the basic plane takes two code units, and its low half alone would not
    // count as a letter. An unpaired surrogate is returned as it is.
    if (low.isLowSurrogate() && end >= 2 && text[end - 2].isHighSurrogate())
        return QChar::surrogateToUcs4(text[end - 2], low);
    return low.unicode();
}

} // namespace

QString categoryLabel(const QString& id, const QString& fileLabel)
{
    // QT_TR_NOOP only marks the texts for translation; the lookup is the L10n::string call below.
    // Labels are therefore fixed while decoding, and the cached categories() keeps the ones it got
    // then.
    static const std::pair<const char*, const char*> known[] = {
        {"smileys-emotion", QT_TR_NOOP("Smileys & emotion")},
        {"people-body", QT_TR_NOOP("People & body")},
        {"animals-nature", QT_TR_NOOP("Animals & nature")},
        {"food-drink", QT_TR_NOOP("Food & drink")},
        {"travel-places", QT_TR_NOOP("Travel & places")},
        {"activities", QT_TR_NOOP("Activities")},
        {"objects", QT_TR_NOOP("Objects")},
        {"symbols", QT_TR_NOOP("Symbols")},
        {"flags", QT_TR_NOOP("Flags")},
    };
    for (const auto& [knownId, english] : known)
        if (id == QLatin1StringView(knownId))
            return L10n::string(english);
    return fileLabel;
}

QList<EmojiCategory> decode(const QByteArray& data)
{
    // `list` points into `root`, so `root` has to live until the last loop is done.
    const std::optional<JSON> root = JSON::tryParse(data);
    const JSON::Array* list = root ? JSONRead::array(*root, u"categories") : nullptr;
    if (!list)
        return {};
    // One element that is not an object rejects the whole file, whereas an object that
    // fromDictionary() refuses only drops that category.
    for (const JSON& element : *list)
        if (!element.objectPtr())
            return {};
    QList<EmojiCategory> result;
    for (const JSON& element : *list)
        if (std::optional<EmojiCategory> category = EmojiCategory::fromDictionary(element))
            result.append(std::move(*category));
    return result;
}

QList<EmojiCategory> loadCategories()
{
    // A missing resource becomes an empty list, which categories() then caches: it does not try
    // again.
    const std::optional<QByteArray> data = CoreBundle::shared().data(QStringLiteral("emoji.json"));
    return data ? decode(*data) : QList<EmojiCategory>();
}

const QList<EmojiCategory>& categories()
{
    static const QList<EmojiCategory> loaded = loadCategories();
    return loaded;
}

const QList<Emoji>& all()
{
    static const QList<Emoji> flattened = [] {
        QList<Emoji> result;
        for (const EmojiCategory& category : categories())
            result.append(category.emojis);
        return result;
    }();
    return flattened;
}

namespace {

// What the search reads besides the emoji: lower-cased names and the
// positions of each id, built once for the shipped catalogue.
struct SearchIndex {
    std::span<const Emoji> emojis;
    QList<QString> lowerNames;
    QHash<QString, QList<qsizetype>> positions;

    // The emojis are not copied, so the storage behind `list` must outlive the index.
    explicit SearchIndex(std::span<const Emoji> list) : emojis(list)
    {
        lowerNames.reserve(qsizetype(list.size()));
        positions.reserve(qsizetype(list.size()));
        for (qsizetype i = 0; i < qsizetype(list.size()); ++i) {
            // Appended in step with the span, so lowerNames[i] belongs to emojis[i].
            lowerNames.append(list[size_t(i)].name.toLower());
            // An id may occur more than once in the catalogue, so each one maps to a list of
            // positions.
            positions[list[size_t(i)].id].append(i);
        }
    }
};

QList<Emoji> searchIndex(const SearchIndex& index, QStringView query, qsizetype limit, const QStringList& recents)
{
    if (limit <= 0)
        return {};
    // The emoji's search words are compared case-sensitively, so the query has to be lower-cased
    // here.
    const QString q = query.trimmed().toString().toLower();
    // Finds the start of a later word: for the name "red heart" the query "hea" matches as " hea".
    const QString spaced = u' ' + q;
    const std::span<const Emoji> emojis = index.emojis;
    const qsizetype count = qsizetype(emojis.size());

    // Rank of each catalogue position: the first place of its id in the
    // recents, else after all of them.
    std::vector<int> ranks;
    if (!recents.isEmpty()) {
        // INT_MAX sorts emojis that are not in the recents behind all that are. The minimum below
        // keeps the first place of a repeated id: with recents [a, b, a], a has rank 0.
        ranks.assign(size_t(count), INT_MAX);
        for (int r = 0; r < recents.size(); ++r)
            if (const auto found = index.positions.constFind(recents[r]); found != index.positions.cend())
                for (qsizetype i : *found)
                    ranks[size_t(i)] = std::min(ranks[size_t(i)], r);
    }

    std::vector<qsizetype> first;
    std::vector<qsizetype> second;
    for (qsizetype i = 0; i < count; ++i) {
        const Emoji& emoji = emojis[size_t(i)];
        // An empty query matches everything in one tier, so the result is the recents first and
        // then the catalogue order.
        if (q.isEmpty()) {
            first.push_back(i);
        } else if (emoji.search.contains(q)) {
            // The prefix tests only choose the tier. An emoji whose search words lack the query is
            // not found even when its id begins with it.
            const QString& name = index.lowerNames[i];
            const bool early = emoji.id.startsWith(q)
                               || std::any_of(emoji.shortcodes.cbegin(), emoji.shortcodes.cend(),
                                              [&](const QString& code) { return code.startsWith(q); })
                               || name.startsWith(q) || name.contains(spaced);
            (early ? first : second).push_back(i);
        }
        // Without recents the first tier keeps catalogue order, so once it
        // is full nothing later can enter the result.
        if (ranks.empty() && qsizetype(first.size()) >= limit)
            break;
    }
    // With recents the loop above has seen the whole catalogue, since a late position may still
    // sort to the front. The sort is stable, so emojis of equal rank keep catalogue order.
    if (!ranks.empty()) {
        auto byRank = [&](qsizetype a, qsizetype b) { return ranks[size_t(a)] < ranks[size_t(b)]; };
        std::stable_sort(first.begin(), first.end(), byRank);
        std::stable_sort(second.begin(), second.end(), byRank);
    }
    QList<Emoji> result;
    result.reserve(std::min<qsizetype>(limit, qsizetype(first.size() + second.size())));
    for (const auto* tier : {&first, &second})
        for (qsizetype i : *tier) {
            if (result.size() >= limit)
                return result;
            result.append(emojis[size_t(i)]);
        }
    return result;
}

} // namespace

QList<Emoji> search(QStringView query, qsizetype limit, const QStringList& recents)
{
    // Built on the first search and kept from then on, so later searches skip lower-casing the
    // names.
    static const SearchIndex index(std::span<const Emoji>(all().constData(), size_t(all().size())));
    return searchIndex(index, query, limit, recents);
}

QList<Emoji> search(std::span<const Emoji> emojis, QStringView query, qsizetype limit, const QStringList& recents)
{
    // This index is built anew for each call and lives just until the result is returned; the
    // result holds copies of the emojis, not references into it.
    return searchIndex(SearchIndex(emojis), query, limit, recents);
}

QStringList noteRecent(const QString& id, const QStringList& recents)
{
    // `id` goes in before the loop and counts towards the limit. Its older occurrence is skipped,
    // so using b with [a, b, c] gives [b, a, c].
    QStringList result{id};
    for (const QString& recent : recents) {
        if (result.size() >= maxRecents)
            break;
        if (recent != id)
            result.append(recent);
    }
    return result;
}

std::optional<QString> shortcodeQuery(QStringView text)
{
    // Only the last colon counts, so a finished ":smile:" leaves nothing after it and gives none.
    const qsizetype colon = text.lastIndexOf(u':');
    if (colon < 0)
        return std::nullopt;
    if (colon > 0) {
        const char32_t before = scalarBefore(text, colon);
        if (QChar::isLetterOrNumber(before) || before == U'_' || before == U':' || before == U'/')
            return std::nullopt;
    }
    const QStringView rest = text.mid(colon + 1);
    if (rest.size() < 2 || rest.size() > 50)
        return std::nullopt;
    if (!std::all_of(rest.begin(), rest.end(), isShortcodeCharacter))
        return std::nullopt;
    return rest.toString();
}

QString replacingShortcode(QStringView text, const QString& character)
{
    // "ok :smi" becomes "ok ", the emoji and a space. Without a colon nothing is cut and the emoji
    // goes after the whole text.
    const qsizetype colon = text.lastIndexOf(u':');
    return (colon < 0 ? text : text.left(colon)).toString() + character + u' ';
}

} // namespace pelmar::EmojiCatalog
