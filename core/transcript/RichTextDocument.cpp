#include "core/transcript/RichTextDocument.h"

#include "core/wire/JSONRead.h"

namespace pelmar::Chat {

std::optional<JSON> richTextDocument(const std::optional<QString>& richText)
{
    // Plain text is the common case; only an object can be a document.
    if (!richText || richText->isEmpty() || !QStringView(*richText).trimmed().startsWith(u'{'))
        return std::nullopt;
    std::optional<JSON> document = JSON::tryParseText(*richText);
    if (document && JSONRead::hasText(*document, u"type", u"doc"))
        return document;
    return std::nullopt;
}

} // namespace pelmar::Chat
