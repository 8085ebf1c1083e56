#include "app/composer/ComposerLists.h"

#include "core/base/Graphemes.h"

#include <QChar>

#include <algorithm>
#include <array>
#include <climits>
#include <vector>

namespace pelmar::ComposerLists {

namespace {

// The punctuation that can't stand in a word of a query but may join two
// words. The full stop, the slash and the underscore are not in it.
constexpr char16_t composerTriggerPunctuation[] = u",+*?$@|#{}()^-[]\\!%'\"~=<>:;";

constexpr qsizetype composerTriggerWindow = 200;
constexpr qsizetype composerTriggerMaxQuery = 50;
constexpr int composerTriggerMaxWords = 120;

bool composerTriggerIsPunctuation(char32_t c)
{
    for (const char16_t p : composerTriggerPunctuation) {
        if (p != 0 && c == p)
            return true;
    }
    return false;
}

// White space as the patterns' "\s" reads it with Unicode properties: the
// separators (Z), tab, line feed, vertical tab, form feed, return, the
// next-line control and the Mongolian vowel separator (a space in older
// Unicode, which the engine's tables keep).
bool composerTriggerIsSpace(char32_t c)
{
    if (c >= 0x09 && c <= 0x0D)
        return true;
    if (c < 0x80)
        return c == 0x20;
    if (c == 0x85 || c == 0x180E)
        return true;
    const QChar::Category category = QChar::category(c);
    return category == QChar::Separator_Space || category == QChar::Separator_Line
        || category == QChar::Separator_Paragraph;
}

struct ComposerTriggerMatch {
    qsizetype triggerIndex; // UTF-16 offset of the trigger in the window
    QStringView query;
};

// What the long pattern accepts, without backtracking. A query is a run of
// units, each a word character optionally followed by a joiner (one space,
// one punctuation mark or "/", or "." before a space, "|" or "$"), at most
// 120 units, ending at the end of the window or before one final line feed.
// f[i] is the least number of units that parse the code points from i to
// the end; the first trigger (by position) whose query parses is the match.
std::optional<ComposerTriggerMatch> composerTriggerScan(char16_t trigger, QStringView window)
{
    std::vector<char32_t> points;
    std::vector<qsizetype> starts;
    points.reserve(size_t(window.size()));
    starts.reserve(size_t(window.size()) + 1);
    for (qsizetype i = 0; i < window.size();) {
        starts.push_back(i);
        const QChar c = window[i];
        if (c.isHighSurrogate() && i + 1 < window.size() && window[i + 1].isLowSurrogate()) {
            points.push_back(QChar::surrogateToUcs4(c, window[i + 1]));
            i += 2;
        } else {
            points.push_back(c.unicode());
            i += 1;
        }
    }
    starts.push_back(window.size());
    const qsizetype count = qsizetype(points.size());
    const qsizetype end = count > 0 && points.back() == u'\n' ? count - 1 : count;

    const auto isWord = [&](char32_t c) {
        return c != trigger && !composerTriggerIsPunctuation(c) && !composerTriggerIsSpace(c);
    };
    const auto isJoiner = [](char32_t c) { return c == u' ' || c == u'/' || composerTriggerIsPunctuation(c); };

    constexpr int unreachable = INT_MAX / 2;
    std::vector<int> units(size_t(end) + 1, unreachable);
    units[size_t(end)] = 0;
    for (qsizetype i = end - 1; i >= 0; --i) {
        if (!isWord(points[size_t(i)]))
            continue;
        int best = units[size_t(i + 1)];
        if (i + 1 < end && isJoiner(points[size_t(i + 1)]))
            best = std::min(best, units[size_t(i + 2)]);
        if (i + 2 < end && points[size_t(i + 1)] == u'.') {
            const char32_t after = points[size_t(i + 2)];
            if (after == u' ' || after == u'|' || after == u'$')
                best = std::min(best, units[size_t(i + 3)]);
        }
        if (best < unreachable)
            units[size_t(i)] = best + 1;
    }

    for (qsizetype t = 0; t < end; ++t) {
        if (points[size_t(t)] != trigger)
            continue;
        if (t > 0 && !composerTriggerIsSpace(points[size_t(t - 1)]) && points[size_t(t - 1)] != u'(')
            continue;
        if (units[size_t(t + 1)] > composerTriggerMaxWords)
            continue;
        const qsizetype from = starts[size_t(t + 1)];
        return ComposerTriggerMatch{starts[size_t(t)], window.mid(from, starts[size_t(end)] - from)};
    }
    return std::nullopt;
}

struct ComposerTriggerWindow {
    QStringView text;
    qsizetype offset = 0; // in characters
    QList<qsizetype> bounds; // of the whole text
    qsizetype from = 0; // UTF-16 start of the window
};

std::optional<ComposerTriggerWindow> composerTriggerWindowOf(QStringView text, qsizetype start)
{
    ComposerTriggerWindow window;
    window.bounds = Graphemes::boundaries(text);
    const qsizetype count = window.bounds.size() - 1;
    if (count < start || start < 0)
        return std::nullopt;
    const qsizetype first = std::max(start, count - composerTriggerWindow);
    window.offset = first;
    window.from = window.bounds[first];
    window.text = text.mid(window.from);
    return window;
}

// The trigger's place in characters and its query, checked for length.
std::optional<Trigger> composerTriggerResult(const ComposerTriggerWindow& window, qsizetype triggerIndex,
                                             QStringView query)
{
    if (Graphemes::count(query) > composerTriggerMaxQuery)
        return std::nullopt;
    const qsizetype absolute = window.from + triggerIndex;
    const auto it = std::lower_bound(window.bounds.cbegin(), window.bounds.cend(), absolute);
    const qsizetype at = it != window.bounds.cend() && *it == absolute
        ? qsizetype(it - window.bounds.cbegin())
        : window.offset + Graphemes::count(window.text.left(triggerIndex));
    return Trigger{at, query.toString()};
}

TriggerPatterns composerTriggerBuild(QChar character)
{
    const QString t = escapeForPattern(QStringView(&character, 1));
    const QString p = escapeForPattern(QStringView(composerTriggerPunctuation));
    const QString word = QStringLiteral("[^") + t + p + QStringLiteral("\\s]");
    const QString joiner = QStringLiteral("(?:\\.[ |$]| |[") + p + QStringLiteral("\\/]|)");
    const QString head = QStringLiteral("(^|\\s|\\()([") + t + QStringLiteral("]((?:");
    const auto options = QRegularExpression::UseUnicodePropertiesOption;
    TriggerPatterns patterns{QRegularExpression(head + word + joiner + QStringLiteral("){0,120}))$"), options),
                             QRegularExpression(head + word + QStringLiteral("){0,50}))$"), options)};
    Q_ASSERT(patterns.longForm.isValid() && patterns.shortForm.isValid());
    patterns.longForm.optimize();
    patterns.shortForm.optimize();
    return patterns;
}

} // namespace

QString escapeForPattern(QStringView text)
{
    // A backslash before an ASCII letter or digit makes a class or an
    // escape of it ("\s", "\x", a back reference), and one between the
    // halves of a surrogate pair breaks the character: only the other ASCII
    // characters get one, which makes each of them a literal.
    QString escaped;
    escaped.reserve(text.size() * 2);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool word = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_';
        if (u < 0x80 && !word)
            escaped += u'\\';
        escaped += c;
    }
    return escaped;
}

