#pragma once

#include "app/sidebar/AgentRow.h"
#include "app/sidebar/SidebarBlocks.h"
#include "app/sidebar/SidebarDrops.h"
#include "app/sidebar/SidebarMenus.h"
#include "app/ui/AccessibleRows.h"
#include "app/ui/list/PaintedList.h"
#include "core/base/CancelToken.h"

#include <QHash>
#include <QPointer>
#include <QSet>

#include <QLineEdit>

#include <qcorotask.h>

#include <optional>
#include <utility>

class QMenu;
class QTimer;
class QPainter;
class QVariantAnimation;

namespace pelmar {

class AgentEditing;
class AgentRoster;
class ChatBook;
class Clock;
class NewChatState;
class ServiceLink;
class SidebarStore;
class Sleeper;
struct KeyHooks;

// What the list reads: the roster, all the rows draw and read; the pins
// and sections; the agents' edits (a rename); whether the user reached a
// computer, for the empty texts; the chats, for the drafts the rows show
// and the chat a row opens; what its rows' and sections' menus act on; the
// theme, the window's selection, the sidebar's state, the clock its rows'
// times are worded by and the new-chat state its draft row follows.
struct AgentListModels {
    const AgentRoster& roster;
    SidebarStore& sections;
    AgentEditing& edits;
    const ServiceLink& link;
    ChatBook& chats;
    SidebarMenuModels menus;
    Theme& theme;
    WindowState& window;
    SidebarState& sidebar;
    Clock& clock;
    NewChatState& newChat;
    // The window's composer, for Return on the open chat's row.
    KeyHooks& keys;
    // What the draft previews' beat waits on, so tests pace it.
    Sleeper& sleeper;
};

// The scrolling middle of the sidebar: the pin grid, the new-chat draft
// row, the sections or the flat list of agents, the hidden agents footer
// and the empty texts; in the rail, only pictures. It is one painted view:
// what it shows is derived once per change of the roster, the pins, the
// sections or the folded set, laid out as values by width, and only what
// meets the viewport is painted and hit-tested. A change of one agent
// repaints that agent's row alone. The rename fields are real line edits,
// over their row only while it is renamed.
//
// It keeps the window's selection and the multiple selection inside the
// listed agents as the order changes, and scrolls to the agent a keyboard
// cycle reaches.
//
// In the full form it has two drop areas for the sidebar's own drags: the
// pin grid (or its empty zone) and the list block under it. Rows, tiles and
// user section headers start drags and open their menus.
//
// Its items are the rows of a painted list (each spanning down to the next
// item), so only what meets the part painted is painted and the item under
// the pointer is found by its height. To assistive technology it is a list
// holding, for the whole list (on screen or not), one item per agent row
// ("Ada", or "Ada, Unread activity", with its title and second line as the
// description; selected while its chat is open), the "Pinned agents" group
// of pin tiles, the section headers (the name, "Folded" or "Open"),
// "Hidden Agents, N" and the empty texts. Rows, tiles and headers press and
// show their menus as a click and a right click do.
class AgentList final : public PaintedList, public AccessibleRows {
    Q_OBJECT

public:
    explicit AgentList(const AgentListModels& models, QWidget* parent = nullptr);
    ~AgentList() override;

    bool rail() const { return m_rail; }
    void setRail(bool rail);

    const SidebarBlocks& blocks() const { return m_blocks; }
    const SidebarListLayout& listLayout() const { return m_layout; }
    // The texts the row of an agent shows now.
    AgentRow::Face face(const QString& agentId) const;
    // Where an agent's row or tile is, in the viewport's pixels.
    std::optional<QRect> agentRect(const QString& agentId) const;
    // Where an item is, in the viewport's pixels.
    QRect itemRect(qsizetype index) const;
    // The open rename field, if any.
    QLineEdit* renameField() const { return m_field; }
    // The tooltip at a viewport point: a row's whole second line over it;
    // empty elsewhere.
    QString toolTipAt(const QPoint& point);
    // How many times the list was derived and laid out (tests, benchmarks).
    int derivations() const { return m_derivations; }
    // Re-derives the list from the store now (benchmarks).
    void rederive();
    // How many times the list was painted (tests, benchmarks).
    int paints() const { return m_paints; }
    // A section's rows fading in as it unfolds or out as it folds: the
    // section, and how much of its rows shows now. None while nothing fades.
    std::optional<std::pair<QString, qreal>> foldFade() const;

