#pragma once

#include "core/wire/JSON.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>

#include <optional>
#include <utility>

namespace pelmar {

struct ChatRow;

// What the chat needs of a message's text besides showing it: its words
// without Markdown marks, whether it is nothing but one web link, and its
// first paragraph as a preview.
namespace Chat {

// The message's words: pictures to their alternative text, links to their
// label, maths to its source, heading, quote and list marks (after any line
// break) and emphasis removed, white space collapsed. The rules are those
// of the previews (Preview::markdownWords).
QString plainText(const QString& text);

// The https link the whole message is, or none. A rich text that parses as
// a document decides alone; otherwise the trimmed text must be one address
// or one Markdown link.
std::optional<QUrl> loneLink(const QString& text, const std::optional<QString>& richText);
std::optional<QUrl> loneLinkInDocument(const JSON& document);
// The text as an https link with a host, or none.
std::optional<QUrl> httpsLink(QStringView text);

// Readers of rich-text document nodes.
bool isBlankParagraph(const JSON& block);
QList<JSON> nodeContent(const JSON& node);
std::optional<QString> linkHref(const JSON& mark);

// The preview words of the text's first paragraph that has any.
std::optional<QString> firstParagraph(const QString& text);
// The first-paragraph words of the latest bubble that has any, with whether
// the person wrote it.
std::optional<std::pair<QString, bool>> lastBubbleParagraph(const QList<ChatRow>& rows);

// Picture extensions, lower case.
const QSet<QString>& imageExtensions();

} // namespace Chat

} // namespace pelmar
