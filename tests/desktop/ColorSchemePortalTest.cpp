#include "PrivateBus.h"
#include "desktop/ColorSchemePortal.h"
#include "support/EventLoop.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace ColorSchemePortalTests {

using namespace pelmar;
using namespace pelmar::test;

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");

// The settings portal as far as the colour scheme goes: "Read" answers the
// scheme in a variant within a variant, as the portal does.
class PortalStandIn final : public QDBusVirtualObject {
public:
    uint scheme = 1;
    int reads = 0;

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.member() != u"Read")
            return false;
        ++reads;
        const QVariant inner = QVariant::fromValue(QDBusVariant(QVariant::fromValue(scheme)));
        connection.send(message.createReply(QVariant::fromValue(QDBusVariant(inner))));
        return true;
    }
};

struct Portal {
    explicit Portal(PrivateBus& bus) : connection(bus.connect(QStringLiteral("portal-standin")))
    {
        registered = connection.registerVirtualObject(portalPath, &standIn)
            && connection.registerService(portalService);
    }
    void announce(uint scheme)
    {
        QDBusMessage signal = QDBusMessage::createSignal(portalPath, settingsInterface, QStringLiteral("SettingChanged"));
        signal << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
               << QVariant::fromValue(QDBusVariant(QVariant::fromValue(scheme)));
        connection.send(signal);
    }
    PortalStandIn standIn;
    QDBusConnection connection;
    bool registered = false;
};

} // namespace

TEST(ColorSchemePortal, ReadsTheRunningPortalOnlyOnceTheEventLoopRunsAndFollowsIt)
{
    PrivateBus bus;
    ASSERT_FALSE(bus.address.isEmpty()) << "dbus-daemon did not start";
    Portal portal(bus);
    ASSERT_TRUE(portal.registered);
    ColorSchemePortal scheme(bus.connect(QStringLiteral("portal-client")));
    EXPECT_EQ(portal.standIn.reads, 0) << "nothing goes out while the first window is made";
    ASSERT_TRUE(waitUntil([&] { return scheme.prefersDark().has_value(); }));
    EXPECT_EQ(scheme.prefersDark(), true);

    QSignalSpy changed(&scheme, &ColorSchemePortal::schemeChanged);
    portal.announce(2);
    ASSERT_TRUE(waitUntil([&] { return !changed.isEmpty(); }));
    EXPECT_EQ(scheme.prefersDark(), false);
}

TEST(ColorSchemePortal, APortalThatIsNotRunningIsReadOnceItComes)
{
    PrivateBus bus;
    ASSERT_FALSE(bus.address.isEmpty()) << "dbus-daemon did not start";
    ColorSchemePortal scheme(bus.connect(QStringLiteral("portal-client")));
    drainEvents();
    EXPECT_FALSE(scheme.prefersDark());

    Portal portal(bus);
    ASSERT_TRUE(portal.registered);
    ASSERT_TRUE(waitUntil([&] { return scheme.prefersDark().has_value(); }));
    EXPECT_EQ(scheme.prefersDark(), true);
    EXPECT_EQ(portal.standIn.reads, 1);
}

} // namespace ColorSchemePortalTests
