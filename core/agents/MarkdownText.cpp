/*
 * Finds ASCII markup characters in UTF-16 views without mistaking part of a larger user-perceived
 * character for one. isLone decides this from the neighbouring code points, using ICU's grapheme
 * break property, and charAt, runOf, containsChar and containsPair all rest on it. The functions
 * keep no state and copy no text; trimmed returns a view into its argument.
 */
#include "core/agents/MarkdownText.h"

#include <QChar>

#include <unicode/uchar.h>

namespace pelmar::MarkdownText {

namespace {

// Needs an offset of at least 1. An unpaired surrogate comes back as its own value.
char32_t codePointBefore(QStringView text, qsizetype offset)
{
    const char16_t low = text[offset - 1].unicode();
    if (QChar::isLowSurrogate(low) && offset >= 2 && QChar::isHighSurrogate(text[offset - 2].unicode()))
        return QChar::surrogateToUcs4(text[offset - 2].unicode(), low);
    return low;
}

int clusterBreak(char32_t c)
{
    return u_getIntPropertyValue(UChar32(c), UCHAR_GRAPHEME_CLUSTER_BREAK);
}

// Combining marks do not attach to controls, so isLone skips the neighbour lookups for them.
bool isControl(char16_t c)
{
    return c < 0x20 || c == 0x7f;
}

} // namespace

bool isWhitespace(char16_t c)
{
    if (c == u' ' || c == u'\t')
        return true;
    // Other ASCII units, vertical tab included, are not whitespace here; a no-break space is, by
    // its category.
    if (c < 0x80)
        return false;
    return QChar::category(c) == QChar::Separator_Space;
}

bool isWhitespaceOrNewline(char16_t c)
{
    return isLineBreak(c) || isWhitespace(c);
}

QStringView trimmed(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isWhitespace(text[begin].unicode()))
        ++begin;
    while (end > begin && isWhitespace(text[end - 1].unicode()))
        --end;
    return text.sliced(begin, end - begin);
}

bool isLone(QStringView text, qsizetype offset)
{
    const char16_t c = text[offset].unicode();
    const bool control = isControl(c);
    if (offset > 0 && !control) {
        // Only a prepended sign (some Arabic and Indic marks) joins the
        // character that follows it, short of a control.
        const char16_t p = text[offset - 1].unicode();
        // No ASCII character is a prepended sign, so the ICU lookup is skipped for the usual
        // neighbour.
        if (p >= 0x80 && clusterBreak(codePointBefore(text, offset)) == U_GCB_PREPEND)
            return false;
    }
    if (offset + 1 < text.size()) {
        const char16_t n = text[offset + 1].unicode();
        // CR followed by LF is one character, so the CR does not stand alone.
        if (c == u'\r' && n == u'\n')
            return false;
        if (!control && n >= 0x80) {
            // A "#" followed by U+0301 is not lone, and so cannot open a heading.
            switch (clusterBreak(codePointAt(text, offset + 1))) {
            case U_GCB_EXTEND:
            case U_GCB_ZWJ:
            case U_GCB_SPACING_MARK:
                return false;
            default:
                break;
            }
        }
    }
    return true;
}

char32_t codePointAt(QStringView text, qsizetype offset)
{
    const char16_t high = text[offset].unicode();
    if (QChar::isHighSurrogate(high) && offset + 1 < text.size() && QChar::isLowSurrogate(text[offset + 1].unicode()))
        return QChar::surrogateToUcs4(high, text[offset + 1].unicode());
    return high;
}

bool containsPair(QStringView text, char16_t a, char16_t b)
{
    // Resumes one unit after the last hit, so in "\\]" the second backslash is still tried.
    for (qsizetype i = text.indexOf(QChar(a)); i >= 0 && i + 1 < text.size(); i = text.indexOf(QChar(a), i + 1)) {
        if (text[i + 1] == b && isLone(text, i) && isLone(text, i + 1))
            return true;
    }
    return false;
}

bool containsChar(QStringView text, char16_t ch)
{
    for (qsizetype i = text.indexOf(QChar(ch)); i >= 0; i = text.indexOf(QChar(ch), i + 1)) {
        if (isLone(text, i))
            return true;
    }
    return false;
}

bool isNumeric(char32_t codePoint)
{
    if (codePoint < 0x80)
        return codePoint >= u'0' && codePoint <= u'9';
    // Takes in more than decimal digits: fractions such as "½" have a numeric type too.
    return u_getIntPropertyValue(UChar32(codePoint), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

// An offset at or past the end gives 0, as charAt checks the bounds.
qsizetype runOf(QStringView text, qsizetype offset, char16_t ch)
{
    qsizetype n = 0;
    while (charAt(text, offset + n, ch))
        ++n;
    return n;
}

} // namespace pelmar::MarkdownText
