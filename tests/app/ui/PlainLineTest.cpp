#include "app/ui/PlainLine.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace PlainLineTests {

using namespace pelmar;

namespace {

QImage page(qreal ratio)
{
    QImage image(QSize(420, 44) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(QColor(250, 250, 252));
    return image;
}

} // namespace

// Drawn again from its kept layout, a line lands on the pixels drawText
// gives it: left or centred, at whole and fractional places, clipped to a
// rectangle too short for it or not, cut to the width, at two pixels a
// point; and drawn again after its text or font change.
TEST(PlainLine, DrawsWhatDrawTextDraws)
{
    QFont regular(QStringLiteral("DejaVu Sans"));
    QFont medium = regular;
    medium.setWeight(QFont::Medium);
    // Unhinted, as some desktops set it, a line's height falls between
    // pixels.
    QFont unhinted = regular;
    unhinted.setHintingPreference(QFont::PreferNoHinting);
    const QString words = QStringLiteral("Created routine · Monday launch check ");
    const struct {
        const char* what;
        QRectF rect;
        int flags;
        Qt::TextElideMode elide;
    } cases[] = {
        {"left, centred down", {10, 5, 380, 22}, Qt::AlignLeft | Qt::AlignVCenter, Qt::ElideNone},
        {"at fractions", {10.25, 5, 380, 22.4}, Qt::AlignLeft | Qt::AlignVCenter, Qt::ElideNone},
        {"centred", {0.5, 4, 400, 30}, Qt::AlignCenter, Qt::ElideNone},
        {"too short, clipped", {10, 8, 380, 12}, Qt::AlignLeft | Qt::AlignVCenter, Qt::ElideNone},
        {"too short, unclipped", {10, 8, 380, 12}, Qt::AlignCenter | Qt::TextDontClip, Qt::ElideNone},
        {"at the top", {10, 2, 380, 40}, Qt::AlignLeft | Qt::AlignTop, Qt::ElideNone},
        {"cut to its width", {10, 5, 120.5, 22}, Qt::AlignLeft | Qt::AlignVCenter, Qt::ElideRight},
    };
    const QColor pen(60, 60, 67, 153);
    for (const qreal ratio : {1.0, 2.0}) {
        for (const auto& c : cases) {
            for (const qreal points : {11.0, 12.0, 14.0, 17.0}) {
                for (const qreal down : {0.0, 0.3, 0.77}) {
                    for (QFont font : {regular, medium, unhinted}) {
                        SCOPED_TRACE(testing::Message() << c.what << " at " << ratio << ", " << points << " pt, "
                                                        << down << " down, " << font.toString().toStdString());
                        font.setPointSizeF(points);
                        const QRectF rect = c.rect.translated(0, down);
                        QImage expected = page(ratio);
                        {
                            QPainter painter(&expected);
                            painter.setFont(font);
                            painter.setPen(pen);
                            const QString shown = c.elide == Qt::ElideNone
                                                      ? words
                                                      : QFontMetricsF(font).elidedText(words, c.elide, rect.width());
                            painter.drawText(rect, c.flags, shown);
                        }
                        PlainLine line;
                        for (int time = 0; time < 2; ++time) {
                            QImage drawn = page(ratio);
                            QPainter painter(&drawn);
                            painter.setFont(font);
                            painter.setPen(pen);
                            line.draw(painter, rect, c.flags, words, c.elide);
                            painter.end();
                            EXPECT_EQ(drawn, expected) << "drawn the " << (time ? "second" : "first") << " time";
                        }
                    }
                }
            }
        }
    }
    // New words in the same line, then a new font.
    PlainLine line;
    QFont font = regular;
    for (const QString& text : {QStringLiteral("Thinking"), QStringLiteral("Reading a page")}) {
        for (const qreal points : {12.0, 15.0}) {
            font.setPointSizeF(points);
            QImage expected = page(1);
            QImage drawn = page(1);
            {
                QPainter painter(&expected);
                painter.setFont(font);
                painter.drawText(QRectF(4, 4, 300, 30), Qt::AlignCenter, text);
            }
            {
                QPainter painter(&drawn);
                painter.setFont(font);
                line.draw(painter, QRectF(4, 4, 300, 30), Qt::AlignCenter, text);
            }
            EXPECT_EQ(drawn, expected) << text.toStdString() << " at " << points;
        }
    }
}

} // namespace PlainLineTests
