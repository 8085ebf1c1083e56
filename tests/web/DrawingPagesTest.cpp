// The drawing pages in a real web view, offscreen: maths as tall as it
// says, a diagram's nodes, a diagram Mermaid refuses, and agent text that
// never runs as script.
#include "WebPages.h"

#include "app/render/DrawingView.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace DrawingPagesTests {

using namespace pelmar;
using namespace pelmar::webtest;

// The page's dark text (#1d1d1f in the light scheme) where it is opaque.
bool drawingInk(QColor c)
{
    return c.alpha() > 100 && c.lightness() < 110;
}

struct DrawingHost {
    DrawingHost()
    {
        host.resize(480, 320);
        host.setAutoFillBackground(true);
        QPalette palette = host.palette();
        palette.setColor(QPalette::Window, Qt::white);
        host.setPalette(palette);
        host.show();
    }
    QWidget host;
};

// Shows a drawing in a view `height` tall and waits until the page reported
// its size and the drawing has stopped changing.
QImage drawnAt(DrawingView& view, const Drawing& drawing, int height)
{
    view.setGeometry(0, 0, 400, height);
    view.show();
    QSignalSpy sized(&view, &DrawingView::heightChanged);
    view.showDrawing(drawing, false);
    if (!waitFor([&] { return sized.count() > 0; }))
        return {};
    QImage last;
    for (int tries = 0; tries < 40; ++tries) {
        settle(150);
        QImage now = view.grabImage();
        if (!now.isNull() && now == last && inkBounds(now, drawingInk).isValid())
            return now;
        last = now;
    }
    return last;
}

// The page reports the height it draws: every inked row of a display
// equation lies inside the reported height, and a view of exactly that
// height shows all of it (KaTeX's own margins once pushed it half out).
TEST(DrawingPages, MathsIsAsTallAsItReports)
{
    DrawingHost h;
    const Drawing maths{Drawing::Kind::maths, QStringLiteral("E = mc^2")};
    DrawingView tall(&h.host);
    const QImage roomy = drawnAt(tall, maths, 200);
    ASSERT_FALSE(roomy.isNull());
    const qreal reported = tall.reportedHeight();
    const QRect ink = inkBounds(roomy, drawingInk);
    ASSERT_TRUE(ink.isValid()) << "the equation drew nothing";
    EXPECT_GE(ink.height(), 10) << "an equation of 14 px text";
    EXPECT_GT(reported, 10);
    EXPECT_LE(ink.bottom() + 1, std::ceil(reported) + 1) << "ink rows " << ink.top() << "–" << ink.bottom()
                                                          << " below a reported height of " << reported;

    DrawingView fitted(&h.host);
    const QImage exact = drawnAt(fitted, maths, int(std::ceil(reported)));
    ASSERT_FALSE(exact.isNull());
    EXPECT_EQ(inkBounds(exact, drawingInk).height(), ink.height()) << "the fitted view clips the equation";

    // Maths in a paragraph's line draws and reports a line's height.
    DrawingView inLine(&h.host);
    const QImage paragraph = drawnAt(inLine, Drawing{Drawing::Kind::mathsInLine, QStringLiteral("so $$x^2$$ grows")}, 200);
    EXPECT_TRUE(inkBounds(paragraph, drawingInk).isValid());
    EXPECT_GE(inLine.reportedHeight(), 18);
}

// A flowchart draws its two nodes: two separate bands of Mermaid's node fill
// (#ececff in the default theme), one above the other.
TEST(DrawingPages, ADiagramDrawsItsNodes)
{
    DrawingHost h;
    DrawingView view(&h.host);
    const QImage image = drawnAt(view, Drawing{Drawing::Kind::diagram, QStringLiteral("graph TD\nA[Start] --> B[End]")}, 300);
    ASSERT_FALSE(image.isNull());
    EXPECT_FALSE(view.failed());
    EXPECT_GT(view.reportedHeight(), 60);
    const auto nodeFill = [](QColor c) {
        return std::abs(c.red() - 0xec) < 8 && std::abs(c.green() - 0xec) < 8 && std::abs(c.blue() - 0xff) < 8;
    };
    EXPECT_GT(countPixels(image, nodeFill), 800);
    int bands = 0;
    bool inBand = false;
    for (int y = 0; y < image.height(); ++y) {
        int filled = 0;
        for (int x = 0; x < image.width(); ++x)
            filled += nodeFill(image.pixelColor(x, y)) ? 1 : 0;
        const bool now = filled > 10;
        if (now && !inBand)
            ++bands;
        inBand = now;
    }
    EXPECT_EQ(bands, 2);
    // The node labels are drawn in the page's text colour.
    EXPECT_GT(countPixels(image, drawingInk), 20);
}

// A diagram Mermaid refuses reports its failure; agent text never runs as
// script.
TEST(DrawingPages, RefusedDiagramsFailAndAgentTextStaysData)
{
    DrawingHost h;
    DrawingView broken(&h.host);
    QSignalSpy failed(&broken, &DrawingView::drawingFailed);
    broken.showDrawing(Drawing{Drawing::Kind::diagram, "graph TD\nA-->\n%%%"}, true);
    ASSERT_TRUE(waitFor([&] { return failed.count() > 0; }));
    EXPECT_TRUE(broken.failed());

    DrawingView hostile(&h.host);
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

} // namespace DrawingPagesTests
