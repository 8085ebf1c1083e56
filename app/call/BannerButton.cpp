#include "app/call/private/BannerButton.h"

#include "app/ui/Controls.h"
#include "app/ui/Icons.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>

namespace pelmar {

QPainterPath TranscriptGlyph::path(const QRectF& rect)
{
    const qreal u = rect.width() / 15;
    QPainterPath path;
    for (const auto& [y, end] : {std::pair{4.5, 13.5}, {7.5, 13.5}, {10.5, 8.5}}) {
        path.moveTo(rect.left() + 1.5 * u, rect.top() + y * u);
        path.lineTo(rect.left() + end * u, rect.top() + y * u);
    }
    return path;
}

BannerButton::BannerButton(QWidget* parent) : QAbstractButton(parent)
{
    setHandCursor(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A stop of Tab in the banner: its call can be muted and ended by keys.
    setFocusPolicy(Qt::StrongFocus);
}

void BannerButton::setLook(QString title, std::optional<Glyph> glyph, QColor colour, QColor tint, bool on)
{
    m_title = std::move(title);
    m_glyph = std::move(glyph);
    m_colour = colour;
    m_tint = tint;
    m_on = on;
    setAccessibleName(m_title);
    update();
}

QSize BannerButton::sizeHint() const
{
    return {100, 48};
}

void BannerButton::keyPressEvent(QKeyEvent* event)
{
    // Return presses it as Space does, as push buttons do in a dialog.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void BannerButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    m_hovering = true;
    update();
}

void BannerButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    m_hovering = false;
    update();
}

void BannerButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_hovering || m_on) {
        if (m_clip) {
            QPainterPath box;
            box.addRect(QRectF(rect()));
            painter.fillPath(box.intersected(m_clip()), m_tint);
        } else {
            painter.fillRect(rect(), m_tint);
        }
    }
    const QFont font = this->font(); // the card's: 13.5 pt medium
    const QFontMetricsF metrics(font);
    const qreal glyphSide = m_glyph ? 15 : 0;
    const qreal gap = m_glyph ? 7 : 0;
    const qreal textWidth = metrics.horizontalAdvance(m_title);
    const qreal total = glyphSide + gap + textWidth;
    qreal x = (width() - total) / 2;
    const qreal mid = height() / 2.0;
    if (m_glyph) {
        const QRectF box(x, mid - 7.5, 15, 15);
        if (m_glyph->lines) {
            QPen pen(m_colour, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(TranscriptGlyph::path(box));
        } else {
            Icons::paint(painter, box.adjusted(1, 1, -1, -1), m_glyph->symbol, m_colour);
        }
    }
    x += glyphSide + gap;
    painter.setFont(font);
    painter.setPen(m_colour);
    painter.drawText(QRectF(x, 0, textWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, m_title);
}

} // namespace pelmar

#include "private/moc_BannerButton.cpp"
