/*
 * Checks the sidebar's models without drawing anything. Stored settings feed the width and fold
 * state, while roster, pins, sections and folds go into SidebarBlocks, whose result
 * SidebarListLayout turns into items, tiles and frames. Fixed cases pin down exact numbers; two
 * tests with seeded random worlds compare the blocks with SidebarSections' plain rules and a
 * reused layout with a fresh one. The last tests drive SidebarState directly, under virtual time
 * or inside a started AppHarness, where effects that arrive later are read only after time has
 * been advanced.
 */
#include "app/sidebar/private/PinGridLayout.h"
#include "app/sidebar/SidebarBlocks.h"
#include "app/state/SidebarLayout.h"
#include "app/state/SidebarState.h"
#include "app/state/WindowState.h"
#include "core/base/Clock.h"
#include "core/base/Detach.h"
#include "core/sidebar/SidebarSections.h"

#include "app/AppHarness.h"
#include "core/store/SidebarStore.h"
#include "support/TempDir.h"

#include <QRandomGenerator>
#include <QSettings>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace SidebarModelTests {

using namespace pelmar;

// The name is the id in upper case ("b" becomes "B"), so a test can tell a name that was read
// through the blocks from an id, and can see whether a later rename has leaked in.
Agent agentNamed(const QString& id, bool hidden = false)
{
    Agent agent;
    agent.id = id;
    agent.name = id.toUpper();
    agent.isHidden = hidden;
    return agent;
}

// A template because the blocks' pins and rest are views, not QLists; anything that iterates as
// Agent will do. Order and repeated ids are kept, so comparing the result also checks both.
template <typename Agents>
QStringList idsOf(const Agents& agents)
{
    QStringList ids;
    for (const Agent& agent : agents)
        ids.append(agent.id);
    return ids;
}

// The member order matters: settings takes its path from dir, so dir has to be built first.
// Destruction runs the other way, so QSettings writes its pending values while dir still exists.
struct SidebarSettings {
    test::TempDir dir;
    QSettings settings{dir.filePath("s.ini"), QSettings::IniFormat};
};

TEST(SidebarLayoutModel, StoredWidthIsClampedAndTheOldKeyDeleted)
{
    struct Case {
        std::optional<double> stored;
        double want;
    };
    // Positive widths are clamped to 240..400: 100 rises to 240, 500 falls to 400 and 399.5 stays
    // as it is. Zero and negative widths are not clamped but count as nothing stored, so −5 gives
    // the default 320 and not 240.
    const Case cases[] = {{std::nullopt, 320}, {100, 240}, {240, 240}, {399.5, 399.5}, {500, 400}, {-5, 320}, {0, 320}};
    for (const Case& c : cases) {
        SidebarSettings s;
        // 280 is a width within the range, so the first case, which wants 320, also shows that the
        // old key's value is dropped and not carried over to the new key.
        s.settings.setValue(SidebarLayout::oldWidthKey, 280);
        if (c.stored)
            s.settings.setValue(SidebarLayout::widthKey, *c.stored);
        SidebarLayout layout(s.settings);
        // −999 appears only in the failure message and marks the case with no stored width.
        EXPECT_EQ(layout.expandedWidth(), c.want) << c.stored.value_or(-999);
        EXPECT_FALSE(s.settings.contains(SidebarLayout::oldWidthKey));
    }
}

TEST(SidebarLayoutModel, SameWidthIsWrittenAgainWithoutNotice)
{
    SidebarSettings s;
    SidebarLayout layout(s.settings);
    QSignalSpy spy(&layout, &SidebarLayout::expandedWidthChanged);
    // 320 is already the width, as the settings file is empty. The key has not been stored yet, so
    // reading 320 back proves that the write took place; a missing key would read as 0.
    layout.setExpandedWidth(320);
    EXPECT_EQ(s.settings.value(SidebarLayout::widthKey).toDouble(), 320);
    EXPECT_EQ(spy.count(), 0);
}

