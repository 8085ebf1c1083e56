#pragma once

#include "app/chat/RowFacts.h"
#include "app/chat/TranscriptParts.h"
#include "app/render/TranscriptRow.h"
#include "app/render/SeenRows.h"
#include "app/render/TranscriptRules.h"
#include "app/ui/AccessibleRows.h"
#include "app/ui/list/HeightCache.h"
#include "app/ui/list/ListKeys.h"
#include "app/ui/list/VirtualRows.h"
#include "core/agents/Agent.h"
#include "core/store/StoreValues.h"
#include "core/transcript/ChatFind.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QHash>
#include <QPointer>
#include <QSet>

#include <memory>
#include <optional>
#include <vector>

class QPainter;

namespace pelmar {

class ActivitySlot;
class AppStore;
class ChatControl;
class Clock;
class DrawingSlots;
class FrameTicks;
class KeptBands;
class PeekCatcher;
class Theme;
class ToldCards;
class TranscriptLayouts;
class TranscriptScroller;
class TranscriptSelection;

// What find in chat hands the transcript: the lower-cased query and the
// current match.
struct FindOnScreen {
    QString needle;
    std::optional<ChatFind::Match> current;
    bool operator==(const FindOnScreen&) const = default;
};

// The round "Jump to latest" button with the count of unseen messages.
class ToEndButton final : public QAbstractButton {
    Q_OBJECT

public:
    ToEndButton(Theme& theme, QWidget* parent);
    int count() const { return m_count; }
    void setCount(int count);
    QString accessibleValue() const;
    QSize sizeHint() const override;
    // Where its coming or going stands.
    void setLook(const Transcript::ToEndLook& look);
    const Transcript::ToEndLook& look() const { return m_look; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme& m_theme;
    int m_count = 0;
    Transcript::ToEndLook m_look;
};

// The scrolling column of one chat: its main line, or the open reply
// thread. The position is a row and an offset from its top, so rows laid
// out, loaded or replaced above it never move what the user reads; while
// pinned it follows the end. Heights are kept in a Fenwick tree, measured
// for rows within a screen of the view and guessed from each row's kind and
// text length for the rest, and cached by row id, width and look; rows
// paint from cached layouts, and rows with controls get widgets only while
// in view. The view keeps its own copy of the rows and follows each change
// the store announces by its range, so a patched row costs that row alone.
//
// To assistive technology it is a list of the rows on screen, in reading
// order. A painted row is an element of its own: its words as name and
// text ("Ada: Morning!", "New messages", a day stamp), its time as
// description, its clickable places as buttons inside it (the author's
// "Open Ada's chat", "Remove your 👍 reaction", "View thread, 2 replies", a
// picture), and a message's commands as actions ("Add reaction", "Reply",
// "Start a thread", "Copy", "Open <name>" for each agent its text
// mentions). A row with controls (a card) is its widget. Then the
// jump-to-latest button and the activity line. An agent's message
// arriving at the end of the chat shown is announced once written out.
class TranscriptView final : public QAbstractScrollArea, public AccessibleRows {
    Q_OBJECT

public:
    // `kinds` draws each case of row; it outlives the view.
    TranscriptView(TranscriptParts parts, const TranscriptRows& kinds, ChatControl& control, QString agentId,
                   QWidget* parent = nullptr);
    ~TranscriptView() override;

    const QString& agentId() const { return m_agentId; }
    const std::optional<QString>& threadRoot() const { return m_threadRoot; }
    void setFind(const std::optional<FindOnScreen>& find);

    bool pinned() const;
    int unseen() const;
    ToEndButton* toEndButton() const { return m_toEnd; }
    ActivitySlot* activitySlot() const { return m_slot; }
    // The chat's selection across messages: a drag over the rows makes it,
    // a click or a change of thread ends it, and so does leaving.
    TranscriptSelection* selection() const { return m_selection; }
    // Scrolls to the end and follows it (the button's action).
    void scrollToEnd();

