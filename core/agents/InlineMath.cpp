// Inline maths: "$$…$$", "\(…\)" and "\[…\]" inside running text.
#include "core/agents/Markdown.h"

#include "core/agents/MarkdownText.h"
#include "core/base/Graphemes.h"

#include <QSet>

namespace pelmar::Markdown {

namespace {

// A character here may span several UTF-16 units, so a dollar carrying a combining mark is not
// taken for a delimiter.
bool is(QStringView character, char16_t ch)
{
    return character.size() == 1 && character[0] == ch;
}

} // namespace

// Measures each run of dollars whole and steps over it when the length differs. Looking for 2 in
// "a$$$b$$" from 0 passes the run at 1 and returns 5, never a position inside the longer run.
std::optional<qsizetype> mathRunEnd(const QList<QStringView>& characters, qsizetype from, qsizetype length)
{
    qsizetype i = from;
    while (i < characters.size()) {
        if (!is(characters[i], u'$')) {
            ++i;
            continue;
        }
        qsizetype run = 0;
        while (i + run < characters.size() && is(characters[i + run], u'$'))
            ++run;
        if (run == length)
            return i;
        i += run;
    }
    return std::nullopt;
}

QString trimMathPadding(QStringView text)
{
    const auto isPad = [&](qsizetype at) {
        return (text[at] == u' ' || text[at] == u'\n') && MarkdownText::isLone(text, at);
    };
    // Padding comes off only when both ends have it: " x " gives "x", while " x" stays as it is.
    // The size test must come first, since isPad reads the text at the given index.
    if (text.size() < 2 || !isPad(0) || !isPad(text.size() - 1))
        return text.toString();
    for (const QChar c : text) {
        if (!MarkdownText::isWhitespaceOrNewline(c.unicode()))
            return text.sliced(1, text.size() - 2).toString();
    }
    return text.toString();
}

std::optional<QList<MathRun>> inlineMath(const QString& text)
{
    // Spares text without any opener the cost of being cut into characters, and guarantees that
    // the text below is not empty.
    if (!text.contains(u"$$") && !text.contains(u"\\(") && !text.contains(u"\\["))
        return std::nullopt;
    // There is one more boundary than there are characters, which lets span take count as its end.
    // The views point into text, so nothing is copied here.
    const QList<qsizetype> bounds = Graphemes::boundaries(text);
    QList<QStringView> chars;
    chars.reserve(bounds.size() - 1);
    for (qsizetype k = 0; k + 1 < bounds.size(); ++k)
        chars.append(QStringView(text).sliced(bounds[k], bounds[k + 1] - bounds[k]));
    const qsizetype count = chars.size();
    // The text of characters [from, to).
    const auto span = [&](qsizetype from, qsizetype to) {
        return QStringView(text).sliced(bounds[from], bounds[to] - bounds[from]);
    };

    QList<MathRun> runs;
    // Gathers plain text, including openers that found no closer, so that neighbouring pieces form
    // one run. It must be flushed before a formula is appended, or the runs would be out of order.
    QString pending;
    const auto flush = [&] {
        if (!pending.isEmpty()) {
            runs.append(MathRun{false, pending});
            pending.clear();
        }
    };
    bool anyMath = false;
    // A search for a closer that failed fails again from any later
    // position, so it is not repeated: text full of unclosed openers stays
    // linear instead of rescanning to its end at each one.
    QSet<qsizetype> unclosedDollarRuns;
    // Indexed by round: element 1 is for "\(" and element 0 for "\[", since a missing closer of
    // one kind says nothing about the other.
    bool unclosed[2] = {false, false};
    qsizetype i = 0;
    while (i < count) {
        const QStringView c = chars[i];
        const bool afterDollar = i > 0 && is(chars[i - 1], u'$');
        if (is(c, u'$') && !afterDollar) {
            qsizetype h = 0;
            while (i + h < count && is(chars[i + h], u'$'))
                ++h;
            const qsizetype g = i + h;
            // A closer must be as long as its opener, so failures are remembered by length. In "a
            // $$x$$ b" the opener is at 2, g is 4, the closer is found at 5 and reading resumes at
            // 7.
            if (h >= 2 && !unclosedDollarRuns.contains(h)) {
                if (const auto l = mathRunEnd(chars, g, h)) {
                    flush();
                    runs.append(MathRun{true, trimMathPadding(span(g, *l))});
                    anyMath = true;
                    i = *l + h;
                    continue;
                }
                unclosedDollarRuns.insert(h);
            }
            // Takes the whole run as text, so its later dollars are not tried as a shorter opener.
            pending += span(i, g);
            i = g;
            continue;
        }
        // A backslash that follows another does not open a formula, so a doubled backslash before
        // a bracket stays text.
        const bool afterBackslash = i > 0 && is(chars[i - 1], u'\\');
        if (is(c, u'\\') && !afterBackslash && i + 1 < count && (is(chars[i + 1], u'(') || is(chars[i + 1], u'['))
            && i + 3 < count) {
            const bool round = is(chars[i + 1], u'(');
            const char16_t closer = round ? u')' : u']';
            if (!unclosed[round]) {
                qsizetype j = i + 2;
                // Stops while two characters can still be read, so j + 1 stays in range. For
                // "\(x\)" j ends at 3, the formula is "x" and reading resumes at 5.
                while (j + 1 < count && !(is(chars[j], u'\\') && is(chars[j + 1], closer)))
                    ++j;
                if (j + 1 < count) {
                    flush();
                    runs.append(MathRun{true, trimMathPadding(span(i + 2, j))});
                    anyMath = true;
                    i = j + 2;
                    continue;
                }
                unclosed[round] = true;
            }
        }
        pending += c;
        ++i;
    }
    flush();
    if (!anyMath)
        return std::nullopt;
    return runs;
}

} // namespace pelmar::Markdown
