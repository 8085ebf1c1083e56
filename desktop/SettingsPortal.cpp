#include "desktop/SettingsPortal.h"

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

} // namespace

SettingsPortal::SettingsPortal(QDBusConnection bus, QList<Key> keys, QObject* parent)
    : QObject(parent), m_bus(std::move(bus)), m_keys(std::move(keys))
{
    QMetaObject::invokeMethod(this, &SettingsPortal::start, Qt::QueuedConnection);
}

// "Read" wraps the value in one variant more than "SettingChanged" does.
QVariant SettingsPortal::unwrap(QVariant value)
{
    for (int depth = 0; depth < 3; ++depth) {
        if (value.userType() == qMetaTypeId<QDBusVariant>())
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

void SettingsPortal::start()
{
    if (!m_bus.isConnected())
        return;
    // A portal that comes up later is read then.
    auto* appearing = new QDBusServiceWatcher(portalService, m_bus, QDBusServiceWatcher::WatchForRegistration, this);
    connect(appearing, &QDBusServiceWatcher::serviceRegistered, this, &SettingsPortal::read);
    read();
}

void SettingsPortal::read()
{
    for (const Key& key : std::as_const(m_keys)) {
        QDBusMessage read = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface,
                                                           QStringLiteral("Read"));
        read << key.group << key.name;
        // Asked of a running portal only: the bus starts none for it.
        read.setAutoStartService(false);
        auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(read, 2000), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, key](QDBusPendingCallWatcher* call) {
            call->deleteLater();
            const QDBusPendingReply<QVariant> reply = *call;
            if (reply.isError())
                return;
            follow();
            take(key, unwrap(reply.value()));
        });
    }
}

void SettingsPortal::follow()
{
    if (std::exchange(m_following, true))
        return;
    m_bus.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                  SLOT(settingChanged(QString, QString, QDBusVariant)));
}

void SettingsPortal::settingChanged(const QString& group, const QString& key, const QDBusVariant& value)
{
    for (const Key& watched : std::as_const(m_keys)) {
        if (watched.group == group && watched.name == key)
            take(watched, unwrap(value.variant()));
    }
}

} // namespace pelmar
