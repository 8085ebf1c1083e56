/*
 * Paints a round button with a chevron and, when the count is above zero, a badge. The count and
 * the stage of its fade are set from outside, and each setter repaints only on a real change. All
 * sizes come from the theme's look, so a new look renews both the geometry and the picture.
 */
#include "app/chat/TranscriptToEnd.h"

#include "app/ui/Controls.h"
#include "app/ui/Icons.h"
#include "app/ui/Theme.h"

#include <QLocale>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace pelmar {

ToEndButton::ToEndButton(Theme& theme, QWidget* parent) : QAbstractButton(parent), m_theme(theme)
{
    setObjectName(QStringLiteral("toEndButton"));
    setHandCursor(this);
    setToolTip(tr("Jump to latest"));
    setAccessibleName(tr("Jump to latest"));
    connect(&theme, &Theme::lookChanged, this, [this] {
        updateGeometry();
        update();
    });
}

void ToEndButton::setCount(int count)
{
    if (m_count == count)
        return;
    m_count = count;
    // Must follow the new m_count, which accessibleValue() reads.
    setAccessibleDescription(accessibleValue());
    update();
}

QString ToEndButton::accessibleValue() const
{
    return Transcript::unseenWords(m_count);
}

void ToEndButton::setLook(const Transcript::ToEndLook& look)
{
    if (m_look == look)
        return;
    m_look = look;
    update();
}

QSize ToEndButton::sizeHint() const
{
    const Look& look = m_theme.look();
    // Room for the badge that stands out of the disc's corner.
    return {look.px(36 + 12), look.px(36 + 8)};
}

void ToEndButton::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    if (m_look.opacity <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Starts 8 pt down and leaves 12 pt free on the right, the space sizeHint() adds for the
    // badge.
    const QRectF disc(0, look.pt(8), look.pt(36), look.pt(36));
    // Coming and going, it fades and grows from 0.6 about the disc's centre.
    painter.setOpacity(m_look.opacity);
    // Scaling works about the origin, so the centre is moved there and back. At 0.6 the 18 pt
    // radius shrinks to 10.8 pt. The badge drawn later shares this transform and opacity.
    painter.translate(disc.center());
    painter.scale(m_look.scale, m_look.scale);
    painter.translate(-disc.center());
    QPainterPath circle;
    circle.addEllipse(disc);
    paintGlassSurface(painter, circle, look);
    const qreal symbol = look.pt(14);
    Icons::paint(painter, QRectF(disc.center().x() - symbol / 2, disc.center().y() - symbol / 2, symbol, symbol),
                 u"chevron.down", look.symbolInk());
    if (m_count <= 0)
        return;
    const QString text = QLocale().toString(m_count);
    const QFont font = look.font(11, QFont::DemiBold);
    const QFontMetricsF metrics(font);
    // Never narrower than it is high, so a single digit sits in a circle; text 12 pt wide gives a
    // capsule of 22 pt.
    const qreal w = std::max(look.pt(18), metrics.horizontalAdvance(text) + look.pt(10));
    const qreal h = look.pt(18);
    // The right edge stays 4 pt beyond the disc, so a longer number grows leftwards over the disc
    // instead of out of the widget.
    const QRectF badge(disc.right() + look.pt(4) - w, disc.top() - look.pt(4) - h / 2 + look.pt(4), w, h);
    QPainterPath capsule;
    capsule.addRoundedRect(badge, h / 2, h / 2);
    painter.fillPath(capsule, look.accentFill());
    painter.setFont(font);
    painter.setPen(look.yoursText);
    painter.drawText(badge, Qt::AlignCenter, text);
}

} // namespace pelmar

#include "moc_TranscriptToEnd.cpp"
