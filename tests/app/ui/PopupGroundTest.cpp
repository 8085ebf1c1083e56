#include "app/ui/PopupGround.h"

#include "support/EventLoop.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

namespace PopupGroundTests {

using namespace pelmar;

// A pop-up that paints a rounded panel on its ground.
class PopupGroundPanel final : public QWidget {
public:
    PopupGroundPanel() : QWidget(nullptr, Qt::Popup) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(PopupGround::shape(this, QRectF(rect()), 12), QColor(40, 120, 200));
    }
};

// Where a compositing manager shows what lies behind a window, a pop-up's
// corners are see-through; where none does, they would show black, so the
// pop-up is square, its panel filling every pixel, corners too.
TEST(PopupGround, APopupIsRoundOnlyWhereTheScreenComposes)
{
    for (const bool composited : {true, false}) {
        SCOPED_TRACE(composited ? "composed" : "no compositing manager");
        PopupGroundPanel popup;
        PopupGround::prepare(&popup, composited);
        EXPECT_EQ(PopupGround::rounded(&popup), composited);
        EXPECT_EQ(popup.testAttribute(Qt::WA_TranslucentBackground), composited);
        popup.resize(200, 120);
        QImage picture(popup.size(), QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        popup.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
        const QColor corner = picture.pixelColor(0, 0);
        const QColor middle = picture.pixelColor(100, 60);
        EXPECT_EQ(middle, QColor(40, 120, 200));
        if (composited)
            EXPECT_EQ(corner.alpha(), 0);
        else
            EXPECT_EQ(corner, middle);
    }
}

} // namespace PopupGroundTests
