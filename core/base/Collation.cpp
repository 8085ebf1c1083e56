#include "core/base/Collation.h"

#include <unicode/coll.h>

#include <cstring>
#include <memory>
#include <vector>

namespace pelmar::Collation {

namespace {

struct Slot {
    QByteArray locale;
    Strength strength;
    // Null when ICU has no collator for the locale; texts then compare by
    // code units.
    std::unique_ptr<icu::Collator> collator;
};

icu::Collator::ECollationStrength icuStrength(Strength strength)
{
    switch (strength) {
    case Strength::Primary:
        return icu::Collator::PRIMARY;
    case Strength::Secondary:
        return icu::Collator::SECONDARY;
    case Strength::Tertiary:
        break;
    }
    return icu::Collator::TERTIARY;
}

// Creating a collator loads its rules, which costs far more than comparing;
// each thread keeps the few it uses.
icu::Collator* collatorFor(Strength strength, const char* locale)
{
    thread_local std::vector<Slot> slots;
    for (const Slot& slot : slots) {
        if (slot.strength == strength && std::strcmp(slot.locale.constData(), locale) == 0)
            return slot.collator.get();
    }
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(icu::Locale(locale), status));
    if (U_FAILURE(status))
        collator.reset();
    if (collator)
        collator->setStrength(icuStrength(strength));
    slots.push_back(Slot{QByteArray(locale), strength, std::move(collator)});
    return slots.back().collator.get();
}

const char16_t* units(QStringView text)
{
    return reinterpret_cast<const char16_t*>(text.utf16());
}

} // namespace

int compare(QStringView a, QStringView b, Strength strength, const char* locale)
{
    icu::Collator* collator = collatorFor(strength, locale);
    if (!collator)
        return a.compare(b);
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result =
        collator->compare(units(a), int32_t(a.size()), units(b), int32_t(b.size()), status);
    if (U_FAILURE(status))
        return a.compare(b);
    return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
}

QByteArray sortKey(QStringView text, Strength strength, const char* locale)
{
    icu::Collator* collator = collatorFor(strength, locale);
    if (!collator) {
        // Big-endian code units order as the texts do by code units.
        QByteArray key;
        key.reserve(text.size() * 2);
        for (const QChar c : text) {
            key.append(char(c.unicode() >> 8));
            key.append(char(c.unicode() & 0xff));
        }
        return key;
    }
    // Most keys of names fit at once; a longer one is asked for again with
    // the size ICU reported.
    QByteArray key(qsizetype(text.size()) * 4 + 16, Qt::Uninitialized);
    int32_t length = collator->getSortKey(units(text), int32_t(text.size()),
                                          reinterpret_cast<uint8_t*>(key.data()), int32_t(key.size()));
    if (length > key.size()) {
        key.resize(length);
        length = collator->getSortKey(units(text), int32_t(text.size()), reinterpret_cast<uint8_t*>(key.data()),
                                      int32_t(key.size()));
    }
    key.resize(std::max(length, 0));
    return key;
}

} // namespace pelmar::Collation
