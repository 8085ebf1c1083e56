#include "app/ui/list/HeightCache.h"
#include "app/ui/list/ListKeys.h"
#include "app/ui/list/ListScroll.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

#include <vector>

namespace pelmar {
namespace ListCoreTests {

// A list of five rows 40 high below 10 of room, in a view 100 high.
ListScroll fiveRows()
{
    ListScroll scroll;
    scroll.setInsets(10, 30);
    scroll.setView(100);
    scroll.assign({40, 40, 40, 40, 40});
    return scroll;
}

// What the user reads stays put: rows laid out, inserted or removed above
// the row at the top move the scroll by just as much; a change below moves
// nothing; the top never leaves the content.
TEST(ListScroll, TheTopHoldsItsRowAsRowsAboveChange)
{
    struct Case {
        const char* name;
        void (*change)(ListScroll&);
        double top;
    };
    const std::vector<Case> cases = {
        {"a row above grows", [](ListScroll& s) { s.rows().setMeasured(0, 65); }, 95},
        {"a row below grows", [](ListScroll& s) { s.rows().setMeasured(3, 400); }, 70},
        {"rows inserted above", [](ListScroll& s) { s.insert(0, {5, 7}); }, 82},
        {"rows inserted below", [](ListScroll& s) { s.insert(3, {5, 7}); }, 70},
        {"a row removed above", [](ListScroll& s) { s.remove(0, 1); }, 30},
        {"the held row removed: the view stays", [](ListScroll& s) { s.remove(1, 1); }, 70},
        {"everything shrinks: the top comes back inside", [](ListScroll& s) { s.assign({10, 10}); }, 0},
    };
    for (const Case& c : cases) {
        ListScroll scroll = fiveRows();
        scroll.scrollTo(70); // 20 into row 1
        ASSERT_EQ(scroll.anchor(), (RowAnchor{1, 20})) << c.name;
        c.change(scroll);
        scroll.hold();
        EXPECT_DOUBLE_EQ(scroll.top(), c.top) << c.name;
    }
}

TEST(ListScroll, ScrollingStaysInsideTheContent)
{
    ListScroll scroll = fiveRows();
    EXPECT_DOUBLE_EQ(scroll.contentHeight(), 240);
    EXPECT_DOUBLE_EQ(scroll.maxTop(), 140);
    scroll.scrollTo(500);
    EXPECT_DOUBLE_EQ(scroll.top(), 140);
    scroll.scrollTo(-20);
    EXPECT_DOUBLE_EQ(scroll.top(), 0);
    // A view taller than its content has nowhere to scroll.
    scroll.setView(1000);
    scroll.scrollTo(50);
    EXPECT_DOUBLE_EQ(scroll.top(), 0);
}

// The rows a view shows and the row under a point, at the edges: the room
// above and below holds none, nor does a row of no height.
TEST(ListScroll, RowsInViewAndUnderAPointAtTheEdges)
{
    ListScroll scroll = fiveRows();
    // Rows at 10..50, 50..90, none at 90, 90..130, 130..170 of the content.
    scroll.rows().setMeasured(2, 0);
    EXPECT_EQ(scroll.visible(), (RowSpan{0, 4}));
    EXPECT_EQ(scroll.visible(60), (RowSpan{0, 5}));
    EXPECT_TRUE(scroll.meeting(0, 10).empty()) << "the room above holds a row";
    EXPECT_EQ(scroll.meeting(15, 16), (RowSpan{0, 1}));
    struct Case {
        double y;
        qsizetype row;
    };
    const std::vector<Case> cases = {
        {-36, -1},  // above the view
        {5, -1},    // in the room above the first row
        {10, 0},    // the first row's top
        {49.9, 0},  // its last pixel
        {50, 1},    // the next row's top
        {90, 3},    // past the row of no height
        {175, -1},  // in the room below the last row
    };
    for (const Case& c : cases)
        EXPECT_EQ(scroll.rowAt(c.y), c.row) << c.y;
    scroll.scrollTo(35);
    EXPECT_EQ(scroll.rowAt(15), 1) << "the row under a point of a scrolled view";

    ListScroll empty;
    empty.setView(100);
    EXPECT_TRUE(empty.visible().empty());
    EXPECT_EQ(empty.rowAt(10), -1);
}

// Bringing a stretch into an area scrolls the least that shows it whole,
// or to its top when it is taller than the area.
TEST(ListScroll, RevealingScrollsTheLeastThatShowsAStretch)
{
    struct Case {
        const char* name;
        double top, bottom;
        double by;
    };
    const std::vector<Case> cases = {
        {"inside", 20, 60, 0},
        {"above", -15, 25, -25},
        {"below", 70, 110, 20},
        {"taller than the area", 30, 200, 20},
        {"taller and above", -50, 200, -60},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(ListScroll::revealBy(c.top, c.bottom, 10, 90), c.by) << c.name;

    ListScroll scroll = fiveRows();
    EXPECT_TRUE(scroll.reveal(3));
    EXPECT_DOUBLE_EQ(scroll.top(), 70);
    EXPECT_FALSE(scroll.reveal(3)) << "a row in view scrolled";
    EXPECT_TRUE(scroll.reveal(0));
    EXPECT_DOUBLE_EQ(scroll.top(), 10);
    // Whole pixels, away from the row.
    EXPECT_TRUE(scroll.reveal(10.5, 120.25, 0, 100));
    EXPECT_DOUBLE_EQ(scroll.top(), 21);
}

TEST(ListKeys, MovesGoToTheNextStopAndStayAtTheEnds)
{
    auto everyOther = [](qsizetype row) { return row % 2 == 0; };
    struct Case {
        const char* name;
        ListKeys::Move move;
        qsizetype current;
        qsizetype count;
        bool sparse;
        qsizetype target;
    };
    using M = ListKeys::Move;
    const std::vector<Case> cases = {
        {"down", M::next, 1, 5, false, 2},
        {"up", M::previous, 1, 5, false, 0},
        {"up at the top stays", M::previous, 0, 5, false, 0},
        {"down at the end stays", M::next, 4, 5, false, 4},
        {"from none, down", M::next, -1, 5, false, 0},
        {"from none, up", M::previous, -1, 5, false, 0},
        {"home", M::first, 3, 5, false, 0},
        {"end", M::last, 1, 5, false, 4},
        {"down over a row that is no stop", M::next, 0, 5, true, 2},
        {"end on the last stop", M::last, 0, 4, true, 2},
        {"no stop below stays", M::next, 2, 4, true, 2},
        {"an empty list", M::next, -1, 0, false, -1},
        {"no move keeps the row", M::none, 3, 5, false, 3},
        {"a row past the end is none", M::none, 7, 5, false, -1},
    };
    for (const Case& c : cases) {
        const std::function<bool(qsizetype)> stops = c.sparse ? std::function<bool(qsizetype)>(everyOther) : nullptr;
        EXPECT_EQ(ListKeys::target(c.move, c.current, c.count, stops), c.target) << c.name;
    }
    EXPECT_EQ(ListKeys::target(M::next, -1, 3, [](qsizetype) { return false; }), -1);

    struct Key {
        int key;
        Qt::KeyboardModifiers held;
        M move;
    };
    const std::vector<Key> keys = {
        {Qt::Key_Up, Qt::NoModifier, M::previous},
        {Qt::Key_Down, Qt::KeypadModifier, M::next},
        {Qt::Key_Home, Qt::NoModifier, M::first},
        {Qt::Key_End, Qt::NoModifier, M::last},
        {Qt::Key_Down, Qt::ShiftModifier, M::none},
        {Qt::Key_Up, Qt::ControlModifier, M::none},
        {Qt::Key_Left, Qt::NoModifier, M::none},
    };
    for (const Key& k : keys) {
        const QKeyEvent event(QEvent::KeyPress, k.key, k.held);
        EXPECT_EQ(ListKeys::of(event), k.move) << k.key << " " << int(k.held);
    }
}

TEST(HeightCache, AHeightIsFoundOnlyForTheWidthLookAndVariantItWasMeasuredAt)
{
    HeightCache cache;
    cache.put("a", 42, 300, 7, 1);
    EXPECT_EQ(cache.find("a", 300, 7, 1), 42);
    EXPECT_FALSE(cache.find("a", 301, 7, 1));
    EXPECT_FALSE(cache.find("a", 300, 8, 1));
    EXPECT_FALSE(cache.find("a", 300, 7, 0));
    EXPECT_FALSE(cache.find("b", 300, 7, 1));
    EXPECT_TRUE(cache.anyAt(300, 7));
    EXPECT_FALSE(cache.anyAt(300, 8));
    cache.put("a", 50, 320, 7);
    EXPECT_EQ(cache.find("a", 320, 7), 50) << "a row measured again keeps one height";
    EXPECT_FALSE(cache.anyAt(300, 7));
    cache.remove("a");
    EXPECT_FALSE(cache.contains("a"));
}

} // namespace ListCoreTests
} // namespace pelmar
