#include "desktop/AnimationPortal.h"

namespace pelmar {

namespace {

const QString gnomeGroup = QStringLiteral("org.gnome.desktop.interface");

} // namespace

AnimationPortal::AnimationPortal(QDBusConnection bus, QObject* parent)
    : SettingsPortal(std::move(bus),
                     {{gnomeGroup, QStringLiteral("enable-animations")},
                      {QStringLiteral("org.kde.kdeglobals.KDE"), QStringLiteral("AnimationDurationFactor")}},
                     parent)
{
}

void AnimationPortal::take(const Key& key, const QVariant& value)
{
    const bool before = reduceMotion();
    if (key.group == gnomeGroup) {
        m_gnomeStill = value.typeId() == QMetaType::Bool && !value.toBool();
    } else {
        // KDE's portal may give the factor as the text of its configuration.
        bool ok = false;
        const double factor = value.toDouble(&ok);
        m_kdeStill = ok && factor == 0.0;
    }
    if (reduceMotion() != before)
        Q_EMIT reduceMotionChanged();
}

} // namespace pelmar
