#include "app/kit/ContentParts.h"

#include "app/ui/Controls.h"
#include "app/ui/Icons.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace pelmar {

CardTextButton::CardTextButton(QWidget* parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setHandCursor(this);
}

void CardTextButton::set(const QString& text, const QFont& font, const QColor& colour, Qt::TextElideMode elide)
{
    setText(text);
    setAccessibleName(text);
    m_font = font;
    m_colour = colour;
    m_elide = elide;
    updateGeometry();
    update();
}

void CardTextButton::setHugsText(bool hugs)
{
    m_hugs = hugs;
    setSizePolicy(hugs ? QSizePolicy::Fixed : QSizePolicy::Preferred, QSizePolicy::Fixed);
    updateGeometry();
}

QSize CardTextButton::sizeHint() const
{
    const QFontMetricsF metrics(m_font);
    return {int(std::ceil(metrics.horizontalAdvance(text()))) + 1, int(std::ceil(metrics.height()))};
}

QSize CardTextButton::minimumSizeHint() const
{
    if (m_hugs)
        return sizeHint();
    return {0, sizeHint().height()};
}

void CardTextButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(m_font);
    painter.setPen(m_colour);
    const QFontMetricsF metrics(m_font);
    painter.drawText(QRectF(rect()), Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(text(), m_elide, width()));
}

void CardTextButton::changeEvent(QEvent* event)
{
    QAbstractButton::changeEvent(event);
    // The hand only while it does something.
    if (event->type() == QEvent::EnabledChange) {
        if (isEnabled())
            setHandCursor(this);
        else
            unsetCursor();
    }
}

CardSymbol::CardSymbol(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void CardSymbol::set(const QString& symbol, qreal points, qreal side, const QColor& colour, const Look& look)
{
    m_symbol = symbol;
    m_points = points;
    m_side = side;
    m_colour = colour;
    m_look = look;
    updateGeometry();
    update();
}

QSize CardSymbol::sizeHint() const
{
    return {m_look.px(m_side), m_look.px(m_side)};
}

void CardSymbol::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal glyph = m_look.pt(m_points);
    const QRectF area(QRectF(rect()).center() - QPointF(glyph / 2, glyph / 2), QSizeF(glyph, glyph));
    Icons::paint(painter, area, m_symbol, m_colour);
}

} // namespace pelmar

#include "moc_ContentParts.cpp"
