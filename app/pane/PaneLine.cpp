#include "app/pane/private/PaneLine.h"

#include <QPainter>

namespace pelmar {

PaneLine::PaneLine(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PaneLine::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

QString PaneLine::shownText() const
{
    QString line = m_text;
    line.replace(u'\n', u' ');
    return fontMetrics().elidedText(line, Qt::ElideRight, contentsRect().width());
}

void PaneLine::setStyle(const QFont& font, const QColor& colour, Qt::Alignment alignment, int height)
{
    setFont(font);
    m_colour = colour;
    m_alignment = alignment;
    m_height = height;
    setFixedHeight(height);
    updateGeometry();
    update();
}

QSize PaneLine::sizeHint() const
{
    return {fontMetrics().horizontalAdvance(m_text), m_height};
}

void PaneLine::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(m_colour);
    painter.drawText(contentsRect(), int(m_alignment | Qt::AlignVCenter) | Qt::TextSingleLine, shownText());
}

} // namespace pelmar

#include "private/moc_PaneLine.cpp"
