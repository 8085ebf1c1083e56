#include "core/agents/EmojiCategory.h"

#include "core/agents/EmojiCatalog.h"
#include "core/wire/JSON.h"

namespace pelmar {

namespace {

std::optional<Emoji> decodeEmoji(const JSON::Array& fields)
{
    if (fields.size() != 5)
        return std::nullopt;
    const QString* id = fields[0].stringPtr();
    const QString* name = fields[1].stringPtr();
    const QString* character = fields[2].stringPtr();
    const JSON::Array* shortcodes = fields[3].arrayPtr();
    const QString* search = fields[4].stringPtr();
    if (!id || !name || !character || !shortcodes || !search)
        return std::nullopt;
    QStringList codes;
    codes.reserve(shortcodes->size());
    for (const JSON& code : *shortcodes) {
        if (!code.stringPtr())
            return std::nullopt;
        codes.append(*code.stringPtr());
    }
    return Emoji{*id, *name, *character, std::move(codes), *search};
}

} // namespace

std::optional<EmojiCategory> EmojiCategory::fromDictionary(const JSON& object)
{
    const JSON* id = object.find(u"id");
    const JSON* label = object.find(u"label");
    const JSON* emojis = object.find(u"emojis");
    if (!id || !id->stringPtr() || !label || !label->stringPtr() || !emojis || !emojis->arrayPtr())
        return std::nullopt;
    for (const JSON& element : *emojis->arrayPtr())
        if (!element.arrayPtr())
            return std::nullopt;
    EmojiCategory category{*id->stringPtr(), EmojiCatalog::categoryLabel(*id->stringPtr(), *label->stringPtr()), {}};
    category.emojis.reserve(emojis->arrayPtr()->size());
    for (const JSON& element : *emojis->arrayPtr())
        if (std::optional<Emoji> emoji = decodeEmoji(*element.arrayPtr()))
            category.emojis.append(std::move(*emoji));
    return category;
}

} // namespace pelmar
