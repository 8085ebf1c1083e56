#include "app/kit/CardShell.h"

#include "app/ui/Shadows.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace pelmar {

namespace {

// Room around the panel for the outline (0.5 pt just outside the edge) and
// the shadow (one point down, blurred by one).
constexpr qreal cardShellBleed = 0.5;
constexpr qreal cardShellBleedBelow = 1.5;
constexpr qreal cardShellPadding = 12;
constexpr qreal cardShellRadius = 16;

} // namespace

CardShell::CardShell(QWidget* parent, qreal spacing) : QWidget(parent), m_spacing(spacing)
{
    m_column = new QVBoxLayout(this);
    m_column->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_column->setSizeConstraint(QLayout::SetNoConstraint);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    applyMargins();
}

void CardShell::setLook(const Look& look)
{
    if (look == m_look)
        return;
    const bool sized = look.scale != m_look.scale;
    m_look = look;
    if (sized)
        applyMargins();
    update();
}

void CardShell::applyMargins()
{
    const int side = m_look.px(cardShellPadding + cardShellBleed);
    m_column->setContentsMargins(side, side, side, m_look.px(cardShellPadding + cardShellBleedBelow));
    m_column->setSpacing(m_look.px(m_spacing));
}

QColor CardShell::fill(const Look& look)
{
    return look.cardFill();
}

QRectF CardShell::panelRect(const QRectF& box, const Look& look)
{
    const qreal bleed = look.pt(cardShellBleed);
    return box.adjusted(bleed, bleed, -bleed, -look.pt(cardShellBleedBelow));
}

void CardShell::paintFrame(QPainter& painter, const QRectF& box, const Look& look)
{
    const QRectF panel = panelRect(box, look);
    const qreal radius = look.pt(cardShellRadius);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (!look.dark) {
        // The shadow: (20, 30, 60) at 0.04, a point down, blurred by one.
        Shadows::paintDrop(painter, panel, radius, QPointF(0, look.pt(1)), Look::cardDrop());
    }
    QPainterPath shape;
    shape.addRoundedRect(panel, radius, radius);
    painter.fillPath(shape, fill(look));
    if (!look.dark) {
        // A 0.5 pt hairline whose inner edge meets the panel's.
        const qreal grow = look.pt(0.25);
        QPainterPath outline;
        outline.addRoundedRect(panel.adjusted(-grow, -grow, grow, grow), radius + grow, radius + grow);
        QPen pen(Look::cardEdge(), look.pt(0.5), Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        pen.setMiterLimit(10);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(outline);
    }
    painter.restore();
}

void CardShell::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintFrame(painter, QRectF(rect()), m_look);
}

} // namespace pelmar

#include "moc_CardShell.cpp"
