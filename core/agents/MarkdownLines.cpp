// The line tests of the block parser: each looks at one line only.
#include "core/agents/Markdown.h"
#include "core/agents/MarkdownText.h"

#include "core/base/Graphemes.h"

namespace pelmar::Markdown {

using namespace MarkdownText;

// Expects a trimmed line, since the run is counted from offset 0. Three or more marks open a
// fence, but the stored fence is three characters long whatever the length of the run.
std::optional<Fence> openingFence(QStringView line)
{
    char16_t ch = 0;
    if (runOf(line, 0, u'`') >= 3)
        ch = u'`';
    else if (runOf(line, 0, u'~') >= 3)
        ch = u'~';
    else
        return std::nullopt;
    Fence fence{QString(3, QChar(ch)), std::nullopt};
    const QStringView language = trimmed(line.sliced(3));
    if (!language.isEmpty())
        fence.language = language.toString();
    return fence;
}

// Returns the length of the opening run, which readDollarMath needs to recognise the closing line.
// "$$" gives 2, while "$$x$$" gives nothing because more dollars follow the run, so it stays
// paragraph text.
std::optional<int> dollarFence(QStringView line)
{
    const qsizetype n = runOf(line, 0, u'$');
    if (n < 2 || containsChar(line.sliced(n), u'$'))
        return std::nullopt;
    return int(n);
}

// "## Title ##" gives level 2 and "Title": the closing marks go first, then the space they leave
// behind. A space must follow the opening run, so "#tag" is no heading, nor are seven marks.
std::optional<Heading> heading(QStringView line)
{
    const qsizetype n = runOf(line, 0, u'#');
    if (n < 1 || n > 6 || !charAt(line, n, u' '))
        return std::nullopt;
    QStringView text = trimmed(line.sliced(n + 1));
    while (endsWithChar(text, u'#'))
        text.chop(1);
    return Heading{int(n), trimmed(text).toString()};
}

// The first mark that is not a space fixes the character for the whole line. "* * *" counts three
// and passes; "--" and "-*-" fail.
bool isRule(QStringView line)
{
    char16_t first = 0;
    qsizetype count = 0;
    for (const QChar c : line) {
        if (c == u' ')
            continue;
        if (!first) {
            first = c.unicode();
            if (first != u'-' && first != u'*' && first != u'_')
                return false;
        } else if (c != first) {
            return false;
        }
        ++count;
    }
    return count >= 3;
}

int leadingSpaces(QStringView line)
{
    return int(runOf(line, 0, u' '));
}

// Takes the untrimmed line, because the indent decides which list an item belongs to. "  - a"
// gives indent 2 and content at 4.
std::optional<ListMarker> listMarker(QStringView line)
{
    const qsizetype indent = runOf(line, 0, u' ');
    qsizetype at = indent;
    if (at < line.size()) {
        const char16_t c = line[at].unicode();
        if ((c == u'-' || c == u'*' || c == u'+') && isLone(line, at) && charAt(line, at + 1, u' '))
            return ListMarker{int(indent), false, 1, int(indent + 2), at + 2};
    }
    // Up to nine characters with a numeric value; only ASCII digits read
    // as a number.
    int digits = 0;
    bool ascii = true;
    qint64 value = 0;
    // Nine digits at most keep the value within an int. With a tenth, the loop stops on a digit
    // where "." or ")" must stand, and the line is refused.
    while (digits < 9 && at < line.size()) {
        const char16_t c = line[at].unicode();
        qsizetype end;
        if (c < 0x80) {
            if (!(c >= u'0' && c <= u'9'))
                break;
            if (isLone(line, at)) {
                end = at + 1;
                value = value * 10 + (c - u'0');
            } else {
                // A digit carrying a combining mark still counts as one character, but the list
                // then starts at 1.
                end = Graphemes::nextBoundary(line, at);
                ascii = false;
            }
        } else {
            if (!isNumeric(codePointAt(line, at)))
                break;
            end = Graphemes::nextBoundary(line, at);
            ascii = false;
        }
        ++digits;
        at = end;
    }
    if (digits == 0)
        return std::nullopt;
    if (!(charAt(line, at, u'.') || charAt(line, at, u')')) || !charAt(line, at + 1, u' '))
        return std::nullopt;
    // "12. x" gives start 12 and content at 4. The fourth value counts characters and the last
    // counts UTF-16 units, so they differ when a numeral takes more than one unit.
    return ListMarker{int(indent), true, ascii ? int(value) : 1, int(indent) + digits + 2, at + 2};
}

// "| a | b\| c |" gives "a" and "b| c". The result has at least one cell, even for an empty line.
QStringList tableCells(QStringView line)
{
    QStringView t = trimmed(line);
    if (startsWithChar(t, u'|'))
        t = t.sliced(1);
    // A final pipe behind a backslash belongs to the last cell and stays.
    if (endsWithChar(t, u'|') && !(t.size() >= 2 && charAt(t, t.size() - 2, u'\\')))
        t.chop(1);
    QStringList cells;
    QString cell;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c == u'\\' && isLone(t, i)) {
            // The next character is taken as it stands; its first unit is
            // enough, as the rest of a character never reads as "|".
            if (++i < t.size())
                cell += t[i];
            continue;
        }
        if (c == u'|' && isLone(t, i)) {
            cells.append(trimmed(cell).toString());
            cell.clear();
            continue;
        }
        cell += c;
    }
    cells.append(trimmed(cell).toString());
    return cells;
}

std::optional<QList<MarkdownAlignment>> alignmentRow(QStringView line)
{
    const QStringView t = trimmed(line);
    // Requiring a pipe or a leading colon keeps a bare "---" from turning the line above it into a
    // table header.
    if (!t.contains(u'-') || !(t.contains(u'|') || t.startsWith(u':')))
        return std::nullopt;
    QList<MarkdownAlignment> alignments;
    for (const QString& cell : tableCells(t)) {
        if (cell.isEmpty() || !cell.contains(u'-'))
            return std::nullopt;
        for (const QChar c : cell) {
            if (c != u'-' && c != u':')
                return std::nullopt;
        }
        // ":-:" is centred, "--:" trailing, and both ":--" and "--" leading.
        const bool leading = cell.startsWith(u':');
        const bool trailing = cell.endsWith(u':');
        alignments.append(leading && trailing ? MarkdownAlignment::Center
                          : trailing          ? MarkdownAlignment::Trailing
                                              : MarkdownAlignment::Leading);
    }
    return alignments;
}

} // namespace pelmar::Markdown
