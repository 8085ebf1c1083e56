#pragma once

#include "support/PrivateBus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QHash>
#include <QPair>

namespace pelmar::test {

// The desktop's settings portal on a private bus, as far as reading and
// announcing settings goes: "Read" answers a value in a variant within a
// variant, as the portal does, and a key it does not hold with the portal's
// own "not found" error.
class SettingsPortalStandIn final : public QDBusVirtualObject {
public:
    static inline const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
    static inline const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
    static inline const QString interface = QStringLiteral("org.freedesktop.portal.Settings");

    explicit SettingsPortalStandIn(PrivateBus& bus, const QString& name = QStringLiteral("portal-standin"))
        : connection(bus.connect(name))
    {
    }
    ~SettingsPortalStandIn() override { connection.unregisterObject(path); }

    // Takes the portal's name on the bus; false when it could not.
    bool run() { return connection.registerVirtualObject(path, this) && connection.registerService(service); }

    void set(const QString& group, const QString& key, const QVariant& value) { values[{group, key}] = value; }
    // Sets a value and says so, as the portal does on a change.
    void announce(const QString& group, const QString& key, const QVariant& value)
    {
        set(group, key, value);
        QDBusMessage signal = QDBusMessage::createSignal(path, interface, QStringLiteral("SettingChanged"));
        signal << group << key << QVariant::fromValue(QDBusVariant(value));
        connection.send(signal);
    }

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& bus) override
    {
        if (message.member() != u"Read" || message.arguments().size() != 2)
            return false;
        ++reads;
        const auto found = values.constFind({message.arguments()[0].toString(), message.arguments()[1].toString()});
        if (found == values.cend()) {
            bus.send(message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                                              QStringLiteral("Requested setting not found")));
            return true;
        }
        const QVariant inner = QVariant::fromValue(QDBusVariant(*found));
        bus.send(message.createReply(QVariant::fromValue(QDBusVariant(inner))));
        return true;
    }

    QDBusConnection connection;
    QHash<QPair<QString, QString>, QVariant> values;
    int reads = 0;
};

} // namespace pelmar::test
