#include "app/ui/list/VirtualRows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace pelmar {
namespace VirtualRowsTests {

// The plain model the list must agree with: heights and which were laid out.
struct Plain {
    std::vector<double> heights;
    std::vector<bool> measured;
};

void expectAgrees(const VirtualRows& rows, const Plain& plain, const char* step)
{
    ASSERT_EQ(rows.size(), qsizetype(plain.heights.size())) << step;
    double sum = 0;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        EXPECT_DOUBLE_EQ(rows.top(i), sum) << step << " row " << i;
        EXPECT_DOUBLE_EQ(rows.height(i), plain.heights[size_t(i)]) << step << " row " << i;
        EXPECT_EQ(rows.measured(i), plain.measured[size_t(i)]) << step << " row " << i;
        sum += plain.heights[size_t(i)];
    }
    EXPECT_DOUBLE_EQ(rows.total(), sum) << step;
}

TEST(VirtualRows, EstimatesAreCorrectedAsRowsAreLaidOutAndChangedRowsGoBackToEstimates)
{
    VirtualRows rows;
    rows.assign({40, 40, 40, 40});
    Plain plain{{40, 40, 40, 40}, {false, false, false, false}};
    expectAgrees(rows, plain, "estimated");

    rows.setMeasured(1, 75);
    rows.setMeasured(2, 40);
    plain = {{40, 75, 40, 40}, {false, true, true, false}};
    expectAgrees(rows, plain, "laid out");
    EXPECT_DOUBLE_EQ(rows.top(3), 155);

    // A replaced row stands at its new estimate until laid out again; a
    // forgotten one keeps its height.
    rows.setEstimate(1, 20);
    rows.forget(2);
    plain = {{40, 20, 40, 40}, {false, false, false, false}};
    expectAgrees(rows, plain, "changed");

    rows.setMeasured(0, 10);
    rows.forgetAll();
    plain = {{10, 20, 40, 40}, {false, false, false, false}};
    expectAgrees(rows, plain, "forgotten");
}

TEST(VirtualRows, LayingOutAtTheSameHeightCountsNoChange)
{
    VirtualRows rows;
    rows.assign({30, 30});
    const quint64 before = rows.changes();
    rows.setMeasured(0, 30);
    EXPECT_EQ(rows.changes(), before);
    EXPECT_TRUE(rows.measured(0));
    rows.setMeasured(0, 31);
    EXPECT_NE(rows.changes(), before);
}

// Inserted and removed ranges carry each row's height and its laid-out
// mark with it.
TEST(VirtualRows, InsertedAndRemovedRangesKeepEachRowsHeightAndMark)
{
    struct Case {
        const char* name;
        bool insert;
        qsizetype at;
        std::vector<double> heights; // inserted
        qsizetype count = 0;         // removed
    };
    const std::vector<Case> cases = {
        {"insert at the start", true, 0, {5, 6}},
        {"insert in the middle", true, 3, {7}},
        {"insert at the end", true, 6, {8, 9, 10}},
        {"insert nothing", true, 2, {}},
        {"remove the first", false, 0, {}, 1},
        {"remove from the middle", false, 2, {}, 3},
        {"remove the last", false, 5, {}, 1},
        {"remove all", false, 0, {}, 6},
    };
    for (const Case& c : cases) {
        VirtualRows rows;
        rows.assign({10, 20, 30, 40, 50, 60});
        Plain plain{{10, 20, 30, 40, 50, 60}, std::vector<bool>(6, false)};
        for (qsizetype i : {1, 4, 5}) {
            rows.setMeasured(i, plain.heights[size_t(i)] + 1);
            plain.heights[size_t(i)] += 1;
            plain.measured[size_t(i)] = true;
        }
        if (c.insert) {
            rows.insert(c.at, c.heights);
            plain.heights.insert(plain.heights.begin() + c.at, c.heights.begin(), c.heights.end());
            plain.measured.insert(plain.measured.begin() + c.at, c.heights.size(), false);
        } else {
            rows.remove(c.at, c.count);
            plain.heights.erase(plain.heights.begin() + c.at, plain.heights.begin() + c.at + c.count);
            plain.measured.erase(plain.measured.begin() + c.at, plain.measured.begin() + c.at + c.count);
        }
        expectAgrees(rows, plain, c.name);
    }
}

TEST(VirtualRows, OffsetsFindTheirRowsAtTheEdges)
{
    VirtualRows rows;
    // A row of no height (a folded one) is never the row at an offset.
    rows.assign({10, 0, 20, 30});
    struct Case {
        double y;
        qsizetype row;
        double offset;
    };
    const std::vector<Case> cases = {
        {-5, 0, -5},   // above the list: the first row, and how far above it
        {0, 0, 0},     // the very top
        {9.5, 0, 9.5}, // inside the first row
        {10, 2, 0},    // a row's top belongs to it, past the folded row
        {29.99, 2, 19.99},
        {30, 3, 0},
        {60, 3, 30},   // the end: the last row
        {75, 3, 45},   // past the end: still the last
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rows.rowAt(std::max(0.0, c.y)), c.row) << c.y;
        const RowAnchor anchor = rows.anchorAt(c.y);
        EXPECT_EQ(anchor.row, c.row) << c.y;
        EXPECT_NEAR(anchor.offset, c.offset, 1e-9) << c.y;
        // An anchor taken where nothing changed stands where it was taken.
        EXPECT_NEAR(rows.offsetOf(anchor), c.y, 1e-9) << c.y;
    }
    EXPECT_DOUBLE_EQ(rows.top(rows.size()), 60);
}

