/*
 * Sends notes to the desktop's notification server and the unread count to launchers, without
 * waiting on the bus. A posted note is held until the server has said whether it reads markup,
 * then sent; the reply brings the server's id, which is stored both ways so that a close finds the
 * server's id and a click finds the agent. A close that comes before that reply is remembered and
 * carried out when the reply arrives.
 */
#include "desktop/DBusNotifications.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QPointer>
#include <QVariantMap>

namespace pelmar {

namespace {

const QString dbusNotifyService = QStringLiteral("org.freedesktop.Notifications");
const QString dbusNotifyPath = QStringLiteral("/org/freedesktop/Notifications");
const QString dbusNotifyInterface = QStringLiteral("org.freedesktop.Notifications");

QDBusMessage dbusNotifyCall(const QString& method)
{
    return QDBusMessage::createMethodCall(dbusNotifyService, dbusNotifyPath, dbusNotifyInterface, method);
}

} // namespace

Notifier::~Notifier() = default;
BadgeSink::~BadgeSink() = default;

DBusNotifier::DBusNotifier(QDBusConnection bus, QObject* parent) : Notifier(parent), m_bus(std::move(bus))
{
    m_bus.connect(dbusNotifyService, dbusNotifyPath, dbusNotifyInterface, QStringLiteral("ActionInvoked"), this,
                  SLOT(onActionInvoked(uint, QString)));
    m_bus.connect(dbusNotifyService, dbusNotifyPath, dbusNotifyInterface, QStringLiteral("NotificationClosed"), this,
                  SLOT(onClosed(uint, uint)));
    // A server that is not running is started by the first notification,
    // not by the launch.
    learnCapabilities(false);
}

void DBusNotifier::learnCapabilities(bool start)
{
    // Set while a question is under way, so notes posted meanwhile only queue and do not ask
    // again.
    m_asking = true;
    QDBusMessage ask = dbusNotifyCall(QStringLiteral("GetCapabilities"));
    ask.setAutoStartService(start);
    // The notifier owns the watcher and is the connection's context, so no reply reaches a
    // notifier that is gone.
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(ask), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, start](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        m_asking = false;
        const QDBusPendingReply<QStringList> reply = *call;
        if (!reply.isError()) {
            m_markup = reply.value().contains(QStringLiteral("body-markup"));
            m_capabilitiesKnown = true;
        } else if (!start && !m_waiting.isEmpty()) {
            // The quiet question failed but notes are waiting, so ask once more and let the bus
            // start the server. Returning here keeps the notes queued for that second answer.
            learnCapabilities(true);
            return;
        }
        // Also reached when the second question failed: the notes still go out, escaped because
        // markup is assumed by default. The capabilities then stay unknown, so the next post asks
        // again. The list is emptied before sending, so no note goes out twice.
        for (const Note& note : std::exchange(m_waiting, {}))
            send(note);
    });
}

QString DBusNotifier::bodyFor(const QString& body, bool markup)
{
    if (!markup)
        return body;
    // One pass over the source characters, so the ampersand that an escape brings in is not
    // escaped itself: "R&D" grows from 3 characters to 7.
    QString escaped;
    escaped.reserve(body.size());
    for (const QChar c : body) {
        if (c == u'&')
            escaped += u"&amp;";
        else if (c == u'<')
            escaped += u"&lt;";
        else if (c == u'>')
            escaped += u"&gt;";
        else
            escaped += c;
    }
    return escaped;
}

void DBusNotifier::post(const Note& note)
{
    if (!m_capabilitiesKnown) {
        m_waiting.append(note);
        if (!m_asking)
            learnCapabilities(true);
        return;
    }
    send(note);
}

void DBusNotifier::send(const Note& note)
{
    QDBusMessage call = dbusNotifyCall(QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("pelmar"));
    hints.insert(QStringLiteral("category"), QStringLiteral("im.received"));
    if (note.withSound)
        hints.insert(QStringLiteral("sound-name"), QStringLiteral("message-new-instant"));
    else
        hints.insert(QStringLiteral("suppress-sound"), true);
    // The argument order and types are the protocol's. The 0 replaces no earlier notification, the
    // action list pairs the key "default" with an empty label, and -1 leaves the display time to
    // the server.
    call << QStringLiteral("Pelmar") << uint(0) << QStringLiteral("pelmar") << note.title
         << bodyFor(note.body, m_markup) << QStringList{QStringLiteral("default"), QString()} << hints << int(-1);
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    // Copied, because the reply arrives after this method has returned and the caller's note may
    // be gone by then.
    const QString id = note.id;
    const QString agentId = note.agentId;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, id, agentId](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        const QDBusPendingReply<uint> reply = *done;
        if (reply.isError())
            return;
        const uint serverId = reply.value();
        // The note was closed between sending and this reply. Only now is there an id to close it
        // by, and it is not entered in the maps.
        if (m_closeWhenKnown.remove(id)) {
            QDBusMessage close = dbusNotifyCall(QStringLiteral("CloseNotification"));
            close << serverId;
            m_bus.asyncCall(close);
            return;
        }
        m_serverIds.insert(id, serverId);
        m_agents.insert(serverId, agentId);
    });
}

void DBusNotifier::close(const QString& id)
{
    // Not sent yet: it never shows.
    if (m_waiting.removeIf([&](const Note& note) { return note.id == id; }) > 0)
        return;
    const auto known = m_serverIds.constFind(id);
    if (known == m_serverIds.constEnd()) {
        m_closeWhenKnown.insert(id);
        return;
    }
    QDBusMessage call = dbusNotifyCall(QStringLiteral("CloseNotification"));
    call << *known;
    // The agent goes first, while the iterator still gives the server's id; erasing the entry ends
    // the iterator. From here on a late click on this notification finds no agent and is ignored.
    m_agents.remove(*known);
    m_serverIds.erase(known);
    m_bus.asyncCall(call);
}

void DBusNotifier::onActionInvoked(uint serverId, const QString& action)
{
    // Another program's notifications share the signal: only ours count.
    const auto agent = m_agents.constFind(serverId);
    if (agent == m_agents.constEnd() || action != u"default")
        return;
    Q_EMIT activated(*agent);
}

void DBusNotifier::onClosed(uint serverId, uint)
{
    // The click's signal comes before the closing one; after it the id is
    // the server's to reuse.
    m_agents.remove(serverId);
    // The map runs from our id to the server's, so the entry is looked up by value. The loop must
    // stop after erasing, since the iterator is no longer valid.
    for (auto it = m_serverIds.begin(); it != m_serverIds.end(); ++it) {
        if (it.value() == serverId) {
            m_serverIds.erase(it);
            break;
        }
    }
}

DBusBadgeSink::DBusBadgeSink(QString desktopFile, QDBusConnection bus)
    : m_appURI(QStringLiteral("application://") + desktopFile), m_bus(std::move(bus))
{
}

void DBusBadgeSink::setCount(qint64 count)
{
    // A broadcast signal, not a call: it has no addressee and no reply, and whoever listens picks
    // the application out by its URI.
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/com/canonical/unity/launcherentry/pelmar"),
                                                     QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                                     QStringLiteral("Update"));
    QVariantMap properties;
    properties.insert(QStringLiteral("count"), qint64(count));
    // A count of 0 hides the badge instead of showing a zero.
    properties.insert(QStringLiteral("count-visible"), count > 0);
    signal << m_appURI << properties;
    m_bus.send(signal);
}

} // namespace pelmar
