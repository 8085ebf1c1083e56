/*
 * Checks picking a chat by its number, counted from 1, and stepping to a neighbour.
 */
#include "desktop/SidebarOrder.h"

#include <gtest/gtest.h>

namespace SidebarOrderTests {

using namespace pelmar;

TEST(SidebarOrder, NumberedAndNeighbouringChats)
{
    const QStringList order{"1", "2", "3", "4", "5", "6"};
    EXPECT_EQ(SidebarOrder::item(1, order), "1");
    EXPECT_FALSE(SidebarOrder::item(0, order));
    EXPECT_FALSE(SidebarOrder::item(10, order));
    EXPECT_FALSE(SidebarOrder::item(7, order));
    EXPECT_FALSE(SidebarOrder::neighbour(QString("6"), order, 1));
    EXPECT_FALSE(SidebarOrder::neighbour(QString("1"), order, -1));
    // A long step stops at the last chat; only a step from the end itself gives nothing.
    EXPECT_EQ(SidebarOrder::neighbour(QString("1"), {"1", "2", "3", "4", "5"}, 10), "5");
    // Without a known current chat, stepping back enters at the end and forward at the start.
    EXPECT_EQ(SidebarOrder::neighbour(std::nullopt, order, -1), "6");
    EXPECT_EQ(SidebarOrder::neighbour(QString("gone"), order, 1), "1");
}

} // namespace SidebarOrderTests
