#pragma once

#include "app/render/TranscriptRules.h"

#include <QRectF>
#include <QString>

#include <functional>
#include <optional>

class QWheelEvent;

namespace pelmar {

class Clock;
class Theme;
class TranscriptLayouts;

// Where a transcript's rows stand and how it scrolls. The position is a row
// and an offset from its top, so rows laid out, loaded or replaced above it
// never move what the user reads; while pinned it follows the end, and the
// pin rule decides, as the rows and the view change, whether it still
// does. A scroll to a row or to the end runs as an animation on the clock,
// stepped each time the view lays out. It reads the rows' heights, and of
// the view only the room around the rows.
class TranscriptScroller {
public:
    enum class Curve { spring, easeInOut };
    // What it reads of the view, in pixels: the viewport's height, the
    // width of the column the rows stand in, the room the header and the
    // composer cover, and the activity line's height below the rows.
    struct Room {
        std::function<double()> viewHeight;
        std::function<double()> columnWidth;
        std::function<double()> topInset;
        std::function<double()> bottomInset;
        std::function<double()> slotHeight;
    };
    // What it asks of the view: to lay out again (with the pinning before
    // the change, when the change made it), and to show that the view was
    // pinned or let go, or that the count of unseen messages changed.
    struct Asks {
        std::function<void(std::optional<bool> priorPinned)> relayout;
        std::function<void()> pinnedChanged;
        std::function<void(int unseen)> unseenChanged;
    };

    TranscriptScroller(Theme& theme, Clock& clock, TranscriptLayouts& rows, Room room, Asks asks);

    // Where things stand, in pixels: the insets, the column and the
    // content (the rows centred in it, between its gutters), the rows' tops
    // in the column's own coordinates, and a row in the viewport.
    double viewHeight() const { return m_room.viewHeight(); }
    double topInset() const { return m_room.topInset(); }
    double bottomInset() const { return m_room.bottomInset(); }
    double slotHeight() const { return m_room.slotHeight(); }
    double columnWidth() const { return m_room.columnWidth(); }
    double gutter() const;
    double contentWidth() const;
    double contentWidthPt() const;
    double contentHeight() const;
    double maxTop() const;
    double rowTop(qsizetype index) const;
    std::optional<QRectF> rowRect(const QString& rowId) const;
    // A point of the viewport in the column's coordinates.
    QPointF columnPoint(QPointF viewportPoint) const;

    double top() const { return m_top; }
    bool pinned() const { return m_pinned; }
    int unseen() const { return m_unseen; }
    bool animating() const { return m_animation.has_value(); }

    // The top worked out from the anchor, the end or the animation's step.
    void place();
    // Whether the view still follows the end after a change, which may
    // start the spring that follows it.
    void applyPinRule(bool priorPinned);
    void setPinned(bool pinned);
    // Scrolls to the row's centre, or to the end.
    void startScroll(std::optional<QString> row, Curve curve);
    // To a row asked for (a jump, a find step, a reveal).
    void jumpTo(const std::optional<QString>& rowId);
    void scrollToEnd();
    // By a distance in pixels as the user would (wheel, bar, keys).
    void scrollByUser(double dy);
    // A turn of the wheel or a swipe, as the user's scroll.
    void wheel(QWheelEvent& event);
    // A change of thread ends the scroll that ran.
    void stop() { m_animation.reset(); }
    // After the rows changed: one's own message takes the view to the end,
    // agents' while away count as unseen.
    void rowsAdded(const QString& oldLastId);
    double secondsSince(qint64 ns) const;

private:
    struct Animation {
        double from = 0;
        std::optional<QString> row;
        qint64 startNs = 0;
        double seconds = 0.3;
        Curve curve = Curve::spring;
    };

    void setAnchorFromTop(double top);
    double animationTarget(const Animation& animation) const;
    bool userScrolling() const;
    void setUnseen(int unseen);

    Theme& m_theme;
    Clock& m_clock;
    TranscriptLayouts& m_rows;
    Room m_room;
    Asks m_asks;
    // The row the view is held by (an id, since rows come and go above it)
    // and how far into it the top stands.
    QString m_anchor;
    double m_anchorOffset = 0;
    bool m_pinned = true;
    double m_top = 0;
    std::optional<Animation> m_animation;
    Transcript::Bottom m_bottom;
    bool m_hasBottom = false;
    double m_resizedUntil = -1;
    qint64 m_lastUserNs = -1;
    Qt::ScrollPhase m_phase = Qt::NoScrollPhase;
    int m_unseen = 0;
};

} // namespace pelmar
