#include "desktop/ColorSchemePortal.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

namespace pelmar {

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString schemeKey = QStringLiteral("color-scheme");

// "Read" wraps the value in one variant more than "SettingChanged" does.
QVariant unwrapPortalVariant(QVariant value)
{
    for (int depth = 0; depth < 3; ++depth) {
        if (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
            value = value.value<QDBusVariant>().variant();
        else if (value.userType() == qMetaTypeId<QDBusArgument>()) {
            QDBusVariant inner;
            value.value<QDBusArgument>() >> inner;
            value = inner.variant();
        } else
            break;
    }
    return value;
}

} // namespace

ColorSchemePortal::ColorSchemePortal(QDBusConnection bus, QObject* parent) : QObject(parent), m_bus(std::move(bus))
{
    QMetaObject::invokeMethod(this, &ColorSchemePortal::start, Qt::QueuedConnection);
}

void ColorSchemePortal::start()
{
    if (!m_bus.isConnected())
        return;
    // A portal that comes up later is read then.
    auto* appearing = new QDBusServiceWatcher(portalService, m_bus, QDBusServiceWatcher::WatchForRegistration, this);
    connect(appearing, &QDBusServiceWatcher::serviceRegistered, this, &ColorSchemePortal::read);
    read();
}

void ColorSchemePortal::read()
{
    QDBusMessage read = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface,
                                                       QStringLiteral("Read"));
    read << appearanceGroup << schemeKey;
    // Asked of a running portal only: the bus starts none for it.
    read.setAutoStartService(false);
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(read, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusPendingReply<QVariant> reply = *call;
        if (reply.isError())
            return;
        follow();
        take(reply.value());
    });
}

void ColorSchemePortal::follow()
{
    if (std::exchange(m_following, true))
        return;
    m_bus.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                  SLOT(settingChanged(QString, QString, QDBusVariant)));
}

std::optional<bool> ColorSchemePortal::fromSchemeValue(uint value)
{
    if (value == 1)
        return true;
    if (value == 2)
        return false;
    return std::nullopt;
}

void ColorSchemePortal::settingChanged(const QString& group, const QString& key, const QDBusVariant& value)
{
    if (group == appearanceGroup && key == schemeKey)
        take(value.variant());
}

void ColorSchemePortal::take(const QVariant& value)
{
    const QVariant plain = unwrapPortalVariant(value);
    bool ok = false;
    const uint scheme = plain.toUInt(&ok);
    const std::optional<bool> next = ok ? fromSchemeValue(scheme) : std::nullopt;
    if (next == m_prefersDark)
        return;
    m_prefersDark = next;
    Q_EMIT schemeChanged();
}

} // namespace pelmar
