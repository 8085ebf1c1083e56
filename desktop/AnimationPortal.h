#pragma once

#include "desktop/SettingsPortal.h"

namespace pelmar {

// The desktop's own animation setting, from the settings portal: GNOME's
// "org.gnome.desktop.interface" "enable-animations" (false asks for no
// motion) and KDE's "org.kde.kdeglobals.KDE" "AnimationDurationFactor"
// (0 asks for none). Motion stays on until the desktop says otherwise, and
// without a portal or either key.
class AnimationPortal final : public SettingsPortal {
    Q_OBJECT

public:
    explicit AnimationPortal(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

    // Either desktop's setting asks for no motion.
    bool reduceMotion() const { return m_gnomeStill || m_kdeStill; }

Q_SIGNALS:
    void reduceMotionChanged();

protected:
    void take(const Key& key, const QVariant& value) override;

private:
    bool m_gnomeStill = false;
    bool m_kdeStill = false;
};

} // namespace pelmar
