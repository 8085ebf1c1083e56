#pragma once

#include <QByteArray>
#include <QList>
#include <QStringView>

#include <algorithm>
#include <numeric>

namespace pelmar {

// Language-aware ordering of texts through ICU. One collator per thread for
// each (locale, strength) pair is made on first use and kept, so callers on
// any thread may order texts without locking. Lists shown to the user are
// ordered in the fixed locale en_US whatever the user's language, so every
// order is the same for everyone.
namespace Collation {

enum class Strength : quint8 {
    // Base letters only: case and accents are ignored ("Émile" = "emile").
    Primary,
    // Letters and accents; case ignored.
    Secondary,
    // Letters, accents and case: ICU's default.
    Tertiary,
};

inline constexpr char defaultLocale[] = "en_US";

// Negative, zero or positive as `a` sorts before, with or after `b`.
int compare(QStringView a, QStringView b, Strength strength = Strength::Tertiary,
            const char* locale = defaultLocale);

// Whether `a` sorts strictly before `b`.
inline bool precedes(QStringView a, QStringView b, Strength strength = Strength::Tertiary,
                     const char* locale = defaultLocale)
{
    return compare(a, b, strength, locale) < 0;
}

// A key whose byte order is the collation order of `text`: two keys compare
// (as unsigned bytes) the way their texts do under `compare`. Sorting by keys
// made once per element costs far less than comparing texts pairwise.
QByteArray sortKey(QStringView text, Strength strength = Strength::Tertiary, const char* locale = defaultLocale);

// The positions 0..count-1 ordered by the collation of `textAt(i)`, ties
// kept in position order.
template <typename TextAt>
QList<qsizetype> stableOrder(qsizetype count, TextAt&& textAt, Strength strength = Strength::Tertiary,
                             const char* locale = defaultLocale)
{
    QList<QByteArray> keys;
    keys.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        keys.append(sortKey(textAt(i), strength, locale));
    QList<qsizetype> order(count);
    std::iota(order.begin(), order.end(), qsizetype(0));
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) { return keys[a] < keys[b]; });
    return order;
}

// `items` sorted stably by the collation of `textOf(item)`.
template <typename T, typename TextOf>
QList<T> sortedBy(const QList<T>& items, TextOf&& textOf, Strength strength = Strength::Tertiary,
                  const char* locale = defaultLocale)
{
    const QList<qsizetype> order = stableOrder(
        items.size(), [&](qsizetype i) { return textOf(items[i]); }, strength, locale);
    QList<T> sorted;
    sorted.reserve(items.size());
    for (const qsizetype i : order)
        sorted.append(items[i]);
    return sorted;
}

} // namespace Collation

} // namespace pelmar
