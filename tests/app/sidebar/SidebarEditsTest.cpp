// The sidebar's edits: drops on the pin grid and the list, the row and
// section menus, the selection bar, the delete confirmations, the hidden
// agents sheet and the closing of sheets by outside clicks.
#include "app/ui/Announcer.h"
#include "app/ui/AccessibleList.h"
#include "app/shell/ViewParts.h"
#include "app/ui/SheetRoom.h"
#include "app/sidebar/AgentList.h"
#include "app/sidebar/private/HiddenAgentsSheet.h"
#include "app/sidebar/private/SelectionBar.h"
#include "app/sidebar/Sidebar.h"
#include "app/sidebar/SidebarDrops.h"
#include "app/sidebar/SidebarMenus.h"
#include "app/state/KeyHooks.h"
#include "app/state/OverlayFlags.h"
#include "app/state/PaneState.h"
#include "app/state/SidebarState.h"
#include "app/state/WindowState.h"
#include "app/ui/Controls.h"
#include "app/ui/OutsideClickCatcher.h"
#include "core/base/Detach.h"
#include "core/gateway/GatewayError.h"
#include "core/sidebar/SidebarSections.h"

#include "app/AppHarness.h"
#include "core/store/AgentRoster.h"
#include "core/store/ServiceLink.h"
#include "core/store/SidebarStore.h"
#include "support/FakeBackend.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace SidebarEditsTests {

using namespace pelmar;
using namespace std::chrono_literals;
using Kind = SidebarState::Dragged::Kind;
using Action = SidebarMenuItem::Action;

JSON editsAgent(const QString& id, const QString& name, const QString& extra = {})
{
    JSON::Object object{{"id", id}, {"name", name}};
    if (extra == "group")
        object.insert("isGroup", true);
    else if (extra == "room")
        object.insert("remoteRoom", JSON::object({{"id", "room"}}));
    else if (extra == "hidden")
        object.insert("isHiddenFromSidebar", true);
    return JSON(object);
}

// A sidebar over a scripted backend: agents a–e, groups g1–g3, a remote
// room r and a hidden pinned agent x; the pins and sections the test asks
// for.
struct EditsWorld {
    test::AppHarness h{false};
    std::shared_ptr<test::FakeBackend> backend = std::make_shared<test::FakeBackend>(&h.time);
    QWidget window;
    Sidebar* sidebar = nullptr;

    EditsWorld(const QStringList& pins, const std::optional<QList<SidebarSection>>& sections)
    {
        JSON::Array agents;
        for (const char* id : {"a", "b", "c", "d", "e"})
            agents.append(editsAgent(id, QString(id).toUpper()));
        for (const char* id : {"g1", "g2", "g3"})
            agents.append(editsAgent(id, QString(id).toUpper(), "group"));
        agents.append(editsAgent("r", "Room", "room"));
        agents.append(editsAgent("x", "X", "hidden"));
        const JSON roster = JSON::object({{"agents", agents}});
        backend->answer("listAgents", roster);
        backend->setFallback("listAgents", {roster, {}, {}, {}});
        JSON::Object settings{{"pinnedAgentIds", JSON::fromStrings(pins)}};
        if (sections)
            settings.insert("sidebarSections", SidebarSections::encode(*sections));
        backend->setFallback("rpc:getHostSettings", {JSON(settings), {}, {}, {}});
        test::run(h.service().connect(backend));
        h.advance(10ms);
        sidebar = new Sidebar(sidebarModels(*h.context), &window);
        sidebar->setForm(false, 320);
        window.resize(320, 900);
        sidebar->setGeometry(0, 0, 320, 900);
        window.show();
        h.advance(10ms);
    }

    AppStore& store() { return h.store(); }
    SidebarState& state() { return h.context->sidebar(); }
    AgentList& list() { return *sidebar->list(); }
    // A point of the list (points) in the viewport's pixels.
    QPoint at(const QPointF& point) { return QPoint(int(point.x()), int(point.y()) - list().verticalScrollBar()->value()); }
    QPoint tile(const QString& id) { return at(list().listLayout().tiles.value(id).center()); }
    QPoint section(const QString& id) { return at(list().listLayout().sections.value(id).center()); }
    QStringList userSections()
    {
        QStringList ids;
        for (const SidebarSection& s : SidebarState::movableSections(store()))
            ids.append(s.id);
        return ids;
    }
    QStringList agentsOf(const QString& sectionId)
    {
        for (const SidebarSection& s : h.sidebar().sidebarSections().value_or(QList<SidebarSection>{}))
            if (s.id == sectionId)
                return s.agentIds;
        return {};
    }
    void pick(const QStringList& ids)
    {
        SidebarSelection selection;
        selection.ids = QSet<QString>(ids.begin(), ids.end());
        state().setSelection(selection);
    }
};

