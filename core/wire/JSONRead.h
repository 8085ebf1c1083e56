#pragma once

#include "core/wire/JSON.h"

#include <QString>

#include <optional>

namespace pelmar {

// Lenient readers of payload members, borrowing rather than copying: a
// member that is missing or of another kind counts as absent.
namespace JSONRead {

// Any string, the empty string included.
inline const QString* string(const JSON& value, QStringView key)
{
    const JSON* member = value.find(key);
    return member ? member->stringPtr() : nullptr;
}

inline std::optional<QString> optString(const JSON& value, QStringView key)
{
    if (const QString* s = string(value, key))
        return *s;
    return std::nullopt;
}

// A non-empty string.
inline std::optional<QString> text(const JSON& value, QStringView key)
{
    if (const QString* s = string(value, key); s && !s->isEmpty())
        return *s;
    return std::nullopt;
}

inline QString stringOr(const JSON& value, QStringView key, const QString& fallback = {})
{
    const QString* s = string(value, key);
    return s ? *s : fallback;
}

// True only for the JSON Boolean true.
inline bool flag(const JSON& value, QStringView key)
{
    const JSON* member = value.find(key);
    return member && member->boolValue() == true;
}

inline std::optional<double> number(const JSON& value, QStringView key)
{
    const JSON* member = value.find(key);
    return member ? member->numberValue() : std::nullopt;
}

// A number rounded to a whole one, when finite and within 64 bits.
inline std::optional<qint64> whole(const JSON& value, QStringView key)
{
    const JSON* member = value.find(key);
    return member ? member->intValue() : std::nullopt;
}

// The member when it is an object.
inline const JSON* object(const JSON& value, QStringView key)
{
    const JSON* member = value.find(key);
    return member && member->objectPtr() ? member : nullptr;
}

// Whether `text` is the literal: its length is known when compiling, so
// most mismatches cost one comparison.
template <size_t N>
inline bool is(const QString& text, const char16_t (&literal)[N])
{
    constexpr qsizetype length = qsizetype(N) - 1;
    if (text.size() != length)
        return false;
    const char16_t* s = QStringView(text).utf16();
    for (qsizetype i = 0; i < length; ++i)
        if (s[i] != literal[i])
            return false;
    return true;
}

template <size_t N>
inline bool hasText(const JSON& value, QStringView key, const char16_t (&expected)[N])
{
    const QString* s = string(value, key);
    return s && is(*s, expected);
}

} // namespace JSONRead

} // namespace pelmar
