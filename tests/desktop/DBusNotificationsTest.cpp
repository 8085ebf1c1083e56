#include "DBusSignalCatcher.h"
#include "support/PrivateBus.h"
#include "desktop/DBusNotifications.h"
#include "support/EventLoop.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace DBusNotificationsTests {

using namespace pelmar;
using namespace pelmar::test;

// The desktop's notification server, as far as the client uses it.
class NotificationsStandIn final : public QDBusVirtualObject {
public:
    QStringList capabilities{QStringLiteral("body"), QStringLiteral("actions")};
    QList<QDBusMessage> notifies;
    QList<uint> closed;
    uint nextId = 7;

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        QDBusMessage reply;
        if (message.member() == u"GetCapabilities") {
            reply = message.createReply(QVariant(capabilities));
        } else if (message.member() == u"Notify") {
            notifies.append(message);
            reply = message.createReply(QVariant::fromValue(nextId++));
        } else if (message.member() == u"CloseNotification") {
            closed.append(message.arguments().value(0).toUInt());
            reply = message.createReply();
        } else {
            return false;
        }
        connection.send(reply);
        return true;
    }
};

class DBusNotificationsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(bus.address.isEmpty()) << "dbus-daemon did not start";
        server = bus.connect(QStringLiteral("notifications-standin"));
        client = bus.connect(QStringLiteral("notifications-client"));
        ASSERT_TRUE(server.isConnected() && client.isConnected());
        ASSERT_TRUE(server.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), &standIn));
        ASSERT_TRUE(server.registerService(QStringLiteral("org.freedesktop.Notifications")));
    }

    void emitFromServer(const QString& member, const QVariantList& arguments)
    {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                         QStringLiteral("org.freedesktop.Notifications"), member);
        signal.setArguments(arguments);
        server.send(signal);
    }

    PrivateBus bus;
    NotificationsStandIn standIn;
    QDBusConnection server{QString()};
    QDBusConnection client{QString()};
};

TEST_F(DBusNotificationsTest, PostsWithTheDefaultActionAndTheSoundOfItsKind)
{
    standIn.capabilities.append(QStringLiteral("body-markup"));
    DBusNotifier notifier(client);
    ASSERT_TRUE(waitUntil([&] { return notifier.capabilitiesKnown(); }));
    notifier.post({QStringLiteral("N1"), QStringLiteral("Ann needs you"), QStringLiteral("a<b & c>"),
                   QStringLiteral("a1"), true});
    notifier.post({QStringLiteral("N2"), QStringLiteral("Bo"), QStringLiteral("done"), QStringLiteral("a2"), false});
    ASSERT_TRUE(waitUntil([&] { return standIn.notifies.size() == 2; }));

    const QList<QVariant> first = standIn.notifies.at(0).arguments();
    ASSERT_EQ(first.size(), 8);
    EXPECT_EQ(first.at(0).toString(), "Pelmar");
    EXPECT_EQ(first.at(3).toString(), "Ann needs you");
    EXPECT_EQ(first.at(4).toString(), "a&lt;b &amp; c&gt;");
    EXPECT_EQ(first.at(5).toStringList(), (QStringList{"default", ""}));
    const QVariantMap needsHints = qdbus_cast<QVariantMap>(first.at(6));
    EXPECT_EQ(needsHints.value("sound-name").toString(), "message-new-instant");
    EXPECT_FALSE(needsHints.contains("suppress-sound"));
    const QVariantMap doneHints = qdbus_cast<QVariantMap>(standIn.notifies.at(1).arguments().at(6));
    EXPECT_TRUE(doneHints.value("suppress-sound").toBool());
    EXPECT_FALSE(doneHints.contains("sound-name"));

    // A click on ours opens its agent; one on another program's does not.
    QSignalSpy clicks(&notifier, &Notifier::activated);
    drainEvents();
    emitFromServer(QStringLiteral("ActionInvoked"), {QVariant::fromValue(uint(99)), QStringLiteral("default")});
    emitFromServer(QStringLiteral("ActionInvoked"), {QVariant::fromValue(uint(7)), QStringLiteral("default")});
    ASSERT_TRUE(waitUntil([&] { return clicks.size() == 1; }));
    drainEvents();
    EXPECT_EQ(clicks.size(), 1);
    EXPECT_EQ(clicks.front().at(0).toString(), "a1");

    notifier.close(QStringLiteral("N2"));
    ASSERT_TRUE(waitUntil([&] { return !standIn.closed.isEmpty(); }));
    EXPECT_EQ(standIn.closed, QList<uint>{8});
}

