#pragma once

#include <QString>

#include <unicode/unistr.h>

namespace pelmar {

// QString and ICU's strings are both UTF-16: the conversions copy the code
// units as they are.
inline icu::UnicodeString toICU(const QString& text)
{
    return icu::UnicodeString(reinterpret_cast<const char16_t*>(text.utf16()), int32_t(text.size()));
}

inline QString fromICU(const icu::UnicodeString& text)
{
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

} // namespace pelmar
