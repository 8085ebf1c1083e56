#include "app/kit/CardParts.h"

#include "app/ui/Controls.h"
#include "app/ui/Icons.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace pelmar {

QFont cardFont(const Look& look, qreal points, QFont::Weight weight, qreal tracking)
{
    QFont font = look.font(points, weight);
    if (tracking != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, look.pt(tracking));
    return font;
}

// --- CardText -----------------------------------------------------------------

CardText::CardText(QWidget* parent) : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CardText::set(const QString& text, const QFont& font, const QColor& colour, qreal pitch)
{
    const bool sized = text != m_text || font != m_font || pitch != m_pitch;
    if (!sized && colour == m_colour)
        return;
    m_text = text;
    m_font = font;
    m_colour = colour;
    m_pitch = pitch;
    setAccessibleName(text);
    if (sized) {
        m_layoutWidth = -1;
        updateGeometry();
    }
    update();
}

void CardText::setOneLine(Qt::TextElideMode elide)
{
    m_oneLine = true;
    m_elide = elide;
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setSizePolicy(policy);
    updateGeometry();
}

void CardText::setFixedLineHeight(qreal height)
{
    m_boxHeight = height;
    updateGeometry();
}

const RowText& CardText::laidOut(int width) const
{
    if (width != m_layoutWidth) {
        m_layout = RowText(m_text, {m_font, m_pitch, Qt::AlignLeft, false}, std::max(1, width));
        m_layoutWidth = width;
    }
    return m_layout;
}

int CardText::heightForWidth(int width) const
{
    if (m_text.isEmpty())
        return 0;
    if (m_oneLine)
        return sizeHint().height();
    return int(std::ceil(laidOut(width).height()));
}

QSize CardText::sizeHint() const
{
    const QFontMetricsF metrics(m_font);
    const qreal line = m_pitch > 0 ? m_pitch : metrics.height();
    const int height = int(std::ceil(std::max(line, m_boxHeight)));
    const int width = int(std::ceil(metrics.horizontalAdvance(m_text))) + 1;
    if (m_oneLine)
        return {width, m_text.isEmpty() && m_boxHeight <= 0 ? 0 : height};
    return {width, heightForWidth(width)};
}

QSize CardText::minimumSizeHint() const
{
    if (m_oneLine)
        return {0, sizeHint().height()};
    return {1, heightForWidth(std::max(1, width()))};
}

void CardText::paintEvent(QPaintEvent*)
{
    if (m_text.isEmpty())
        return;
    QPainter painter(this);
    if (m_oneLine) {
        const QFontMetricsF metrics(m_font);
        painter.setFont(m_font);
        painter.setPen(m_colour);
        const QString shown = metrics.elidedText(m_text, m_elide, width());
        painter.drawText(QRectF(rect()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
        return;
    }
    laidOut(width()).draw(painter, QPointF(0, 0), m_colour, width());
}

// --- CardGlyphButton ------------------------------------------------------------

CardGlyphButton::CardGlyphButton(QString symbol, qreal points, qreal side, QWidget* parent)
    : QAbstractButton(parent), m_symbol(std::move(symbol)), m_points(points), m_side(side)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
    setHandCursor(this);
}

void CardGlyphButton::setLook(const Look& look)
{
    if (look == m_look)
        return;
    m_look = look;
    updateGeometry();
    update();
}

QSize CardGlyphButton::sizeHint() const
{
    return {m_look.px(m_side), m_look.px(m_side)};
}

void CardGlyphButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isDown()) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), m_look.pt(6), m_look.pt(6));
        painter.fillPath(shape, m_look.wash());
    }
    const qreal glyph = m_look.pt(m_points);
    const QRectF box(QRectF(rect()).center() - QPointF(glyph / 2, glyph / 2), QSizeF(glyph, glyph));
    Icons::paint(painter, box, m_symbol, m_look.ink(0.6));
}

// --- Fields -----------------------------------------------------------------------

QColor cardFieldFill(const Look& look)
{
    return look.ground();
}

void paintCardField(QPainter& painter, const QRectF& box, const Look& look)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radius = look.pt(8);
    const qreal line = look.pt(1);
    QPainterPath shape;
    shape.addRoundedRect(box, radius, radius);
    painter.fillPath(shape, cardFieldFill(look));
    QPainterPath edge;
    edge.addRoundedRect(box.adjusted(line / 2, line / 2, -line / 2, -line / 2), radius - line / 2, radius - line / 2);
    painter.setPen(QPen(look.ink(0.15), line));
    painter.drawPath(edge);
    painter.restore();
}

CardLineEdit::CardLineEdit(QWidget* parent) : QLineEdit(parent)
{
    setFrame(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
}

void CardLineEdit::setLook(const Look& look, const QString& placeholder)
{
    m_look = look;
    setFont(look.font(14));
    setPlaceholderText(placeholder);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, Qt::transparent);
    colours.setColor(QPalette::Text, look.ink());
    colours.setColor(QPalette::PlaceholderText, look.ink(0.3));
    setPalette(colours);
    setTextMargins(look.px(10) - 2, 0, look.px(10) - 2, 0);
    setFixedHeight(look.px(32));
}

void CardLineEdit::paintEvent(QPaintEvent* event)
{
    {
        QPainter painter(this);
        paintCardField(painter, QRectF(rect()), m_look);
    }
    QLineEdit::paintEvent(event);
}

CardLock::CardLock(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void CardLock::setLook(const Look& look)
{
    m_look = look;
    updateGeometry();
    update();
}

QSize CardLock::sizeHint() const
{
    return {m_look.px(12), m_look.px(15)};
}

void CardLock::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = m_look.pt(9);
    const QRectF frame(0, m_look.pt(3), m_look.pt(12), m_look.pt(12));
    Icons::paint(painter, QRectF(frame.center() - QPointF(side / 2, side / 2), QSizeF(side, side)), u"lock.fill",
                 m_look.ink(0.4));
}

} // namespace pelmar

#include "moc_CardParts.cpp"
