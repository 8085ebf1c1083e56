#include "app/ui/list/PaintedList.h"

#include "support/EventLoop.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <set>

namespace PaintedListTests {

using namespace pelmar;
using namespace pelmar::test;

// A thousand rows 20 pixels high in a 200-pixel view; every row paints
// itself and is noted, and a row can be laid out taller than its estimate.
class NumberList final : public PaintedList {
public:
    std::set<qsizetype> painted;
    std::optional<std::pair<qsizetype, double>> grows;

    NumberList()
    {
        setFocusPolicy(Qt::StrongFocus);
        resize(200, 200);
        scroll().assign(std::vector<double>(1000, 20));
        relayoutRows();
    }
    using PaintedList::relayoutRows;
    using PaintedList::scroll;

protected:
    void layOutRows() override
    {
        if (grows)
            scroll().rows().setMeasured(grows->first, grows->second);
    }
    void paintRow(QPainter& painter, qsizetype row, const QRectF& span) override
    {
        painted.insert(row);
        painter.fillRect(span.adjusted(0, 1, 0, -1), Qt::black);
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if (!moveFocusRow(ListKeys::of(*event)))
            PaintedList::keyPressEvent(event);
    }
};

// Only the rows in view are painted, wherever the bar takes the view; a
// row laid out taller above the top moves nothing the user reads; the
// keyboard's row scrolls into view.
TEST(PaintedList, PaintsOnlyTheRowsInViewHoldsItsTopAndFollowsTheKeyboard)
{
    NumberList list;
    list.show();
    drainEvents();
    list.painted.clear();
    list.viewport()->grab();
    EXPECT_EQ(list.painted, (std::set<qsizetype>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(list.verticalScrollBar()->maximum(), 20000 - list.viewport()->height());

    // The bar dragged: the view follows, and paints the rows there.
    list.verticalScrollBar()->setValue(4010);
    EXPECT_DOUBLE_EQ(list.scrollTop(), 4010);
    EXPECT_EQ(list.rowAt(QPointF(5, 5)), 200);
    list.painted.clear();
    list.viewport()->grab();
    EXPECT_EQ(*list.painted.begin(), 200);
    EXPECT_EQ(*list.painted.rbegin(), 210);

    // A row above laid out 40 pixels taller: the same row at the top.
    list.grows = std::pair<qsizetype, double>{10, 60};
    list.relayoutRows();
    EXPECT_DOUBLE_EQ(list.scrollTop(), 4050);
    EXPECT_EQ(list.rowAt(QPointF(5, 5)), 200);
    EXPECT_EQ(list.verticalScrollBar()->value(), 4050);

    // The keyboard: End goes to the last row and brings it into view.
    list.setFocus();
    QTest::keyClick(&list, Qt::Key_End);
    EXPECT_EQ(list.focusRow(), 999);
    EXPECT_DOUBLE_EQ(list.scrollTop(), list.scroll().maxTop());
    QTest::keyClick(&list, Qt::Key_Up);
    EXPECT_EQ(list.focusRow(), 998);
    QTest::keyClick(&list, Qt::Key_Home);
    EXPECT_EQ(list.focusRow(), 0);
    EXPECT_DOUBLE_EQ(list.scrollTop(), 0);
    EXPECT_EQ(list.verticalScrollBar()->value(), 0);
}

} // namespace PaintedListTests