TEST_F(DBusNotificationsTest, PlainBodiesWithoutMarkupAndCloseBeforeTheIdIsKnown)
{
    DBusNotifier notifier(client);
    ASSERT_TRUE(waitUntil([&] { return notifier.capabilitiesKnown(); }));
    notifier.post({QStringLiteral("N1"), QStringLiteral("T"), QStringLiteral("a<b"), QStringLiteral("a1"), false});
    // Closed before the server answered with its id: closed once it does.
    notifier.close(QStringLiteral("N1"));
    ASSERT_TRUE(waitUntil([&] { return !standIn.closed.isEmpty(); }));
    EXPECT_EQ(standIn.notifies.front().arguments().at(4).toString(), "a<b");
    EXPECT_EQ(standIn.closed, QList<uint>{7});
    EXPECT_EQ(DBusNotifier::bodyFor("x & y", true), "x &amp; y");
}

// The server is not running when Pelmar starts (the launch starts none):
// a notification waits until the server, started by it, said what it reads.
TEST_F(DBusNotificationsTest, ANotificationBeforeTheServerAnsweredWaitsForWhatItReads)
{
    ASSERT_TRUE(server.unregisterService(QStringLiteral("org.freedesktop.Notifications")));
    DBusNotifier notifier(client);
    drainEvents();
    EXPECT_FALSE(notifier.capabilitiesKnown());
    ASSERT_TRUE(server.registerService(QStringLiteral("org.freedesktop.Notifications")));
    notifier.post({QStringLiteral("N1"), QStringLiteral("T"), QStringLiteral("a<b"), QStringLiteral("a1"), false});
    notifier.post({QStringLiteral("N2"), QStringLiteral("T"), QStringLiteral("gone"), QStringLiteral("a1"), false});
    notifier.close(QStringLiteral("N2"));
    ASSERT_TRUE(waitUntil([&] { return !standIn.notifies.isEmpty(); }));
    drainEvents();
    ASSERT_EQ(standIn.notifies.size(), 1) << "the one closed before it went out never goes";
    EXPECT_EQ(standIn.notifies.front().arguments().at(4).toString(), "a<b") << "a server without markup";
    EXPECT_TRUE(notifier.capabilitiesKnown());
}

TEST_F(DBusNotificationsTest, BadgeGoesOutAsTheLauncherEntrySignal)
{
    DBusSignalCatcher catcher;
    ASSERT_TRUE(server.connect(QString(), QString(), QStringLiteral("com.canonical.Unity.LauncherEntry"),
                               QStringLiteral("Update"), &catcher, SLOT(take(QDBusMessage))));
    DBusBadgeSink badge(QStringLiteral("pelmar.desktop"), client);
    badge.setCount(1234);
    badge.setCount(0);
    ASSERT_TRUE(waitUntil([&] { return catcher.messages.size() == 2; }));
    const QList<QVariant> shown = catcher.messages.at(0).arguments();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown.at(0).toString(), "application://pelmar.desktop");
    const QVariantMap count = qdbus_cast<QVariantMap>(shown.at(1));
    EXPECT_EQ(count.value("count").toLongLong(), 1234);
    EXPECT_TRUE(count.value("count-visible").toBool());
    const QVariantMap hidden = qdbus_cast<QVariantMap>(catcher.messages.at(1).arguments().at(1));
    EXPECT_FALSE(hidden.value("count-visible").toBool());
}

} // namespace DBusNotificationsTests
