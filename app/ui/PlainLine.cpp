#include "app/ui/PlainLine.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QTextLayout>

namespace pelmar {

PlainLine::PlainLine() = default;
PlainLine::PlainLine(PlainLine&&) noexcept = default;
PlainLine& PlainLine::operator=(PlainLine&&) noexcept = default;
PlainLine::~PlainLine() = default;

const QString& PlainLine::shown(const QFont& font, qreal width, const QString& text, Qt::TextElideMode elide)
{
    if (elide == Qt::ElideNone)
        return text;
    if (m_elidedWidth != width || m_elidedFrom != text || m_elidedFont != font) {
        m_elided = QFontMetricsF(font).elidedText(text, elide, width);
        m_elidedFrom = text;
        m_elidedFont = font;
        m_elidedWidth = width;
    }
    return m_elided;
}

void PlainLine::draw(QPainter& painter, const QRectF& rect, int flags, const QString& text, Qt::TextElideMode elide)
{
    const QFont& font = painter.font();
    const QString& line = shown(font, rect.width(), text, elide);
    constexpr int handled = Qt::AlignLeft | Qt::AlignHCenter | Qt::AlignTop | Qt::AlignBottom | Qt::AlignVCenter
                            | Qt::TextDontClip;
    const bool oneLine = !line.contains(u'\n') && !line.contains(QChar::LineSeparator)
                         && !line.contains(QChar::ParagraphSeparator);
    QPaintDevice* device = painter.device();
    if ((flags & ~handled) || !oneLine || !device || line.isEmpty()
        || painter.layoutDirection() != Qt::LeftToRight) {
        painter.drawText(rect, flags, line);
        return;
    }
    if (!m_layout || m_text != line || m_font != font || m_dpiX != device->logicalDpiX()
        || m_dpiY != device->logicalDpiY()) {
        m_layout = std::make_unique<QTextLayout>(line, font, device);
        m_layout->setCacheEnabled(true);
        // As drawText lays out a line it doesn't wrap: trailing spaces
        // count, and the line has all the room it wants.
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        option.setFlags(QTextOption::IncludeTrailingSpaces);
        m_layout->setTextOption(option);
        m_layout->beginLayout();
        QTextLine first = m_layout->createLine();
        first.setLineWidth(0x01000000);
        first.setPosition(QPointF(0, 0));
        m_layout->endLayout();
        m_text = line;
        m_font = font;
        m_dpiX = device->logicalDpiX();
        m_dpiY = device->logicalDpiY();
    }
    const QTextLine first = m_layout->lineAt(0);
    // drawText's sums: the line's unrounded height, its natural width for
    // the bounds it clips to, and its advance for a centred line's place.
    const qreal height = first.ascent() + first.descent();
    const qreal width = first.naturalTextWidth();
    qreal y = 0;
    if (flags & Qt::AlignBottom)
        y = rect.height() - height;
    else if (flags & Qt::AlignVCenter)
        y = (rect.height() - height) / 2;
    const bool centred = flags & Qt::AlignHCenter;
    const QRectF bounds(rect.x() + (centred ? (rect.width() - width) / 2 : 0), rect.y() + y, width, height);
    const bool clip = !(flags & Qt::TextDontClip) && !rect.contains(bounds);
    if (clip) {
        painter.save();
        painter.setClipRect(rect, Qt::IntersectClip);
    }
    const qreal x = centred ? (rect.width() - first.horizontalAdvance()) / 2 : 0;
    m_layout->draw(&painter, QPointF(rect.x() + x, rect.y() + y));
    if (clip)
        painter.restore();
}

} // namespace pelmar
