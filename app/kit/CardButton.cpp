#include "app/kit/CardButton.h"

#include "app/ui/Controls.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace pelmar {

CardButton::CardButton(QString title, bool prominent, QWidget* parent, std::function<void()> action)
    : QAbstractButton(parent), m_prominent(prominent)
{
    setText(title);
    setAccessibleName(title);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
    setHandCursor(this);
    if (action)
        connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
}

void CardButton::setTitle(const QString& title)
{
    if (title == text())
        return;
    setText(title);
    setAccessibleName(title);
    updateGeometry();
    update();
}

void CardButton::setProminent(bool prominent)
{
    if (prominent == m_prominent)
        return;
    m_prominent = prominent;
    update();
}

void CardButton::setLook(const Look& look)
{
    if (look == m_look)
        return;
    const bool sized = look.scale != m_look.scale;
    m_look = look;
    if (sized)
        updateGeometry();
    update();
}

QSize CardButton::sizeHint() const
{
    const QFontMetricsF metrics(m_look.font(14));
    return {int(std::ceil(metrics.horizontalAdvance(text()) + 2 * m_look.pt(12))), m_look.px(32)};
}

void CardButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    const qreal radius = m_look.pt(8);
    QPainterPath shape;
    shape.addRoundedRect(box, radius, radius);
    painter.fillPath(shape, m_prominent ? m_look.accentFill() : m_look.wash());
    if (!m_prominent) {
        const qreal line = m_look.pt(1);
        QPainterPath edge;
        edge.addRoundedRect(box.adjusted(line / 2, line / 2, -line / 2, -line / 2), radius - line / 2,
                            radius - line / 2);
        painter.setPen(QPen(m_look.ink(0.15), line));
        painter.drawPath(edge);
    }
    // The plain style's pressed look: a light dimming while held.
    if (isDown())
        painter.setOpacity(0.7);
    painter.setFont(m_look.font(14));
    painter.setPen(m_prominent ? m_look.onAccent : m_look.ink());
    painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, text());
}

} // namespace pelmar

#include "moc_CardButton.cpp"
