#include "app/ui/Look.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>
#include <QRectF>
#include <QScreen>

#include <algorithm>

namespace pelmar {

namespace {

// The views give font sizes in design points, which are device-independent
// pixels; Qt's point sizes depend on the screen's logical DPI.
qreal lookPixelsToPoints(qreal pixels)
{
    static const qreal dpi = [] {
        const QScreen* screen = QGuiApplication::primaryScreen();
        const qreal value = screen ? screen->logicalDotsPerInch() : 96.0;
        return value > 0 ? value : 96.0;
    }();
    return pixels * 72.0 / dpi;
}

} // namespace

Look Look::make(bool dark, double scale, quint64 generation)
{
    Look look;
    look.dark = dark;
    look.scale = std::clamp(scale, 0.5, 3.0);
    look.generation = generation;
    return look;
}

void Look::paintFocusRing(QPainter& painter, const QRectF& rect, qreal radius) const
{
    const qreal width = pt(focusRingWidth);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(focusRing(), width));
    const QRectF ring = rect.adjusted(width / 2, width / 2, -width / 2, -width / 2);
    const qreal r = std::max<qreal>(0, radius - width / 2);
    painter.drawRoundedRect(ring, r, r);
    painter.restore();
}

QColor Look::symbolInk() const
{
    return dark ? QColor(255, 255, 255, qRound(0.86 * 255)) : QColor(0, 0, 0, qRound(0.78 * 255));
}

QColor Look::pick(QRgb darkRgb, QRgb lightRgb, double opacity) const
{
    QColor colour = QColor::fromRgb(dark ? darkRgb : lightRgb);
    if (opacity < 1.0)
        colour.setAlphaF(std::clamp(opacity, 0.0, 1.0));
    return colour;
}

QColor Look::byScheme(int darkLevel, int lightLevel, double opacity) const
{
    return grey(dark ? darkLevel : lightLevel, opacity);
}

QColor Look::grey(int level, double opacity)
{
    QColor colour(level, level, level);
    if (opacity < 1.0)
        colour.setAlphaF(std::clamp(opacity, 0.0, 1.0));
    return colour;
}

QColor Look::withAlpha(QColor colour, double opacity)
{
    colour.setAlphaF(std::clamp(colour.alphaF() * opacity, 0.0, 1.0));
    return colour;
}

QColor Look::sidebarGround() const
{
    const QColor base = sidebarMaterial();
    const double over = 0.93;
    const int level = dark ? 12 : 250;
    auto mix = [&](int channel) { return qRound(level * over + channel * (1 - over)); };
    return QColor(mix(base.red()), mix(base.green()), mix(base.blue()));
}

QColor Look::material() const
{
    // A light frosted panel in the light scheme, a smoky one in the dark.
    return dark ? QColor(40, 40, 42, 235) : QColor(246, 246, 246, 235);
}

QColor Look::sidebarMaterial() const
{
    return dark ? QColor(28, 28, 30) : QColor(240, 240, 242);
}

QFont Look::font(qreal points, QFont::Weight weight) const
{
    QFont font = QGuiApplication::font();
    font.setPointSizeF(lookPixelsToPoints(points * scale));
    font.setWeight(weight);
    return font;
}

QFont Look::monoFont(qreal points, QFont::Weight weight) const
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(lookPixelsToPoints(points * scale));
    font.setWeight(weight);
    return font;
}

QFont Look::displayFont(qreal points) const
{
    QFont font(QStringLiteral("Suravaram"));
    font.setPointSizeF(lookPixelsToPoints(points * scale));
    return font;
}

} // namespace pelmar
