#pragma once

#include <QHashFunctions>
#include <QString>
#include <QStringList>

namespace pelmar {

// One emoji of the catalogue.
struct Emoji {
    QString id;
    QString name;
    QString character;
    // Without colons.
    QStringList shortcodes;
    // Every word the emoji is found by; matched case-sensitively against
    // the lower-cased query.
    QString search;

    bool operator==(const Emoji&) const = default;
};

inline size_t qHash(const Emoji& emoji, size_t seed = 0)
{
    return qHashMulti(seed, emoji.id, emoji.name, emoji.character, emoji.shortcodes, emoji.search);
}

} // namespace pelmar
