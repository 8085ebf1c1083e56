#include "core/store/NewChatNames.h"

#include <gtest/gtest.h>

namespace NewChatNamesTests {

using namespace pelmar;

TEST(NewChatNames, WhiteSpaceRunsBecomeOneSpaceAndLongNamesEndOnAWholeCharacter)
{
    const QString emoji = QStringLiteral("\U0001F600");
    const struct {
        QString given;
        QString sent;
    } cases[] = {
        {QStringLiteral("  Research\t\tassistant \n"), QStringLiteral("Research assistant")},
        {QStringLiteral(" \u2028\n "), QString()},
        {QString(80, u'a'), QString(72, u'a')},
        // The 72nd unit is the first half of the emoji: the emoji goes whole.
        {QString(71, u'a') + emoji + QStringLiteral("b"), QString(71, u'a')},
        {QString(70, u'a') + emoji + QStringLiteral("b"), QString(70, u'a') + emoji},
        // A letter keeps its accent or goes with it.
        {QString(71, u'a') + QStringLiteral("e\u0301"), QString(71, u'a')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given.toStdString());
        EXPECT_EQ(NewChat::cleanName(c.given), c.sent);
    }
}

} // namespace NewChatNamesTests
