#pragma once

#include <QPointer>
#include <QRect>
#include <QWidget>

namespace pelmar {

// A view's place in its window, kept for whoever anchors a menu, popover
// or panel there: a weak hold on the widget (the newest one recorded) and
// its rectangle in window coordinates. A spot without a widget, or whose
// widget is in no window, gives the empty rectangle.
class WindowSpot {
public:
    QWidget* view() const { return m_view; }
    void setView(QWidget* view) { m_view = view; }
    // The widget's rectangle in its window's coordinates.
    QRect rectInWindow() const;

private:
    QPointer<QWidget> m_view;
};

} // namespace pelmar
