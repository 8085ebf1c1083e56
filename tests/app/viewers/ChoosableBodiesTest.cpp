// Text chosen and copied outside a transcript: the Markdown file page (a
// drag, Ctrl+C, links, code blocks' copy buttons) and the JSON tree (rows
// chosen and copied; a closed container forgets what was open in it).
#include "app/render/MessageBlocks.h"
#include "app/ui/Look.h"
#include "app/viewers/private/CodeColours.h"
#include "app/viewers/private/JSONBody.h"
#include "app/viewers/private/MarkdownPage.h"

#include "support/EventLoop.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace ChoosableBodiesTests {

using namespace pelmar;

struct PageBench {
    explicit PageBench(const QString& text) : page(text, Look::make(false))
    {
        page.resize(900, 700);
        page.show();
        test::drainEvents();
    }
    // A point of the sheet where the blocks' hit test answers `kind`,
    // looked for inside `within` (the blocks' pixels); none when none does.
    std::optional<QPoint> find(MessageBlocks::Hit::Kind kind, QRectF within)
    {
        const QPoint origin = page.column().topLeft();
        for (qreal y = within.top() + 2; y < within.bottom(); y += 3)
            for (qreal x = within.left() + 1; x < within.right(); x += 2)
                if (page.blocks()->hitTest(QPointF(x, y)).kind == kind)
                    return QPointF(x, y).toPoint() + origin;
        return std::nullopt;
    }
    MarkdownPage page;
};

// A drag over the page chooses its words; Ctrl+C copies them.
TEST(MarkdownPage, ADragChoosesTextAndCtrlCCopiesIt)
{
    PageBench bench(QStringLiteral("# Notes\n\nHello brave new world.\n\nSecond paragraph here."));
    const QList<std::pair<const MessageTextView*, QPointF>> texts = bench.page.blocks()->texts();
    ASSERT_GE(texts.size(), 3);
    const QPoint origin = bench.page.column().topLeft();
    // From left of the first paragraph to the end of the second.
    const QPoint from = (origin + texts[1].second + QPointF(-4, 6)).toPoint();
    const QPoint to = (origin + texts[2].second + QPointF(2000, 6)).toPoint();
    QWidget* sheet = bench.page.sheet();
    QTest::mousePress(sheet, Qt::LeftButton, {}, from);
    QTest::mouseMove(sheet, from + QPoint(20, 0));
    QTest::mouseMove(sheet, to);
    QTest::mouseRelease(sheet, Qt::LeftButton, {}, to);
    // The words chosen are those the page painted chosen.
    test::drainEvents();
    const std::optional<QString> chosen = bench.page.selectedText();
    ASSERT_TRUE(chosen);
    EXPECT_TRUE(chosen->contains(QStringLiteral("Hello brave new world."))) << chosen->toStdString();
    EXPECT_TRUE(chosen->contains(QStringLiteral("Second paragraph here"))) << chosen->toStdString();
    EXPECT_FALSE(chosen->contains(QStringLiteral("Notes"))) << "the heading above the drag stays out";

    QApplication::clipboard()->clear();
    QTest::keyClick(&bench.page, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), *chosen);

    // A click ends the choice.
    QTest::mouseClick(sheet, Qt::LeftButton, {}, from);
    EXPECT_FALSE(bench.page.selectedText());
}

// A link opens through the page's handler; a code block's button copies
// its code.
TEST(MarkdownPage, LinksOpenAndCodeBlocksCopy)
{
    PageBench bench(QStringLiteral("Read [the plan](https://example.com/plan) first.\n\n```\nmake all\n```"));
    QUrl opened;
    bench.page.setOpenLink([&](const QUrl& url) { opened = url; });
    const QList<std::pair<const MessageTextView*, QPointF>> texts = bench.page.blocks()->texts();
    ASSERT_GE(texts.size(), 2);
    const std::optional<QPoint> link =
        bench.find(MessageBlocks::Hit::Kind::link, QRectF(texts[0].second, QSizeF(600, 20)));
    ASSERT_TRUE(link);
    QTest::mouseMove(bench.page.sheet(), *link);
    EXPECT_EQ(bench.page.sheet()->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(bench.page.sheet(), Qt::LeftButton, {}, *link);
    EXPECT_EQ(opened, QUrl(QStringLiteral("https://example.com/plan")));

    // The copy button shows over hovered code.
    const QPointF code = texts.last().second;
    QTest::mouseMove(bench.page.sheet(), (bench.page.column().topLeft() + code + QPointF(4, 4)).toPoint());
    const std::optional<QPoint> button =
        bench.find(MessageBlocks::Hit::Kind::copyCode, QRectF(QPointF(0, code.y() - 12), QSizeF(700, 40)));
    ASSERT_TRUE(button);
    QApplication::clipboard()->clear();
    QTest::mouseClick(bench.page.sheet(), Qt::LeftButton, {}, *button);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("make all"));
}

struct TreeBench {
    explicit TreeBench(const QString& text) : body(text, QStringLiteral("t.json"), Look::make(false))
    {
        CodeColours::shared().setEngineForTest(nullptr);
        body.resize(700, 600);
        body.show();
        test::waitUntil([&] { return body.parsed(); });
        view = body.treeView();
    }
    QModelIndex at(std::initializer_list<int> path) const
    {
        QModelIndex index = view->model()->index(0, 0);
        for (int row : path)
            index = view->model()->index(row, 0, index);
        return index;
    }
    JSONBody body;
    QTreeView* view = nullptr;
};

// A container that closes takes the openness of everything in it along:
// open again, its children start as new ones (open above depth 2).
TEST(JSONBody, ClosingAContainerClosesWhatWasOpenInIt)
{
    TreeBench t(QStringLiteral("{\"a\":{\"b\":{\"c\":{\"d\":1}}},\"e\":[1]}"));
    ASSERT_TRUE(t.view);
    const QModelIndex root = t.at({});
    const QModelIndex a = t.at({0});
    const QModelIndex b = t.at({0, 0});
    const QModelIndex c = t.at({0, 0, 0});
    t.view->expand(b);
    t.view->expand(c);
    ASSERT_TRUE(t.view->isExpanded(c));

    t.view->collapse(a);
    t.view->expand(a);
    EXPECT_FALSE(t.view->isExpanded(b)) << "b starts closed again";
    EXPECT_FALSE(t.view->isExpanded(c));

    t.view->expand(b);
    t.view->collapse(root);
    EXPECT_FALSE(t.view->isExpanded(a));
    t.view->expand(root);
    EXPECT_TRUE(t.view->isExpanded(a)) << "the root's children open as at first";
    EXPECT_TRUE(t.view->isExpanded(t.at({1})));
    EXPECT_FALSE(t.view->isExpanded(b));
}

// Rows are chosen with the pointer (Shift widens the choice) and copied as
// the lines they show, indented by depth.
TEST(JSONBody, ChosenRowsCopyAsTheirLines)
{
    TreeBench t(QStringLiteral("{\"a\":{\"b\":true},\"id\":42}"));
    ASSERT_TRUE(t.view);
    QWidget* rows = t.view->viewport();
    QTest::mouseClick(rows, Qt::LeftButton, {}, t.view->visualRect(t.at({0})).center());
    QTest::mouseClick(rows, Qt::LeftButton, Qt::ShiftModifier, t.view->visualRect(t.at({1})).center());
    QApplication::clipboard()->clear();
    QTest::keyClick(t.view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("a: {1 key}\n  b: true\nid: 42"));
}

} // namespace ChoosableBodiesTests