// One move and a drop of the sidebar's type at a point; whether each was
// accepted. `internal` sets the sidebar's own drag first.
struct DropOutcome {
    bool moved = false;
    bool dropped = false;
};
DropOutcome dropAt(EditsWorld& w, std::optional<SidebarState::Dragged> internal, const QPoint& point,
                   const QString& payload = {})
{
    if (internal)
        w.state().setDragging(internal);
    QMimeData data;
    data.setData(SidebarState::itemType, (payload.isEmpty() && internal ? internal->id : payload).toUtf8());
    QWidget* viewport = w.list().viewport();
    QDragEnterEvent enter(point, Qt::MoveAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(viewport, &enter);
    QDragMoveEvent move(point, Qt::MoveAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(viewport, &move);
    DropOutcome outcome;
    outcome.moved = move.isAccepted();
    QDropEvent drop(QPointF(point), Qt::MoveAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(viewport, &drop);
    outcome.dropped = drop.isAccepted();
    w.h.advance(50ms);
    return outcome;
}

QList<SidebarSection> editsSections()
{
    return SidebarSections::normalize({{"s1", "One", {"a", "b"}}, {"s2", "Two", {"c"}}, {"s3", "Three", {}}});
}

// ---- Pure targets -------------------------------------------------------------

TEST(SidebarDropTargets, ListHitTable)
{
    const QList<SidebarSection> stored = SidebarSections::normalize({{"s1", "One", {"a"}}, {"s2", "Two", {"b"}}});
    QList<SidebarSections::Shown> shown;
    for (const char* id : {"s1", "s2", "__agents__"})
        shown.append(SidebarSections::Shown{id, id, QString(id) == "__agents__", false, {}});
    DropPlaces places;
    places.sections = {{"s1", QRectF(0, 0, 100, 50)}, {"s2", QRectF(0, 60, 100, 50)},
                       {"__agents__", QRectF(0, 120, 100, 50)}};
    const QPointF inS1(10, 10), inS2(10, 70), inUnassigned(10, 130), gap(10, 55), s1Bottom(10, 50);
    using T = ListTarget;
    struct Case {
        std::optional<SidebarState::Dragged> dragging;
        QPointF at;
        std::optional<ListTarget> want;
    };
    const Case cases[] = {
        {std::nullopt, inS2, std::nullopt},
        // An agent: another section only; Unassigned is where a placeless
        // one already is.
        {{{Kind::agent, "a"}}, inS1, std::nullopt},
        {{{Kind::agent, "a"}}, inS2, T{T::Kind::section, "s2"}},
        {{{Kind::agent, "a"}}, gap, std::nullopt},
        {{{Kind::agent, "a"}}, s1Bottom, std::nullopt},
        {{{Kind::agent, "a"}}, inUnassigned, T{T::Kind::section, "__agents__"}},
        {{{Kind::agent, "z"}}, inUnassigned, std::nullopt},
        // A pin: any section, else the whole list.
        {{{Kind::pin, "a"}}, inS1, T{T::Kind::section, "s1"}},
        {{{Kind::pin, "a"}}, gap, T{T::Kind::list, {}}},
        // A section: the far edge of another user section.
        {{{Kind::section, "s1"}}, inS2, T{T::Kind::line, "s2", T::Edge::bottom}},
        {{{Kind::section, "s2"}}, inS1, T{T::Kind::line, "s1", T::Edge::top}},
        {{{Kind::section, "s1"}}, inS1, std::nullopt},
        {{{Kind::section, "s1"}}, inUnassigned, std::nullopt},
        {{{Kind::section, "gone"}}, inS1, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto got = ListDrop::hitTarget(c.dragging, c.at, shown, places, stored);
        EXPECT_EQ(got, c.want) << (c.dragging ? c.dragging->id.toStdString() : "none") << " at " << c.at.y();
    }
}

TEST(SidebarDropTargets, PinHitTableAndPlaces)
{
    const QStringList pins{"a", "b"};
    DropPlaces places;
    places.tiles = {{"a", QRectF(0, 0, 80, 100)}, {"b", QRectF(88, 0, 80, 100)}};
    const QPointF onA(10, 10), onB(100, 10), between(84, 10);
    EXPECT_EQ(PinDrop::hitTarget(std::nullopt, onB, pins, places), std::nullopt);
    EXPECT_EQ(PinDrop::hitTarget(SidebarState::Dragged{Kind::section, "s1"}, onB, pins, places), std::nullopt);
    EXPECT_EQ(PinDrop::hitTarget(SidebarState::Dragged{Kind::agent, "a"}, between, pins, places), std::nullopt);
    EXPECT_EQ(PinDrop::hitTarget(SidebarState::Dragged{Kind::agent, "c"}, between, pins, places),
              (PinTarget{PinTarget::Kind::grid, {}}));
    EXPECT_EQ(PinDrop::hitTarget(SidebarState::Dragged{Kind::pin, "a"}, onA, pins, places), std::nullopt);
    EXPECT_EQ(PinDrop::hitTarget(SidebarState::Dragged{Kind::pin, "a"}, between, pins, places), std::nullopt);
    EXPECT_EQ(PinDrop::hitTarget(SidebarState::Dragged{Kind::pin, "a"}, onB, pins, places),
              (PinTarget{PinTarget::Kind::tile, "b"}));
    // A tile's place in the stored pins, hidden ones counted.
    EXPECT_EQ(PinDrop::pinPosition({"a", "x", "b", "c"}, "c"), 3);
    EXPECT_EQ(PinDrop::pinPosition({"a", "x", "b", "c"}, "gone"), 4);
}

// ---- Drops on the view ----------------------------------------------------------

TEST(SidebarDrops, PinsTakeTheHoveredTilesPlace)
{
    // x is pinned but hidden: the grid shows a, b, c, d.
    struct Case {
        const char* moved;
        const char* onto;
        QStringList want;
    };
    const Case cases[] = {
        {"a", "c", {"x", "b", "c", "a", "d"}},
        {"d", "b", {"a", "x", "d", "b", "c"}},
    };
    for (const Case& c : cases) {
        EditsWorld w({"a", "x", "b", "c", "d"}, std::nullopt);
        const DropOutcome outcome = dropAt(w, SidebarState::Dragged{Kind::pin, c.moved}, w.tile(c.onto));
        EXPECT_TRUE(outcome.moved && outcome.dropped) << c.moved;
        EXPECT_EQ(w.h.sidebar().pinnedIds(), c.want) << c.moved << " on " << c.onto;
        EXPECT_FALSE(w.state().dragging());
    }
    // Own tile and the gap between tiles: no target, nothing taken.
    EditsWorld w({"a", "b", "c", "d"}, std::nullopt);
    EXPECT_FALSE(dropAt(w, SidebarState::Dragged{Kind::pin, "a"}, w.tile("a")).dropped);
    const QRectF a = w.list().listLayout().tiles.value("a");
    EXPECT_FALSE(dropAt(w, SidebarState::Dragged{Kind::pin, "a"}, w.at({a.right() + 3, a.center().y()})).dropped);
    EXPECT_EQ(w.h.sidebar().pinnedIds(), (QStringList{"a", "b", "c", "d"}));
    // An agent on the grid outside the tiles is pinned last; on a tile it
    // takes that tile's place; an already pinned one has no target.
    EXPECT_TRUE(dropAt(w, SidebarState::Dragged{Kind::agent, "e"}, w.at({a.right() + 3, a.center().y()})).dropped);
    EXPECT_EQ(w.h.sidebar().pinnedIds(), (QStringList{"a", "b", "c", "d", "e"}));
    EXPECT_TRUE(dropAt(w, SidebarState::Dragged{Kind::agent, "g1"}, w.tile("b")).dropped);
    EXPECT_EQ(w.h.sidebar().pinnedIds(), (QStringList{"a", "g1", "b", "c", "d", "e"}));
    EXPECT_FALSE(dropAt(w, SidebarState::Dragged{Kind::agent, "c"}, w.tile("d")).moved);
}

TEST(SidebarDrops, AgentsPinsAndSectionsInTheList)
{
    EditsWorld w({"d"}, editsSections());
    ASSERT_EQ(w.userSections(), (QStringList{"s1", "s2", "s3"}));
    // Three picked, one pinned, dropped on a section: the two unpinned move.
    w.pick({"a", "b", "d"});
    EXPECT_TRUE(dropAt(w, SidebarState::Dragged{Kind::agent, "a"}, w.section("s3")).dropped);
    const QStringList moved = w.agentsOf("s3");
    EXPECT_EQ(QSet<QString>(moved.begin(), moved.end()), (QSet<QString>{"a", "b"}));
    EXPECT_TRUE(w.state().selection().ids.isEmpty());
    EXPECT_EQ(w.h.sidebar().pinnedIds(), QStringList{"d"});

    // An agent on Unassigned leaves every stored section.
    EXPECT_TRUE(dropAt(w, SidebarState::Dragged{Kind::agent, "c"}, w.section("__agents__")).dropped);
    EXPECT_EQ(SidebarSections::sectionOf("c", *w.h.sidebar().sidebarSections()), "__agents__");

    // A pin over the list outside every section lights the list, and is
    // unpinned there keeping its section.
    w.h.sidebar().editSidebarSections(SidebarState::moveAgents({"d"}, "s2"));
    const QRectF block = w.list().listLayout().listBlock;
    const QRectF s1 = w.list().listLayout().sections.value("s1");
    const QPoint gap = w.at({block.center().x(), s1.bottom() + 2});
    w.state().setDragging(SidebarState::Dragged{Kind::pin, "d"});
    QMimeData data;
    data.setData(SidebarState::itemType, "d");
    QDragEnterEvent enter(gap, Qt::MoveAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(w.list().viewport(), &enter);
    QDragMoveEvent move(gap, Qt::MoveAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(w.list().viewport(), &move);
    EXPECT_EQ(w.list().listTarget(), (ListTarget{ListTarget::Kind::list, {}}));
    EXPECT_TRUE(dropAt(w, SidebarState::Dragged{Kind::pin, "d"}, gap).dropped);
    EXPECT_TRUE(w.h.sidebar().pinnedIds().isEmpty());
    EXPECT_EQ(w.agentsOf("s2"), QStringList{"d"});
    EXPECT_FALSE(w.list().listTarget());

    // A section down onto a later one goes after it, up before it; over
    // itself or Unassigned there is no target; the grid refuses it.
    EXPECT_TRUE(dropAt(w, SidebarState::Dragged{Kind::section, "s1"}, w.section("s2")).dropped);
    EXPECT_EQ(w.userSections(), (QStringList{"s2", "s1", "s3"}));
    EXPECT_TRUE(dropAt(w, SidebarState::Dragged{Kind::section, "s3"}, w.section("s2")).dropped);
    EXPECT_EQ(w.userSections(), (QStringList{"s3", "s2", "s1"}));
    EXPECT_FALSE(dropAt(w, SidebarState::Dragged{Kind::section, "s1"}, w.section("s1")).dropped);
    EXPECT_FALSE(dropAt(w, SidebarState::Dragged{Kind::section, "s1"}, w.section("__agents__")).moved);
    w.h.sidebar().editSidebarSections(SidebarState::moveAgents({}, "s1"));
    runDetached(w.h.sidebar().setPinned("e", true));
    w.h.advance(50ms);
    EXPECT_FALSE(dropAt(w, SidebarState::Dragged{Kind::section, "s1"}, w.tile("e")).moved);
}

TEST(SidebarDrops, ForeignDragsAreRefused)
{
    EditsWorld w({"a", "b"}, editsSections());
    // Our type, but no drag of the sidebar's own: refused everywhere, and
    // the id inside is never read.
    for (const QPoint& point : {w.tile("b"), w.section("s2")}) {
        const DropOutcome outcome = dropAt(w, std::nullopt, point, "c");
        EXPECT_FALSE(outcome.moved || outcome.dropped);
    }
    EXPECT_EQ(w.h.sidebar().pinnedIds(), (QStringList{"a", "b"}));
    EXPECT_EQ(w.agentsOf("s2"), QStringList{"c"});
    // The payload of a drag is the id's bytes.
    std::unique_ptr<QMimeData> data(SidebarState::itemData("ab"));
    EXPECT_EQ(data->data("ai.pelmar.Pelmar.sidebar-item"), QByteArray("\x61\x62"));
    EXPECT_EQ(data->formats(), QStringList{SidebarState::itemType});
}

// ---- Menus ----------------------------------------------------------------------

QStringList editsTitles(const QList<SidebarMenuItem>& items)
{
    QStringList titles;
    for (const SidebarMenuItem& item : items)
        titles.append(item.action == Action::separator ? QStringLiteral("—") : item.title);
    return titles;
}

const SidebarMenuItem* editsFind(const QList<SidebarMenuItem>& items, Action action)
{
    for (const SidebarMenuItem& item : items)
        if (item.action == action)
            return &item;
    return nullptr;
}

TEST(SidebarMenusTable, RowMenuItems)
{
    Agent a;
    a.id = "a";
    const QList<SidebarSection> sections = editsSections();
    const QList<SidebarSection> none;
    SidebarSelection nobody;
    SidebarSelection three;
    three.ids = {"a", "b", "c"};

    // Pinned: "Unpin", no move.
    EXPECT_EQ(editsTitles(RowMenu::items(a, {"a"}, sections, nobody)),
              (QStringList{"Unpin", "Mark as Unread", "—", "Edit Profile", "Duplicate", "—", "Copy conversation ID",
                           "—", "Hide from sidebar", "Delete"}));
    // Sections not loaded: no move; loaded but empty: the new-section item.
    EXPECT_FALSE(editsFind(RowMenu::items(a, {}, std::nullopt, nobody), Action::submenu));
    EXPECT_FALSE(editsFind(RowMenu::items(a, {}, std::nullopt, nobody), Action::moveToNewSection));
    EXPECT_EQ(editsTitles(RowMenu::items(a, {}, none, nobody)).value(1), "Move to new section");

    // Three picked: "Move 3 agents to" and "Delete 3 agents"; nothing checked.
    auto items = RowMenu::items(a, {}, sections, three);
    EXPECT_EQ(editsFind(items, Action::submenu)->title, "Move 3 agents to");
    EXPECT_EQ(editsFind(items, Action::deleteAgents)->title, "Delete 3 agents");
    for (const SidebarMenuItem& item : editsFind(items, Action::submenu)->children)
        EXPECT_NE(item.symbol, "checkmark");
    // One of them pinned: move 2, delete 3.
    items = RowMenu::items(a, {"c"}, sections, three);
    EXPECT_EQ(editsFind(items, Action::submenu)->title, "Move 2 agents to");
    EXPECT_EQ(editsFind(items, Action::deleteAgents)->title, "Delete 3 agents");
    // An agent in no section: Unassigned checked.
    Agent e;
    e.id = "e";
    const QList<SidebarMenuItem> move = editsFind(RowMenu::items(e, {}, sections, three), Action::submenu)->children;
    EXPECT_EQ(editsTitles(move), (QStringList{"One", "Two", "Three", "Unassigned", "—", "New section"}));
    EXPECT_EQ(move.value(3).symbol, "checkmark");
    EXPECT_EQ(move.value(0).symbol, "folder");
    EXPECT_EQ(editsFind(RowMenu::items(e, {}, sections, nobody), Action::submenu)->title, "Move to");

    // No "Duplicate" on a group or a remote room; read state follows.
    Agent group = a;
    group.isGroup = true;
    group.hasUnread = true;
    EXPECT_FALSE(editsFind(RowMenu::items(group, {}, sections, nobody), Action::duplicate));
    EXPECT_EQ(editsFind(RowMenu::items(group, {}, sections, nobody), Action::markRead)->title, "Mark as Read");
    Agent room = a;
    room.isRemoteRoom = true;
    EXPECT_FALSE(editsFind(RowMenu::items(room, {}, sections, nobody), Action::duplicate));
}

TEST(SidebarMenusTable, SectionMenuAndBarMoveItems)
{
    const QList<SidebarSection> own{{"s1", "One", {}}, {"s2", "Two", {}}, {"s3", "Three", {}}};
    auto enabled = [](const QList<SidebarMenuItem>& items, Action action) { return editsFind(items, action)->enabled; };
    EXPECT_EQ(editsTitles(SectionMenu::items("s1", own)), (QStringList{"Rename", "Move up", "Move down", "—", "Delete"}));
    EXPECT_FALSE(enabled(SectionMenu::items("s1", own), Action::moveUp));
    EXPECT_TRUE(enabled(SectionMenu::items("s1", own), Action::moveDown));
    EXPECT_FALSE(enabled(SectionMenu::items("s3", own), Action::moveDown));
    EXPECT_FALSE(enabled(SectionMenu::items("s1", {own[0]}), Action::moveUp));
    EXPECT_FALSE(enabled(SectionMenu::items("s1", {own[0]}), Action::moveDown));

    EXPECT_EQ(editsTitles(SelectionMoveMenu::items({}, 1)), QStringList{"Move to new section"});
    EXPECT_EQ(editsTitles(SelectionMoveMenu::items({}, 3)), QStringList{"Move 3 agents to new section"});
    EXPECT_EQ(editsTitles(SelectionMoveMenu::items(editsSections(), 2)),
              (QStringList{"One", "Two", "Three", "Unassigned", "—", "New section"}));
}

TEST(SidebarMenusView, ActionsActOnTheRightAgents)
{
    EditsWorld w({}, editsSections());
    WindowState& window = w.h.context->window();
    PaneState& pane = w.h.context->pane();

    // The menu opens on a row and its items run.
    const std::optional<QRect> rowA = w.list().agentRect("a");
    ASSERT_TRUE(rowA);
    QMenu* menu = w.list().openMenuAt(rowA->center(), w.list().viewport()->mapToGlobal(rowA->center()));
    ASSERT_TRUE(menu);
    QAction* copy = nullptr;
    for (QAction* action : menu->actions())
        if (action->text() == "Copy conversation ID")
            copy = action;
    ASSERT_TRUE(copy);
    copy->trigger();
    menu->close();
    const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied->text(), "a");
    EXPECT_EQ(copied->formats(), QStringList{"text/plain"});

    // Hiding a picked agent hides it alone and empties the selection.
    w.pick({"a", "b", "c"});
    RowMenu::run(*editsFind(RowMenu::items(*w.h.roster().agent("b"), {}, w.h.sidebar().sidebarSections(),
                                           w.state().selection()),
                            Action::hide),
                 "b", sidebarMenuModels(*w.h.context), &w.window);
    w.h.advance(50ms);
    EXPECT_TRUE(w.h.roster().agent("b")->isHidden);
    EXPECT_FALSE(w.h.roster().agent("a")->isHidden);
    EXPECT_TRUE(w.state().selection().ids.isEmpty());
    // Which went is said: the keyboard's row is gone from under it.
    EXPECT_EQ(Announcer::lastSaid(&w.window), w.h.roster().agent("b")->name + " hidden from the sidebar");

    // Edit Profile on another agent: the pane's request, the selection and
    // one opening.
    window.select("a", w.store());
    const qint64 opened = window.opened();
    SidebarMenuItem profile;
    profile.action = Action::editProfile;
    RowMenu::run(profile, "c", sidebarMenuModels(*w.h.context), &w.window);
    EXPECT_EQ(pane.request(), (PaneState::Request{"c", PaneState::Section::profile}));
    EXPECT_TRUE(pane.isOpen());
    EXPECT_EQ(window.selected(), "c");
    EXPECT_EQ(window.opened(), opened + 1);

    // Moving into a section from the row menu; the section menu reorders.
    SidebarMenuItem into;
    into.action = Action::moveTo;
    into.sectionId = "s3";
    RowMenu::run(into, "a", sidebarMenuModels(*w.h.context), &w.window);
    EXPECT_EQ(w.agentsOf("s3"), QStringList{"a"});
    SidebarMenuItem down;
    down.action = Action::moveDown;
    SectionMenu::run(down, "s1", "One", sidebarMenuModels(*w.h.context), &w.window);
    EXPECT_EQ(w.userSections(), (QStringList{"s2", "s1", "s3"}));
}

// ---- Section actions of the state -----------------------------------------------

TEST(SidebarStateActions, SectionEdits)
{
    EditsWorld w({}, editsSections());
    SidebarState& state = w.state();
    state.renameSection("s1", "   ", w.h.sidebar());
    EXPECT_EQ(w.h.sidebar().sidebarSections()->constFirst().name, "One");
    state.renameSection("s1", "  New name \n", w.h.sidebar());
    EXPECT_EQ(w.h.sidebar().sidebarSections()->constFirst().name, "New name");
    SidebarState::moveSection("s1", true, w.store());
    SidebarState::moveSection("s3", false, w.store());
    EXPECT_EQ(w.userSections(), (QStringList{"s1", "s2", "s3"}));

    w.pick({"a", "b"});
    state.newSection({"a", "b"}, w.store());
    const QString id = w.userSections().constFirst();
    EXPECT_TRUE(id.startsWith("section-"));
    EXPECT_EQ(state.renamingSection(), id);
    EXPECT_FALSE(state.foldedSections().contains(id));
    EXPECT_TRUE(state.selection().ids.isEmpty());
    EXPECT_EQ(w.agentsOf(id), (QStringList{"a", "b"}));
}

// ---- The selection bar ----------------------------------------------------------

TEST(SelectionBarView, CountsAndMenu)
{
    EditsWorld w({"d", "e"}, QList<SidebarSection>{});
    SelectionBar* bar = w.sidebar->selectionBar();
    ASSERT_TRUE(bar);
    w.pick({"a", "b", "c", "d"});
    EXPECT_FALSE(bar->isHidden());
    EXPECT_FALSE(bar->moveButton()->isHidden());
    EXPECT_EQ(bar->moveButton()->toolTip(), "Move 3 selected agents to section");
    EXPECT_EQ(bar->trashButton()->toolTip(), "Delete 4 selected agents");
    // Sections loaded but empty: only the new-section item, no divider.
    EXPECT_EQ(editsTitles(bar->moveItems()), QStringList{"Move 3 agents to new section"});
    w.pick({"a"});
    EXPECT_EQ(bar->trashButton()->toolTip(), "Delete 1 selected agents");
    w.pick({"d", "e"});
    EXPECT_TRUE(bar->moveButton()->isHidden());

    // The trash asks about all of them, pinned included.
    w.pick({"a", "d"});
    QTest::mouseClick(bar->trashButton(), Qt::LeftButton);
    auto* box = w.window.findChild<QMessageBox*>("deleteConfirmation");
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), "Delete 2 agents");
    box->reject();
    w.h.advance(10ms);

    // Clear; the rail is a column without the move button.
    QTest::mouseClick(bar->clearButton(), Qt::LeftButton);
    EXPECT_TRUE(w.state().selection().ids.isEmpty());
    w.pick({"a", "b"});
    w.sidebar->setForm(true, 88);
    SelectionBar* rail = w.sidebar->selectionBar();
    EXPECT_TRUE(rail->rail());
    EXPECT_TRUE(rail->moveButton()->isHidden());
    // A column: the clear button under the trash.
    EXPECT_EQ(rail->trashButton()->geometry().center().x(), rail->clearButton()->geometry().center().x());
    EXPECT_LT(rail->trashButton()->geometry().top(), rail->clearButton()->geometry().top());
}

// ---- Delete confirmations -------------------------------------------------------

QPushButton* editsButton(QMessageBox* box, const char* name)
{
    return box ? box->findChild<QPushButton*>(name) : nullptr;
}

TEST(SidebarDelete, ConfirmationsAndFailure)
{
    EditsWorld w({}, editsSections());
    SidebarState& state = w.state();
    // None in the roster: no alert.
    EXPECT_EQ(state.confirmDelete({"nobody"}, w.store(), &w.window), nullptr);

    QMessageBox* one = state.confirmDelete({"a", "nobody"}, w.store(), &w.window);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->text(), "Delete “A”");
    EXPECT_EQ(one->informativeText(), "This permanently deletes the agent and its chat history. This can't be undone.");
    EXPECT_EQ(one->escapeButton(), editsButton(one, "cancelButton"));
    EXPECT_EQ(one->icon(), QMessageBox::Warning);
    EXPECT_EQ(one->windowModality(), Qt::WindowModal);
    editsButton(one, "cancelButton")->click();
    w.h.advance(10ms);
    EXPECT_TRUE(w.h.roster().agent("a"));

    QMessageBox* groups = state.confirmDelete({"g1", "g2", "g3"}, w.store(), &w.window);
    ASSERT_TRUE(groups);
    EXPECT_EQ(groups->text(), "Delete 3 groups");
    groups->reject();

    // A failed deletion: the same title, the failure text, OK; the picked
    // agents stay picked.
    w.pick({"a", "b", "c"});
    w.backend->fail("rpc:deleteAgents", GatewayError("offline", false));
    QMessageBox* ask = state.confirmDelete({"a", "b"}, w.store(), &w.window);
    editsButton(ask, "deleteButton")->click();
    w.h.advance(50ms);
    auto* failure = w.window.findChild<QMessageBox*>("deleteFailure");
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->text(), "Delete 2 agents");
    EXPECT_EQ(failure->informativeText(), "Deleting failed. Check your connection and try again.");
    ASSERT_EQ(failure->buttons().size(), 1);
    EXPECT_EQ(failure->buttons().first()->text(), "OK");
    EXPECT_EQ(state.selection().ids, (QSet<QString>{"a", "b", "c"}));
    failure->buttons().first()->click();
    w.h.advance(10ms);

    // Success: the deleted leave the roster and the selection.
    ask = state.confirmDelete({"a", "b"}, w.store(), &w.window);
    editsButton(ask, "deleteButton")->click();
    w.h.advance(50ms);
    EXPECT_FALSE(w.h.roster().agent("a"));
    EXPECT_EQ(state.selection().ids, QSet<QString>{"c"});
    EXPECT_EQ(w.backend->lastArgs("rpc:deleteAgents").value(u"ids"), JSON::fromStrings({"a", "b"}));

    // A section: its wording, and its agents fall back to Unassigned.
    QMessageBox* section = SidebarState::confirmDeleteSection("s2", "Two", w.store(), &w.window);
    EXPECT_EQ(section->text(), "Delete “Two”");
    EXPECT_EQ(section->informativeText(), "Its agents move to Unassigned. No agents are deleted.");
    editsButton(section, "deleteButton")->click();
    EXPECT_EQ(w.userSections(), (QStringList{"s1", "s3"}));
    EXPECT_TRUE(w.h.roster().agent("c"));
}

// ---- The hidden agents sheet ------------------------------------------------------

// The hidden agents sheet keeps its 520 × 440 where the window has room
// for it; in the smallest window, 512 × 520, it takes the window less a
// margin on either side, its close button inside.
TEST(HiddenAgentsSheetView, InTheSmallestWindowTheSheetStaysInside)
{
    EditsWorld w({}, std::nullopt);
    const Look& look = w.h.context->theme().look();
    for (const QSize size : {QSize(1040, 760), QSize(512, 520)}) {
        SCOPED_TRACE(size.width());
        w.window.resize(size);
        w.state().setShowsHidden(true);
        w.h.advance(10ms);
        HiddenAgentsLayer* layer = w.sidebar->hiddenSheet();
        ASSERT_TRUE(layer);
        HiddenAgentsSheet* sheet = layer->sheet();
        const int margin = SheetRoom::margin(look);
        EXPECT_EQ(sheet->size(), QSize(std::min(look.px(520), size.width() - 2 * margin),
                                       std::min(look.px(440), size.height() - 2 * margin)));
        EXPECT_TRUE(layer->rect().adjusted(margin, margin, -margin, -margin).contains(sheet->geometry()));
        for (QAbstractButton* close : sheet->findChildren<QAbstractButton*>()) {
            const QRect at(close->mapTo(sheet, QPoint(0, 0)), close->size());
            EXPECT_TRUE(sheet->rect().contains(at)) << close->accessibleName().toStdString();
        }
        w.state().setShowsHidden(false);
        w.h.advance(10ms);
    }
}

TEST(HiddenAgentsSheetView, UnhideOpenAndEscape)
{
    EditsWorld w({}, std::nullopt);
    SidebarState& state = w.state();
    WindowState& window = w.h.context->window();
    state.setShowsHidden(true);
    w.h.advance(10ms);
    HiddenAgentsLayer* layer = w.sidebar->hiddenSheet();
    ASSERT_TRUE(layer);
    EXPECT_TRUE(w.h.context->flags().hiddenAgentsShown);
    HiddenAgentsSheet* sheet = layer->sheet();
    EXPECT_EQ(sheet->list()->ids(), QStringList{"x"});
    EXPECT_FALSE(sheet->showsEmpty());

    // "Unhide" on the last: the empty state, the sheet stays.
    QTest::mouseClick(sheet->list()->viewport(), Qt::LeftButton, {}, sheet->list()->unhideRect(0).center());
    w.h.advance(10ms);
    EXPECT_FALSE(w.h.roster().agent("x")->isHidden);
    EXPECT_TRUE(sheet->showsEmpty());
    EXPECT_TRUE(state.showsHidden());

    // "Open" closes the sheet, selects the agent and counts the opening.
    runDetached(w.h.sidebar().setAgentHiddenFromSidebar("b", true));
    w.h.advance(10ms);
    ASSERT_EQ(sheet->list()->ids(), QStringList{"b"});
    const qint64 opened = window.opened();
    QTest::mouseClick(sheet->list()->viewport(), Qt::LeftButton, {}, sheet->list()->rowRect(0).center() - QPoint(100, 0));
    w.h.advance(10ms);
    EXPECT_FALSE(state.showsHidden());
    EXPECT_EQ(window.selected(), "b");
    EXPECT_EQ(window.opened(), opened + 1);
    EXPECT_TRUE(w.h.roster().agent("b")->isHidden);
    EXPECT_FALSE(w.sidebar->hiddenSheet());
    EXPECT_FALSE(w.h.context->flags().hiddenAgentsShown);

    // Escape closes it.
    state.setShowsHidden(true);
    w.h.advance(10ms);
    ASSERT_TRUE(w.sidebar->hiddenSheet());
    QTest::keyClick(w.sidebar->hiddenSheet()->sheet(), Qt::Key_Escape);
    w.h.advance(10ms);
    EXPECT_FALSE(state.showsHidden());
}

// To assistive technology the sheet is a dialog with its title and what
// hiding means; each row one element named by its agent, holding "Open"
// and "Unhide". The keyboard starts on the first row, moves with the
// arrows, reaches "Unhide" with Tab (and back with Shift+Tab), unhides
// with Alt+U or Return there, and opens with Return on the row.
TEST(HiddenAgentsSheetView, RowsAreElementsByNameAndTheKeyboardOpensAndUnhides)
{
    EditsWorld w({}, std::nullopt);
    SidebarState& state = w.state();
    for (const char* id : {"b", "c"})
        runDetached(w.h.sidebar().setAgentHiddenFromSidebar(id, true));
    w.h.advance(10ms);
    state.setShowsHidden(true);
    w.h.advance(10ms);
    HiddenAgentsSheet* sheet = w.sidebar->hiddenSheet()->sheet();
    HiddenAgentsList* list = sheet->list();
    ASSERT_EQ(list->ids(), (QStringList{"b", "c", "x"}));
    EXPECT_EQ(QApplication::focusWidget(), list) << "the sheet took no keyboard";

    QAccessibleInterface* dialog = QAccessible::queryAccessibleInterface(sheet);
    EXPECT_EQ(dialog->role(), QAccessible::Dialog);
    EXPECT_EQ(dialog->text(QAccessible::Name), "Hidden Agents");
    EXPECT_TRUE(dialog->text(QAccessible::Description).startsWith(u"Hidden Agents stay active"));
    QAccessibleInterface* rows = QAccessible::queryAccessibleInterface(list);
    ASSERT_EQ(rows->childCount(), 3);
    QStringList names;
    for (int i = 0; i < rows->childCount(); ++i) {
        QAccessibleInterface* row = rows->child(i);
        EXPECT_EQ(row->role(), QAccessible::ListItem);
        EXPECT_EQ(row->parent(), rows);
        names.append(row->text(QAccessible::Name));
        ASSERT_EQ(row->childCount(), 2);
        EXPECT_EQ(row->child(0)->text(QAccessible::Name), "Open");
        EXPECT_EQ(row->child(1)->text(QAccessible::Name), "Unhide");
        EXPECT_EQ(row->child(1)->role(), QAccessible::Button);
        EXPECT_EQ(row->child(1)->parent(), row);
    }
    EXPECT_EQ(names, (QStringList{"B", "C", "X"}));
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_TRUE(rows->child(0)->state().focused);

    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->currentRow(), 1);
    QTest::keyClick(list, Qt::Key_Tab);
    EXPECT_TRUE(list->onUnhide());
    EXPECT_EQ(QApplication::focusWidget(), list) << "Tab left the row before its Unhide";
    EXPECT_TRUE(rows->child(1)->child(1)->state().focused);
    QTest::keyClick(list, Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_FALSE(list->onUnhide());
    QTest::keyClick(list, Qt::Key_Tab);
    const QAccessible::Id cRow = QAccessible::uniqueId(rows->child(1));
    const QAccessible::Id cUnhide = QAccessible::uniqueId(rows->child(1)->child(1));
    QTest::keyClick(list, Qt::Key_Return);
    w.h.advance(10ms);
    EXPECT_FALSE(w.h.roster().agent("c")->isHidden);
    EXPECT_EQ(list->ids(), (QStringList{"b", "x"}));
    // The unhidden row's elements, the keyboard's among them, are let go
    // before a reader reads the list again.
    EXPECT_FALSE(QAccessible::accessibleInterface(cRow));
    EXPECT_FALSE(QAccessible::accessibleInterface(cUnhide));
    EXPECT_TRUE(state.showsHidden()) << "unhiding closed the sheet";

    QTest::keyClick(list, Qt::Key_Home);
    QTest::keyClick(list, Qt::Key_U, Qt::AltModifier);
    w.h.advance(10ms);
    EXPECT_FALSE(w.h.roster().agent("b")->isHidden);
    ASSERT_EQ(list->ids(), QStringList{"x"});

    QTest::keyClick(list, Qt::Key_Return);
    w.h.advance(10ms);
    EXPECT_FALSE(state.showsHidden());
    EXPECT_EQ(w.h.context->window().selected(), "x");
    EXPECT_TRUE(w.h.roster().agent("x")->isHidden);
}

// Tab stays among the sheet's own controls (a row, its "Unhide", the close
// button, and round again), and Escape gives the keyboard back to the list
// it was on when the sheet opened.
TEST(HiddenAgentsSheetView, TabStaysInTheSheetAndEscapeGivesTheKeyboardBack)
{
    EditsWorld w({}, std::nullopt);
    w.window.activateWindow();
    w.list().setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), &w.list());
    w.state().setShowsHidden(true);
    w.h.advance(10ms);
    HiddenAgentsSheet* sheet = w.sidebar->hiddenSheet()->sheet();
    HiddenAgentsList* list = sheet->list();
    ASSERT_EQ(QApplication::focusWidget(), list);
    QTest::keyClick(list, Qt::Key_Tab);
    EXPECT_TRUE(list->onUnhide());
    QTest::keyClick(list, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), sheet->closeButton()) << "Tab left the sheet";
    QTest::keyClick(sheet->closeButton(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), list);
    EXPECT_FALSE(list->onUnhide());
    QTest::keyClick(list, Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), sheet->closeButton()) << "Shift+Tab left the sheet";

    QTest::keyClick(sheet->closeButton(), Qt::Key_Escape);
    w.h.advance(10ms);
    EXPECT_FALSE(w.state().showsHidden());
    EXPECT_EQ(QApplication::focusWidget(), &w.list());
}