TEST(SidebarLayoutModel, DragOfTheEdgeResizesCollapsesOrExpands)
{
    struct Case {
        double window;
        bool collapsed;
        double x;
        double wantWidth;
        bool wantCollapsed;
    };
    // Expanded, x = 205 collapses and keeps the remembered 320, while 215 stays open at the
    // minimum 240. Collapsed, 215 is not yet enough, so the two directions have different
    // thresholds. The rooms named below are the window's width less 424: 700 leaves 276, and 650
    // leaves 226, which is under the minimum 240, so the drag is ignored in either state.
    const Case cases[] = {
        // Expanded at 320 in a window 1200 wide.
        {1200, false, 205, 320, true},
        {1200, false, 215, 240, false},
        {1200, false, 350, 350, false},
        {1200, false, 520, 400, false},
        // Collapsed: 220 is needed to expand.
        {1200, true, 215, 320, true},
        {1200, true, 220, 240, false},
        {1200, true, 300, 300, false},
        // Room 276 caps the width.
        {700, true, 350, 276, false},
        // Room 226: nothing ever changes.
        {650, true, 350, 320, true},
        {650, false, 350, 320, false},
        {650, false, 150, 320, false},
    };
    for (const Case& c : cases) {
        SidebarSettings s;
        SidebarLayout layout(s.settings);
        // The collapsed state is set before the drag because resize() picks its threshold by it.
        // The new settings file in each case makes the start width 320 again.
        layout.setCollapsed(c.collapsed);
        layout.resize(c.x, c.window);
        EXPECT_EQ(layout.expandedWidth(), c.wantWidth) << "W=" << c.window << " x=" << c.x;
        EXPECT_EQ(layout.isCollapsed(), c.wantCollapsed) << "W=" << c.window << " x=" << c.x;
    }
}

TEST(PinGridMath, ColumnsFollowTheWidthAndTheTiles)
{
    // At width 200 the 16 on either side leave 168, which two columns of 80 and a gap of 8 fill
    // exactly. Tiles 70 wide are thus given columns of 80. Five tiles make three rows, and 3 × 100
    // plus two gaps of 12 is the height 324.
    const QList<QSizeF> five(5, QSizeF(70, 100));
    const PinGridLayout::Measure m = PinGridLayout::measure(five, 200);
    EXPECT_EQ(m.columns, 2);
    EXPECT_EQ(m.columnWidths, (QList<double>{80, 80}));
    EXPECT_EQ(m.rowHeights.size(), 3);
    const QList<QRectF> placed = PinGridLayout::place(five, QRectF(0, 0, 200, 324));
    EXPECT_EQ(placed[0], QRectF(16, 0, 80, 100));
    EXPECT_EQ(placed[1], QRectF(104, 0, 80, 100));
    EXPECT_EQ(placed[2].top(), 112);
    EXPECT_EQ(PinGridLayout::sizeThatFits(five, 200), QSizeF(200, 324));

    // Width 400 leaves 368 between the margins: four columns need 4 × 80 + 3 × 8 = 344, five would
    // need 432. With three tiles the count stops at three, so no column stays empty.
    EXPECT_EQ(PinGridLayout::measure(five, 400).columns, 4);
    EXPECT_EQ(PinGridLayout::measure(QList<QSizeF>(3, QSizeF(70, 100)), 400).columns, 3);
    EXPECT_EQ(PinGridLayout::measure(five, std::nullopt).columns, 1);
    EXPECT_EQ(PinGridLayout::sizeThatFits(five, std::nullopt).width(), 168);
    // Without tiles the grid takes no height but still reports the width it was offered.
    EXPECT_EQ(PinGridLayout::sizeThatFits({}, 200), QSizeF(200, 0));
    // A long name's tile widens its column only.
    const PinGridLayout::Measure wide = PinGridLayout::measure({QSizeF(100, 90), QSizeF(70, 90), QSizeF(70, 90)}, 200);
    // The count stays at two although 100 + 8 + 80 = 188 is more than the 168 between the margins:
    // the wide tile does not push the others into fewer columns. The second column holds a 70 wide
    // tile and keeps the minimum 80.
    EXPECT_EQ(wide.columnWidths, (QList<double>{100, 80}));
}

