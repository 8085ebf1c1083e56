#include "app/kit/CodeBlock.h"
#include "app/ui/Look.h"

#include "support/EventLoop.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace CodeBlockTests {

using namespace pelmar;

struct CodeBlockFixture : ::testing::Test {
    Look look = Look::make(false);
    CodeBlock block;

    void show(const QString& text, int width = 300)
    {
        block.set(text, look);
        block.resize(width, block.heightForWidth(width));
        block.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&block));
    }
};

// One 18 pt line per line of the code (blank ones and a trailing newline
// included) with 6 pt above and below: the message renderer's block.
TEST_F(CodeBlockFixture, EveryLineOfTheCodeTakesOneLine)
{
    const struct {
        const char* code;
        int lines;
    } cases[] = {{"ls", 1}, {"a\n\nb", 3}, {"make\n", 2}, {"", 1}};
    for (const auto& c : cases) {
        block.set(c.code, look);
        EXPECT_EQ(block.heightForWidth(300), look.px(12) + c.lines * look.px(18)) << c.code;
    }
}

// The copy button shows only while the pointer is over the block; a press
// on it puts the exact code on the clipboard.
TEST_F(CodeBlockFixture, TheCopyButtonShowsOnHoverAndCopiesTheCode)
{
    const QString code = QStringLiteral("rm ~/Downloads/export-*.csv\necho done");
    show(code);
    EXPECT_FALSE(block.copyButton());
    QTest::mouseMove(&block, QPoint(20, 10));
    const std::optional<QRectF> button = block.copyButton();
    ASSERT_TRUE(button);
    QApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::mouseClick(&block, Qt::LeftButton, {}, button->center().toPoint());
    EXPECT_EQ(QApplication::clipboard()->text(), code);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&block, &leave);
    EXPECT_FALSE(block.copyButton());
}

// A drag chooses the text it passes over, across lines, and Ctrl+C copies
// it; with nothing chosen, Ctrl+C copies the whole code.
TEST_F(CodeBlockFixture, ADragChoosesTextForCtrlC)
{
    show(QStringLiteral("first line\nsecond line\nthird line"));
    const int line = look.px(18);
    const int top = look.px(6);
    // From before the first line's start to past the second line's end.
    QTest::mousePress(&block, Qt::LeftButton, {}, QPoint(2, top + line / 2));
    QTest::mouseMove(&block, QPoint(block.width() - 2, top + line + line / 2));
    QTest::mouseRelease(&block, Qt::LeftButton, {}, QPoint(block.width() - 2, top + line + line / 2));
    block.repaint();
    EXPECT_EQ(block.chosenText(), QStringLiteral("first line\nsecond line"));
    block.setFocus();
    QTest::keyClick(&block, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("first line\nsecond line"));

    QTest::mouseClick(&block, Qt::LeftButton, {}, QPoint(30, top + line / 2));
    EXPECT_FALSE(block.chosenText());
    QTest::keyClick(&block, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), block.text());
}

} // namespace CodeBlockTests