TriggerPatterns triggerPatterns(QChar character)
{
    static const std::array<TriggerPatterns, 3> cache{composerTriggerBuild(u'@'), composerTriggerBuild(u'/'),
                                                      composerTriggerBuild(u'#')};
    switch (character.unicode()) {
    case u'@':
        return cache[0];
    case u'/':
        return cache[1];
    case u'#':
        return cache[2];
    default:
        return composerTriggerBuild(character);
    }
}

std::optional<Trigger> findTrigger(QChar character, QStringView text, qsizetype start)
{
    const std::optional<std::pair<qsizetype, Trigger>> found =
        findFirstTrigger(QStringView(&character, 1), text, start);
    if (!found)
        return std::nullopt;
    return found->second;
}

std::optional<std::pair<qsizetype, Trigger>> findFirstTrigger(QStringView characters, QStringView text,
                                                              qsizetype start)
{
    // Most text holds no trigger at all, and finding the window's
    // graphemes costs a pass over all of it with every key.
    if (std::none_of(characters.begin(), characters.end(), [text](QChar c) { return text.contains(c); }))
        return std::nullopt;
    const std::optional<ComposerTriggerWindow> window = composerTriggerWindowOf(text, start);
    if (!window)
        return std::nullopt;
    for (qsizetype i = 0; i < characters.size(); ++i) {
        const std::optional<ComposerTriggerMatch> match = composerTriggerScan(characters[i].unicode(), window->text);
        if (!match)
            continue;
        if (std::optional<Trigger> trigger = composerTriggerResult(*window, match->triggerIndex, match->query))
            return std::pair{i, std::move(*trigger)};
    }
    return std::nullopt;
}

std::optional<Trigger> findTriggerWithPatterns(QChar character, QStringView text, qsizetype start)
{
    const std::optional<ComposerTriggerWindow> window = composerTriggerWindowOf(text, start);
    if (!window)
        return std::nullopt;
    const TriggerPatterns patterns = triggerPatterns(character);
    QRegularExpressionMatch match = patterns.longForm.match(window->text);
    if (!match.hasMatch())
        match = patterns.shortForm.match(window->text);
    if (!match.hasMatch() || match.capturedStart(1) < 0 || match.capturedStart(3) < 0)
        return std::nullopt;
    return composerTriggerResult(*window, match.capturedEnd(1), match.capturedView(3));
}

bool Dismissal::allows(qsizetype position)
{
    if (!at)
        return true;
    if (*at == position)
        return false;
    at.reset();
    return true;
}

void Dismissal::revalidate(QStringView text)
{
    if (!at)
        return;
    const QList<qsizetype> bounds = Graphemes::boundaries(text);
    if (*at >= 0 && *at < bounds.size() - 1
        && text.mid(bounds[*at], bounds[*at + 1] - bounds[*at]) == QStringView(&character, 1))
        return;
    at.reset();
}

} // namespace pelmar::ComposerLists
