#include "core/transcript/RichTextDocument.h"

#include "core/wire/JSON.h"

namespace pelmar::Chat {

std::optional<JSON> richTextDocument(const std::optional<QString>& richText)
{
    // Plain text is the common case; only an object can be a document.
    if (!richText || richText->isEmpty() || !QStringView(*richText).trimmed().startsWith(u'{'))
        return std::nullopt;
    try {
        JSON document = JSON::parseText(*richText);
        const JSON* type = document.find(u"type");
        if (type && type->stringPtr() && *type->stringPtr() == u"doc")
            return document;
    } catch (const JSONError&) {
    }
    return std::nullopt;
}

} // namespace pelmar::Chat