// What the user reads stays put: a row above the anchor growing or
// shrinking moves the anchor's place by just that much, so the view's top
// follows it; rows below it move nothing.
TEST(VirtualRows, AnAnchorHoldsItsRowWhenRowsAboveChange)
{
    struct Case {
        const char* name;
        qsizetype row;
        double height;
        double shift;
    };
    const std::vector<Case> cases = {
        {"a row above grows", 1, 60, 40},
        {"a row above shrinks", 0, 5, -25},
        {"a row above folds away", 1, 0, -20},
        {"a row below grows", 4, 500, 0},
        {"the anchor's own row grows", 2, 90, 0},
    };
    for (const Case& c : cases) {
        VirtualRows rows;
        rows.assign({30, 20, 40, 40, 40});
        const RowAnchor anchor = rows.anchorAt(65); // 15 into row 2
        ASSERT_EQ(anchor, (RowAnchor{2, 15})) << c.name;
        rows.setMeasured(c.row, c.height);
        EXPECT_DOUBLE_EQ(rows.offsetOf(anchor), 65 + c.shift) << c.name;
        EXPECT_DOUBLE_EQ(rows.offsetOf(anchor) - rows.top(2), 15) << c.name;
    }
    // Rows inserted above the anchor's row move it by their heights once
    // the view finds the row again at its new index.
    VirtualRows rows;
    rows.assign({30, 20, 40});
    const RowAnchor anchor = rows.anchorAt(60);
    rows.insert(0, {12, 13});
    EXPECT_DOUBLE_EQ(rows.offsetOf({anchor.row + 2, anchor.offset}), 85);
}

TEST(VirtualRows, AnEmptyListHasNoRowAndKeepsOffsetsFromItsTop)
{
    VirtualRows rows;
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(rows.rowAt(0), -1);
    EXPECT_EQ(rows.rowAt(100), -1);
    EXPECT_DOUBLE_EQ(rows.total(), 0);
    EXPECT_DOUBLE_EQ(rows.top(0), 0);
    EXPECT_EQ(rows.anchorAt(42), (RowAnchor{-1, 42}));
    EXPECT_DOUBLE_EQ(rows.offsetOf(rows.anchorAt(42)), 42);

    // Emptied after holding rows: an anchor on a row gone stands at its
    // offset instead of reading past the end.
    rows.assign({10, 10});
    const RowAnchor anchor = rows.anchorAt(15);
    rows.remove(0, 2);
    EXPECT_TRUE(rows.empty());
    EXPECT_DOUBLE_EQ(rows.offsetOf(anchor), 5);
    EXPECT_EQ(rows.anchorAt(3), (RowAnchor{-1, 3}));
}

TEST(HeightTree, AgreesWithPlainSums)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> height(0, 80);
    std::vector<double> plain(257);
    for (double& h : plain)
        h = height(random);
    HeightTree tree;
    tree.assign(plain);
    tree.set(10, 33);
    plain[10] = 33;
    tree.insert(5, {7, 0, 9});
    plain.insert(plain.begin() + 5, {7, 0, 9});
    tree.remove(100, 20);
    plain.erase(plain.begin() + 100, plain.begin() + 120);
    double sum = 0;
    for (qsizetype i = 0; i < tree.size(); ++i) {
        ASSERT_DOUBLE_EQ(tree.top(i), sum) << i;
        if (plain[size_t(i)] > 0) {
            ASSERT_EQ(tree.rowAt(sum), i);
            ASSERT_EQ(tree.rowAt(sum + plain[size_t(i)] - 0.5), i);
        }
        sum += plain[size_t(i)];
    }
    EXPECT_DOUBLE_EQ(tree.total(), sum);
    EXPECT_EQ(tree.rowAt(sum + 100), tree.size() - 1);
    EXPECT_EQ(HeightTree().rowAt(0), -1);
}

TEST(VirtualRows, UnguessedRowsStandAtNoHeightUntilGuessedOrLaidOut)
{
    VirtualRows rows;
    rows.assign({10, 20});
    const quint64 before = rows.changes();
    rows.assignUnguessed(4);
    EXPECT_NE(rows.changes(), before);
    ASSERT_EQ(rows.size(), 4);
    EXPECT_DOUBLE_EQ(rows.total(), 0);
    for (qsizetype i = 0; i < 4; ++i) {
        EXPECT_FALSE(rows.measured(i)) << i;
        EXPECT_DOUBLE_EQ(rows.top(i), 0) << i;
    }
    rows.setMeasured(2, 30);
    rows.setEstimate(0, 5);
    EXPECT_DOUBLE_EQ(rows.top(3), 35);
    EXPECT_EQ(rows.rowAt(20), 2);
    EXPECT_DOUBLE_EQ(rows.total(), 35);
}

} // namespace VirtualRowsTests
} // namespace pelmar
