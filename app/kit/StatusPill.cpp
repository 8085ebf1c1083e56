#include "app/kit/StatusPill.h"

#include "app/ui/Capsule.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace pelmar {

StatusPill::StatusPill(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void StatusPill::set(const QString& text, const Look& look, const Colours& colours, bool large)
{
    if (text == m_text && look == m_look && colours == m_colours && large == m_large)
        return;
    const bool sized = text != m_text || large != m_large || look.scale != m_look.scale;
    m_text = text;
    m_look = look;
    m_colours = colours;
    m_large = large;
    setAccessibleName(text);
    if (sized)
        updateGeometry();
    update();
}

QColor StatusPill::dotColour(const Look& look, const Colours& colours)
{
    return colours.dot.value_or(look.ink(0.4));
}

QColor StatusPill::inkColour(const Look& look, const Colours& colours)
{
    return colours.ink.value_or(look.ink(0.6));
}

QColor StatusPill::washColour(const Look& look, const Colours& colours)
{
    return colours.wash.value_or(look.wash());
}

QFont StatusPill::textFont(const Look& look, bool large)
{
    QFont font = look.font(large ? 13 : 12, QFont::Medium);
    font.setLetterSpacing(QFont::AbsoluteSpacing, large ? look.pt(-0.08) : 0);
    return font;
}

QSizeF StatusPill::measure(const QString& text, const Look& look, bool large)
{
    const QFontMetricsF metrics(textFont(look, large));
    const qreal width = look.pt(8) + look.pt(6) + look.pt(6) + metrics.horizontalAdvance(text) + look.pt(8);
    return {std::ceil(width), look.pt(large ? 22 : 20)};
}

void StatusPill::paint(QPainter& painter, const QPointF& at, const QString& text, const Look& look,
                       const Colours& colours, bool large)
{
    const QSizeF size = measure(text, look, large);
    const QRectF box(at, size);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath capsule;
    Capsule::add(capsule, box);
    painter.fillPath(capsule, washColour(look, colours));
    const qreal dot = look.pt(6);
    const QRectF disc(box.left() + look.pt(8), box.center().y() - dot / 2, dot, dot);
    painter.setPen(Qt::NoPen);
    painter.setBrush(dotColour(look, colours));
    painter.drawEllipse(disc);
    painter.setFont(textFont(look, large));
    painter.setPen(inkColour(look, colours));
    const QRectF words(disc.right() + look.pt(6), box.top(), box.right() - look.pt(8) - disc.right() - look.pt(6),
                       box.height());
    painter.drawText(words, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    painter.restore();
}

QSize StatusPill::sizeHint() const
{
    return measure(m_text, m_look, m_large).toSize();
}

void StatusPill::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, QPointF(0, 0), m_text, m_look, m_colours, m_large);
}

} // namespace pelmar

#include "moc_StatusPill.cpp"
