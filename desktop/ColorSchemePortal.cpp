/*
 * Turns the portal's colour scheme number into an optional dark or light preference and signals
 * when that preference changes.
 */
#include "desktop/ColorSchemePortal.h"

namespace pelmar {

ColorSchemePortal::ColorSchemePortal(QDBusConnection bus, QObject* parent)
    : SettingsPortal(std::move(bus), {{QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme")}},
                     parent)
{
}

std::optional<bool> ColorSchemePortal::fromSchemeValue(uint value)
{
    if (value == 1)
        return true;
    if (value == 2)
        return false;
    return std::nullopt;
}

void ColorSchemePortal::take(const Key&, const QVariant& value)
{
    bool ok = false;
    const uint scheme = value.toUInt(&ok);
    // A value that does not convert to a number clears the preference, just as 0 does.
    const std::optional<bool> next = ok ? fromSchemeValue(scheme) : std::nullopt;
    if (next == m_prefersDark)
        return;
    m_prefersDark = next;
    Q_EMIT schemeChanged();
}

} // namespace pelmar