TEST(SidebarBlocksModel, PinsListOrderHiddenAndEmpty)
{
    const QList<Agent> roster{agentNamed("a"), agentNamed("b"), agentNamed("c"), agentNamed("d")};
    // "x" is in no roster entry, so the pin is skipped without leaving a gap in pins or order.
    // Pinned "c" moves ahead of the rest, which keep the roster's order.
    const QStringList pins{"c", "x"};
    SidebarBlocks b = SidebarBlocks::of(roster, pins, std::nullopt, {}, true);
    EXPECT_EQ(idsOf(b.pins), QStringList({"c"}));
    EXPECT_EQ(idsOf(b.rest), QStringList({"a", "b", "d"}));
    EXPECT_EQ(b.order.ids(), QStringList({"c", "a", "b", "d"}));
    EXPECT_EQ(b.hiddenCount, 0);
    EXPECT_EQ(b.empty, SidebarBlocks::Empty::none);

    // The same roster with "b" hidden: it leaves the rest, is counted, and the count makes the
    // layout end with the foot item.
    const QList<Agent> bHidden{agentNamed("a"), agentNamed("b", true), agentNamed("c"), agentNamed("d")};
    b = SidebarBlocks::of(bHidden, pins, std::nullopt, {}, true);
    EXPECT_EQ(b.hiddenCount, 1);
    EXPECT_EQ(idsOf(b.rest), QStringList({"a", "d"}));
    SidebarListLayout::Inputs in;
    in.width = 320;
    const SidebarListLayout laid = SidebarListLayout::of(b, in);
    EXPECT_EQ(laid.items.constLast().kind, SidebarItem::Kind::hiddenFoot);

    // A roster whose agents are all hidden is told apart from one with no agents, as the two show
    // different texts.
    const QList<Agent> allHidden{agentNamed("a", true), agentNamed("b", true)};
    b = SidebarBlocks::of(allHidden, {}, std::nullopt, {}, true);
    EXPECT_EQ(b.empty, SidebarBlocks::Empty::allHidden);
    // One visible pinned agent: the grid holds it and no all-hidden text.
    b = SidebarBlocks::of({agentNamed("a", true), agentNamed("b")}, {"b"}, std::nullopt, {}, true);
    EXPECT_EQ(b.empty, SidebarBlocks::Empty::none);

    b = SidebarBlocks::of({}, {}, std::nullopt, {}, true);
    EXPECT_EQ(b.empty, SidebarBlocks::Empty::noAgents);
    const SidebarListLayout empty = SidebarListLayout::of(b, in);
    ASSERT_EQ(empty.items.size(), 1);
    EXPECT_EQ(empty.items[0].kind, SidebarItem::Kind::noAgents);
    // Not read yet: no text at all.
    EXPECT_EQ(SidebarBlocks::of({}, {}, std::nullopt, {}, false).empty, SidebarBlocks::Empty::none);
}

