#pragma once

#include <QRect>
#include <QScrollBar>

namespace pelmar {

// A scroll bar that repaints only where its thumb was and is when its value
// changes. A view that glides moves its bar in every frame, by a few
// pixels or by none in a long chat, and a plain bar repaints whole for each
// value; the bar's other changes (range, page, style, hover) repaint as
// before.
class ThumbScrollBar final : public QScrollBar {
    Q_OBJECT

public:
    explicit ThumbScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);

protected:
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QRect thumbRect() const;

    // Where the thumb stood when last painted or asked to be.
    QRect m_thumb;
};

} // namespace pelmar