    // For tests and benchmarks: the scroll top and content height (pixels),
    // how many rows were laid out so far, which rows are entering, where a
    // row stands in the viewport, and the widget shown for a row.
    double scrollTop() const;
    double contentHeight() const;
    qsizetype layoutCount() const;
    bool isEntering(const QString& rowId) const;
    std::optional<QRectF> rowRect(const QString& rowId) const;
    QWidget* rowWidget(const QString& rowId) const { return m_rowWidgets.value(rowId); }
    // The web views that draw the rows' diagrams and maths.
    DrawingSlots* drawings() const { return m_drawings; }
    // The painted layout of a row (laid out when it was not yet).
    const RowLayout* rowLayout(const QString& rowId);
    // Where a painted row's content stands in the viewport.
    std::optional<QRectF> rowContentRect(const QString& rowId);
    const QList<ChatRow>& rows() const;
    // Lays out what is due and brings animations to the clock's now.
    void settle();
    // Scrolls by a distance in pixels as the user would (wheel, bar).
    void scrollByUser(double dy);
    // The time a row shows during a peek.
    std::optional<double> rowTime(qsizetype index) const;
    // What the row says to a screen reader.
    QString rowAccessibleText(const QString& rowId);

    // The keyboard's row (the arrows move it, Return opens it, the menu key
    // opens its menu), and the rows on screen now, top to bottom.
    const QString& focusRow() const { return m_focusRow; }
    void setFocusRow(const QString& rowId);
    QList<qsizetype> rowsOnScreen() const;
    // What Return and the menu key do on a row.
    void openRow(const QString& rowId);
    void showRowMenu(const QString& rowId);
    // A message row's bubble in the viewport, where the bar and menus the
    // keyboard opens for it stand, as they do for the pointer; empty when
    // the row is not on screen.
    QRect bubbleSpot(const QString& rowId);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // Tab from a card's row goes into that card's controls, Shift+Tab from
    // its first control back to the row; a control taken from under the
    // keyboard (an answered card's) leaves it on the row.
    bool focusNextPrevChild(bool next) override;

private:
    // The row whose card holds `widget`, if any.
    QString rowHolding(const QWidget* widget) const;
    // A card's controls that Tab stops at, in the order it goes.
    static QList<QWidget*> cardStops(QWidget* card);


    // A row replaced alone, with the geometry from before, so that only
    // what it covers is painted again.
    struct Patch {
        qsizetype row = 0;
        double top = 0;
        double rowTop = 0;
        double height = 0;
        quint64 changes = 0;
        // How far down the row's content paints as it did before.
        double unchanged = 0;
        // The heights' count of changes before the row's own.
        quint64 changesBefore = 0;
    };
    // What the pixels on screen (with the updates asked for) were painted
    // from, so that a move of the view by whole pixels can move them.
    struct Shown {
        // A row on screen: its id and where it stood in the column.
        struct Row {
            QString id;
            double top = 0;
            double height = 0;
        };
        double top = 0;
        double inset = 0;
        QSize size;
        quint64 changes = 0;
        qreal width = 0;
        quint64 generation = 0;
        QList<Row> rows;
    };

    // Rows.
    QList<ChatRow> readRows() const;
    void reloadRows();
    void onRowsChanged(const RowsChange& change);
    void finishRowsChange(const QString& oldLastId, bool idsChanged);
    void refreshDerived();
    // Tells the arrivals what the chat shows before its first change.
    void noteArrivalsBaseline();
    QString arrivalsKey() const;
    void onRunFlagsChanged(const QStringList& entryIds);
    void onOpenThreadChanged();
    // Once the open thread's rows are shown: to the message asked for, or
    // to the newest.
    void landInThread();
    void refreshActivity();
    // Rows draw other agents than the chat's (the pictures of an exchange
    // row, a group's writers): when the roster changes how one looks, the
    // rows shown are laid out and painted again. `id` is the one agent
    // changed, none the whole roster.
    void noteAgentLooks(const std::optional<QString>& id);
    RowInput inputFor(qsizetype index) const;
    qreal heightFor(qsizetype index);
    const RowLayout* layoutFor(qsizetype index);
    void dropCached(const QString& rowId);
    qsizetype indexOf(const QString& rowId) const;

