/*
 * Both texts are trimmed as they are stored, with blank ones becoming none, so later code such as
 * the title tests only for presence.
 */
#include "core/account/AccountDisplay.h"

#include "core/account/AccountMenu.h"

namespace pelmar {

namespace {

std::optional<QString> trimmedOrNone(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    QString result = text->trimmed();
    if (result.isEmpty())
        return std::nullopt;
    return result;
}

} // namespace

AccountDisplay::AccountDisplay(const std::optional<QString>& givenName, const std::optional<QString>& givenSecondary)
    : name(trimmedOrNone(givenName)), secondary(trimmedOrNone(givenSecondary))
{
    if (name && secondary && secondary->toLower() == name->toLower())
        secondary.reset();
}

QString AccountDisplay::title() const
{
    return name.value_or(AboutPelmar::name());
}

} // namespace pelmar
