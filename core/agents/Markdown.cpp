/*
 * Turns text into blocks by evening out line ends, splitting into lines and handing them to a
 * MarkdownReader. blocks puts a process-wide cache in front of parse, and the lock around that
 * cache is held for lookups and inserts but not while parsing. fencedBody uses neither the reader
 * nor the cache and tests the text directly.
 */
#include "core/agents/Markdown.h"

#include "core/agents/MarkdownReader.h"
#include "core/agents/MarkdownText.h"
#include "core/base/Graphemes.h"
#include "core/base/LockedBox.h"

#include <QHash>

namespace pelmar::Markdown {

namespace {

// Parsed texts by the text exactly as passed; emptied whole past its bound.
constexpr qsizetype cacheBound = 600;

using BlockCache = LockedBox<QHash<QString, QList<MarkdownBlock>>>;

BlockCache& blockCache()
{
    static BlockCache box;
    return box;
}

// Gives at least one line, and a final line feed adds an empty one: "a\n" yields "a" and "". The
// lines are views, so the text must outlive them.
QList<QStringView> splitLines(QStringView text)
{
    QList<QStringView> lines;
    lines.reserve(text.count(u'\n') + 1);
    qsizetype start = 0;
    for (qsizetype i = text.indexOf(u'\n'); i >= 0; i = text.indexOf(u'\n', start)) {
        lines.append(text.sliced(start, i - start));
        start = i + 1;
    }
    lines.append(text.sliced(start));
    return lines;
}

QStringView trimmedWithNewlines(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && MarkdownText::isWhitespaceOrNewline(text[begin].unicode()))
        ++begin;
    while (end > begin && MarkdownText::isWhitespaceOrNewline(text[end - 1].unicode()))
        --end;
    return text.sliced(begin, end - begin);
}

} // namespace

QList<MarkdownBlock> parse(const QString& text)
{
    // CR LF becomes LF; a lone CR stays inside its line.
    QString normalised;
    // The reader's lines point into this text, which is why normalised is declared outside the
    // branch that fills it.
    QStringView source = text;
    if (text.contains(u'\r') && text.contains(QStringLiteral("\r\n"))) {
        normalised = text;
        normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        source = normalised;
    }
    MarkdownReader reader(splitLines(source));
    std::vector<MarkdownBlock> parsed = reader.parse();
    QList<MarkdownBlock> blocks;
    blocks.reserve(qsizetype(parsed.size()));
    for (MarkdownBlock& b : parsed)
        blocks.append(std::move(b));
    return blocks;
}

QList<MarkdownBlock> blocks(const QString& text)
{
    std::optional<QList<MarkdownBlock>> hit = blockCache().withLock([&](const QHash<QString, QList<MarkdownBlock>>& map) {
        const auto it = map.constFind(text);
        return it == map.cend() ? std::nullopt : std::optional(it.value());
    });
    if (hit)
        return *hit;
    // Parsed without the lock so that a long text does not hold up other threads. Two threads may
    // both miss and parse the same text; the second insert then just replaces an equal result.
    QList<MarkdownBlock> parsed = parse(text);
    blockCache().withLock([&](QHash<QString, QList<MarkdownBlock>>& map) {
        // Tested before the insert, so the map can reach 601 entries; the next miss empties it and
        // starts again with one.
        if (map.size() > cacheBound)
            map.clear();
        map.insert(text, parsed);
    });
    return parsed;
}

std::optional<QString> fencedBody(const QString& text, const QString& language)
{
    const QStringView t = trimmedWithNewlines(text);
    if (!t.startsWith(u"```") || !t.sliced(3).startsWith(language) || !t.endsWith(u"```"))
        return std::nullopt;
    if (!MarkdownText::isLone(t, 2) || !MarkdownText::isLone(t, t.size() - 3))
        return std::nullopt;
    // Keeps the opening and closing fences from sharing backticks: a bare "```" passes the tests
    // above when language is empty, but 3 is not more than 6.
    if (Graphemes::count(t) <= Graphemes::count(language) + 6)
        return std::nullopt;
    const qsizetype lineBreak = t.indexOf(u'\n');
    // The earlier test matched only a prefix. Comparing the whole first line here rejects
    // "```json5" when language is "json".
    if (lineBreak < 0 || lineBreak < 3 || trimmedWithNewlines(t.sliced(3, lineBreak - 3)) != language)
        return std::nullopt;
    const qsizetype bodyEnd = t.size() - 3;
    if (bodyEnd < lineBreak + 1)
        return std::nullopt;
    QStringView body = t.sliced(lineBreak + 1, bodyEnd - lineBreak - 1);
    if (body.contains(u"```"))
        return std::nullopt;
    // Removes all line breaks at both ends but no spaces, so the indentation of the first line
    // survives. A block with no body gives an empty string, not nothing.
    while (!body.isEmpty() && (body.front() == u'\n' || body.front() == u'\r'))
        body = body.sliced(1);
    while (!body.isEmpty() && (body.back() == u'\n' || body.back() == u'\r'))
        body.chop(1);
    return body.toString();
}

} // namespace pelmar::Markdown
