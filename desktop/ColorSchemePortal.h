#pragma once

#include "desktop/SettingsPortal.h"

#include <optional>

namespace pelmar {

// The desktop's preferred colour scheme, from the settings portal
// ("org.freedesktop.appearance" "color-scheme": 1 dark, 2 light, 0 none).
class ColorSchemePortal final : public SettingsPortal {
    Q_OBJECT

public:
    explicit ColorSchemePortal(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

    // True for dark, false for light; none until the portal answered or
    // when it states no preference.
    std::optional<bool> prefersDark() const { return m_prefersDark; }

    static std::optional<bool> fromSchemeValue(uint value);

Q_SIGNALS:
    void schemeChanged();

protected:
    void take(const Key& key, const QVariant& value) override;

private:
    std::optional<bool> m_prefersDark;
};

} // namespace pelmar