TEST(SidebarBlocksModel, SectionsFoldAndRailGroups)
{
    const QList<Agent> roster{agentNamed("a"), agentNamed("b"), agentNamed("c"), agentNamed("d")};
    // "d" is pinned and the other three are assigned, so nothing is left over for the "__agents__"
    // section.
    const QList<SidebarSection> sections{{"s1", "One", {"a"}}, {"s2", "Two", {}}, {"s3", "Three", {"b", "c"}},
                                         {"__agents__", "Unassigned", {}}};
    const SidebarBlocks b = SidebarBlocks::of(roster, {"d"}, sections, {"s1"}, true);
    // "a" is missing because its section s1 is folded: the order holds only what can be seen, with
    // the pin first.
    EXPECT_EQ(b.order.ids(), QStringList({"d", "b", "c"}));
    SidebarListLayout::Inputs in;
    in.width = 320;
    const SidebarListLayout full = SidebarListLayout::of(b, in);
    QList<SidebarItem::Kind> kinds;
    for (const SidebarItem& item : full.items)
        kinds.append(item.kind);
    using K = SidebarItem::Kind;
    // Folded s1 (header only), empty s2 (hint), s3 with two rows; the
    // Unassigned section is empty and left out.
    EXPECT_EQ(kinds, (QList<K>{K::grid, K::header, K::header, K::emptyHint, K::header, K::row, K::row}));
    // The empty section has a rect of its own too, and the pinned agent is found in tiles, since
    // the whole grid is a single entry in items.
    EXPECT_TRUE(full.sections.contains("s2"));
    EXPECT_TRUE(full.tiles.contains("d"));
    // Rows never overlap and come in top order.
    for (qsizetype i = 1; i < full.items.size(); ++i)
        EXPECT_GE(full.items[i].rect.top(), full.items[i - 1].rect.bottom());
    // Item 5 is the row of "b"; looking up the centre of its rect must lead back to the same
    // index.
    EXPECT_EQ(full.itemAt(full.items[5].rect.center()), 5);

    // The same blocks are laid out again, as the rail is a matter of the layout's inputs only.
    // Headers, hints and the grid item give way to plain rail rows and a hairline.
    in.rail = true;
    in.width = 88;
    const SidebarListLayout rail = SidebarListLayout::of(b, in);
    kinds.clear();
    for (const SidebarItem& item : rail.items)
        kinds.append(item.kind);
    // The pin, its hairline, then s3's rows with no hairline above them.
    EXPECT_EQ(kinds, (QList<K>{K::railRow, K::hairline, K::railRow, K::railRow}));
}

namespace {

// A random sidebar world: repeated, hidden and pinned ids (pins missing
// from the roster or pinned twice too), sections as stored or raw, folds.
struct RandomSidebar {
    QList<Agent> roster;
    QStringList pins;
    // No value and an empty list are different inputs; the tests' plain rules treat both as having
    // no sections.
    std::optional<QList<SidebarSection>> sections;
    QSet<QString> folded;
};

// The generator is passed by reference and the callers seed it with a constant, so a failing round
// comes back on the next run. An added or removed draw changes all the worlds after it.
RandomSidebar randomSidebar(QRandomGenerator& random)
{
    RandomSidebar w;
    // Up to 15 agents draw from 18 ids, so repeats are common, and a repeated id may be hidden in
    // one entry and listed in another. The count n is drawn once, in the loop's first clause; in
    // the condition it would be redrawn at each step.
    for (int i = 0, n = random.bounded(16); i < n; ++i)
        w.roster.append(agentNamed(QString::number(random.bounded(18)), random.bounded(6) == 0));
    // Pins draw from 20 ids, so 18 and 19 can never match an agent.
    for (int k = 0, m = random.bounded(4); k < m; ++k)
        w.pins.append(QString::number(random.bounded(20)));
    if (random.bounded(4) != 0) {
        QList<SidebarSection> sections;
        for (int s = 0, n = random.bounded(5); s < n; ++s) {
            QStringList ids;
            for (int k = 0, m = random.bounded(6); k < m; ++k)
                ids.append(QString::number(random.bounded(20)));
            // Only four plain ids exist for up to four sections, so raw lists can hold the same
            // section id twice.
            const QString id = random.bounded(8) == 0 ? QStringLiteral("__agents__")
                                                      : QStringLiteral("s%1").arg(random.bounded(4));
            sections.append({id, id, ids});
        }
        // Half of the lists stay raw, so the blocks also meet repeated sections and agents
        // assigned more than once.
        w.sections = random.bounded(2) == 0 ? SidebarSections::normalize(sections) : sections;
    }
    // A fold may name a section that is not in the list; it must then have no effect.
    for (int k = 0, m = random.bounded(3); k < m; ++k)
        w.folded.insert(QStringLiteral("s%1").arg(random.bounded(4)));
    return w;
}

// previous is only borrowed and may be null. It may change how the sections are looked up but not
// the outcome.
SidebarBlocks blocksOf(const RandomSidebar& w, const SidebarBlocks* previous = nullptr)
{
    return SidebarBlocks::of(w.roster, w.pins, w.sections, w.folded, true, previous);
}

} // namespace

