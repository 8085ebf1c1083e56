#pragma once

#include "core/agents/EmojiCategory.h"

#include <QByteArray>

#include <optional>
#include <span>

namespace pelmar {

// The emoji catalogue shipped in the resources ("emoji.json"), its search
// and the shortcode helpers of the composer.
namespace EmojiCatalog {

inline constexpr qsizetype maxRecents = 50;

// Loaded once, on first use; empty when the file is missing or malformed.
const QList<EmojiCategory>& categories();
// The categories of the shipped catalogue file, read afresh.
QList<EmojiCategory> loadCategories();
// Every emoji, category after category.
const QList<Emoji>& all();

// The categories of a catalogue file; empty unless the top level is an
// object whose "categories" is an array of objects.
QList<EmojiCategory> decode(const QByteArray& data);
// The display label: the localised name of a known category id, else the
// file's label.
QString categoryLabel(const QString& id, const QString& fileLabel);

// Emoji whose search words contain the query: those whose id, a shortcode,
// the name or a later word of the name begin with it come first; each tier
// puts recents first, in recents order. At most `limit` results.
QList<Emoji> search(QStringView query, qsizetype limit = 12, const QStringList& recents = {});
QList<Emoji> search(std::span<const Emoji> emojis, QStringView query, qsizetype limit, const QStringList& recents);

// The recents list after `id` was used: it first, at most 50 long.
QStringList noteRecent(const QString& id, const QStringList& recents);

// The shortcode being typed at the end of `text` (after a colon that does
// not follow a letter, digit, "_", ":" or "/"): 2 to 50 of a-z, 0-9, "_",
// "+" and "-"; else none.
std::optional<QString> shortcodeQuery(QStringView text);
// `text` up to its last colon, then the emoji and a space.
QString replacingShortcode(QStringView text, const QString& character);

} // namespace EmojiCatalog

} // namespace pelmar
