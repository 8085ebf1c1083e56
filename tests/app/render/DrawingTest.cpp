/*
 * Checks that text put into a drawing's page arrives only as escaped data, and that a height
 * reported by the page is taken only when it is a positive number far enough from the present one.
 */
#include "app/render/Drawing.h"

#include <QJsonValue>

#include <gtest/gtest.h>

namespace DrawingTests {

using namespace pelmar;

TEST(Drawing, PagesHoldTheDrawingAsEscapedData)
{
    EXPECT_EQ(Drawing::inlineMathsHtml("a<b $$x$$"), QString("a&lt;b <span class=\"m\" data-tex=\"x\"></span>"));
    EXPECT_EQ(Drawing::inlineMathsHtml("$5 & \"q\"\nnext"), QString("$5 &amp; &quot;q&quot;<br>next"));
    EXPECT_EQ(Drawing::inlineMathsHtml("$$a<b$$"), QString("<span class=\"m\" data-tex=\"a&lt;b\"></span>"));

    const QString hostile = "</script><script>window.x=1</script>\u2028";
    // A < could end the script element early, and U+2028 ends a line in older JavaScript, so
    // neither may stand raw in the literal.
    const QString literal = Drawing::scriptString(hostile);
    EXPECT_FALSE(literal.contains(u'<'));
    EXPECT_FALSE(literal.contains(u'>'));
    EXPECT_FALSE(literal.contains(QChar(0x2028)));
    EXPECT_TRUE(literal.endsWith("[0]"));
    const QString page = Drawing{Drawing::Kind::diagram, hostile}.page(true);
    EXPECT_FALSE(page.contains("<script>window.x"));
    EXPECT_TRUE(page.contains("securityLevel:'strict'"));
    EXPECT_TRUE(page.contains("theme:'dark'"));
    EXPECT_TRUE(page.contains("color:#fcfcfc"));
    const QString light = Drawing{Drawing::Kind::maths, "x"}.page(false);
    EXPECT_TRUE(light.contains("color:#1d1d1f"));
    EXPECT_TRUE(light.contains("trust:false"));
    const Drawing image{Drawing::Kind::mathsInLine, "a $$<img src=x>$$"};
    EXPECT_FALSE(image.page(false).contains("<img"));
}

TEST(Drawing, SizeReports)
{
    EXPECT_EQ(Drawing::acceptSize(QJsonValue(48), 20), 48.0);
    EXPECT_FALSE(Drawing::acceptSize(QJsonValue(0), 20));
    EXPECT_FALSE(Drawing::acceptSize(QJsonValue(-3), 20));
    EXPECT_FALSE(Drawing::acceptSize(QJsonValue("48"), 20));
    // Against a present 20, a report of 20.4 is too close to count, while 20.6 is taken and comes
    // back unrounded.
    EXPECT_FALSE(Drawing::acceptSize(QJsonValue(20.4), 20));
    EXPECT_EQ(Drawing::acceptSize(QJsonValue(20.6), 20), 20.6);
}

} // namespace DrawingTests