    // The drop targets a drag shows now.
    const std::optional<ListTarget>& listTarget() const { return m_listTarget; }
    const std::optional<PinTarget>& pinTarget() const { return m_pinTarget; }
    // Pops up the menu of what is under a viewport point (a row, a tile or
    // a user section's header); none elsewhere. Deleted once closed.
    QMenu* openMenuAt(const QPoint& point, const QPoint& globalPoint);

    // The keyboard's place in the list (the arrows move it, Return or Space
    // acts on it, the menu key opens its menu): an item, and in the pin
    // grid a tile's agent. The focused part wears the focus ring.
    struct Spot {
        SidebarItem::Kind kind = SidebarItem::Kind::row;
        // The agent of a row or tile, the section of a header; empty for
        // the rest.
        QString id;
        bool operator==(const Spot&) const = default;
    };
    const std::optional<Spot>& focusSpot() const { return m_focusSpot; }
    // The parts the keyboard stops at, top to bottom.
    QList<Spot> focusStops() const;
    // Where a part is, in the viewport's pixels; none when it isn't laid out.
    std::optional<QRect> spotRect(const Spot& spot) const;
    // Acts on a part as a click does, and opens its menu.
    void activateSpot(const Spot& spot);
    QMenu* openSpotMenu(const Spot& spot);
    // Grows with every layout pass (the accessible view's cache key).
    quint64 layoutPasses() const { return m_layoutPasses; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void paintUnder(QPainter& painter, const QRect& dirty) override;
    void paintRow(QPainter& painter, qsizetype item, const QRectF& span) override;
    void paintOver(QPainter& painter, const QRect& dirty) override;
    void scrolled() override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // What a point meets: an item, and within a grid its tile's agent.
    struct Hit {
        qsizetype item = -1;
        QString agent;
        // The all-hidden text's button.
        bool button = false;
        bool operator==(const Hit&) const = default;
    };

    void relayout();
    void agentChanged(const QString& id);
    // The drafts changed since the last beat, shown on the draft write's
    // rhythm: a row whose second line changed repaints that line alone.
    void showDrafts();
    static QCoro::Task<> showDraftsAfterBeat(QPointer<AgentList> list, Sleeper& sleeper, CancelToken beat);
    void repaintAgent(const QString& id);
    void forgetFace(const std::optional<QString>& id);
    Hit hitAt(const QPoint& point) const;
    void setHover(const Hit& hit);
    void activate(const Hit& hit, Qt::KeyboardModifiers modifiers);
    void followRenaming();
    void followFolds();
    // The items of the fading section's rows (first, end), when one fades.
    std::pair<qsizetype, qsizetype> foldedItems() const;
    void closeField();
    void finishField(bool commit);
    void scrollToCycle();
    double offset() const;
    // A viewport point in the list's own space (points).
    QPointF toList(const QPointF& point) const;
    QRectF toViewport(const QRectF& rect) const;
    // The drop area at a point of the list's space, and its targets there.
    enum class Area { none, pins, list };
    Area areaAt(const QPointF& at) const;
    struct Targets {
        Area area = Area::none;
        std::optional<ListTarget> list;
        std::optional<PinTarget> pins;
    };
    Targets targetsAt(const QPointF& at) const;
    void setTargets(const std::optional<ListTarget>& list, const std::optional<PinTarget>& pins);
    QRectF targetRect(const std::optional<ListTarget>& list, const std::optional<PinTarget>& pins) const;
    void startDrag(const Hit& hit);
    // The keyboard's part (AgentListKeys.cpp).
    void setFocusSpot(const std::optional<Spot>& spot);
    // The open chat's part: the draft row while a new chat is drafted, else
    // the selected agent's row or tile; none when it is not laid out.
    std::optional<Spot> openChatSpot() const;
    // The keyboard's part follows the chat that opens, whatever opened it,
    // so that the keys in the list start from the chat the person sees.
    void followOpenChat();
    // After a layout pass: the keyboard's part, when it is no longer laid
    // out, moves to what stands for it now (the same agent's row, tile or
    // rail picture; the header of the folded section holding it), else
    // to the list itself.
    void followFocusSpot();
    // Moves to the next agent whose name starts with what was typed;
    // whether the key was used.
    bool typeAhead(const QList<Spot>& stops, const QString& typed);
    static constexpr qint64 typeAheadPauseNs = 1'000'000'000;
    void paintFocusSpot(QPainter& painter);
    Hit hitOf(const Spot& spot) const;

    // What the list tells assistive technology (AgentListReading.cpp). A
    // part is known by its kind and id; a tile is a part of the grid.
    static Key keyOf(const Spot& spot);
    static std::optional<Spot> spotOf(const Key& key);
    // The pin tiles shown, in order.
    QList<Spot> tiles() const;
    const QList<Spot>& readParts() const;
    void tellFocus();
    void tellSelection(const QString& agentId);
    QString listName() const override;
    QWidget* accessibleSurface() const override { return viewport(); }
    qsizetype accessibleCount() const override { return readParts().size(); }
    Entry accessibleEntry(qsizetype index) const override { return {keyOf(readParts()[index]).row}; }
    std::optional<quint64> entriesKey() const override { return m_layoutPasses; }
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
    std::optional<Key> focusKey() const override;

    AgentListModels m_models;
    bool m_rail = false;
    SidebarBlocks m_blocks;
    SidebarListLayout m_layout;
    mutable QHash<QString, AgentRow::Face> m_faces;
    QSet<QString> m_draftsChanged;
    // Cancelled when the list goes, ending a beat still waiting.
    CancelToken m_draftBeat;
    // The rows' times by last activity, worded once a minute: an agent's
    // change words its row again, mostly at the same time.
    mutable QHash<double, std::optional<QString>> m_stamps;
    mutable qint64 m_faceMinute = -1;
    QHash<QString, QSizeF> m_tileSizes;
    quint64 m_lookGeneration = 0;
    Hit m_hover;
    Hit m_pressed;
    QPoint m_pressPoint;
    // The frames the drops read and the pins' ids in grid order.
    DropPlaces m_places;
    QStringList m_pinIds;
    std::optional<ListTarget> m_listTarget;
    std::optional<PinTarget> m_pinTarget;
    int m_paints = 0;
    int m_derivations = 0;
    bool m_shownOnce = false;
    // The rename field and what it renames.
    QPointer<QLineEdit> m_field;
    QString m_fieldId;
    bool m_fieldSection = false;
    QString m_fieldInitial;
    bool m_fieldDone = false;
    std::optional<Spot> m_focusSpot;
    // What was typed to find an agent by name, and when its last key came
    // (the clock's uptime): a pause starts a new search.
    QString m_typed;
    qint64 m_typedAtNs = 0;
    quint64 m_layoutPasses = 0;
    // The parts read out, for the layout pass they were read at.
    mutable QList<Spot> m_readParts;
    mutable std::optional<quint64> m_readPartsFor;
    // While a paint runs: the part painted and the fading section's items.
    QRect m_paintDirty;
    std::pair<qsizetype, qsizetype> m_paintFade{-1, -1};
    // The folded sections last laid out, and the section fading now: its
    // rows stay listed while they fade out, and are listed at once to fade
    // in.
    QSet<QString> m_folded;
    struct Fold {
        QString section;
        bool opening = false;
    };
    std::optional<Fold> m_fold;
    qreal m_foldShown = 1;
    QVariantAnimation* m_foldFade = nullptr;
};

} // namespace pelmar
