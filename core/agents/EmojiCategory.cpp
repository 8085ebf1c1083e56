/*
 * Turns one category object of the catalogue into an EmojiCategory, strictly for its outer shape
 * and leniently for its emojis. A wrong member type refuses the category, while an emoji array
 * that decodeEmoji() cannot read is left out and the rest are kept.
 */
#include "core/agents/EmojiCategory.h"

#include "core/agents/EmojiCatalog.h"
#include "core/wire/JSONRead.h"

namespace pelmar {

namespace {

std::optional<Emoji> decodeEmoji(const JSON::Array& fields)
{
    // Fields are told apart by position alone, and this check makes the indexes 0 to 4 below
    // valid.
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
    // A single shortcode that is not a string drops the whole emoji, not just that code.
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
    const QString* id = JSONRead::string(object, u"id");
    const QString* label = JSONRead::string(object, u"label");
    const JSON::Array* emojis = JSONRead::array(object, u"emojis");
    if (!id || !label || !emojis)
        return std::nullopt;
    // Checked for all elements before any is decoded, so the loop below can dereference arrayPtr()
    // without a test.
    for (const JSON& element : *emojis)
        if (!element.arrayPtr())
            return std::nullopt;
    EmojiCategory category{*id, EmojiCatalog::categoryLabel(*id, *label), {}};
    category.emojis.reserve(emojis->size());
    for (const JSON& element : *emojis)
        if (std::optional<Emoji> emoji = decodeEmoji(*element.arrayPtr()))
            category.emojis.append(std::move(*emoji));
    return category;
}

} // namespace pelmar
