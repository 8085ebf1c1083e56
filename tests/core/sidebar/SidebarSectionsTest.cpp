#include "core/sidebar/SidebarSections.h"

#include <gtest/gtest.h>

namespace SidebarSectionsTests {

using namespace pelmar;

TEST(SidebarSections, NormalizesAListByTheDecodeRules)
{
    const QList<SidebarSection> given{
        {" pack-a ", "New section", {"x", "y"}},
        {"work", "Work", {"y", "", "z"}},
        {"pack-a", "Older", {"w"}},
        {"__agents__", "Unassigned", {"q"}},
        {"  ", "blank", {"v"}},
    };
    const QList<SidebarSection> expected{
        {"pack-a", "New section", {"x", "y"}},
        {"work", "Work", {"z"}},
        {"__agents__", "Unassigned", {}},
    };
    EXPECT_EQ(SidebarSections::normalize(given), expected);
    EXPECT_EQ(SidebarSections::normalize(expected), expected);
    EXPECT_TRUE(SidebarSections::normalize({}).isEmpty());
}

TEST(SidebarSections, RenamesASectionButNotUnassigned)
{
    const QList<SidebarSection> sections = SidebarSections::normalize({{"work", "Work", {"a"}}});
    EXPECT_EQ(SidebarSections::rename(sections, "work", "Sales").first().name, u"Sales");
    EXPECT_EQ(SidebarSections::rename(sections, "__agents__", "Mine").last().name, u"Unassigned");
    EXPECT_EQ(SidebarSections::rename(sections, "missing", "X"), sections);
    EXPECT_EQ(SidebarSections::newSectionName(), u"New section");
}

} // namespace SidebarSectionsTests
