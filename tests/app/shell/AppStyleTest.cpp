#include "app/shell/AppStyle.h"

#include <QApplication>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QStyleOptionSlider>
#include <QStyleFactory>

#include <gtest/gtest.h>

#include <memory>

namespace AppStyleTests {

using namespace pelmar;

namespace {

// Fusion, counting the toolbar extension arrows it is asked for.
class AppStyleCountingStyle final : public QProxyStyle {
public:
    AppStyleCountingStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    QIcon standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const override
    {
        if (which == SP_ToolBarHorizontalExtensionButton || which == SP_ToolBarVerticalExtensionButton)
            ++asked;
        return QProxyStyle::standardIcon(which, option, widget);
    }

    mutable int asked = 0;
};

// A vertical bar 12 by 300 in a dark ink, its thumb where the range puts it.
QStyleOptionSlider verticalBar(int maximum, int pageStep, int position)
{
    QStyleOptionSlider bar;
    bar.rect = QRect(0, 0, 12, 300);
    bar.orientation = Qt::Vertical;
    bar.minimum = 0;
    bar.maximum = maximum;
    bar.pageStep = pageStep;
    bar.sliderPosition = position;
    bar.palette.setColor(QPalette::WindowText, QColor(20, 20, 40));
    return bar;
}

} // namespace

TEST(AppStyle, AMenuBarReadsItsExtensionArrowOnlyWhenItIsDrawn)
{
    const QString before = QApplication::style()->name();
    auto* counting = new AppStyleCountingStyle;
    auto* style = new AppStyle(counting);
    QApplication::setStyle(style);
    auto bar = std::make_unique<QMenuBar>();
    bar->addMenu(QStringLiteral("File"));
    EXPECT_EQ(counting->asked, 0) << "the menu bar's making asked for its arrow";

    const QIcon arrow = style->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
    EXPECT_FALSE(arrow.isNull());
    EXPECT_EQ(counting->asked, 0);
    const QImage drawn = arrow.pixmap(QSize(16, 16)).toImage();
    EXPECT_EQ(counting->asked, 1);
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    EXPECT_EQ(drawn, fusion->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton).pixmap(QSize(16, 16)).toImage());
    arrow.pixmap(QSize(16, 16));
    EXPECT_EQ(counting->asked, 1) << "read once";
    bar.reset();
    QApplication::setStyle(QStyleFactory::create(before));
}

// A scroll bar's thumb is the capsule it always was, whether drawn from its
// picture or made anew, on a plain and on a doubled pixel ratio, and one
// picture serves every bar of its size and ink.
TEST(AppStyle, AScrollThumbIsTheCapsuleOfItsPlace)
{
    AppStyle style(QStyleFactory::create(QStringLiteral("Fusion")));
    const QStyleOptionSlider bar = verticalBar(1000, 400, 350);
    const QRect slider = style.subControlRect(QStyle::CC_ScrollBar, &bar, QStyle::SC_ScrollBarSlider, nullptr);
    for (const qreal ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        const auto page = [ratio] {
            QImage image(QSize(12, 300) * ratio, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            image.fill(Qt::transparent);
            return image;
        };
        QImage styled = page();
        for (int twice = 0; twice < 2; ++twice) {
            styled.fill(Qt::transparent);
            QPainter painter(&styled);
            style.drawComplexControl(QStyle::CC_ScrollBar, &bar, &painter, nullptr);
        }
        QImage capsule = page();
        {
            QPainter painter(&capsule);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            QColor ink(20, 20, 40);
            ink.setAlphaF(0.22f);
            painter.setBrush(ink);
            const QRectF thumb = QRectF(slider).adjusted(2, 0, -2, 0);
            painter.drawRoundedRect(thumb, thumb.width() / 2, thumb.width() / 2);
        }
        EXPECT_EQ(styled, capsule);
        EXPECT_GT(qAlpha(styled.pixel(QPoint(6, slider.center().y()) * ratio)), 0);
    }
}

// Over rows, with the smoothing a widget's painter asks for, the thumb
// blends as its capsule's picture blends: the same pixels whichever way
// the toolkit takes to blend it, and the painter's smoothing left as it
// was.
TEST(AppStyle, AScrollThumbOverRowsBlendsAsItsPictureDoes)
{
    AppStyle style(QStyleFactory::create(QStringLiteral("Fusion")));
    const QStyleOptionSlider bar = verticalBar(300, 600, 40);
    const QRect slider = style.subControlRect(QStyle::CC_ScrollBar, &bar, QStyle::SC_ScrollBarSlider, nullptr);
    // Tall enough for the toolkit to split a span by span blend.
    ASSERT_GT(slider.height(), 120);
    const QRectF thumb = QRectF(slider).adjusted(2, 0, -2, 0);
    for (const qreal ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        // Rows of every shade under the bar.
        QImage rows(QSize(12, 300) * ratio, QImage::Format_ARGB32_Premultiplied);
        rows.setDevicePixelRatio(ratio);
        for (int y = 0; y < rows.height(); ++y)
            for (int x = 0; x < rows.width(); ++x)
                rows.setPixel(x, y, qRgb((y * 7) % 256, (x * 40 + y) % 256, 255 - y % 256));
        QImage styled = rows;
        {
            QPainter painter(&styled);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            style.drawComplexControl(QStyle::CC_ScrollBar, &bar, &painter, nullptr);
            EXPECT_TRUE(painter.testRenderHint(QPainter::SmoothPixmapTransform));
        }
        QPixmap picture((thumb.size() * ratio).toSize());
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::transparent);
        {
            QPainter drawing(&picture);
            drawing.setRenderHint(QPainter::Antialiasing);
            drawing.setPen(Qt::NoPen);
            QColor ink(20, 20, 40);
            ink.setAlphaF(0.22f);
            drawing.setBrush(ink);
            drawing.drawRoundedRect(QRectF(QPointF(0, 0), thumb.size()), thumb.width() / 2, thumb.width() / 2);
        }
        QImage blended = rows;
        {
            QPainter painter(&blended);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawPixmap(thumb.topLeft(), picture);
        }
        EXPECT_EQ(styled, blended);
        EXPECT_NE(styled, rows) << "no thumb was drawn";
    }
}

} // namespace AppStyleTests
