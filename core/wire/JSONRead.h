#pragma once

#include "core/wire/JSON.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace pelmar {

// The one lenient way to read the service's JSON. Each reader takes a value
// and a key and answers for the member under that key: a value that is not
// an object, a missing member and a member of another kind all count as
// absent, and nothing ever throws. Readers that can borrow do (pointers into
// the value, valid while it lives); the others copy cheaply shared Qt values.
//
// Reading nested members goes through `at`, which gives a null value for a
// missing member, so `text(at(message, u"widget"), u"prompt")` needs no
// checks in between.
namespace JSONRead {

// The member, any kind, null included; nullptr when absent.
inline const JSON* member(const JSON& value, QStringView key)
{
    return value.find(key);
}

// The member, or a null value when absent.
inline const JSON& at(const JSON& value, QStringView key)
{
    static const JSON null;
    const JSON* found = value.find(key);
    return found ? *found : null;
}

// The member when present and not null, whatever its kind.
inline const JSON* nonNull(const JSON& value, QStringView key)
{
    const JSON* found = value.find(key);
    return found && !found->isNull() ? found : nullptr;
}

// Any string, the empty string included.
inline const QString* string(const JSON& value, QStringView key)
{
    const JSON* found = value.find(key);
    return found ? found->stringPtr() : nullptr;
}

inline std::optional<QString> optString(const JSON& value, QStringView key)
{
    if (const QString* s = string(value, key))
        return *s;
    return std::nullopt;
}

inline QString stringOr(const JSON& value, QStringView key, const QString& fallback = {})
{
    const QString* s = string(value, key);
    return s ? *s : fallback;
}

// A non-empty string, borrowed.
inline const QString* textPtr(const JSON& value, QStringView key)
{
    const QString* s = string(value, key);
    return s && !s->isEmpty() ? s : nullptr;
}

// A non-empty string.
inline std::optional<QString> text(const JSON& value, QStringView key)
{
    if (const QString* s = textPtr(value, key))
        return *s;
    return std::nullopt;
}

// A non-empty string with white space and line breaks trimmed from both
// ends (which may leave it empty).
inline std::optional<QString> trimmed(const JSON& value, QStringView key)
{
    if (const QString* s = textPtr(value, key))
        return s->trimmed();
    return std::nullopt;
}

// True only for the JSON Boolean true.
inline bool flag(const JSON& value, QStringView key)
{
    const JSON* found = value.find(key);
    return found && found->boolValue() == true;
}

// A Boolean, either way: for flags whose absence means something else.
inline std::optional<bool> boolean(const JSON& value, QStringView key)
{
    const JSON* found = value.find(key);
    return found ? found->boolValue() : std::nullopt;
}

inline std::optional<double> number(const JSON& value, QStringView key)
{
    const JSON* found = value.find(key);
    return found ? found->numberValue() : std::nullopt;
}

// A number above 0 (which NaN is not).
inline std::optional<double> positive(const JSON& value, QStringView key)
{
    if (const auto n = number(value, key); n && *n > 0)
        return n;
    return std::nullopt;
}

// A number rounded to a whole one (halves away from zero), when finite and
// within the signed 64-bit range.
inline std::optional<qint64> whole(const JSON& value, QStringView key)
{
    const JSON* found = value.find(key);
    return found ? found->intValue() : std::nullopt;
}

// The member when it is an object.
inline const JSON* object(const JSON& value, QStringView key)
{
    const JSON* found = value.find(key);
    return found && found->objectPtr() ? found : nullptr;
}

// The elements of the member when it is an array.
inline const JSON::Array* array(const JSON& value, QStringView key)
{
    const JSON* found = value.find(key);
    return found ? found->arrayPtr() : nullptr;
}

// The member's elements when it is an array, else none: a shared copy, for
// values that keep the list.
inline JSON::Array elements(const JSON& value, QStringView key)
{
    const JSON::Array* list = array(value, key);
    return list ? *list : JSON::Array();
}

// The strings of the member's array, the empty string included, in order;
// other elements are skipped.
inline QStringList strings(const JSON& value, QStringView key)
{
    QStringList result;
    if (const JSON::Array* list = array(value, key))
        for (const JSON& element : *list)
            if (const QString* s = element.stringPtr())
                result.append(*s);
    return result;
}

// The non-empty strings of an array value, in order; other elements are
// skipped, and a value that is no array gives none.
inline QStringList texts(const JSON& list)
{
    QStringList result;
    if (const JSON::Array* elements = list.arrayPtr())
        for (const JSON& element : *elements)
            if (const QString* s = element.stringPtr(); s && !s->isEmpty())
                result.append(*s);
    return result;
}

// The non-empty strings of the member's array.
inline QStringList texts(const JSON& value, QStringView key)
{
    return texts(at(value, key));
}

// Whether `text` is the literal: its length is known when compiling, so
// most mismatches cost one comparison.
template <size_t N>
inline bool is(QStringView text, const char16_t (&literal)[N])
{
    constexpr qsizetype length = qsizetype(N) - 1;
    if (text.size() != length)
        return false;
    const char16_t* s = text.utf16();
    for (qsizetype i = 0; i < length; ++i)
        if (s[i] != literal[i])
            return false;
    return true;
}

// Whether the member is a string equal to the literal.
template <size_t N>
inline bool hasText(const JSON& value, QStringView key, const char16_t (&expected)[N])
{
    const QString* s = string(value, key);
    return s && is(*s, expected);
}

} // namespace JSONRead

} // namespace pelmar
