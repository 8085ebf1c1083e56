#include "app/render/RowText.h"

#include "app/render/MessageTextView.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextBoundaryFinder>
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
    m_pitch = pitch;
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

QPointF RowText::alignShift(qreal boxWidth) const
{
    // Lines were laid out in the full wrap width; shift them so alignment
    // holds within the box drawn.
    const qreal laidWidth = m_layout->lineCount() > 0 ? m_layout->lineAt(0).width() : 0;
    const qreal box = boxWidth > 0 ? boxWidth : m_width;
    if (m_style.align & Qt::AlignHCenter)
        return QPointF((box - laidWidth) / 2, 0);
    if (m_style.align & Qt::AlignRight)
        return QPointF(box - laidWidth, 0);
    return QPointF();
}

void RowText::draw(QPainter& painter, const QPointF& at, const QColor& colour, qreal boxWidth) const
{
    if (!m_layout)
        return;
    painter.setPen(colour);
    m_layout->draw(&painter, at + alignShift(boxWidth));
}

RowText::Choice RowText::choose(const WordSpan& span, qreal boxWidth) const
{
    Choice out;
    if (!m_layout)
        return out;
    const QPointF shift = alignShift(boxWidth);
    const QPointF start = span.start - shift;
    const QPointF end = span.end - shift;
    const qreal minX = std::min(start.x(), end.x());
    const qreal maxX = std::max(start.x(), end.x());
    const QString text = m_layout->text();
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype first = -1;
    qsizetype last = -1;
    for (int i = 0; i < m_layout->lineCount(); ++i) {
        const QTextLine line = m_layout->lineAt(i);
        const qreal top = line.y() - m_lead;
        const qreal bottom = top + m_pitch;
        const bool startIn = start.y() >= top && start.y() <= bottom;
        const bool endIn = end.y() >= top && end.y() <= bottom;
        const bool startAbove = start.y() < top;
        const bool endBelow = end.y() > bottom;
        if (!(startIn || startAbove) || !(endIn || endBelow))
            continue;
        qreal left = 1e12;
        qreal right = -1e12;
        const qsizetype lineEnd = line.textStart() + line.textLength();
        for (qsizetype p = line.textStart(); p < lineEnd;) {
            graphemes.setPosition(int(p));
            qsizetype next = graphemes.toNextBoundary();
            if (next < 0 || next > lineEnd)
                next = lineEnd;
            const qreal x0 = line.x() + line.cursorToX(int(p));
            const qreal x1 = line.x() + line.cursorToX(int(next));
            const qreal mid = (x0 + x1) / 2;
            bool chosen = true;
            if (startIn && endIn)
                chosen = mid >= minX && mid <= maxX;
            else if (startIn)
                chosen = mid >= start.x();
            else if (endIn)
                chosen = mid <= end.x();
            if (chosen) {
                left = std::min({left, x0, x1});
                right = std::max({right, x0, x1});
                if (first < 0)
                    first = p;
                last = next;
            }
            p = next;
        }
        if (left < right)
            out.highlights.append(QRectF(left, top, right - left, bottom - top).translated(shift));
    }
    if (first >= 0)
        out.text = text.mid(first, last - first);
    return out;
}

} // namespace pelmar