    // Geometry.
    double topInsetPx() const;
    double topInset() const;
    double bottomInset() const;
    double slotHeight() const;
    double columnWidthPx() const;
    double gutterPx() const;
    double contentWidthPx() const;
    double maxTop() const;
    double rowTop(qsizetype index) const;
    void relayout(std::optional<bool> priorPinned = std::nullopt);
    void repaintChanged();
    // Moves the pixels shown when only the view moved, by whole pixels,
    // since they were painted (and the patched row, if any, changed), and
    // says so; or says that nothing moved or changed at all, or that what
    // is shown must be painted again.
    enum class ShownStep { repaint, moved, same };
    ShownStep scrollShown(const std::optional<Patch>& patch);
    // With the view where it stood: from how far down the column (in its
    // own coordinates) the rows on screen may differ from those shown, when
    // every row above that stands, sized and laid out, as it was shown.
    std::optional<double> changedFrom(const Shown& shown) const;
    QList<Shown::Row> shownRows() const;
    // What of the viewport a patched row is painted again in: from a little
    // above the first part that changed (glyphs reach a few pixels past
    // their line) to the row's end, or to the view's when it grew or
    // shrank or `toEnd`.
    QRect patchRepaint(const Patch& patch, bool toEnd) const;
    void measureAround();
    void placeWidgets();
    void placeDrawings();
    void placeEntrance(QWidget* widget, const ChatRow& row, QSizeF size);
    void placeOverlays();
    void reportFrames();
    double secondsSince(qint64 ns) const;
    // The jump-to-latest button's spring, 0 gone to 1 shown.
    double toEndProgress() const;
    bool toEndMoving() const;
    void tick();
    // The pointer over painted rows: hover, cursor, tooltips and clicks.
    bool rowPointerEvent(QEvent* event);
    std::optional<std::pair<qsizetype, QRectF>> paintedRowAt(QPointF point);
    void leaveRow();
    // The rows, the keyboard's ring and the times that peek in, over the
    // ground, where `asked` is to be painted.
    void paintRows(QPainter& painter, const QRegion& asked);
    // The keyboard's row (TranscriptKeys.cpp).
    void paintFocusRow(QPainter& painter);
    void stepFocusRow(ListKeys::Move move);
    // A control of a card that Tab reaches scrolls into view.
    void followKeyboardIntoRows();

    // What the view tells assistive technology (TranscriptReading.cpp).
    // Tells which row the keyboard is on (a card's row is its card), and
    // marks the card the ring is on.
    void tellFocus();
    static void markRinged(QWidget* rowWidget, bool ringed);
    // After the rows changed: announces an agent's message that arrived at
    // the end of the chat shown (once it is written out). `freshChat`: the
    // rows are another chat's, all taken as heard.
    void tellArrivals(bool freshChat);
    // What a row says: a message with its author ("Ada: Morning!", "You:
    // Thanks"), else the row's own words or its clickable places'.
    // The words of a widget row that reads as one of the rows; empty for
    // any other.
    QString spokenWidget(const QString& rowId) const;
    QString spokenRow(const QString& rowId) const;
    // A row's layout, laid out on first ask as a paint would.
    const RowLayout* readLayout(qsizetype index) const;
    QString listName() const override;
    QWidget* accessibleSurface() const override { return viewport(); }
    qsizetype accessibleCount() const override;
    Entry accessibleEntry(qsizetype index) const override { return m_readEntries.value(index); }
    qsizetype partCount(const QString& row) const override;
    QString partId(const QString& row, qsizetype index) const override;
    bool holds(const Key& key) const override;
    QAccessible::Role elementRole(const Key& key) const override;
    QString elementText(const Key& key, QAccessible::Text kind) const override;
    QRect elementRect(const Key& key) const override;
    QAccessible::State elementState(const Key& key) const override;
    QStringList elementActions(const Key& key) const override;
    void doElementAction(const Key& key, const QString& action) override;
    QStringList elementKeys(const Key& key, const QString& action) const override;
    bool plainActionNames(const Key& key) const override { return key.part.isEmpty(); }
    bool readsAsText(const Key& key) const override { return key.part.isEmpty(); }
    std::optional<Key> focusKey() const override;

