#pragma once

#include "desktop/Notifier.h"

#include <QDBusConnection>
#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>

class QDBusMessage;

namespace pelmar {

// Notifications through the desktop's notification server
// (org.freedesktop.Notifications): every call is asynchronous, a click on
// one ("default" action) comes back as `activated`, and bodies are escaped
// when the server reads markup in them.
class DBusNotifier final : public Notifier {
    Q_OBJECT

public:
    explicit DBusNotifier(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

    void post(const Note& note) override;
    void close(const QString& id) override;

    // The server told whether it reads markup.
    bool capabilitiesKnown() const { return m_capabilitiesKnown; }
    // The body as sent to a server that does (or does not) read markup.
    static QString bodyFor(const QString& body, bool markup);

private Q_SLOTS:
    void onActionInvoked(uint serverId, const QString& action);
    void onClosed(uint serverId, uint reason);

private:
    // Asks what the server reads; `start` lets the bus start a server that
    // is not running.
    void learnCapabilities(bool start);
    void send(const Note& note);

    QDBusConnection m_bus;
    // Whether the server reads markup in bodies; until it answers, assume
    // it does, so nothing reaches it unescaped.
    bool m_markup = true;
    bool m_capabilitiesKnown = false;
    bool m_asking = false;
    // Posted before the server said what it reads: sent once it has.
    QList<Note> m_waiting;
    QHash<QString, uint> m_serverIds;
    QHash<uint, QString> m_agents;
    // Closed before the server told its id.
    QSet<QString> m_closeWhenKnown;
};

// The unread count as the Unity launcher entry's "Update" signal
// (count, count-visible), which docks and panels of several desktops read.
class DBusBadgeSink final : public BadgeSink {
public:
    explicit DBusBadgeSink(QString desktopFile, QDBusConnection bus = QDBusConnection::sessionBus());
    void setCount(qint64 count) override;

private:
    QString m_appURI;
    QDBusConnection m_bus;
};

} // namespace pelmar
