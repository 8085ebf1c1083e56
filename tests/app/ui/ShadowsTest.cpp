#include "app/ui/Shadows.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

namespace ShadowsTests {

using namespace pelmar;

// The soft shadow of a card: the shadow's colour under the middle, fading to
// nothing at `blur` past the edge, the same each side; worked out pixel for
// pixel or at a quarter of the size and drawn where the card falls.
TEST(Shadows, ASoftShadowIsDeepUnderTheShapeAndGoneAtItsReach)
{
    for (const int reduce : {1, 4}) {
        const SoftShadow shadow{8, 24, QPointF(0, 10), QColor(20, 30, 60, 128), reduce};
        QImage page(400, 300, QImage::Format_ARGB32_Premultiplied);
        page.fill(Qt::transparent);
        {
            QPainter painter(&page);
            Shadows::paintSoft(painter, QRectF(100, 100, 200, 100), shadow);
        }
        EXPECT_EQ(Shadows::softReach(QRectF(100, 100, 200, 100), shadow), QRectF(76, 86, 248, 148));
        const QColor middle = page.pixelColor(200, 160);
        EXPECT_NEAR(middle.alpha(), 128, 2) << reduce;
        EXPECT_NEAR(middle.blue(), 60, 2) << reduce;
        // Nothing beyond its reach, and the two sides alike.
        EXPECT_EQ(page.pixelColor(70, 160).alpha(), 0) << reduce;
        EXPECT_EQ(page.pixelColor(330, 160).alpha(), 0) << reduce;
        EXPECT_EQ(page.pixelColor(200, 80).alpha(), 0) << reduce;
        EXPECT_NEAR(page.pixelColor(90, 160).alpha(), page.pixelColor(309, 160).alpha(), 2) << reduce;
        EXPECT_GT(page.pixelColor(100, 160).alpha(), page.pixelColor(85, 160).alpha()) << reduce;
    }
    // A shadow without colour or shape draws nothing.
    QImage page(50, 50, QImage::Format_ARGB32_Premultiplied);
    page.fill(Qt::transparent);
    QPainter painter(&page);
    Shadows::paintSoft(painter, QRectF(10, 10, 20, 20), SoftShadow{4, 8, {}, QColor(0, 0, 0, 0)});
    Shadows::paintSoft(painter, QRectF(10, 10, 0, 20), SoftShadow{4, 8, {}, QColor(0, 0, 0, 255)});
    painter.end();
    EXPECT_EQ(page.pixelColor(20, 20).alpha(), 0);
}

// Ring shadows lie one over another: deepest under the shape, one ring's
// colour at the widest edge, none past it; a growing drop pulls the widest
// ring furthest.
TEST(Shadows, RingsDeepenTowardsTheShape)
{
    const QColor ring(0, 0, 0, 20);
    for (const bool grows : {false, true}) {
        QImage page(200, 200, QImage::Format_ARGB32_Premultiplied);
        page.fill(Qt::transparent);
        {
            QPainter painter(&page);
            Shadows::paintRings(painter, QRectF(50, 50, 100, 100), 0, RingShadow{4, 40, QPointF(0, 8), ring, grows});
        }
        EXPECT_NEAR(page.pixelColor(100, 100).alpha(), 71, 2) << grows; // four rings of 20 over one another
        EXPECT_NEAR(page.pixelColor(32, 100).alpha(), 20, 1) << grows;
        EXPECT_EQ(page.pixelColor(28, 100).alpha(), 0) << grows;
        EXPECT_NEAR(page.pixelColor(100, 176).alpha(), 20, 1) << grows;
        EXPECT_EQ(page.pixelColor(100, 179).alpha(), 0) << grows;
        // Near the top the second ring starts 43 down with a fixed drop, 41
        // with one that grows.
        EXPECT_NEAR(page.pixelColor(100, 42).alpha(), grows ? 39 : 20, 2) << grows;
    }
}

// A widget's shadow is one effect, changed in place when asked again.
TEST(Shadows, AnAttachedShadowIsChangedInPlace)
{
    QWidget widget;
    Shadows::attach(&widget, 16, QPointF(0, 10), QColor(0, 0, 0, 26));
    auto* effect = qobject_cast<QGraphicsDropShadowEffect*>(widget.graphicsEffect());
    ASSERT_NE(effect, nullptr);
    Shadows::attach(&widget, 24, QPointF(0, 8), QColor(0, 0, 0, 40));
    EXPECT_EQ(widget.graphicsEffect(), effect);
    EXPECT_EQ(effect->blurRadius(), 24);
    EXPECT_EQ(effect->offset(), QPointF(0, 8));
    EXPECT_EQ(effect->color(), QColor(0, 0, 0, 40));
}

} // namespace ShadowsTests
