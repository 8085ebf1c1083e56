#pragma once

#include "app/ui/list/ListKeys.h"
#include "app/ui/list/ListScroll.h"

#include <QAbstractScrollArea>

class QPainter;

namespace pelmar {

// A scrolling list of painted rows, the base of the lists whose rows are
// values rather than widgets: the rows' heights (laid out near the view,
// estimated elsewhere) and the scroll held by the row at the top (see
// ListScroll), only the rows meeting what is painted painted, the row under
// the pointer found by its height, and the keyboard's row, which the arrows,
// Home and End move and which scrolls into view. The scroll bar follows the
// list, and the list follows a drag of the bar. What a row shows, how tall
// it is and what a click on it does is the list's own.
class PaintedList : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit PaintedList(QWidget* parent = nullptr);
    ~PaintedList() override;

    const ListScroll& scroll() const { return m_scroll; }
    // The scroll's top, in pixels from the top of the content.
    double scrollTop() const { return m_scroll.top(); }
    // A row's span in the viewport: its top, its height, the view's width.
    QRectF rowSpan(qsizetype row) const;
    // The row whose span holds a viewport point; -1 for none.
    qsizetype rowAt(const QPointF& point) const;

    // The keyboard's row (-1: none).
    qsizetype focusRow() const { return m_focusRow; }

protected:
    ListScroll& scroll() { return m_scroll; }

    // Lays the rows out again for the view as it is now: the list lays out
    // what it must (`layOutRows`), the view stays held by its anchor, the
    // bar follows and the view is painted again.
    void relayoutRows();
    // Scrolls to a content offset (whole pixels) as a drag of the bar would.
    void scrollListTo(double top);
    // Scrolls the least (whole pixels) that shows a stretch of the viewport
    // whole; whether it moved.
    bool revealInView(double top, double bottom);
    // The scroll bar's step for a line (an arrow's click, a wheel's notch).
    void setLineStep(int pixels);

    // Puts the keyboard on a row (-1: none) and, unless told not to,
    // scrolls the row into view (`focusRect`); the list hears of it
    // through `focusRowChanged`.
    void setFocusRow(qsizetype row, bool reveal = true);
    // Moves the keyboard's row as a key asks, over the rows the keyboard
    // stops at (`isStop`); whether the key was one that moves it.
    bool moveFocusRow(ListKeys::Move move);
    virtual bool isStop(qsizetype row) const;
    // What shows the keyboard's row (the row's span by default).
    virtual QRectF focusRect(qsizetype row) const;
    // The keyboard's row moved (or was set again).
    virtual void focusRowChanged(qsizetype previous);

    // Before the rows are placed: lay out (`scroll().rows().setMeasured`)
    // what must be, near the view. Nothing by default.
    virtual void layOutRows();
    // The view moved (by the bar, a reveal, or rows shrinking under it):
    // what follows the pointer or the content follows. Nothing by default.
    virtual void scrolled();
    // The rows were placed (at every relayout): what stands over them
    // follows. Nothing by default.
    virtual void rowsPlaced();

    // Painting, in the viewport's pixels: what lies under the rows, each
    // row meeting the part painted (in order), then what lies over them.
    virtual void paintUnder(QPainter& painter, const QRect& dirty);
    virtual void paintRow(QPainter& painter, qsizetype row, const QRectF& span) = 0;
    virtual void paintOver(QPainter& painter, const QRect& dirty);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void followBar();

    ListScroll m_scroll;
    // The top the rows were last placed at.
    double m_placedTop = 0;
    qsizetype m_focusRow = -1;
    int m_lineStep = 20;
    bool m_settingBar = false;
};

} // namespace pelmar