// The last row unhidden by keyboard leaves the keyboard in the sheet, on
// its close button.
TEST(HiddenAgentsSheetView, TheKeyboardStaysInTheSheetWhenItEmpties)
{
    EditsWorld w({}, std::nullopt);
    w.state().setShowsHidden(true);
    w.h.advance(10ms);
    HiddenAgentsSheet* sheet = w.sidebar->hiddenSheet()->sheet();
    ASSERT_EQ(sheet->list()->ids(), QStringList{"x"});
    QTest::keyClick(sheet->list(), Qt::Key_U, Qt::AltModifier);
    w.h.advance(10ms);
    EXPECT_TRUE(sheet->showsEmpty());
    EXPECT_EQ(QApplication::focusWidget(), sheet->closeButton());
}

// ---- The list's keyboard ------------------------------------------------------------

// Typing a name's first letters moves to that agent (the same letter again
// to the next one with it; a pause starts afresh); Return on the open
// chat's row goes on to its composer; and a reader counts every row of the
// list, not only those on screen.
TEST(SidebarKeys, TypingFindsAnAgentReturnGoesToTheComposerAndEveryRowIsCounted)
{
    EditsWorld w({}, std::nullopt);
    w.sidebar->setGeometry(0, 0, 320, 160);
    w.h.advance(10ms);
    AgentList& list = w.list();
    list.setFocus(Qt::OtherFocusReason);
    auto at = [&] { return list.focusSpot() ? list.focusSpot()->id : QString(); };
    QTest::keyClicks(&list, "ro");
    EXPECT_EQ(at(), "r");
    w.h.advance(2s);
    QTest::keyClick(&list, Qt::Key_G);
    EXPECT_EQ(at(), "g1");
    QTest::keyClick(&list, Qt::Key_G);
    EXPECT_EQ(at(), "g2");
    w.h.advance(2s);
    QTest::keyClick(&list, Qt::Key_B, Qt::ShiftModifier);
    EXPECT_EQ(at(), "b");

    QAccessibleInterface* rows = QAccessible::queryAccessibleInterface(&list);
    int items = 0;
    for (int i = 0; i < rows->childCount(); ++i)
        items += rows->child(i)->role() == QAccessible::ListItem;
    EXPECT_EQ(items, 9) << "the list counts only the rows on screen";

    QLineEdit field(&w.window);
    field.show();
    w.h.context->keyHooks().soleComposerField = [&](QWidget*) -> QWidget* { return &field; };
    // Return on another row opens that chat; on the open chat's row it
    // goes on to the composer.
    QTest::keyClick(&list, Qt::Key_Return);
    w.h.advance(10ms);
    EXPECT_EQ(w.h.context->window().selected(), "b");
    EXPECT_NE(QApplication::focusWidget(), &field);
    QTest::keyClick(&list, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), &field);
    w.h.context->keyHooks().soleComposerField = nullptr;
}

