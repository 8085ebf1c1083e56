#pragma once

#include "app/ui/list/ListKeys.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

class QContextMenuEvent;
class QEvent;
class QKeyEvent;
class QMouseEvent;
class QPainter;
class QWidget;

namespace pelmar {

class RowLayout;
class Theme;
class TranscriptLayouts;
class TranscriptScroller;
class TranscriptSelection;
class TranscriptWidgets;
struct Bubble;
struct RowHost;

// A transcript's pointer and keyboard. The pointer over painted rows: hover,
// cursor, tooltips, clicks, and the drag that chooses text across
// messages. The keyboard's row: the arrows move it, Return opens it, the
// menu key opens its menu, it wears the focus ring, and Tab goes into and
// out of a card's controls. It reads the rows, where they stand and the
// widgets shown for them; of the view, how far the times peek in and which
// thread it shows; what opens from a row it asks of the view.
class TranscriptInput {
public:
    struct Reads {
        std::function<double()> peek;
        std::function<bool()> inThread;
        std::function<QString(const QString& rowId)> spokenWidget;
    };
    struct Asks {
        // A message's thread opens; its menu shows at `global`, its bar by
        // `spot`; Escape leaves the thread shown (whether there was one).
        std::function<void(const Bubble& message)> openThread;
        std::function<void(const Bubble& message, QPoint global, QRect spot)> showMenu;
        std::function<bool()> leaveThread;
        // Tells a reader where the keyboard is.
        std::function<void()> tellFocus;
    };

    // `view` is the transcript, `viewport` the surface its rows paint on.
    TranscriptInput(QWidget& view, QWidget& viewport, Theme& theme, RowHost& host, TranscriptLayouts& rows,
                    TranscriptScroller& scroll, const TranscriptWidgets& widgets, TranscriptSelection& selection,
                    Reads reads, Asks asks);

    // The pointer (TranscriptInput.cpp). Each says whether it took the
    // event.
    bool pointerEvent(QEvent* event);
    bool mousePress(QMouseEvent* event);
    bool mouseMove(QMouseEvent* event);
    bool mouseRelease(QMouseEvent* event);
    // The row under the pointer goes with the list it was in.
    void leaveRow();
    // Where a painted row's content stands in the viewport.
    std::optional<QRectF> rowContentRect(const QString& rowId);
    // A message row's bubble in the viewport; empty when it is not on
    // screen.
    QRect bubbleSpot(const QString& rowId);

    // The keyboard (TranscriptKeys.cpp).
    const QString& focusRow() const { return m_focusRow; }
    void setFocusRow(const QString& rowId);
    QList<qsizetype> rowsOnScreen() const;
    void openRow(const QString& rowId);
    void showRowMenu(const QString& rowId);
    // What runs over a click at a row's clickable place.
    void clickSpot(const QString& rowId, qsizetype spot);
    void paintFocusRow(QPainter& painter);
    void focusIn();
    void focusOut();
    bool keyPress(QKeyEvent* event);
    bool contextMenu(QContextMenuEvent* event);
    bool focusNextPrev(bool next);

private:
    std::optional<std::pair<qsizetype, QRectF>> paintedRowAt(QPointF point);
    void stepFocusRow(ListKeys::Move move);
    // A control of a card that Tab reaches scrolls into view.
    void followKeyboardIntoRows();
    // A card's controls that Tab stops at, in the order it goes.
    static QList<QWidget*> cardStops(QWidget* card);

    QWidget& m_view;
    QWidget& m_viewport;
    Theme& m_theme;
    RowHost& m_host;
    TranscriptLayouts& m_layouts;
    TranscriptScroller& m_scroll;
    const TranscriptWidgets& m_widgets;
    TranscriptSelection& m_selection;
    Reads m_reads;
    Asks m_asks;
    QString m_pointerRow;
    QString m_pressRow;
    QPointF m_pressPoint;
    // The press a drag starts from (in the scrolled column's coordinates,
    // below the top inset), and whether it became one.
    std::optional<QPointF> m_press;
    bool m_dragging = false;
    QString m_focusRow;
};

} // namespace pelmar
