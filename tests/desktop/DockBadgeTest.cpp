#include "core/agents/Agent.h"
#include "desktop/DockBadge.h"

#include <gtest/gtest.h>

namespace DockBadgeTests {

using namespace pelmar;

Agent unread(const QString& id, bool flag, qint64 count, double seq = 1, const QString& epoch = "e1")
{
    Agent a;
    a.id = id;
    a.hasUnread = flag;
    a.unreadCount = count;
    a.stamp = RosterStamp{epoch, seq};
    return a;
}

TEST(DockBadge, TotalsFollowTheFlags)
{
    DockBadge badge;
    // A first roster with nothing unread still reports 0; the same again
    // reports nothing.
    EXPECT_EQ(badge.sync({unread("a", false, 0)}), 0);
    EXPECT_EQ(badge.sync({unread("a", false, 0)}), std::nullopt);
    EXPECT_EQ(badge.sync({unread("a", true, 3), unread("b", true, 0), unread("c", false, 7)}), 4);
    Agent hidden = unread("a", true, 3);
    hidden.isHidden = true;
    EXPECT_EQ(badge.update(hidden), 1);
    EXPECT_EQ(DockBadge::count({unread("a", true, 3), unread("b", true, 0), unread("c", false, 7)}), 4);
    // An empty roster while agents are tracked changes nothing.
    EXPECT_EQ(badge.sync({}), std::nullopt);
    EXPECT_EQ(badge.tracked().size(), 3);
}

TEST(DockBadge, StaleReportsAreRefused)
{
    DockBadge badge;
    badge.sync({unread("a", true, 2, 10)});
    EXPECT_EQ(badge.update(unread("a", true, 5, 9)), std::nullopt); // older, same epoch
    EXPECT_EQ(badge.update(unread("a", true, 5, 10)), 5);           // same seq applies
    EXPECT_EQ(badge.update(unread("a", true, 6, 1, "e2")), 6);      // a new epoch, whatever its seq
    // A roster that carries an older report keeps the newer state.
    EXPECT_EQ(badge.sync({unread("a", true, 1, 0.5, "e2")}), std::nullopt);
    EXPECT_EQ(badge.tracked().value("a").unreadCount, 6);
}

TEST(DockBadge, AgentsMissingFromARoster)
{
    DockBadge badge;
    badge.sync({unread("a", true, 1, 5), unread("b", true, 1, 5)});
    // "new" was reported after the roster below was read: it stays.
    badge.update(unread("new", true, 2, 9));
    EXPECT_EQ(badge.sync({unread("a", true, 1, 6)}), 3);
    EXPECT_TRUE(badge.tracked().contains("new"));
    EXPECT_FALSE(badge.tracked().contains("b"));
    // Older than the roster: dropped.
    EXPECT_EQ(badge.sync({unread("a", true, 1, 20)}), 1);
}

TEST(DockBadge, ClearAndLabel)
{
    DockBadge badge;
    badge.sync({unread("a", true, 5)});
    EXPECT_EQ(badge.clear(), 0);
    EXPECT_EQ(badge.clear(), std::nullopt);
    EXPECT_EQ(DockBadge::label(1234), "1234");
    EXPECT_EQ(DockBadge::label(0), std::nullopt);
    // The sum stops at the largest value.
    EXPECT_EQ(DockBadge::count({unread("a", true, std::numeric_limits<qint64>::max()), unread("b", true, 5)}),
              std::numeric_limits<qint64>::max());
}

} // namespace DockBadgeTests