// The list folded into the rail, back, and a row hidden: each element that
// stands for nothing any more is let go at once, with no reading of the
// list in between (a reader resting on the keyboard's element asks only
// after it, and Qt's bridge warns of every ask about an element gone
// invalid), and the keyboard moves to what stands for its agent now: the
// rail's picture, the row again, the list itself once the agent is hidden.
TEST(SidebarKeys, ElementsGoneAreLetGoAndTheKeyboardFollowsItsAgent)
{
    EditsWorld w({"a"}, std::nullopt);
    AgentList& list = w.list();
    list.setFocus(Qt::OtherFocusReason);
    QTest::keyClick(&list, Qt::Key_C);
    ASSERT_EQ(list.focusSpot(), (AgentList::Spot{SidebarItem::Kind::row, "c"}));
    QAccessibleInterface* rows = QAccessible::queryAccessibleInterface(&list);
    ASSERT_TRUE(rows);
    // A reader has met the keyboard's row, a pin's tile and another row.
    const auto idOf = [&](const QString& name) -> QAccessible::Id {
        for (int i = 0; i < rows->childCount(); ++i) {
            QAccessibleInterface* child = rows->child(i);
            if (child->text(QAccessible::Name) == name)
                return QAccessible::uniqueId(child);
            for (int j = 0; j < child->childCount(); ++j)
                if (child->child(j)->text(QAccessible::Name) == name)
                    return QAccessible::uniqueId(child->child(j));
        }
        return 0;
    };
    const QAccessible::Id c = idOf("C"), a = idOf("A"), d = idOf("D"), pins = idOf("Pinned agents");
    ASSERT_TRUE(c && a && d && pins);

    const auto letGo = [](QAccessible::Id id) { return !QAccessible::accessibleInterface(id); };
    const auto focusedElement = [&]() -> QAccessibleInterface* {
        if (!list.focusSpot())
            return nullptr;
        const QString kind = list.focusSpot()->kind == SidebarItem::Kind::railRow ? "rail:" : "row:";
        return AccessibleList::elementOf(&list, {kind + list.focusSpot()->id, {}});
    };

    w.sidebar->setForm(true, 88);
    w.h.advance(10ms);
    EXPECT_TRUE(letGo(c)) << "the keyboard's row outlived the full form";
    EXPECT_TRUE(letGo(pins));
    EXPECT_TRUE(letGo(a)) << "a pin's tile outlived the grid";
    EXPECT_TRUE(letGo(d));
    ASSERT_EQ(list.focusSpot(), (AgentList::Spot{SidebarItem::Kind::railRow, "c"}));
    QAccessibleInterface* picture = focusedElement();
    ASSERT_TRUE(picture && picture->isValid());
    EXPECT_TRUE(picture->state().focused);
    EXPECT_EQ(picture->text(QAccessible::Name), "C");
    EXPECT_GE(rows->indexOfChild(picture), 0) << "the keyboard's picture is not listed";
    for (int i = 0; i < rows->childCount(); ++i)
        EXPECT_TRUE(rows->child(i)->isValid()) << i;

    const QAccessible::Id railC = QAccessible::uniqueId(picture);
    w.sidebar->setForm(false, 320);
    w.h.advance(10ms);
    EXPECT_TRUE(letGo(railC));
    EXPECT_EQ(list.focusSpot(), (AgentList::Spot{SidebarItem::Kind::row, "c"}));

    QAccessibleInterface* row = focusedElement();
    ASSERT_TRUE(row && row->isValid());
    const QAccessible::Id rowC = QAccessible::uniqueId(row);
    RowMenu::run(*editsFind(RowMenu::items(*w.h.roster().agent("c"), {}, w.h.sidebar().sidebarSections(),
                                           w.state().selection()),
                            Action::hide),
                 "c", sidebarMenuModels(*w.h.context), &w.window);
    w.h.advance(50ms);
    ASSERT_TRUE(w.h.roster().agent("c")->isHidden);
    EXPECT_TRUE(letGo(rowC)) << "the hidden agent's row outlived it";
    EXPECT_FALSE(list.focusSpot()) << "the keyboard stayed on a hidden agent";
}