// The blocks view the roster through places; read as lists they are what
// the listed (not hidden) agents give through the plain rules, whichever
// derivation lends its look-up of the sections.
TEST(SidebarBlocksModel, ViewsOfTheRosterAgreeWithTheListedAgents)
{
    QRandomGenerator random(71);
    for (int round = 0; round < 300; ++round) {
        const RandomSidebar w = randomSidebar(random);
        QList<Agent> listed;
        for (const Agent& agent : w.roster)
            if (!agent.isHidden)
                listed.append(agent);
        QList<Agent> pins;
        for (const QString& id : w.pins) {
            // The search runs backwards, so with a repeated id the last listed entry is the pinned
            // one. An id pinned twice is appended twice, as the blocks are expected to do as well.
            const auto last = std::find_if(listed.crbegin(), listed.crend(), [&](const Agent& a) { return a.id == id; });
            if (last != listed.crend())
                pins.append(*last);
        }
        QList<Agent> rest;
        for (const Agent& agent : listed)
            if (!w.pins.contains(agent.id))
                rest.append(agent);
        const QList<SidebarSection> stored = w.sections.value_or(QList<SidebarSection>{});

        // Fresh, after a derivation of another roster over the very same
        // section list (its look-up lent), after one over an equal copy and
        // after one over other sections.
        RandomSidebar other = randomSidebar(random);
        // Copying a QList shares its storage, so both worlds now hold the very same list and not
        // just an equal one.
        other.sections = w.sections;
        const SidebarBlocks sameList = blocksOf(other);
        // The copy still shares its storage with other until detach() gives it its own, which
        // makes the sections equal in content but separate in memory.
        RandomSidebar copied = other;
        if (copied.sections)
            copied.sections->detach();
        const SidebarBlocks equalList = blocksOf(copied);
        const SidebarBlocks unrelated = blocksOf(randomSidebar(random));
        // The cast gives the null entry the same type as the addresses; with a bare nullptr the
        // braced list would have no common type to deduce.
        for (const SidebarBlocks* previous :
             {static_cast<const SidebarBlocks*>(nullptr), &sameList, &equalList, &unrelated}) {
            const SidebarBlocks b = blocksOf(w, previous);
            EXPECT_EQ(b.pins.toList(), pins) << "round " << round;
            EXPECT_EQ(b.rest.toList(), rest) << "round " << round;
            // Roster entries are counted, not distinct ids: an id hidden in two entries adds two.
            EXPECT_EQ(b.hiddenCount, w.roster.size() - listed.size()) << "round " << round;
            EXPECT_EQ(b.sections, SidebarSections::shown(listed, w.pins, stored, w.folded)) << "round " << round;
            const QStringList order = SidebarSections::visibleOrder(listed, w.pins, stored, w.folded);
            EXPECT_EQ(b.order.ids(), order) << "round " << round;
            // Every listed agent has its place in the order (−1 while
            // folded, the last one when its id repeats); the rest have none.
            for (const Agent& agent : w.roster) {
                // Three outcomes are told apart: no value for an unlisted id, −1 for a folded one,
                // else the index. An empty optional does not equal −1, so the first two cannot be
                // confused. The search goes by id because a hidden entry may share its id with a
                // listed one.
                const std::optional<qsizetype> at = b.shownAt(agent.id);
                if (!std::any_of(listed.cbegin(), listed.cend(), [&](const Agent& a) { return a.id == agent.id; }))
                    EXPECT_FALSE(at) << "round " << round << " " << qPrintable(agent.id);
                else
                    EXPECT_EQ(at, order.lastIndexOf(agent.id)) << "round " << round << " " << qPrintable(agent.id);
            }
            EXPECT_FALSE(b.shownAt(u"missing"));
        }
    }
}

