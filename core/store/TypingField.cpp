#include "core/store/TypingField.h"

#include <array>

namespace pelmar {

namespace {

constexpr std::array<const char16_t*, 8> rawValues{u"", u"text", u"email", u"password", u"search", u"tel", u"url",
                                                   u"number"};

} // namespace

QString rawValue(TypingField field)
{
    return QString::fromUtf16(rawValues[size_t(field)]);
}

std::optional<TypingField> typingFieldFromRaw(QStringView raw)
{
    for (size_t i = 0; i < rawValues.size(); ++i)
        if (raw == QStringView(rawValues[i]))
            return TypingField(i);
    return std::nullopt;
}

} // namespace pelmar
