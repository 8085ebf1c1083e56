#include "app/ui/EmojiImages.h"

#include <QFont>
#include <QImage>
#include <QGlyphRun>
#include <QPainter>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <functional>

namespace EmojiImagesTests {

using namespace pelmar;

// Where a picture's ink lies: its total coverage and its centre.
struct Ink {
    double total = 0;
    QPointF centre;
};

Ink inkOf(const QImage& image)
{
    Ink ink;
    double x = 0;
    double y = 0;
    for (int row = 0; row < image.height(); ++row) {
        for (int column = 0; column < image.width(); ++column) {
            const double alpha = qAlpha(image.pixel(column, row)) / 255.0;
            ink.total += alpha;
            x += alpha * column;
            y += alpha * row;
        }
    }
    if (ink.total > 0)
        ink.centre = QPointF(x / ink.total, y / ink.total);
    return ink;
}

QImage drawn(qreal ratio, const std::function<void(QPainter&)>& draw)
{
    QImage page(QSize(120, 60) * ratio, QImage::Format_ARGB32_Premultiplied);
    page.setDevicePixelRatio(ratio);
    page.fill(Qt::transparent);
    QPainter painter(&page);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(7, 3);
    draw(painter);
    return page;
}

// A pill's emoji drawn from its picture lands where, and as large as, the
// text drawn by the painter itself, at whole and part pixels and at a
// doubled pixel ratio; the picture is made once and drawn from then on.
TEST(EmojiImages, APictureDrawsWhatTheTextDrawsAndIsMadeOnce)
{
    QFont font;
    font.setPixelSize(19);
    const QColor ink(30, 30, 30);
    for (const QString& text : {QStringLiteral("👍"), QStringLiteral("❤️"), QStringLiteral("🎉"), QStringLiteral("ok")}) {
        for (const qreal ratio : {1.0, 2.0}) {
            for (const qreal left : {10.0, 10.5, 10.8, 21.25}) {
                SCOPED_TRACE(text.toStdString() + " at " + std::to_string(ratio) + "x, " + std::to_string(left));
                const QRectF box(left, 5, 40, 30);
                const QImage byText = drawn(ratio, [&](QPainter& painter) {
                    painter.setFont(font);
                    painter.setPen(ink);
                    painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, text);
                });
                const auto byPicture = [&] {
                    return drawn(ratio, [&](QPainter& painter) { EmojiImages::paint(painter, box, text, font, ink); });
                };
                const QImage first = byPicture();
                const int made = EmojiImages::made();
                EXPECT_EQ(byPicture(), first);
                EXPECT_EQ(EmojiImages::made(), made) << "made again";
                const Ink expected = inkOf(byText);
                const Ink got = inkOf(first);
                ASSERT_GT(expected.total, 0);
                EXPECT_NEAR(got.total, expected.total, expected.total * 0.08);
                EXPECT_NEAR(got.centre.x(), expected.centre.x(), 0.75 * ratio);
                EXPECT_NEAR(got.centre.y(), expected.centre.y(), 0.75 * ratio);
            }
        }
    }
    // Another font of the same face and size is the same picture.
    QFont other;
    other.setPixelSize(19);
    const int made = EmojiImages::made();
    drawn(1, [&](QPainter& painter) { EmojiImages::paint(painter, QRectF(10, 5, 40, 30), QStringLiteral("👍"), other, ink); });
    EXPECT_EQ(EmojiImages::made(), made);
}

// Under a scale the text is drawn as text: a picture would be resampled.
TEST(EmojiImages, UnderAScaleTheTextIsDrawnAsItIs)
{
    QFont font;
    font.setPixelSize(19);
    const QRectF box(10, 5, 40, 30);
    const auto scaled = [&](const std::function<void(QPainter&)>& draw) {
        return drawn(1, [&](QPainter& painter) {
            painter.scale(1.5, 1.5);
            draw(painter);
        });
    };
    const int made = EmojiImages::made();
    const QImage byPicture = scaled([&](QPainter& painter) { EmojiImages::paint(painter, box, QStringLiteral("🙂"), font, Qt::black); });
    const QImage byText = scaled([&](QPainter& painter) {
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("🙂"));
    });
    EXPECT_EQ(EmojiImages::made(), made);
    EXPECT_EQ(byPicture, byText);
}

// An emoji drawn in the colour face is one picture from that face, a
// sequence joined by zero-width joiners and one with its presentation
// selector included, and so is one the text face has a glyph of its own for.
TEST(EmojiImages, TheColourFaceDrawsEachEmojiAsOnePicture)
{
    QFont text;
    text.setPixelSize(22);
    const QFont face = EmojiImages::colourFace(text);
    for (const QString& emoji : {QStringLiteral("\u2764\uFE0F\u200D\U0001F525"), QStringLiteral("\u2764\uFE0F"),
                                 QStringLiteral("\U0001F636\u200D\U0001F32B\uFE0F"), QStringLiteral("\U0001F602"),
                                 QStringLiteral("\U0001F62E"), QStringLiteral("\U0001F44D")}) {
        SCOPED_TRACE(emoji.toStdString());
        QTextLayout layout(EmojiImages::forColourFace(emoji), face);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        const QList<QGlyphRun> runs = layout.glyphRuns();
        ASSERT_EQ(runs.size(), 1);
        EXPECT_EQ(runs.first().glyphIndexes().size(), 1);
        EXPECT_EQ(runs.first().rawFont().familyName(), "Noto Color Emoji");
    }
}

} // namespace EmojiImagesTests