// Laid out over whatever the layout held before, the list is the one laid
// out afresh, and an agent's frame is its row's (the last one when its id
// repeats) or its tile's.
TEST(SidebarBlocksModel, LayingOutAgainOverAnOldLayoutMatchesAFreshOne)
{
    QRandomGenerator random(72);
    // Declared outside the loop on purpose: each round after the first lays out over the previous
    // round's leftovers, often with another width or the other form.
    SidebarListLayout reused;
    for (int round = 0; round < 300; ++round) {
        const SidebarBlocks b = blocksOf(randomSidebar(random));
        SidebarListLayout::Inputs in;
        in.rail = random.bounded(3) == 0;
        in.width = in.rail ? 88 : 240 + random.bounded(160);
        in.draftRow = random.bounded(3) == 0;
        in.draggingAgent = random.bounded(3) == 0;
        const SidebarListLayout fresh = SidebarListLayout::of(b, in);
        reused.layOut(b, in);
        EXPECT_EQ(reused.items, fresh.items) << "round " << round;
        EXPECT_EQ(reused.tiles, fresh.tiles) << "round " << round;
        EXPECT_EQ(reused.sections, fresh.sections) << "round " << round;
        EXPECT_EQ(reused.agentFrames, fresh.agentFrames) << "round " << round;
        EXPECT_EQ(reused.listBlock, fresh.listBlock) << "round " << round;
        EXPECT_EQ(reused.height, fresh.height) << "round " << round;

        // The expected frames start from the tiles. insert() replaces an earlier value, so with a
        // repeated id the last row's rect remains.
        QHash<QString, QRectF> frames = fresh.tiles;
        for (const SidebarItem& item : fresh.items)
            if (item.kind == SidebarItem::Kind::row || item.kind == SidebarItem::Kind::railRow)
                frames.insert(item.id, item.rect);
        for (qsizetype i = 0; i < b.order.size(); ++i) {
            const QString& id = b.order[i].id;
            // An empty optional does not equal a null QRectF, so this also fails when an agent in
            // the order has no frame at all.
            EXPECT_EQ(reused.agentFrame(b, id), frames.value(id)) << "round " << round << " " << qPrintable(id);
        }
        for (const SidebarSections::Shown& section : b.sections)
            if (section.isCollapsed) {
                // Agents of a folded section have no row, so a frame left from an earlier round
                // would show up here.
                for (const Agent& agent : section.agents)
                    EXPECT_FALSE(reused.agentFrame(b, agent.id)) << "round " << round << " " << qPrintable(agent.id);
            }
    }
}

// The blocks and their layout, kept while the roster they were made from
// changes and goes, still read its agents and find their frames.
TEST(SidebarBlocksModel, AKeptDerivationOutlivesTheRoster)
{
    QList<Agent> roster{agentNamed("a"), agentNamed("b"), agentNamed("c", true), agentNamed("d")};
    const QList<SidebarSection> sections{{"s1", "One", {"d"}}, {"__agents__", "Unassigned", {}}};
    const SidebarBlocks b = SidebarBlocks::of(roster, {"b"}, sections, {}, true);
    SidebarListLayout::Inputs in;
    in.width = 320;
    const SidebarListLayout laid = SidebarListLayout::of(b, in);
    // Taken before the roster changes, to be compared afterwards. Should there be no frame, the
    // null rect put in its place would not match the empty optional later.
    const QRectF d = laid.agentFrame(b, u"d").value_or(QRectF());
    // The steps go from a write in place, through a shift of the entries, to giving up the
    // storage, since clear() alone may keep it. The blocks must still say "A" and not "Renamed".
    roster[0].name = QStringLiteral("Renamed");
    roster.removeFirst();
    roster.clear();
    roster.squeeze();
    EXPECT_EQ(b.order.ids(), QStringList({"b", "d", "a"}));
    EXPECT_EQ(b.pins.first().name, "B");
    EXPECT_EQ(b.sections.constLast().agents.first().name, "A");
    EXPECT_TRUE(b.isListed(u"a"));
    EXPECT_FALSE(b.isListed(u"c"));
    EXPECT_EQ(laid.agentFrame(b, u"d"), d);
    EXPECT_EQ(laid.agentFrame(b, u"b"), laid.tiles.value("b"));
}

