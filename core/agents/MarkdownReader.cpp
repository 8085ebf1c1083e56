/*
 * Turns a run of line views into a tree of blocks. parse tests the line at the shared index
 * against each kind of block in a fixed order and hands longer constructs to a read method, which
 * moves the index past what it consumed and appends one block. Lines that match nothing gather
 * into a paragraph, which is written out before the next block so that the source order holds.
 * Quotes and list items strip their markers and run a new reader, one level deeper, over the lines
 * that remain.
 */
#include "core/agents/MarkdownReader.h"

#include "core/agents/Markdown.h"
#include "core/agents/MarkdownText.h"

namespace pelmar {

using namespace MarkdownText;

namespace {

// Reserves the exact size up front: "ab" and "c" need 3 units plus one line break. No lines give
// an empty string.
QString joinLines(const QList<QStringView>& lines)
{
    qsizetype size = lines.isEmpty() ? 0 : lines.size() - 1;
    for (QStringView l : lines)
        size += l.size();
    QString out;
    out.reserve(size);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i)
            out += u'\n';
        out += lines[i];
    }
    return out;
}

bool beginsFence(QStringView trimmedLine, char16_t fence)
{
    return runOf(trimmedLine, 0, fence) >= 3;
}

} // namespace

MarkdownReader::MarkdownReader(QList<QStringView> lines, int depth) : lines(std::move(lines)), m_depth(depth) {}

// Each pass must move the index, either here or in the read method it calls, or the loop would not
// end.
std::vector<MarkdownBlock> MarkdownReader::parse()
{
    std::vector<MarkdownBlock> out;
    out.reserve(4);
    QList<QStringView> pending;
    const auto flush = [&] {
        if (!pending.isEmpty()) {
            out.push_back(MarkdownBlock::paragraph(joinLines(pending)));
            pending.clear();
        }
    };
    // At the depth limit quote and list markers fall through to the later tests, which stops the
    // recursion through readQuote and readList.
    const bool nest = m_depth < maxDepth;
    while (index < lines.size()) {
        const QStringView raw = lines[index];
        const QStringView t = trimmed(raw);
        if (t.isEmpty()) {
            flush();
            ++index;
            continue;
        }
        if (const auto fence = Markdown::openingFence(t)) {
            flush();
            readFence(out, fence->fence[0].unicode(), fence->language);
            continue;
        }
        if (const auto run = Markdown::dollarFence(t)) {
            flush();
            readDollarMath(out, *run);
            continue;
        }
        // Three cases: with no "\]" on the line, the maths runs over the following lines; with
        // "\]" at the end, as in "\[ x \]", the line is a whole block holding "x"; with "\]" in
        // the middle, the line falls through to the tests below.
        if (charAt(t, 0, u'\\') && charAt(t, 1, u'[')) {
            const QStringView x = t.sliced(2);
            if (!containsPair(x, u'\\', u']')) {
                flush();
                readBracketMath(out, x);
                continue;
            }
            const QStringView xt = trimmed(x);
            if (xt.size() >= 2 && charAt(xt, xt.size() - 2, u'\\') && charAt(xt, xt.size() - 1, u']')) {
                flush();
                out.push_back(MarkdownBlock::math(trimmed(xt.chopped(2)).toString()));
                ++index;
                continue;
            }
        }
        if (auto h = Markdown::heading(t)) {
            flush();
            out.push_back(MarkdownBlock::heading(h->level, std::move(h->text)));
            ++index;
            continue;
        }
        // Must come before the list test, as "* * *" would also read as a bullet.
        if (Markdown::isRule(t)) {
            flush();
            out.push_back(MarkdownBlock::rule());
            ++index;
            continue;
        }
        if (nest && startsWithChar(t, u'>')) {
            flush();
            readQuote(out);
            continue;
        }
        // Uses the raw line because trimming would lose the indent that readList compares.
        if (nest && Markdown::listMarker(raw)) {
            flush();
            readList(out);
            continue;
        }
        // A header is recognised only by the line after it, so a line with pipes on its own stays
        // paragraph text.
        if (index + 1 < lines.size() && containsChar(t, u'|') && Markdown::alignmentRow(lines[index + 1])) {
            flush();
            readTable(out);
            continue;
        }
        pending.append(t);
        ++index;
    }
    flush();
    return out;
}

// Body lines stay untrimmed to keep the code's indentation. The closing line is consumed but not
// stored; without one, the block runs to the end of the lines.
void MarkdownReader::readFence(std::vector<MarkdownBlock>& out, char16_t fence, const std::optional<QString>& language)
{
    QList<QStringView> body;
    ++index;
    while (index < lines.size()) {
        const QStringView line = lines[index++];
        if (beginsFence(trimmed(line), fence))
            break;
        body.append(line);
    }
    if (language && language->compare(u"math", Qt::CaseInsensitive) == 0)
        out.push_back(MarkdownBlock::math(joinLines(body)));
    else
        out.push_back(MarkdownBlock::code(language, joinLines(body)));
}

// The closing line holds nothing but dollars, at least as many as opened the block: "$$" is closed
// by "$$$", but "$$$" is not closed by "$$".
void MarkdownReader::readDollarMath(std::vector<MarkdownBlock>& out, int run)
{
    QList<QStringView> body;
    ++index;
    while (index < lines.size()) {
        const QStringView line = lines[index++];
        const QStringView t = trimmed(line);
        if (t.size() >= run && runOf(t, 0, u'$') == t.size())
            break;
        body.append(line);
    }
    out.push_back(MarkdownBlock::math(joinLines(body)));
}

