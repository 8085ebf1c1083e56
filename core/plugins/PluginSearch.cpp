/*
 * Scores texts against a typed query and puts entries, server rows and marketplace sections in
 * order. matchScore rates one text, entryScore and searchServers keep the best weighted score over
 * several fields, and rank sorts what matched, with collation settling ties. matchScore lowers the
 * text but not the query, so the search functions trim and lower the query first. Elements are
 * handled as input positions until the order is final and are only then put into the result;
 * sections uses the same ranking with scores of 1 and 0.
 */
#include "core/plugins/PluginSearch.h"

#include "core/base/Collation.h"
#include "core/plugins/PluginItem.h"

#include <QHash>

#include <algorithm>

namespace pelmar::Plugins {

namespace {

bool isSearchSeparator(QChar c)
{
    return c == u' ' || c == u'-' || c == u'_' || c == u'/' || c == u'.';
}

bool isAsciiLower(QChar c)
{
    return c >= u'a' && c <= u'z';
}

bool isAsciiUpper(QChar c)
{
    return c >= u'A' && c <= u'Z';
}

// Needs the text in its original case, since a step from lower to upper case starts a word: in
// "gitHub" position 3 is a boundary. Only ASCII letters count for that step.
bool isBoundary(QStringView original, qsizetype p)
{
    // A lowered copy can be longer than its original, so a position found in the copy may lie past
    // the end here.
    if (p >= original.size())
        return false;
    if (p == 0)
        return true;
    const QChar before = original[p - 1];
    return isSearchSeparator(before) || (isAsciiLower(before) && isAsciiUpper(original[p]));
}

// A scored element of a search, by its input position.
struct Ranked {
    qsizetype index;
    double score;
};

// Higher scores first; equal scores by the en_US collation of `textOf(index)`,
// then by input position. Collation keys are made once, and only for the
// elements that share a score with another.
template <typename TextOf>
void rank(QList<Ranked>& ranked, TextOf&& textOf)
{
    // Brings equal scores next to each other, which the run search below relies on. Scores 3, 5, 3
    // give positions 1, 0, 2; then 0 and 2 form a run that is ordered by text.
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) { return a.score > b.score; });
    QList<QByteArray> keys;
    QList<Ranked> run;
    for (qsizetype start = 0; start < ranked.size();) {
        qsizetype end = start + 1;
        while (end < ranked.size() && ranked[end].score == ranked[start].score)
            ++end;
        if (end - start > 1) {
            const QList<qsizetype> order = Collation::stableOrder(
                end - start, [&](qsizetype i) { return textOf(ranked[start + i].index); });
            // A copy, because the loop overwrites these places while it still reads the old order:
            // order[i] is the place within the run of the element that goes to i.
            run = ranked.mid(start, end - start);
            for (qsizetype i = 0; i < order.size(); ++i)
                ranked[start + i] = run[order[i]];
        }
        start = end;
    }
}

std::optional<double> best(std::optional<double> current, std::optional<double> score, double weight)
{
    // Scores can fall below zero for long texts or late matches, so a missing match is told by the
    // empty optional and not by the value.
    if (!score)
        return current;
    const double weighted = *score * weight;
    return current ? std::max(*current, weighted) : weighted;
}

QString trimmedLowered(const QString& query)
{
    return query.trimmed().toLower();
}

} // namespace

const QString& featuredTitle()
{
    static const QString title = QStringLiteral("Featured");
    return title;
}

