#include "app/chat/private/KeptBands.h"

#include "support/PaintRegions.h"

#include <QPainter>

#include <functional>
#include <vector>

#include <gtest/gtest.h>

namespace KeptBandsTests {

using namespace pelmar;
using test::areaOf;

constexpr int width = 60;
constexpr int height = 100;
const QRect topBand(0, 0, width, 20);
const QRect bottomBand(0, 70, width, 30);

// A column whose every pixel row has a colour of its own, so a band moved
// the wrong way, or by the wrong amount, or left stale shows at once. Rows
// from `changedFrom` down were written again (`version`).
struct Column {
    double top = 0;
    int changedFrom = 1 << 20;
    int version = 0;

    QColor colour(int y) const
    {
        const int row = int(top) + y;
        const int v = row >= changedFrom ? version : 0;
        return QColor::fromRgb(QRgb(0xff000000u | ((uint(row) * 2654435761u >> 8) ^ uint(v * 0x9e3779))));
    }
    // Paints what `region` (in the view's coordinates) shows.
    void paint(QPainter& painter, const QRegion& region) const
    {
        for (const QRect& part : region) {
            for (int y = part.top(); y <= part.bottom(); ++y)
                painter.fillRect(QRect(part.left(), y, part.width(), 1), colour(y));
        }
    }
};

struct Screen {
    explicit Screen(int ratio) : image(QSize(width, height) * ratio, QImage::Format_RGB32), ratio(ratio)
    {
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::magenta);
    }
    // Whether what `rect` shows is what the column paints there.
    bool shows(const Column& column, const QRect& rect) const
    {
        QImage whole(image.size(), image.format());
        whole.setDevicePixelRatio(ratio);
        QPainter painter(&whole);
        column.paint(painter, rect);
        painter.end();
        const QRect pixels(rect.topLeft() * ratio, rect.size() * ratio);
        return image.copy(pixels) == whole.copy(pixels);
    }
    QImage image;
    int ratio = 1;
};

// One paint of the view after a step: what the bands served and the area
// they had painted anew.
struct Served {
    QRegion region;
    qint64 painted = 0;
};

Served serve(KeptBands& kept, Screen& screen, const Column& column, const QRegion& asked,
             const KeptBands::Under& under)
{
    Served result;
    QPainter onto(&screen.image);
    result.region = kept.serve(onto, asked, under, [&](QPainter& into, const QRegion& part) {
        result.painted += areaOf(part);
        column.paint(into, part);
    });
    return result;
}

KeptBands::Step step(double from, double to, QRegion changed = {})
{
    const int dy = int(to - from);
    const QRegion asked = QRegion(topBand) | bottomBand | changed;
    return {from, to, dy, topBand, bottomBand, changed, asked};
}

// A glide's steps, up and down, by a pixel or most of a band: each paint
// is served by the bands, which paint only the rows that slid into them,
// and show what the column shows at every step, at one pixel to the point
// and at two. A step as tall as a band paints it whole.
TEST(KeptBands, AGlideIsServedByPaintingOnlyTheRowsThatSlidIn)
{
    for (const int ratio : {1, 2}) {
        SCOPED_TRACE(ratio);
        KeptBands kept;
        Screen screen(ratio);
        Column column;
        const KeptBands::Under under{7, qreal(ratio), QImage::Format_RGB32};
        const QRegion bands = QRegion(topBand) | bottomBand;
        // The first paint of a glide paints both bands whole.
        kept.stepped(step(0, 3));
        column.top = 3;
        Served first = serve(kept, screen, column, bands, under);
        EXPECT_EQ(first.region, bands);
        EXPECT_EQ(first.painted, areaOf(bands));
        EXPECT_TRUE(screen.shows(column, topBand) && screen.shows(column, bottomBand));

        for (const int dy : {7, 13, -5, 1, -19, 2, 25, -30, 4}) {
            SCOPED_TRACE(dy);
            kept.stepped(step(column.top, column.top + dy));
            column.top += dy;
            const Served paint = serve(kept, screen, column, bands, under);
            EXPECT_EQ(paint.region, bands);
            const auto slidIn = [&](const QRect& band) {
                return std::abs(dy) >= band.height() ? areaOf(band) : qint64(width) * std::abs(dy);
            };
            EXPECT_EQ(paint.painted, slidIn(topBand) + slidIn(bottomBand));
            EXPECT_TRUE(screen.shows(column, topBand)) << "the header's band shows other rows";
            EXPECT_TRUE(screen.shows(column, bottomBand)) << "the composer's band shows other rows";
        }
    }
}

