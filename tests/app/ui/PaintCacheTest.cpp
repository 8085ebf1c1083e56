#include "app/ui/PaintCache.h"

#include <QPainterPath>

#include <gtest/gtest.h>

#include <cstdlib>

namespace PaintCacheTests {

using namespace pelmar;

namespace {

// Glass as the header's pill is: a translucent antialiased capsule and its
// hairline.
void paintGlass(QPainter& painter, QColor fill)
{
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath capsule;
    capsule.addRoundedRect(QRectF(0.5, 0.5, 69, 25), 12.5, 12.5);
    painter.fillPath(capsule, fill);
    painter.setPen(QPen(QColor(0, 0, 0, 20), 1.0));
    painter.drawPath(capsule);
}

QImage backdrop(qreal ratio)
{
    QImage page(QSize(80, 30) * ratio, QImage::Format_ARGB32_Premultiplied);
    page.setDevicePixelRatio(ratio);
    QPainter painter(&page);
    for (int y = 0; y < 30; y += 3)
        painter.fillRect(QRectF(0, y, 80, 3), y % 2 ? QColor(30, 120, 200) : QColor(250, 240, 210));
    return page;
}

int largestDifference(const QImage& a, const QImage& b)
{
    int most = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            most = std::max({most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    }
    return most;
}

} // namespace

// Laid down from the kept picture, the glass blends over what is beneath
// as painting it there would, at one and two device pixels a point.
TEST(PaintCache, TheKeptPictureBlendsAsPaintingInPlaceDoes)
{
    for (const qreal ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        QImage direct = backdrop(ratio);
        {
            QPainter painter(&direct);
            paintGlass(painter, QColor(255, 255, 255, 235));
        }
        QImage kept = backdrop(ratio);
        PaintCache<int> cache;
        {
            QPainter painter(&kept);
            cache.draw(painter, QSize(80, 30), 0, [](QPainter& into) { paintGlass(into, QColor(255, 255, 255, 235)); });
        }
        // The fill and its hairline are blended as one before the backdrop:
        // a unit or two of rounding where they overlap, never a visible one.
        EXPECT_LE(largestDifference(direct, kept), 2);
        EXPECT_NE(direct.pixel(40, 15), backdrop(ratio).pixel(40, 15)) << "nothing was drawn";
    }
}

// The picture is painted again exactly when what it is drawn from changes.
TEST(PaintCache, PaintsAgainOnlyForANewKeySizeOrPixelRatio)
{
    PaintCache<std::pair<int, bool>> cache;
    int paints = 0;
    const auto draw = [&](QImage& page, QSize size, std::pair<int, bool> key) {
        QPainter painter(&page);
        cache.draw(painter, size, key, [&](QPainter&) { ++paints; });
    };
    QImage one(100, 40, QImage::Format_ARGB32_Premultiplied);
    QImage two(200, 80, QImage::Format_ARGB32_Premultiplied);
    two.setDevicePixelRatio(2);
    const struct {
        const char* what;
        QImage* page;
        QSize size;
        std::pair<int, bool> key;
        int paints;
    } steps[] = {
        {"the first time", &one, {80, 30}, {1, false}, 1},
        {"the same again", &one, {80, 30}, {1, false}, 1},
        {"a hovered state", &one, {80, 30}, {1, true}, 2},
        {"a new look", &one, {80, 30}, {2, true}, 3},
        {"a new size", &one, {90, 30}, {2, true}, 4},
        {"a new pixel ratio", &two, {90, 30}, {2, true}, 5},
        {"that again", &two, {90, 30}, {2, true}, 5},
    };
    for (const auto& step : steps) {
        draw(*step.page, step.size, step.key);
        EXPECT_EQ(paints, step.paints) << step.what;
    }
    cache.clear();
    draw(two, {90, 30}, {2, true});
    EXPECT_EQ(paints, 6) << "after clearing";
}

} // namespace PaintCacheTests
