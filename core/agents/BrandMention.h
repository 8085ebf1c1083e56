#pragma once

#include <QHashFunctions>
#include <QString>

namespace pelmar {

// One outside service whose name is marked in message text and drawn with
// its logo and colour.
struct BrandMention {
    // Matched character for character (case-sensitive).
    QString name;
    // The logo's identifier: the mark is ":/core/brands/<key>.svg". Several
    // rows may share a key.
    QString key;
    // "#rrggbb" colours for light and dark appearance.
    QString light;
    QString dark;
    // A single-colour mark, tinted by the view.
    bool mono = false;
    // Also an ordinary English word: a match needs supporting context.
    bool ordinaryWord = false;

    bool operator==(const BrandMention&) const = default;
};

inline size_t qHash(const BrandMention& b, size_t seed = 0)
{
    return qHashMulti(seed, b.name, b.key, b.light, b.dark, b.mono, b.ordinaryWord);
}

} // namespace pelmar