// What the step changed under a band (a patched row, say) is painted anew
// with the rows that slid in; a change of look, or of the pixels' density,
// paints the bands whole.
TEST(KeptBands, WhatTheStepChangedAndAChangeOfLookArePaintedAnew)
{
    KeptBands kept;
    Screen screen(1);
    Column column;
    const KeptBands::Under under{7, 1, QImage::Format_RGB32};
    const QRegion bands = QRegion(topBand) | bottomBand;
    kept.stepped(step(0, 0));
    serve(kept, screen, column, bands, under);

    const QRect patched(0, 80, width, 20);
    column.changedFrom = int(column.top) + 5 + 80;
    column.version = 1;
    kept.stepped(step(0, 5, patched));
    column.top = 5;
    const Served paint = serve(kept, screen, column, bands | patched, under);
    // Five rows slid into each band; the patch holds the five of the lower.
    EXPECT_EQ(paint.painted, qint64(width) * (5 + patched.height()));
    EXPECT_TRUE(screen.shows(column, bottomBand)) << "the patched rows show as they were";

    KeptBands::Under darker = under;
    darker.look = 8;
    kept.stepped(step(5, 9));
    column.top = 9;
    EXPECT_EQ(serve(kept, screen, column, bands, darker).painted, areaOf(bands));
    EXPECT_TRUE(screen.shows(column, topBand) && screen.shows(column, bottomBand));
}

// The pictures are trusted only for the paint that follows one step and
// asks for no more than it did. A paint that asks for more (the whole
// view, after any other change), a repaint asked for since, two steps
// with no paint between, or a paint with no step: nothing is served, the
// bands it touches go, and the next step paints them whole.
TEST(KeptBands, NoPictureIsTrustedPastWhatTheStepAsked)
{
    const QRegion bands = QRegion(topBand) | bottomBand;
    const KeptBands::Under under{7, 1, QImage::Format_RGB32};
    struct Case {
        const char* name;
        std::function<QRegion(KeptBands&, Column&)> between;
    };
    const std::vector<Case> cases{
        {"a paint of the whole view",
         [&](KeptBands& kept, Column& column) {
             kept.stepped(step(column.top, column.top + 4));
             column.top += 4;
             return QRegion(0, 0, width, height);
         }},
        {"a repaint asked for after the step",
         [&](KeptBands& kept, Column& column) {
             kept.stepped(step(column.top, column.top + 4));
             column.top += 4;
             kept.spoil();
             return bands;
         }},
        {"two steps before a paint",
         [&](KeptBands& kept, Column& column) {
             kept.stepped(step(column.top, column.top + 4));
             kept.stepped(step(column.top + 4, column.top + 8));
             column.top += 8;
             return bands;
         }},
        {"a paint with no step",
         [&](KeptBands&, Column&) { return bands; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeptBands kept;
        Screen screen(1);
        Column column;
        kept.stepped(step(0, 0));
        ASSERT_EQ(serve(kept, screen, column, bands, under).region, bands);

        const QRegion asked = c.between(kept, column);
        EXPECT_TRUE(serve(kept, screen, column, asked, under).region.isEmpty());
        EXPECT_TRUE(kept.empty()) << "a band asked for was kept";

        kept.stepped(step(column.top, column.top + 3));
        column.top += 3;
        const Served next = serve(kept, screen, column, bands, under);
        EXPECT_EQ(next.painted, areaOf(bands)) << "the next step trusted a picture";
        EXPECT_TRUE(screen.shows(column, topBand) && screen.shows(column, bottomBand));
    }
}

} // namespace KeptBandsTests
