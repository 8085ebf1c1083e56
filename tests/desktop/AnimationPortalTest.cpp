#include "desktop/AnimationPortal.h"
#include "support/EventLoop.h"
#include "support/SettingsPortalStandIn.h"

#include <QDBusPendingCall>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace AnimationPortalTests {

using namespace pelmar;
using namespace pelmar::test;

namespace {

const QString gnome = QStringLiteral("org.gnome.desktop.interface");
const QString gnomeKey = QStringLiteral("enable-animations");
const QString kde = QStringLiteral("org.kde.kdeglobals.KDE");
const QString kdeKey = QStringLiteral("AnimationDurationFactor");

// Waits until the portal has answered both reads and what it said has been
// handled: a call over the same connection answered after them says the
// answers (and any signal sent before it) have come.
bool settled(SettingsPortalStandIn& portal, int reads)
{
    if (!waitUntil([&] { return portal.reads >= reads; }))
        return false;
    QDBusMessage read = QDBusMessage::createMethodCall(SettingsPortalStandIn::service, SettingsPortalStandIn::path,
                                                       SettingsPortalStandIn::interface, QStringLiteral("Read"));
    read << gnome << gnomeKey;
    QDBusPendingCall call = QDBusConnection(QStringLiteral("portal-client")).asyncCall(read);
    if (!waitUntil([&] { return call.isFinished(); }))
        return false;
    drainEvents();
    return true;
}

} // namespace

// What each desktop's portal may hold, read at start: GNOME's switch, KDE's
// speed (as a number, or as the text of its configuration file), both, or
// neither. Only "off" and a factor of 0 ask for no motion.
TEST(AnimationPortal, ReadsEitherDesktopsSetting)
{
    const struct {
        const char* what;
        QVariant gnomeValue;
        QVariant kdeValue;
        bool still;
    } cases[] = {
        {"GNOME off", false, {}, true},
        {"GNOME on", true, {}, false},
        {"KDE instant", {}, 0.0, true},
        {"KDE instant, as text", {}, QStringLiteral("0"), true},
        {"KDE slower", {}, 2.5, false},
        {"KDE half, as text", {}, QStringLiteral("0.5"), false},
        {"GNOME on, KDE instant", true, 0.0, true},
        {"GNOME off, KDE normal", false, 1.0, true},
        {"neither key", {}, {}, false},
        {"GNOME's key not a switch", QStringLiteral("false"), {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PrivateBus bus;
        ASSERT_FALSE(bus.address.isEmpty()) << "dbus-daemon did not start";
        SettingsPortalStandIn portal(bus);
        if (c.gnomeValue.isValid())
            portal.set(gnome, gnomeKey, c.gnomeValue);
        if (c.kdeValue.isValid())
            portal.set(kde, kdeKey, c.kdeValue);
        ASSERT_TRUE(portal.run());
        AnimationPortal motion(bus.connect(QStringLiteral("portal-client")));
        ASSERT_TRUE(settled(portal, 2));
        EXPECT_EQ(motion.reduceMotion(), c.still);
    }
}

TEST(AnimationPortal, FollowsTheDesktopAsItChanges)
{
    PrivateBus bus;
    ASSERT_FALSE(bus.address.isEmpty()) << "dbus-daemon did not start";
    SettingsPortalStandIn portal(bus);
    portal.set(gnome, gnomeKey, true);
    ASSERT_TRUE(portal.run());
    AnimationPortal motion(bus.connect(QStringLiteral("portal-client")));
    QSignalSpy changed(&motion, &AnimationPortal::reduceMotionChanged);
    ASSERT_TRUE(settled(portal, 2));
    EXPECT_FALSE(motion.reduceMotion());
    EXPECT_TRUE(changed.isEmpty()) << "motion on is no change";

    portal.announce(gnome, gnomeKey, false);
    ASSERT_TRUE(waitUntil([&] { return changed.size() == 1; }));
    EXPECT_TRUE(motion.reduceMotion());
    // Another group's key of the same name, or another key, changes nothing.
    portal.announce(QStringLiteral("org.gnome.desktop.a11y"), gnomeKey, true);
    portal.announce(gnome, QStringLiteral("gtk-theme"), QStringLiteral("Adwaita"));
    ASSERT_TRUE(settled(portal, 0));
    EXPECT_TRUE(motion.reduceMotion());
    EXPECT_EQ(changed.size(), 1);

    portal.announce(gnome, gnomeKey, true);
    ASSERT_TRUE(waitUntil([&] { return changed.size() == 2; }));
    EXPECT_FALSE(motion.reduceMotion());
}

} // namespace AnimationPortalTests