std::optional<double> matchScore(QStringView text, QStringView query)
{
    // An empty query matches any text, an empty one included.
    if (query.isEmpty())
        return 0.0;
    // Lowering keeps every code unit in place except for U+0130 (which
    // lowers to two units) and surrogate pairs (lowered as whole code
    // points); only such texts are lowered into a copy first.
    const bool unitWise = std::none_of(text.begin(), text.end(),
                                       [](QChar c) { return c.isSurrogate() || c.unicode() == 0x130; });
    QString loweredCopy;
    if (!unitWise)
        loweredCopy = text.toString().toLower();
    const qsizetype length = unitWise ? text.size() : loweredCopy.size();
    auto loweredAt = [&](qsizetype i) {
        if (!unitWise)
            return loweredCopy[i];
        const char16_t u = text[i].unicode();
        if (u < 0x80)
            return QChar(u >= u'A' && u <= u'Z' ? char16_t(u + 32) : u);
        return text[i].toLower();
    };

    double points = 0;
    qsizetype from = 0;
    qsizetype first = -1;
    qsizetype previous = -1;
    // Greedy: each query unit takes the first equal unit after the previous match, without going
    // back to look for a better-placed one. A single unit that isn't found ends the search without
    // a score.
    for (const QChar unit : query) {
        qsizetype p = from;
        while (p < length && loweredAt(p) != unit)
            ++p;
        if (p >= length)
            return std::nullopt;
        // Looks at `text` and not at the lowered copy, where the case steps would be gone.
        const bool boundary = isBoundary(text, p);
        const bool consecutive = previous >= 0 && p == previous + 1;
        points += boundary && consecutive ? 8 : boundary ? 5 : consecutive ? 4 : 1;
        if (first < 0)
            first = p;
        previous = p;
        from = p + 1;
    }
    // The stretch from first to last match may be at most three times the query's length. Two
    // letters may span 6 units, so matches at 0 and 6 span 7 and are refused.
    if (previous - first + 1 > 3 * query.size())
        return std::nullopt;
    // "gh" in "Git Hub": g at 0 and h at 4 both start a word, 5 + 5 = 10. The first match at 0
    // costs nothing and the length of 7 costs 0.14, which leaves 9.86.
    return points - 0.1 * double(first) - 0.02 * double(length);
}

std::optional<double> entryScore(const PluginEntry& entry, QStringView query)
{
    std::optional<double> score;
    // The fields compete and don't add up: a score of 10 counts 10 from the display name but 5
    // from the description.
    score = best(score, matchScore(entry.displayName, query), 1.0);
    score = best(score, matchScore(entry.description, query), 0.5);
    score = best(score, matchScore(entry.category, query), 0.4);
    // The skill names joined by spaces, in a buffer each thread reuses.
    thread_local QString skillNames;
    // The buffer still holds the names of the entry scored before. If this entry has no skills it
    // stays empty, and a non-empty query can't match it.
    skillNames.truncate(0);
    if (entry.skills) {
        for (qsizetype i = 0; i < entry.skills->size(); ++i) {
            // The space makes the start of each name a word boundary for the scoring.
            if (i > 0)
                skillNames.append(u' ');
            skillNames.append(entry.skills->at(i).name);
        }
    }
    score = best(score, matchScore(skillNames, query), 0.45);
    score = best(score, matchScore(entry.marketplace ? entry.marketplace->displayName : QString(), query), 0.4);
    return score;
}

QList<PluginEntry> searchEntries(const QList<PluginEntry>& entries, const QString& query)
{
    const QString q = trimmedLowered(query);
    QList<Ranked> ranked;
    ranked.reserve(entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const PluginEntry& entry = entries[i];
        // With a blank query all entries keep this score and form one run, so rank orders the
        // whole list by display name.
        double score = 0;
        if (!q.isEmpty()) {
            const std::optional<double> s = entryScore(entry, q);
            if (!s)
                continue;
            score = *s;
        }
        ranked.append(Ranked{i, score});
    }
    rank(ranked, [&](qsizetype i) { return entries[i].displayName.toLower(); });
    QList<PluginEntry> result;
    result.reserve(ranked.size());
    for (const Ranked& r : ranked)
        result.append(entries[r.index]);
    return result;
}

