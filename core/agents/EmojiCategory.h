#pragma once

#include "core/agents/Emoji.h"

#include <QList>

#include <optional>

namespace pelmar {

class JSON;

struct EmojiCategory {
    QString id;
    QString label;
    QList<Emoji> emojis;

    bool operator==(const EmojiCategory&) const = default;

    // A category object of the catalogue file: "id" and "label" strings and
    // "emojis" an array of arrays, else none. An emoji array that is not
    // [id, name, character, [shortcodes], search] is skipped.
    static std::optional<EmojiCategory> fromDictionary(const JSON& object);
};

inline size_t qHash(const EmojiCategory& category, size_t seed = 0)
{
    return qHashMulti(seed, category.id, category.label, category.emojis);
}

} // namespace pelmar
