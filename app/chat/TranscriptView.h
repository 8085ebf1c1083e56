#pragma once

#include "app/chat/RowFacts.h"
#include "app/chat/TranscriptParts.h"
#include "app/chat/TranscriptToEnd.h"
#include "app/render/MessageActions.h"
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

namespace pelmar {

class ActivitySlot;
class AppStore;
class ChatControl;
class Clock;
class DrawingSlots;
class FrameTicks;
class PeekCatcher;
class Theme;
class TranscriptFollower;
class TranscriptInput;
class TranscriptLayouts;
class TranscriptPainter;
class TranscriptReader;
class TranscriptScroller;
class TranscriptSelection;
class TranscriptWidgets;

// What find in chat hands the transcript: the lower-cased query and the
// current match.
struct FindOnScreen {
    QString needle;
    std::optional<ChatFind::Match> current;
    bool operator==(const FindOnScreen&) const = default;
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
// The view composes parts of its own, each reading only what it is handed:
// the rows with their heights and layouts (TranscriptLayouts), how they
// follow the store (TranscriptFollower), where they stand and how the view
// scrolls (TranscriptScroller), what paints them (TranscriptPainter), what
// stands over them (TranscriptWidgets), the pointer and the keyboard
// (TranscriptInput), and what assistive technology is told
// (TranscriptReader). The view wires them to the chat and to each other.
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
    QWidget* rowWidget(const QString& rowId) const;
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
    const QString& focusRow() const;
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
    // The parts, made and wired to each other (TranscriptWiring.cpp).
    void makeParts(ChatControl& control);
    void followChat(ChatControl& control);
    QList<ChatRow> readRows() const;
    void refreshDerived();
    void onOpenThreadChanged();
    // Once the open thread's rows are shown: to the message asked for, or
    // to the newest.
    void landInThread();
    void refreshActivity();
    RowInput inputFor(qsizetype index) const;
    double topInset() const;
    double columnWidth() const;
    void relayout(std::optional<bool> priorPinned = std::nullopt);
    void tick();

    // The accessible list, answered by the reader.
    QString listName() const override;
    QWidget* accessibleSurface() const override { return viewport(); }
    qsizetype accessibleCount() const override;
    Entry accessibleEntry(qsizetype index) const override;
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
    // The bubble a row's quote names, when the chat shows it: what a row's
    // input tells it of the bubbles shown, while the input is in use.
    mutable QSet<QString> m_quotedShown;
    std::optional<Agent> m_agent;
    bool m_everShown = false;
    // The column's width and the view's size it was worked out for.
    mutable QSize m_columnFor;
    mutable double m_column = 0;
    bool m_settingBar = false;
    // A thread just opened whose rows the store has not laid out yet: what
    // the view shows meanwhile is not the thread, and the thread's rows,
    // when they come, are its history rather than arrivals.
    bool m_threadRowsAwaited = false;

    // Children.
    TranscriptSelection* m_selection = nullptr;
    DrawingSlots* m_drawings = nullptr;
    ActivitySlot* m_slot = nullptr;
    ToEndButton* m_toEnd = nullptr;
    PeekCatcher* m_peek = nullptr;
    FrameTicks* m_frames = nullptr;
    std::unique_ptr<RowHost> m_host;

    // The parts.
    std::unique_ptr<TranscriptLayouts> m_layouts;
    std::unique_ptr<TranscriptScroller> m_scroll;
    std::unique_ptr<TranscriptPainter> m_painter;
    std::unique_ptr<TranscriptFollower> m_follower;
    std::unique_ptr<TranscriptWidgets> m_widgets;
    std::unique_ptr<TranscriptInput> m_input;
    std::unique_ptr<TranscriptReader> m_reader;
};

} // namespace pelmar
