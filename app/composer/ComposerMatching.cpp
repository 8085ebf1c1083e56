/*
 * Reduces labels, keywords and queries to one folded form and scores how well they match. A query
 * is folded and split into words, each word is tried against the folded label and keywords, and
 * the best scores are added up, with a further score for the whole query in the label. A missing
 * value means no match; a score itself may be negative. The only state is a cache for each thread,
 * so calls need no lock and no order.
 */
#include "app/composer/ComposerLists.h"

#include "core/search/TextFold.h"

#include <QHash>

namespace pelmar::ComposerLists {

namespace {

// The fold of one UTF-16 unit outside ASCII: compatibility decomposition,
// marks stripped, lower case. Kept per unit and thread, since each takes a
// normalisation.
const QString& composerMatchingUnitFold(char16_t unit)
{
    // Being local to the thread, the cache needs no lock. Its keys are 16-bit units, which bounds
    // its size. The returned reference may be invalidated by the next insertion, so a caller must
    // be done with it before asking for another unit.
    thread_local QHash<char16_t, QString> cache;
    auto it = cache.find(unit);
    if (it == cache.end()) {
        const QChar c(unit);
        it = cache.insert(unit, stripMarks(QString(c).normalized(QString::NormalizationForm_KD)).toLower());
    }
    return *it;
}

bool composerMatchingIsSeparatorBefore(QStringView text, qsizetype f)
{
    if (f == 0)
        return true;
    // Positions come from the lower-cased text, which can be longer than the original because some
    // capitals lower to two units.
    if (f > text.size())
        return false;
    const char16_t before = text[f - 1].unicode();
    if (before == u' ' || before == u'-' || before == u'.' || before == u'/' || before == u'_')
        return true;
    if (f < text.size()) {
        const char16_t at = text[f].unicode();
        // A capital after a small letter starts a word, as the F in "openFile" does. This is why
        // the text is passed with its capitals beside the lower-cased copy.
        return before >= u'a' && before <= u'z' && at >= u'A' && at <= u'Z';
    }
    return false;
}

// The fuzzy score with the lower-cased text at hand.
std::optional<double> composerMatchingFuzzy(QStringView text, QStringView lower, QStringView pattern)
{
    if (pattern.isEmpty())
        return 0.0;
    double sum = 0;
    qsizetype position = 0;
    qsizetype first = -1;
    qsizetype previous = -1;
    for (const QChar unit : pattern) {
        // Greedy: each unit takes its first place after the previous one, without going back for a
        // better run. "ab" in "a cab" matches at 0 and 4 for 5 + 1, less 0.02 for each of 5 units,
        // which is 5.9.
        const qsizetype found = lower.indexOf(unit, position);
        if (found < 0)
            return std::nullopt;
        double bonus = composerMatchingIsSeparatorBefore(text, found) ? 5 : 1;
        if (previous >= 0 && found == previous + 1)
            bonus += 3;
        sum += bonus;
        if (first < 0)
            first = found;
        previous = found;
        position = found + 1;
    }
    // Measured on the greedy match: "ab" in "a xyzab" spans 7 units, more than 6, and fails
    // although the two stand together at the end.
    if (previous - first + 1 > 3 * pattern.size())
        return std::nullopt;
    // Late starts and long texts cost a little, so a weak match far into a text can fall below
    // zero. Callers must test for a value, not for its sign.
    return sum - 0.1 * double(first) - 0.02 * double(lower.size());
}

// A folded field and its lower case (the same text unless folding left a
// capital in place).
struct ComposerMatchingField {
    QString text;
    QString lower;
    // Members are initialised in the order they are declared, so text must stay above lower, which
    // reads it.
    explicit ComposerMatchingField(QString folded) : text(std::move(folded)), lower(text.toLower()) {}
};

std::optional<double> composerMatchingBest(const QString& word, const QList<ComposerMatchingField>& fields)
{
    std::optional<double> best;
    for (const ComposerMatchingField& field : fields) {
        const std::optional<double> score = composerMatchingFuzzy(field.text, field.lower, word);
        if (score && (!best || *score > *best))
            best = score;
    }
    return best;
}

} // namespace

QString fold(QStringView text)
{
    QString out;
    out.reserve(text.size());
    // Only remembers that a gap was seen; the space is written before the next letter or digit.
    // Runs therefore collapse and none is left at either end: " Foo--Bar!" gives "foo bar".
    bool separator = false;
    const auto append = [&](char32_t scalar) {
        if (separator && !out.isEmpty())
            out += u' ';
        separator = false;
        if (QChar::requiresSurrogates(scalar)) {
            out += QChar(QChar::highSurrogate(scalar));
            out += QChar(QChar::lowSurrogate(scalar));
        } else {
            out += QChar(char16_t(scalar));
        }
    };
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        if (unit < 0x80) {
            if ((unit >= u'a' && unit <= u'z') || (unit >= u'0' && unit <= u'9'))
                append(unit);
            else if (unit >= u'A' && unit <= u'Z')
                append(unit + 32);
            else
                separator = true;
            continue;
        }
        if (c.isSurrogate()) {
            separator = true;
            continue;
        }
        const QString& folded = composerMatchingUnitFold(unit);
        for (qsizetype i = 0; i < folded.size(); ++i) {
            char32_t scalar = folded[i].unicode();
            // A single unit can decompose to a character beyond 16 bits, so pairs are joined
            // before they are classified.
            if (folded[i].isHighSurrogate() && i + 1 < folded.size() && folded[i + 1].isLowSurrogate()) {
                scalar = QChar::surrogateToUcs4(folded[i], folded[i + 1]);
                ++i;
            }
            if (QChar::isLetterOrNumber(scalar))
                append(scalar);
            else
                separator = true;
        }
    }
    return out;
}

QStringList tokens(QStringView query)
{
    return fold(query).split(u' ', Qt::SkipEmptyParts);
}

std::optional<double> fuzzyScore(QStringView text, QStringView pattern)
{
    // Only the text is lower-cased, so an "A" in the pattern finds nothing. Neither side is folded
    // here.
    return composerMatchingFuzzy(text, text.toString().toLower(), pattern);
}

std::optional<double> matchScore(QStringView label, const QStringList& keywords, QStringView query)
{
    const QStringList words = tokens(query);
    return matchWords(label, keywords, words, words.join(u' '));
}

std::optional<double> matchWords(QStringView label, const QStringList& keywords, const QStringList& words,
                                 const QString& whole)
{
    if (words.isEmpty())
        return 0.0;
    QList<ComposerMatchingField> fields;
    fields.reserve(keywords.size() + 1);
    // The label must stay first, since the whole-query score below reads it from there.
    fields.append(ComposerMatchingField(fold(label)));
    for (const QString& keyword : keywords)
        fields.append(ComposerMatchingField(fold(keyword)));
    double total = 0;
    for (const QString& word : words) {
        const std::optional<double> best = composerMatchingBest(word, fields);
        if (!best)
            return std::nullopt;
        total += *best;
    }
    // A bonus, not a condition: words found out of order or only in keywords still match. For a
    // one-word query it counts the label a second time, which usually puts label matches ahead of
    // keyword matches.
    if (const std::optional<double> score = composerMatchingFuzzy(fields.first().text, fields.first().lower, whole))
        total += *score;
    return total;
}

} // namespace pelmar::ComposerLists
