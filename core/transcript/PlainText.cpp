/*
 * Decides whether a message is nothing but one https link, and takes preview words from texts and
 * rows. `loneLink` picks a route: a rich text that parses goes to `loneLinkInDocument`, other text
 * passes cheap character tests before the pattern runs, and both routes end in `httpsLink`, which
 * has the last word on an address. The document readers treat malformed nodes as empty instead of
 * failing. `firstParagraph` splits a text at blank lines, and `lastBubbleParagraph` applies it to
 * rows from the newest back.
 */
#include "core/transcript/PlainText.h"

#include "core/agents/Preview.h"
#include "core/base/Blanks.h"
#include "core/transcript/ChatRow.h"
#include "core/transcript/RichTextDocument.h"
#include "core/wire/JSONRead.h"

#include <QRegularExpression>

namespace pelmar::Chat {

namespace {

// Group 1 is the address without its title: `[a]( b "c" )` gives `b`. Callers read it by that
// number, so a new group must not come before it.
const QRegularExpression& linkLinePattern()
{
    static const QRegularExpression pattern = [] {
        QRegularExpression re(QStringLiteral(R"(^\[[^\]\n]*\]\(\s*([^)\s]+)(?:\s+[^)]*)?\)\s*$)"),
                              QRegularExpression::UseUnicodePropertiesOption);
        re.optimize();
        return re;
    }();
    return pattern;
}

// Whether a plain text may be a lone link at all: a link line opens with
// "[", a bare link with "http". Nearly every text fails at its first
// character.
bool mayBeLoneLink(QStringView text)
{
    const QChar first = firstNonSpace(text);
    return first == u'[' || first == u'h' || first == u'H';
}

// Whether the link-line pattern can match: nothing that the pattern's
// closing "\s*$" cannot take follows the first ')' after the first "](",
// as no part of the pattern can pass over a ')'. Only plain ASCII is
// judged here; anything else is left to the pattern.
bool mayBeLinkLine(QStringView text)
{
    // The label part of the pattern cannot hold a "]", so the first one must be the label's end
    // and "(" must follow at once. The size test comes first because the index would otherwise run
    // past the end.
    const qsizetype close = text.indexOf(u']');
    if (close < 0 || close + 1 >= text.size() || text[close + 1] != u'(')
        return false;
    const qsizetype end = text.indexOf(u')', close + 2);
    if (end < 0)
        return false;
    for (qsizetype i = end + 1; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // Tab to carriage return and the space are the ASCII characters let through. In `[a](b) c`
        // the scan passes the space and stops at `c`, so the pattern is not run.
        if (c < 0x80 && c != u' ' && (c < u'\t' || c > u'\r'))
            return false;
    }
    return true;
}

template <size_t N>
bool isType(const JSON& node, const char16_t (&type)[N])
{
    return JSONRead::hasText(node, u"type", type);
}

// A text node whose string is absent counts as blank too, while a node of another type does not.
bool isBlankText(const JSON& node)
{
    if (!isType(node, u"text"))
        return false;
    const QString* s = JSONRead::string(node, u"text");
    return !s || QStringView(*s).trimmed().isEmpty();
}

} // namespace

QString plainText(const QString& text)
{
    // The same rules as every other one-line preview, on the whole text.
    return Preview::markdownWords(text);
}

std::optional<QUrl> httpsLink(QStringView text)
{
    const QStringView trimmed = text.trimmed();
    // Nearly every text fails at its first character.
    if (trimmed.isEmpty() || (trimmed.front() != u'h' && trimmed.front() != u'H'))
        return std::nullopt;
    if (!trimmed.startsWith(u"https://", Qt::CaseInsensitive) && !trimmed.startsWith(u"http://", Qt::CaseInsensitive))
        return std::nullopt;
    // Strict parsing refuses a space inside, so an address followed by more words is none.
    QUrl url(trimmed.toString(), QUrl::StrictMode);
    // An http address passes the prefix test above and is turned away here.
    if (!url.isValid() || url.scheme().toLower() != u"https" || url.host().isEmpty())
        return std::nullopt;
    return url;
}

std::optional<QUrl> loneLink(const QString& text, const std::optional<QString>& richText)
{
    if (const auto document = richTextDocument(richText))
        return loneLinkInDocument(*document);
    if (!mayBeLoneLink(text))
        return std::nullopt;
    const QStringView trimmed = QStringView(text).trimmed();
    // Only a text that starts like a link can be one.
    if (trimmed.startsWith(u'[') && mayBeLinkLine(trimmed)) {
        const auto match = linkLinePattern().match(trimmed);
        // Once the line matches, its address decides, even when that gives none. A text opening
        // with "[" that fails the pattern falls through to `httpsLink`, which refuses it by its
        // first character.
        if (match.hasMatch())
            return httpsLink(match.capturedView(1));
    }
    return httpsLink(trimmed);
}

// One element that is no object empties the whole list. A paragraph with such an element therefore
// counts as blank in `isBlankParagraph`.
QList<JSON> nodeContent(const JSON& node)
{
    const JSON::Array* elements = JSONRead::array(node, u"content");
    if (!elements)
        return {};
    for (const JSON& element : *elements)
        if (!element.objectPtr())
            return {};
    return *elements;
}

bool isBlankParagraph(const JSON& block)
{
    if (!isType(block, u"paragraph"))
        return false;
    for (const JSON& node : nodeContent(block))
        if (!isType(node, u"hardBreak") && !isBlankText(node))
            return false;
    return true;
}

std::optional<QString> linkHref(const JSON& mark)
{
    return JSONRead::optString(JSONRead::at(mark, u"attrs"), u"href");
}

// Narrows the document to one paragraph, then to one text node, and gives none as soon as anything
// else is left.
std::optional<QUrl> loneLinkInDocument(const JSON& document)
{
    QList<JSON> blocks = nodeContent(document);
    while (!blocks.isEmpty() && isBlankParagraph(blocks.first()))
        blocks.removeFirst();
    while (!blocks.isEmpty() && isBlankParagraph(blocks.last()))
        blocks.removeLast();
    if (blocks.size() != 1 || !isType(blocks.first(), u"paragraph"))
        return std::nullopt;

    QList<JSON> inlines = nodeContent(blocks.first());
    // Hard breaks are dropped at the two ends but not between nodes. Break, link, break leaves one
    // node and passes; link, break, words leaves three and fails the count below.
    auto droppable = [](const JSON& node) { return isType(node, u"hardBreak") || isBlankText(node); };
    while (!inlines.isEmpty() && droppable(inlines.first()))
        inlines.removeFirst();
    while (!inlines.isEmpty() && droppable(inlines.last()))
        inlines.removeLast();
    inlines.removeIf([](const JSON& node) { return isBlankText(node); });
    if (inlines.size() != 1 || !isType(inlines.first(), u"text"))
        return std::nullopt;

    const JSON& node = inlines.first();
    QList<JSON> marks;
    if (const JSON::Array* list = JSONRead::array(node, u"marks")) {
        marks = *list;
        for (const JSON& mark : marks)
            if (!mark.objectPtr()) {
                // One malformed mark discards them all, and the text is then judged as if it had
                // no marks.
                marks.clear();
                break;
            }
    }
    // Looked for in a pass of its own, so a code mark rules the node out wherever it stands
    // relative to a link mark.
    for (const JSON& mark : marks)
        if (isType(mark, u"code"))
            return std::nullopt;
    for (const JSON& mark : marks) {
        if (!isType(mark, u"link"))
            continue;
        if (const auto href = linkHref(mark))
            return httpsLink(*href);
        // The first link mark is the one that counts. Without an href it leaves the decision to
        // the node's own text.
        break;
    }
    const QString* s = JSONRead::string(node, u"text");
    return httpsLink(s ? QStringView(*s) : QStringView());
}

std::optional<QString> firstParagraph(const QString& text)
{
    QList<QStringView> lines = QStringView(text).split(u'\n');
    // The extra empty line closes a paragraph that runs to the end of the text; without it the
    // loop would never join those lines.
    lines.append(QStringView());
    QList<QStringView> paragraph;
    auto isBlank = [](QStringView line) {
        for (const QChar c : line)
            if (c != u' ' && c != u'\t')
                return false;
        return true;
    };
    for (const QStringView line : lines) {
        if (!isBlank(line)) {
            paragraph.append(line);
            continue;
        }
        // Several blank lines in a row, or blank lines at the start, close nothing.
        if (paragraph.isEmpty())
            continue;
        QString joined;
        for (qsizetype i = 0; i < paragraph.size(); ++i) {
            if (i)
                joined += u'\n';
            joined += paragraph[i];
        }
        paragraph.clear();
        // For "a\nb\n\nc" the third line is blank, so "a\nb" is converted first and "c" is reached
        // only if that gave no words.
        QString words = Preview::plainText(joined);
        if (!words.isEmpty())
            return words;
    }
    return std::nullopt;
}

std::optional<std::pair<QString, bool>> lastBubbleParagraph(const QList<ChatRow>& rows)
{
    // Bubbles without preview words are passed over, so the result may come from a bubble well
    // above the last.
    for (auto it = rows.crbegin(); it != rows.crend(); ++it)
        if (const auto* bubble = it->get<Bubble>())
            if (auto words = firstParagraph(bubble->text))
                return std::pair(std::move(*words), bubble->fromPerson);
    return std::nullopt;
}

// `isImageName` lowers an extension before looking it up here, so new entries must be lower case
// and without the dot.
const QSet<QString>& imageExtensions()
{
    static const QSet<QString> extensions = {"avif", "bmp", "gif", "ico", "jpeg", "jpg", "png", "svg", "webp"};
    return extensions;
}

} // namespace pelmar::Chat