// `first` is what follows "\[" on the opening line; it becomes the first body line unless it is
// blank.
void MarkdownReader::readBracketMath(std::vector<MarkdownBlock>& out, QStringView first)
{
    QList<QStringView> body;
    const QStringView opening = trimmed(first);
    if (!opening.isEmpty())
        body.append(opening);
    ++index;
    while (index < lines.size()) {
        const QStringView line = lines[index++];
        const QStringView t = trimmed(line);
        if (t.size() == 2 && t[0] == u'\\' && t[1] == u']')
            break;
        body.append(line);
    }
    out.push_back(MarkdownBlock::math(joinLines(body)));
}

// Removes one ">" and at most one space per line, so ">> a" leaves "> a" for the inner reader to
// nest. The first line without ">" is left for the caller.
void MarkdownReader::readQuote(std::vector<MarkdownBlock>& out)
{
    QList<QStringView> inner;
    while (index < lines.size()) {
        const QStringView t = trimmed(lines[index]);
        if (!startsWithChar(t, u'>'))
            break;
        QStringView content = t.sliced(1);
        if (startsWithChar(content, u' '))
            content = content.sliced(1);
        inner.append(content);
        ++index;
    }
    MarkdownReader reader(std::move(inner), m_depth + 1);
    out.push_back(MarkdownBlock::quote(reader.parse()));
}

// The current line must hold a list marker, as `first` is used unchecked. That line also matches
// its own indent and kind, so at least one item is read.
void MarkdownReader::readList(std::vector<MarkdownBlock>& out)
{
    const std::optional<ListMarker> first = Markdown::listMarker(lines[index]);
    const int base = first->indent;
    const bool ordered = first->ordered;
    std::vector<MarkdownListItem> items;
    while (index < lines.size()) {
        const QStringView markerLine = lines[index];
        const std::optional<ListMarker> marker = Markdown::listMarker(markerLine);
        if (!marker || marker->indent != base || marker->ordered != ordered)
            break;
        MarkdownListItem item;
        QStringView text = markerLine.sliced(marker->contentOffset);
        // "[x] buy" gives a checked item with the text "buy"; any other letter in the brackets
        // leaves the text whole.
        if (charAt(text, 0, u'[') && charAt(text, 2, u']') && charAt(text, 3, u' ')) {
            if (charAt(text, 1, u' '))
                item.checked = false;
            else if (charAt(text, 1, u'x') || charAt(text, 1, u'X'))
                item.checked = true;
            if (item.checked)
                text = text.sliced(4);
        }
        QList<QStringView> itemLines{text};
        ++index;
        while (index < lines.size()) {
            const QStringView line = lines[index];
            const QStringView t = trimmed(line);
            if (t.isEmpty()) {
                // A blank line stays in the item only if the next line has text and is indented
                // beyond the marker. Otherwise the list ends too, since a blank line is no marker:
                // "- a", blank, "- b" make two lists.
                if (index + 1 < lines.size() && Markdown::leadingSpaces(lines[index + 1]) > base
                    && !trimmed(lines[index + 1]).isEmpty()) {
                    itemLines.append(QStringView());
                    ++index;
                    continue;
                }
                break;
            }
            // A marker indented deeper than the base stays among the item's lines and becomes a
            // nested list in the inner reader.
            if (const auto inner = Markdown::listMarker(line); inner && inner->indent <= base)
                break;
            const int spaces = Markdown::leadingSpaces(line);
            if (spaces <= base) {
                // Text that is not indented continues the item, but a line opening another block
                // ends the item and the list.
                if (Markdown::openingFence(t) || Markdown::heading(t) || Markdown::isRule(t) || startsWithChar(t, u'>'))
                    break;
                itemLines.append(t);
            } else {
                // Strips no more than the content column, so under "- a" a line with four spaces
                // keeps two, and deeper nesting survives.
                itemLines.append(line.sliced(qMin(spaces, marker->contentStart)));
            }
            ++index;
        }
        MarkdownReader reader(std::move(itemLines), m_depth + 1);
        item.blocks = reader.parse();
        items.push_back(std::move(item));
    }
    out.push_back(MarkdownBlock::list(ordered, first->start, std::move(items)));
}

// Relies on parse having matched the alignment row on the next line.
void MarkdownReader::readTable(std::vector<MarkdownBlock>& out)
{
    QStringList header = Markdown::tableCells(lines[index]);
    if (header.size() > maxTableColumns)
        header.resize(maxTableColumns);
    const qsizetype columns = header.size();
    QList<MarkdownAlignment> alignments = Markdown::alignmentRow(lines[index + 1]).value_or(QList<MarkdownAlignment>());
    // The header sets the width: missing alignments become leading and extra ones are dropped.
    alignments.resize(columns, MarkdownAlignment::Leading);
    index += 2;
    QList<QStringList> rows;
    while (index < lines.size()) {
        const QStringView t = trimmed(lines[index]);
        if (t.isEmpty() || !containsChar(t, u'|'))
            break;
        QStringList cells = Markdown::tableCells(t);
        // With three columns, a row of two cells gains an empty one and a row of five loses two.
        cells.resize(columns);
        rows.append(std::move(cells));
        ++index;
    }
    out.push_back(MarkdownBlock::table(std::move(header), std::move(alignments), std::move(rows)));
}

} // namespace pelmar
