#include "core/agents/Mentions.h"

#include "core/agents/Brands.h"
#include "core/base/Graphemes.h"
#include "core/base/LockedBox.h"

#include <QHash>
#include <QLoggingCategory>
#include <QSet>

#include <algorithm>

namespace pelmar::Mentions {

using namespace Qt::StringLiterals;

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

// Whether a code point counts as part of a word (the word class above),
// or is one of `extra`. ASCII is answered directly; anything else is asked
// of the same class as the patterns use, so both agree everywhere.
bool isWordOr(char32_t c, QLatin1StringView extra)
{
    if (c < 0x80) {
        const char a = char(c);
        return (a >= 'a' && a <= 'z') || (a >= 'A' && a <= 'Z') || (a >= '0' && a <= '9') || a == '_'
               || extra.contains(QLatin1Char(a));
    }
    static const QRegularExpression word = [] {
        QRegularExpression pattern(u"^[" + QString::fromLatin1(wordClass) + u"]",
                                   QRegularExpression::UseUnicodePropertiesOption);
        pattern.optimize();
        return pattern;
    }();
    const char32_t units[] = {c};
    return word.match(QString::fromUcs4(units, 1)).hasMatch();
}

char32_t codePointBefore(QStringView text, qsizetype index)
{
    const QChar last = text[index - 1];
    if (last.isLowSurrogate() && index >= 2 && text[index - 2].isHighSurrogate())
        return QChar::surrogateToUcs4(text[index - 2], last);
    return last.unicode();
}

char32_t codePointAt(QStringView text, qsizetype index)
{
    const QChar first = text[index];
    if (first.isHighSurrogate() && index + 1 < text.size() && text[index + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(first, text[index + 1]);
    return first.unicode();
}

// The brand table's names found the way `namePattern` would find them
// (longest first at each place, whole words only), without compiling a
// pattern of every brand: that costs more than all the scans of a start
// together. Names are tried only where one begins with the character at
// hand.
struct BrandScan {
    struct Name {
        QString text;
        BrandMention row;
    };
    // Names by their first UTF-16 unit, longest first; each with the first
    // row of that name.
    QHash<char16_t, QList<Name>> byFirst;

    template <typename Found>
    void scan(QStringView text, Found&& found) const
    {
        // Text with a lone surrogate finds nothing, as with the agents'
        // patterns, which do not match such text at all.
        if (!text.isValidUtf16())
            return;
        qsizetype at = 0;
        while (at < text.size()) {
            const auto names = byFirst.constFind(text[at].unicode());
            if (names == byFirst.cend() || (at > 0 && isWordOr(codePointBefore(text, at), "@/.-"_L1))) {
                ++at;
                continue;
            }
            const Name* hit = nullptr;
            for (const Name& name : *names) {
                const qsizetype end = at + name.text.size();
                if (text.sliced(at).startsWith(name.text)
                    && (end == text.size() || !isWordOr(codePointAt(text, end), "-"_L1))) {
                    hit = &name;
                    break;
                }
            }
            if (!hit) {
                ++at;
                continue;
            }
            found(at, hit->text.size(), &hit->row);
            at += hit->text.size();
        }
    }
};

const BrandScan& brandScan()
{
    static const BrandScan scan = [] {
        BrandScan s;
        QSet<QString> seen;
        QList<std::pair<qsizetype, const BrandMention*>> sorted;
        for (const BrandMention& row : Brands::all()) {
            if (!seen.contains(row.name)) {
                seen.insert(row.name);
                sorted.append({Graphemes::count(row.name), &row});
            }
        }
        // Longest first, so "Google Sheets" is tried before "Google" and
        // "Shop Pay" before "Shop".
        std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        for (const auto& [length, row] : sorted)
            s.byFirst[row->name.front().unicode()].append({row->name, *row});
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
    brands.scan(text, [&](qsizetype start, qsizetype length, const BrandMention* row) {
        ranges.append({start, length});
        rows.append(row);
    });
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