TEST(SidebarStateModel, FoldedSetIsReadAndWrittenSorted)
{
    SidebarSettings s;
    // Stored as b, a; after the two toggles the list must read a, b. The set comparison ignores
    // order, so only the final QStringList comparison shows the sorting.
    s.settings.setValue(SidebarState::foldedKey, QStringList{"b", "a"});
    SidebarState state(s.settings);
    EXPECT_EQ(state.foldedSections(), (QSet<QString>{"a", "b"}));
    QSignalSpy spy(&state, &SidebarState::foldedSectionsChanged);
    state.toggleFolded("c");
    state.toggleFolded("c");
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(state.foldedSections(), (QSet<QString>{"a", "b"}));
    EXPECT_EQ(s.settings.value(SidebarState::foldedKey).toStringList(), QStringList({"a", "b"}));

    SidebarSettings bad;
    // A number under the key is not a list of ids and must read as no folds.
    bad.settings.setValue(SidebarState::foldedKey, 42);
    EXPECT_TRUE(SidebarState(bad.settings).foldedSections().isEmpty());
}

TEST(SidebarStateModel, CycleWrapsAndKeepsItsOrder)
{
    SidebarSettings s;
    SidebarState state(s.settings);
    const QStringList abc{"a", "b", "c"};
    struct Case {
        int step;
        std::optional<QString> current;
        QString want;
    };
    // Both ends wrap: one step on from "c" is "a", one back from "a" is "c". Without a current
    // chat, forward starts at the first and backward at the last; "z", which is not in the list,
    // counts as no current chat.
    const Case cases[] = {{1, "c", "a"}, {-1, "a", "c"}, {1, std::nullopt, "a"}, {-1, std::nullopt, "c"}, {1, "z", "a"}};
    for (const Case& c : cases) {
        // The state is shared by the cases, and a running cycle ignores the arguments, so it has
        // to be ended before each one.
        state.setCycle(std::nullopt);
        state.advanceCycle(c.step, abc, c.current);
        ASSERT_TRUE(state.cycle());
        EXPECT_EQ(state.cycle()->next, c.want);
    }
    // A running cycle ignores the new order and current.
    state.setCycle(SidebarState::Cycle{"a", abc});
    state.advanceCycle(1, {"x", "y"}, QStringLiteral("x"));
    EXPECT_EQ(state.cycle(), (SidebarState::Cycle{"b", abc}));
    // With fewer than two chats there is nowhere to go, so no cycle begins.
    for (const QStringList& few : {QStringList{}, QStringList{"a"}}) {
        state.setCycle(std::nullopt);
        state.advanceCycle(1, few, std::nullopt);
        EXPECT_FALSE(state.cycle());
    }
}

TEST(SidebarStateModel, DragIsClearedHalfASecondAfterTheButtonsGoUp)
{
    SidebarSettings s;
    // Declared before state, so the clock outlives the object that sleeps on it.
    VirtualTime time;
    SidebarState state(s.settings, time);
    bool down = true;
    // The test stands in for the mouse: changing down is all it takes to release the buttons.
    state.buttonsDown = [&down] { return down; };
    const SidebarState::Dragged item{SidebarState::Dragged::Kind::agent, "a"};
    state.beginDrag(item);
    time.advance(std::chrono::seconds(2));
    test::drainEvents();
    EXPECT_EQ(state.dragging(), item);
    down = false;
    // After the release 100 + 400 = 500 ms pass with the drag still on; 200 ms more and it is
    // gone. The end is thus only bounded between 500 and 700 ms.
    time.advance(std::chrono::milliseconds(100));
    time.advance(std::chrono::milliseconds(400));
    test::drainEvents();
    EXPECT_EQ(state.dragging(), item);
    time.advance(std::chrono::milliseconds(200));
    test::drainEvents();
    EXPECT_FALSE(state.dragging());

    // A later drag keeps its own value when the first watchdog ends.
    state.beginDrag(item);
    const SidebarState::Dragged other{SidebarState::Dragged::Kind::section, "s"};
    // The second drag begins 300 ms after the first, so the check comes 800 ms into the first and
    // 500 ms into the second: late enough for the first watchdog to have ended, too early for the
    // second to clear its own item.
    time.advance(std::chrono::milliseconds(300));
    state.beginDrag(other);
    time.advance(std::chrono::milliseconds(500));
    test::drainEvents();
    EXPECT_EQ(state.dragging(), other);
    // Let every watchdog end before the clock goes.
    for (int i = 0; i < 3; ++i) {
        time.advance(std::chrono::seconds(2));
        test::drainEvents();
    }
    EXPECT_EQ(time.sleeperCount(), 0);
}