QList<PluginServer> searchServers(const QList<PluginServer>& rows, const QString& query)
{
    const QString q = trimmedLowered(query);
    if (q.isEmpty())
        return rows;
    QList<Ranked> ranked;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const PluginServer& row = rows[i];
        // The name counts in full; the address, command and identifier count less, so a hit there
        // ranks below an equal one in the name.
        std::optional<double> score = best(std::nullopt, matchScore(row.name, q), 1.0);
        if (row.url)
            score = best(score, matchScore(*row.url, q), 0.3);
        if (row.command)
            score = best(score, matchScore(*row.command, q), 0.3);
        score = best(score, matchScore(row.serverIdentifier, q), 0.4);
        if (score)
            ranked.append(Ranked{i, *score});
    }
    rank(ranked, [&](qsizetype i) { return QStringView(rows[i].name); });
    QList<PluginServer> result;
    result.reserve(ranked.size());
    for (const Ranked& r : ranked)
        result.append(rows[r.index]);
    return result;
}

bool itemMatchesQuery(const PluginItem& item, const QString& query)
{
    const PluginItem::Plugin* plugin = item.plugin();
    if (!plugin || !plugin->connectors.isEmpty())
        return true;
    const QString q = query.toLower();
    // A plain substring test and stricter than the fuzzy score: "gh" is not found in "Git Hub"
    // here, though matchScore accepts it.
    return q.isEmpty() || plugin->entry.displayName.toLower().contains(q) || plugin->entry.name.toLower().contains(q);
}

QList<Section> sections(const QList<PluginEntry>& entries)
{
    QList<Section> main;
    QList<Section> publishers;
    QHash<QString, qsizetype> mainPlace;
    QHash<QString, qsizetype> publisherPlace;
    for (const PluginEntry& entry : entries) {
        QString key;
        QString title;
        bool ownPublisher = false;
        // A user-owned publisher gets its own section only if the entry also has a marketplace;
        // without one the entry goes by category.
        if (entry.publisher && entry.publisher->isUserOwned && entry.marketplace) {
            key = QStringLiteral("publisher:") + entry.publisher->name;
            title = entry.publisher->displayName;
            ownPublisher = true;
        } else if (entry.marketplace) {
            // The prefix keeps a marketplace and a category of the same name in separate sections.
            // The title comes from the entry that opens the section.
            key = QStringLiteral("marketplace:") + entry.marketplace->name;
            title = entry.marketplace->displayName;
        } else {
            key = QStringLiteral("category:") + entry.category;
            title = entry.category;
        }
        QList<Section>& group = ownPublisher ? publishers : main;
        QHash<QString, qsizetype>& place = ownPublisher ? publisherPlace : mainPlace;
        if (const auto found = place.constFind(key); found != place.cend()) {
            group[*found].items.append(entry);
        } else {
            place.insert(key, group.size());
            group.append(Section{key, title, {entry}});
        }
    }

    // Sections were opened in order, so a stable sort keeps equal titles,
    // and titles the collation finds equal, in the order they were opened.
    auto sortGroup = [](QList<Section>& group, bool featuredFirst) {
        QList<Ranked> ranked;
        ranked.reserve(group.size());
        for (qsizetype i = 0; i < group.size(); ++i) {
            // Publisher sections are sorted with the flag off, so a publisher titled "Featured"
            // gets no special place.
            const bool featured = featuredFirst && group[i].title == featuredTitle();
            ranked.append(Ranked{i, featured ? 1.0 : 0.0});
        }
        rank(ranked, [&](qsizetype i) { return QStringView(group[i].title); });
        QList<Section> sorted;
        sorted.reserve(group.size());
        // Moving is fine only now that rank is done, as rank reads the titles out of `group`.
        for (const Ranked& r : ranked)
            sorted.append(std::move(group[r.index]));
        group = std::move(sorted);
    };
    sortGroup(main, true);
    sortGroup(publishers, false);
    return main + publishers;
}

bool precedes(QStringView a, QStringView b)
{
    return Collation::precedes(a, b);
}

QString compactKey(const QString& name)
{
    // Returned before the lowering, so such a name keeps its case and punctuation.
    if (name.contains(QStringLiteral("--")))
        return name;
    const QString lowered = name.toLower();
    QString key;
    key.reserve(lowered.size());
    for (const QChar c : lowered) {
        // "My Server_2" becomes "myserver2". A name without any such letter or digit gives an
        // empty key, so different names can share one.
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
            key.append(c);
    }
    return key;
}

} // namespace pelmar::Plugins