// ---- Outside clicks ---------------------------------------------------------------

TEST(SheetOutsideClicksTest, ClosesOnPressesInItsWindowOnly)
{
    QWidget window;
    window.resize(400, 300);
    auto* button = new QPushButton("Beneath", &window);
    button->setGeometry(10, 10, 100, 30);
    button->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* sheet = new QWidget(&window);
    sheet->setGeometry(150, 50, 200, 200);
    auto* inner = new QPushButton("Inside", sheet);
    inner->setGeometry(10, 10, 100, 30);
    int closes = 0;
    int clicks = 0;
    int menus = 0;
    int innerClicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    QObject::connect(button, &QWidget::customContextMenuRequested, [&] { ++menus; });
    QObject::connect(inner, &QPushButton::clicked, [&] { ++innerClicks; });
    auto* outside = new OutsideClickCatcher(sheet, [&] { ++closes; }, true);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QWindow* handle = window.windowHandle();
    ASSERT_TRUE(outside->isWatching());

    // Left and right presses on the control beneath close, and it never sees them.
    QTest::mouseClick(handle, Qt::LeftButton, {}, QPoint(50, 25));
    QTest::mouseClick(handle, Qt::RightButton, {}, QPoint(50, 25));
    EXPECT_EQ(closes, 2);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(menus, 0);
    // Inside the sheet, its own controls work and nothing closes; other
    // buttons pass.
    QTest::mouseClick(handle, Qt::LeftButton, {}, QPoint(200, 75));
    QTest::mouseClick(handle, Qt::MiddleButton, {}, QPoint(50, 25));
    EXPECT_EQ(innerClicks, 1);
    EXPECT_EQ(closes, 2);
    // Another window is not watched.
    QWidget other;
    auto* otherButton = new QPushButton("Other", &other);
    otherButton->resize(100, 30);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    QTest::mouseClick(other.windowHandle(), Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_EQ(closes, 2);
    // The latest closing action runs; after the sheet hides, clicks reach
    // the window again.
    int later = 0;
    outside->setOnOutside([&] { ++later; });
    QTest::mouseClick(handle, Qt::LeftButton, {}, QPoint(50, 25));
    EXPECT_EQ(later, 1);
    sheet->hide();
    EXPECT_FALSE(outside->isWatching());
    QTest::mouseClick(handle, Qt::LeftButton, {}, QPoint(50, 25));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(later, 1);
}

TEST(SheetOutsideClicksTest, HiddenSheetClosesOnAClickBeside)
{
    EditsWorld w({}, std::nullopt);
    w.window.resize(1000, 800);
    w.state().setShowsHidden(true);
    w.h.advance(10ms);
    ASSERT_TRUE(w.sidebar->hiddenSheet());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.window));
    QTest::mouseClick(w.window.windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
    w.h.advance(10ms);
    EXPECT_FALSE(w.state().showsHidden());
}

} // namespace SidebarEditsTests
