#include "app/render/Drawing.h"
#include "app/render/DrawingView.h"

#include "support/EventLoop.h"

#include <QJsonValue>
#include <QSignalSpy>

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#define DRAWING_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DRAWING_TEST_SANITIZED 1
#endif
#endif

namespace DrawingTests {

using namespace pelmar;

TEST(Drawing, PagesHoldTheDrawingAsEscapedData)
{
    EXPECT_EQ(Drawing::inlineMathsHtml("a<b $$x$$"), QString("a&lt;b <span class=\"m\" data-tex=\"x\"></span>"));
    EXPECT_EQ(Drawing::inlineMathsHtml("$5 & \"q\"\nnext"), QString("$5 &amp; &quot;q&quot;<br>next"));
    EXPECT_EQ(Drawing::inlineMathsHtml("$$a<b$$"), QString("<span class=\"m\" data-tex=\"a&lt;b\"></span>"));

    const QString hostile = "</script><script>window.x=1</script>\u2028";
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
    EXPECT_FALSE(Drawing::acceptSize(QJsonValue(20.4), 20));
    EXPECT_EQ(Drawing::acceptSize(QJsonValue(20.6), 20), 20.6);
}

#ifndef DRAWING_TEST_SANITIZED
// A real web view offscreen: the page reports its size, a broken diagram
// fails, and agent text never runs as script.
TEST(DrawingView, DrawsInARealWebView)
{
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandbox");
    auto waitFor = [](const std::function<bool()>& done) { return pelmar::test::waitUntil(done, 30000); };
    QWidget host;
    host.resize(400, 300);
    DrawingView maths(&host);
    maths.resize(400, 100);
    QSignalSpy sized(&maths, &DrawingView::heightChanged);
    maths.showDrawing(Drawing{Drawing::Kind::maths, "x^2 + y^2"}, false);
    host.show();
    ASSERT_TRUE(waitFor([&] { return sized.count() > 0; }));
    EXPECT_GT(maths.reportedHeight(), 0);

    DrawingView broken(&host);
    QSignalSpy failed(&broken, &DrawingView::drawingFailed);
    broken.showDrawing(Drawing{Drawing::Kind::diagram, "graph TD\nA-->\n%%%"}, true);
    ASSERT_TRUE(waitFor([&] { return failed.count() > 0; }));

    DrawingView hostile(&host);
    QSignalSpy loaded(&hostile, &DrawingView::loaded);
    hostile.showDrawing(Drawing{Drawing::Kind::diagram, "</script><script>window.x=1</script>"}, false);
    ASSERT_TRUE(waitFor([&] { return loaded.count() > 0; }));
    QString type;
    bool answered = false;
    hostile.runScript(QStringLiteral("typeof window.x"), [&](const QVariant& v) {
        type = v.toString();
        answered = true;
    });
    ASSERT_TRUE(waitFor([&] { return answered; }));
    EXPECT_EQ(type, "undefined");
}
#endif

} // namespace DrawingTests
