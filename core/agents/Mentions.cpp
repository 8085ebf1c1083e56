#include "core/agents/Mentions.h"

#include "core/agents/Brands.h"
#include "core/base/Graphemes.h"
#include "core/base/LockedBox.h"

#include <QHash>
#include <QLoggingCategory>
#include <QSet>

#include <algorithm>

namespace pelmar::Mentions {

namespace {

Q_LOGGING_CATEGORY(lcMentions, "pelmar.mentions")

// Agent patterns by their set of names; emptied whole past its bound.
constexpr qsizetype patternCacheBound = 32;

// The word characters of ICU's regular expressions, spelled out so that a
// name next to a combining mark, a joiner or a connector such as "_" is not
// taken for a whole word.
constexpr const char* wordClass = "\\p{Alphabetic}\\p{M}\\p{Nd}\\p{Pc}\\x{200C}\\x{200D}";

LockedBox<QHash<QString, QRegularExpression>>& patternCache()
{
    static LockedBox<QHash<QString, QRegularExpression>> box;
    return box;
}

// Hashes of name sets whose pattern failed, so each failure is logged once.
LockedBox<QSet<size_t>>& loggedFailures()
{
    static LockedBox<QSet<size_t>> box;
    return box;
}

struct BrandScan {
    QRegularExpression pattern;
    QHash<QString, BrandMention> index;
};

const BrandScan& brandScan()
{
    static const BrandScan scan = [] {
        BrandScan s;
        QStringList names;
        for (const BrandMention& row : Brands::all()) {
            names.append(row.name);
            if (!s.index.contains(row.name))
                s.index.insert(row.name, row);
        }
        s.pattern = namePattern(names);
        // The table is ours: a pattern that does not compile is a bug.
        Q_ASSERT_X(s.pattern.isValid(), "Mentions", qPrintable(s.pattern.errorString()));
        if (!s.pattern.isValid())
            qCCritical(lcMentions) << "brand pattern does not compile:" << s.pattern.errorString();
        return s;
    }();
    return scan;
}

bool overlaps(const Match& m, qsizetype start, qsizetype length)
{
    return start < m.location + m.length && m.location < start + length;
}

} // namespace

QRegularExpression namePattern(const QStringList& names)
{
    QList<std::pair<qsizetype, QString>> sorted;
    sorted.reserve(names.size());
    for (const QString& name : names)
        sorted.append({Graphemes::count(name), name});
    // Longest first, so "Google Sheets" is tried before "Google" and
    // "Shop Pay" before "Shop".
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QString alternatives;
    for (const auto& [length, name] : sorted) {
        if (!alternatives.isEmpty())
            alternatives += u'|';
        alternatives += QRegularExpression::escape(name);
    }
    const QString word = QString::fromLatin1(wordClass);
    QRegularExpression pattern(u"(?<![" + word + u"@/.-])(?:" + alternatives + u")(?![" + word + u"-])",
                               QRegularExpression::UseUnicodePropertiesOption);
    // Compiles now (and once), not on the first match.
    pattern.optimize();
    return pattern;
}

std::optional<QRegularExpression> cachedPattern(const QStringList& names)
{
    QStringList sorted = names;
    sorted.sort();
    const QString key = sorted.join(QChar(1));
    std::optional<QRegularExpression> hit = patternCache().withLock([&](const QHash<QString, QRegularExpression>& map) {
        const auto it = map.constFind(key);
        return it == map.cend() ? std::nullopt : std::optional(it.value());
    });
    if (hit)
        return hit;
    QRegularExpression pattern = namePattern(names);
    if (!pattern.isValid()) {
        // A name too long to compile finds nothing; it is not cached, and
        // is reported once.
        const size_t keyHash = ::qHash(key);
        const bool first = loggedFailures().withLock([&](QSet<size_t>& seen) {
            if (seen.contains(keyHash))
                return false;
            if (seen.size() > patternCacheBound)
                seen.clear();
            seen.insert(keyHash);
            return true;
        });
        if (first)
            qCWarning(lcMentions) << "agent name pattern does not compile:" << pattern.errorString();
        return std::nullopt;
    }
    patternCache().withLock([&](QHash<QString, QRegularExpression>& map) {
        if (map.size() > patternCacheBound)
            map.clear();
        map.insert(key, pattern);
    });
    return pattern;
}

QList<Match> find(const QString& text, std::optional<Range> range, const QList<AgentName>& agents,
                  const std::optional<QString>& personName, const std::optional<QString>& speaker, bool introducing)
{
    QList<Match> matches;

    // Brands: one scan for every candidate, then the context of each.
    const BrandScan& brands = brandScan();
    QList<std::pair<qsizetype, qsizetype>> ranges;
    QList<const BrandMention*> rows;
    for (auto it = brands.pattern.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const auto row = brands.index.constFind(m.captured());
        if (row == brands.index.cend())
            continue;
        ranges.append({m.capturedStart(), m.capturedLength()});
        rows.append(&row.value());
    }
    for (qsizetype k = 0; k < ranges.size(); ++k) {
        if (!rows[k]->ordinaryWord || acceptsOrdinaryBrand(text, k, ranges))
            matches.append(Match{ranges[k].first, ranges[k].second, *rows[k]});
    }

    // Agents.
    const QString person = personName ? personName->trimmed().toLower() : QString();
    QList<const AgentName*> candidates;
    for (const AgentName& agent : agents) {
        if (Graphemes::count(agent.name.trimmed()) < 2)
            continue;
        if (personName && agent.name.toLower() == person)
            continue;
        if (speaker && agent.id == *speaker && !introducing)
            continue;
        if (introducing && speaker && agent.id == *speaker)
            candidates.prepend(&agent);
        else
            candidates.append(&agent);
    }
    QHash<QString, const AgentName*> byName;
    QStringList names;
    for (const AgentName* agent : candidates) {
        if (!byName.contains(agent->name)) {
            byName.insert(agent->name, agent);
            names.append(agent->name);
        }
    }
    if (!byName.isEmpty()) {
        if (const std::optional<QRegularExpression> pattern = cachedPattern(names)) {
            // Brand matches and agent candidates both come in text order,
            // and candidates never overlap one another, so one pass over
            // the brands finds every clash.
            const qsizetype brandCount = matches.size();
            qsizetype brand = 0;
            for (auto it = pattern->globalMatch(text); it.hasNext();) {
                const QRegularExpressionMatch m = it.next();
                const qsizetype start = m.capturedStart();
                const qsizetype length = m.capturedLength();
                while (brand < brandCount && matches[brand].location + matches[brand].length <= start)
                    ++brand;
                // A brand beats an agent of the same name.
                if (brand < brandCount && overlaps(matches[brand], start, length))
                    continue;
                const AgentName* agent = byName.value(m.captured());
                if (!agent)
                    continue;
                const bool ownIntroduction = introducing && speaker && agent->id == *speaker;
                if (ownIntroduction || !isProductUse(text, start, length))
                    matches.append(Match{start, length, AgentRef{agent->id}});
            }
        }
    }

    if (range) {
        matches.removeIf([&](const Match& m) {
            return !(m.location >= range->location && m.location + m.length <= range->location + range->length);
        });
    }
    std::stable_sort(matches.begin(), matches.end(),
                     [](const Match& a, const Match& b) { return a.location < b.location; });
    return matches;
}

} // namespace pelmar::Mentions

namespace pelmar {

size_t qHash(const Mentions::AgentName& name, size_t seed)
{
    return qHashMulti(seed, name.name, name.id, name.picture ? qHash(*name.picture) : size_t(0));
}

size_t qHash(const Mentions::Match& match, size_t seed)
{
    seed = qHashMulti(seed, match.location, match.length, match.kind.index());
    if (const auto* agent = std::get_if<Mentions::AgentRef>(&match.kind))
        return qHashMulti(seed, agent->id);
    return qHash(std::get<BrandMention>(match.kind), seed);
}

} // namespace pelmar
