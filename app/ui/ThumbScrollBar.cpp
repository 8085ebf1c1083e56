#include "app/ui/ThumbScrollBar.h"

#include <QStyle>
#include <QStyleOptionSlider>

namespace pelmar {

ThumbScrollBar::ThumbScrollBar(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent)
{
}

QRect ThumbScrollBar::thumbRect() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
}

void ThumbScrollBar::sliderChange(SliderChange change)
{
    if (change != SliderValueChange || m_thumb.isNull()) {
        QScrollBar::sliderChange(change);
        return;
    }
    // A style's ends may read the value too (a line button greys at the
    // end of its way): reaching or leaving an end repaints the whole bar.
    const bool atEnd = value() == minimum() || value() == maximum();
    const QRect thumb = thumbRect();
    if (atEnd || thumb.isNull()) {
        QScrollBar::sliderChange(change);
    } else if (thumb != m_thumb) {
        update(QRegion(m_thumb) + thumb);
        m_thumb = thumb;
    }
}

void ThumbScrollBar::paintEvent(QPaintEvent* event)
{
    m_thumb = value() == minimum() || value() == maximum() ? QRect() : thumbRect();
    QScrollBar::paintEvent(event);
}

} // namespace pelmar
