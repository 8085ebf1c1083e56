#include "app/chat/RowText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextOption>

#include <cmath>

namespace pelmar {

RowText::RowText(const QString& text, const Style& style, qreal maxWidth) : m_style(style)
{
    const QFontMetricsF metrics(style.font);
    QString shown = text;
    if (style.oneLine) {
        shown.replace(u'\n', u' ');
        shown = metrics.elidedText(shown, Qt::ElideRight, std::max<qreal>(0, maxWidth));
    }
    m_layout = std::make_shared<QTextLayout>(shown, style.font);
    QTextOption option(style.align);
    option.setWrapMode(style.oneLine ? QTextOption::NoWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_layout->setTextOption(option);
    m_layout->setCacheEnabled(true);
    const qreal natural = metrics.height();
    const qreal pitch = style.pitch > 0 ? style.pitch : natural;
    m_lead = std::max<qreal>(0, pitch - natural) / 2;
    const qreal lineWidth = std::max<qreal>(1, maxWidth);
    qreal y = 0;
    m_layout->beginLayout();
    for (;;) {
        QTextLine line = m_layout->createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(lineWidth);
        line.setPosition(QPointF(0, y + m_lead));
        m_width = std::max(m_width, line.naturalTextWidth());
        y += pitch;
    }
    m_layout->endLayout();
    m_width = std::min(std::ceil(m_width), lineWidth);
    m_height = y;
}

int RowText::lineCount() const
{
    return m_layout ? m_layout->lineCount() : 0;
}

QString RowText::text() const
{
    return m_layout ? m_layout->text() : QString();
}

void RowText::draw(QPainter& painter, const QPointF& at, const QColor& colour, qreal boxWidth) const
{
    if (!m_layout)
        return;
    QPointF origin = at;
    // Lines were laid out in the full wrap width; shift them so alignment
    // holds within the box drawn.
    const qreal laidWidth = m_layout->lineCount() > 0 ? m_layout->lineAt(0).width() : 0;
    const qreal box = boxWidth > 0 ? boxWidth : m_width;
    if (m_style.align & Qt::AlignHCenter)
        origin.rx() += (box - laidWidth) / 2;
    else if (m_style.align & Qt::AlignRight)
        origin.rx() += box - laidWidth;
    painter.setPen(colour);
    m_layout->draw(&painter, origin);
}

} // namespace pelmar