    TranscriptParts m_parts;
    Theme& m_theme;
    Clock& m_clock;
    AppStore& m_store;
    ChatControl& m_control;
    const TranscriptRows& m_kinds;
    QString m_agentId;
    std::optional<QString> m_threadRoot;
    std::optional<FindOnScreen> m_find;

    // The rows with their heights and layouts, and where they stand.
    std::unique_ptr<TranscriptLayouts> m_layouts;
    std::unique_ptr<TranscriptScroller> m_scroll;
    // The bubble a row's quote names, when the chat shows it: what a row's
    // input tells it of the bubbles shown, while the input is in use.
    mutable QSet<QString> m_quotedShown;
    std::optional<Agent> m_agent;
    // How each agent of the roster looks, by id (see noteAgentLooks).
    QHash<QString, size_t> m_agentLooks;
    bool m_everShown = false;
    // The column's width and the view's size it was worked out for.
    mutable QSize m_columnFor;
    mutable double m_column = 0;
    bool m_settingBar = false;
    double m_toEndFrom = 0;
    double m_toEndTo = 0;
    qint64 m_toEndStart = 0;

    // Arrivals and entrances. The arrivals learn what a chat shows only
    // when its list of ids first changes.
    Transcript::Arrivals m_arrivals;
    bool m_arrivalsNoted = false;
    // The ids of the rows come since the arrivals were last noted.
    QStringList m_arrivalsBrought;
    QString m_rowsKey;
    // A thread just opened whose rows the store has not laid out yet: what
    // the view shows meanwhile is not the thread, and the thread's rows,
    // when they come, are its history rather than arrivals.
    bool m_threadRowsAwaited = false;
    // A change announced in several parts: the last row before it began.
    std::optional<QString> m_seriesLast;
    bool m_seriesIdsChanged = false;
    std::optional<Patch> m_patch;
    std::optional<Shown> m_shown;
    // The relayout is an animation's frame (or a settle), which repaints
    // only what it changed.
    bool m_frame = false;
    QHash<QString, double> m_enteredAt;
    QList<qsizetype> m_replaced;
    QHash<QString, qint64> m_entranceStart;
    // Rows whose entrance ended this frame: painted once more, settled.
    QStringList m_entered;
    std::optional<QString> m_litFading;
    qint64 m_litFadeStart = 0;

    // The selection across messages, and the press a drag starts from (in
    // its coordinates: the scrolled column, below the top inset).
    TranscriptSelection* m_selection = nullptr;
    std::optional<QPointF> m_press;
    bool m_dragging = false;

    // Children.
    DrawingSlots* m_drawings = nullptr;
    ActivitySlot* m_slot = nullptr;
    ToEndButton* m_toEnd = nullptr;
    PeekCatcher* m_peek = nullptr;
    FrameTicks* m_frames = nullptr;
    QHash<QString, QWidget*> m_rowWidgets;
    QHash<size_t, QList<QWidget*>> m_pool;
    // The cards a reader was last told the keyboard was on, whose widgets
    // stay for it (hidden) when their rows leave the view.
    std::unique_ptr<ToldCards> m_toldCards;
    // What was painted under the glass, kept while the view glides.
    std::unique_ptr<KeptBands> m_kept;
    std::unique_ptr<RowHost> m_host;
    QString m_pointerRow;
    QString m_pressRow;
    QPointF m_pressPoint;
    QString m_focusRow;
    // The rows a screen reader was told of (or that were there before it
    // could be), and agent messages still being written, told when done.
    SeenRows m_heard;
    QSet<QString> m_heardWhenDone;
    // What assistive technology was last told the view holds.
    mutable QList<Entry> m_readEntries;
};

} // namespace pelmar
