#include "desktop/ColorSchemePortal.h"
#include "support/EventLoop.h"
#include "support/SettingsPortalStandIn.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace ColorSchemePortalTests {

using namespace pelmar;
using namespace pelmar::test;

namespace {

const QString appearance = QStringLiteral("org.freedesktop.appearance");
const QString scheme = QStringLiteral("color-scheme");

} // namespace

TEST(ColorSchemePortal, ReadsTheRunningPortalOnlyOnceTheEventLoopRunsAndFollowsIt)
{
    PrivateBus bus;
    ASSERT_FALSE(bus.address.isEmpty()) << "dbus-daemon did not start";
    SettingsPortalStandIn portal(bus);
    portal.set(appearance, scheme, 1u);
    ASSERT_TRUE(portal.run());
    ColorSchemePortal colours(bus.connect(QStringLiteral("portal-client")));
    EXPECT_EQ(portal.reads, 0) << "nothing goes out while the first window is made";
    ASSERT_TRUE(waitUntil([&] { return colours.prefersDark().has_value(); }));
    EXPECT_EQ(colours.prefersDark(), true);

    QSignalSpy changed(&colours, &ColorSchemePortal::schemeChanged);
    portal.announce(appearance, scheme, 2u);
    ASSERT_TRUE(waitUntil([&] { return !changed.isEmpty(); }));
    EXPECT_EQ(colours.prefersDark(), false);
}

TEST(ColorSchemePortal, APortalThatIsNotRunningIsReadOnceItComes)
{
    PrivateBus bus;
    ASSERT_FALSE(bus.address.isEmpty()) << "dbus-daemon did not start";
    ColorSchemePortal colours(bus.connect(QStringLiteral("portal-client")));
    drainEvents();
    EXPECT_FALSE(colours.prefersDark());

    SettingsPortalStandIn portal(bus);
    portal.set(appearance, scheme, 1u);
    ASSERT_TRUE(portal.run());
    ASSERT_TRUE(waitUntil([&] { return colours.prefersDark().has_value(); }));
    EXPECT_EQ(colours.prefersDark(), true);
    EXPECT_EQ(portal.reads, 1);
}

} // namespace ColorSchemePortalTests
