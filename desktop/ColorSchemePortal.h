#pragma once

#include <QDBusConnection>
#include <QObject>

#include <optional>

class QDBusVariant;

namespace pelmar {

// The desktop's preferred colour scheme, from the settings portal
// ("org.freedesktop.appearance" "color-scheme": 1 dark, 2 light, 0 none),
// read once without blocking and followed as it changes. Nothing goes out
// before the event loop runs, so the first window never waits for it, and
// the portal is asked only while it runs: a portal that is not running is
// never started for it (a bare session would bring up the portals and the
// keyring behind them), and is read once it appears.
class ColorSchemePortal final : public QObject {
    Q_OBJECT

public:
    explicit ColorSchemePortal(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

    // True for dark, false for light; none until the portal answered or
    // when it states no preference.
    std::optional<bool> prefersDark() const { return m_prefersDark; }

    static std::optional<bool> fromSchemeValue(uint value);

Q_SIGNALS:
    void schemeChanged();

private Q_SLOTS:
    void settingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void start();
    void read();
    void follow();
    void take(const QVariant& value);

    QDBusConnection m_bus;
    std::optional<bool> m_prefersDark;
    bool m_following = false;
};

} // namespace pelmar
