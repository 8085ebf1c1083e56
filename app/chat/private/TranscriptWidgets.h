#pragma once

#include <QHash>
#include <QList>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace pelmar {

class ActivitySlot;
class Clock;
class DrawingSlots;
class Theme;
class ToEndButton;
class ToldCards;
class TranscriptLayouts;
class TranscriptPainter;
class TranscriptScroller;
class TranscriptSelection;
struct ChatRow;
struct RowHost;

// What stands over a transcript's rows, placed each time the view lays
// out: the widgets of rows with controls (made, or taken from a pool of
// their case, only while in view; a card a reader was told of kept for
// it), the web views of the painted rows' drawings, the activity line
// below the last row and the jump-to-latest button with its spring. It
// tells the selection where the rows laid out stand. It reads the rows and
// where they stand and which rows enter; of the view, how far the times
// peek in, the keyboard's row and the composer's height.
class TranscriptWidgets {
public:
    struct Reads {
        std::function<double()> peek;
        // Whether the ring is on the row (the view has the focus there).
        std::function<bool(const QString& rowId)> ringed;
        std::function<double()> composerHeight;
        std::function<std::optional<QRectF>(const QString& rowId)> rowContentRect;
    };
    // What it asks of the view: to run its frames (the button springs).
    struct Asks {
        std::function<void()> animate;
    };
    struct Children {
        DrawingSlots* drawings = nullptr;
        ActivitySlot* slot = nullptr;
        ToEndButton* toEnd = nullptr;
    };

    TranscriptWidgets(QWidget& viewport, Theme& theme, Clock& clock, RowHost& host, TranscriptLayouts& rows,
                      const TranscriptScroller& scroll, TranscriptPainter& painter, Children children, Reads reads,
                      Asks asks);
    ~TranscriptWidgets();

    void placeWidgets();
    // The drawings of the painted rows in view, where they stand in the
    // viewport (rows still entering paint theirs when they have arrived).
    void placeDrawings();
    void placeOverlays();
    // Every row laid out around the view tells the selection where it
    // stands, in the column's own coordinates: they move with the content,
    // not with the scroll.
    void reportFrames(TranscriptSelection& selection);

    QWidget* rowWidget(const QString& rowId) const { return m_rowWidgets.value(rowId); }
    // The row whose card holds `widget`, if any.
    QString rowHolding(const QWidget* widget) const;
    // The rings on the cards follow the keyboard's row.
    void ring();
    // A reader was told the keyboard is on the row's card.
    void told(const QString& rowId);
    // The jump-to-latest button's spring, running or not.
    bool toEndMoving() const;

private:
    void placeEntrance(QWidget* widget, const ChatRow& row, QSizeF size);
    // The button's spring, 0 gone to 1 shown.
    double toEndProgress() const;
    static void markRinged(QWidget* rowWidget, bool ringed);

    QWidget& m_viewport;
    Theme& m_theme;
    Clock& m_clock;
    RowHost& m_host;
    TranscriptLayouts& m_layouts;
    const TranscriptScroller& m_scroll;
    TranscriptPainter& m_painter;
    Children m_children;
    Reads m_reads;
    Asks m_asks;
    QHash<QString, QWidget*> m_rowWidgets;
    QHash<size_t, QList<QWidget*>> m_pool;
    // The cards a reader was last told the keyboard was on, whose widgets
    // stay for it (hidden) when their rows leave the view.
    std::unique_ptr<ToldCards> m_toldCards;
    double m_toEndFrom = 0;
    double m_toEndTo = 0;
    qint64 m_toEndStart = 0;
};

} // namespace pelmar