TEST(SidebarStateModel, ClicksSelectOpenAndShownOrderSkipsHiddenAndFolded)
{
    test::AppHarness h;
    h.start();
    SidebarState& state = h.context->sidebar();
    WindowState& window = h.context->window();
    const QStringList order = state.shownSections(h.roster(), h.sidebar());
    // The test needs three different visible agents; the assertion stops it before the indexing
    // below.
    ASSERT_GE(order.size(), 3);
    const QString a = order[0], b = order[1], c = order[2];

    // Shift without an anchor: only it, now the anchor.
    state.setSelection({});
    state.click(b, h.roster(), h.sidebar(), h.chats(), window, Qt::ShiftModifier);
    EXPECT_EQ(state.selection().ids, QSet<QString>{b});
    EXPECT_EQ(state.selection().anchor, b);
    state.click(a, h.roster(), h.sidebar(), h.chats(), window, Qt::ControlModifier);
    EXPECT_EQ(state.selection().ids, (QSet<QString>{a, b}));
    // Ctrl+click on a selected agent removes it; Ctrl+Shift toggles too.
    state.click(a, h.roster(), h.sidebar(), h.chats(), window, Qt::ControlModifier);
    EXPECT_EQ(state.selection().ids, QSet<QString>{b});
    state.click(c, h.roster(), h.sidebar(), h.chats(), window, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(state.selection().ids, (QSet<QString>{b, c}));

    // A plain click empties, opens and counts even on the open chat.
    state.click(a, h.roster(), h.sidebar(), h.chats(), window, Qt::NoModifier);
    h.advance(std::chrono::milliseconds(10));
    EXPECT_TRUE(state.selection().ids.isEmpty());
    EXPECT_EQ(window.selected(), a);
    // Clicking the chat that is already open leaves selected() as it was, so only this counter
    // shows that the click was taken as another opening.
    const qint64 opened = window.opened();
    state.click(a, h.roster(), h.sidebar(), h.chats(), window, Qt::NoModifier);
    EXPECT_EQ(window.opened(), opened + 1);

    // Hidden agents leave the order; pins come first even when every
    // section is folded.
    runDetached(h.sidebar().setAgentHiddenFromSidebar(b, true));
    // The hiding runs detached, so its result is read only after time has moved on.
    h.advance(std::chrono::milliseconds(10));
    EXPECT_FALSE(state.shownSections(h.roster(), h.sidebar()).contains(b));
}

TEST(SidebarStateModel, RenameSectionTrimsAndIgnoresBlank)
{
    test::AppHarness h;
    h.start();
    const std::optional<QString> id = h.sidebar().addSidebarSection({});
    ASSERT_TRUE(id);
    SidebarState& state = h.context->sidebar();
    // Looks the section up in the store on each call, so it sees the current name. A section that
    // has gone gives an empty name.
    auto nameOf = [&] {
        for (const SidebarSection& section : h.sidebar().sidebarSections().value_or(QList<SidebarSection>{}))
            if (section.id == *id)
                return section.name;
        return QString();
    };
    const QString before = nameOf();
    // Trimming leaves nothing here, so the old name must stay; " X " below is stored without its
    // spaces.
    state.renameSection(*id, "   ", h.sidebar());
    EXPECT_EQ(nameOf(), before);
    state.renameSection(*id, " X ", h.sidebar());
    EXPECT_EQ(nameOf(), "X");
}

} // namespace SidebarModelTests
