#pragma once

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QString>

class QDBusVariant;

namespace pelmar {

// Some of the desktop's settings, from the settings portal
// ("org.freedesktop.portal.Settings"), each read once without blocking and
// followed as it changes. Nothing goes out before the event loop runs, so the
// first window never waits for it, and the portal is asked only while it
// runs: a portal that is not running is never started for it (a bare session
// would bring up the portals and the keyring behind them), and is read once
// it appears. A key the portal does not have is simply never told.
class SettingsPortal : public QObject {
    Q_OBJECT

public:
    struct Key {
        QString group;
        QString name;
    };

    // The value as the portal gives it, out of the variants it comes in.
    static QVariant unwrap(QVariant value);

protected:
    SettingsPortal(QDBusConnection bus, QList<Key> keys, QObject* parent);

    // One of the keys, as read or as changed.
    virtual void take(const Key& key, const QVariant& value) = 0;

private Q_SLOTS:
    void settingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void start();
    void read();
    void follow();

    QDBusConnection m_bus;
    QList<Key> m_keys;
    bool m_following = false;
};

} // namespace pelmar
