#include "app/render/MessageBlocks.h"
#include "app/render/TranscriptSelection.h"
#include "core/agents/Markdown.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLineEdit>
#include <QPainter>

#include <gtest/gtest.h>

namespace TranscriptSelectionTests {

using namespace pelmar;

Bubble bubbleOf(const QString& id, const QString& text, bool fromPerson = false)
{
    Bubble bubble;
    bubble.id = id;
    bubble.text = text;
    bubble.fromPerson = fromPerson;
    return bubble;
}

// A small transcript: messages stacked 20 px apart, each painted through
// its layout with the selection, as the transcript does.
struct SelectionStage {
    QList<Bubble> bubbles;
    std::vector<std::unique_ptr<MessageBlocks>> layouts;
    QList<QRectF> frames;
    TranscriptSelection selection;
    // Rows from `drawnFrom` on are built (painted); the ones before are not.
    int drawnFrom = 0;

    explicit SelectionStage(QList<Bubble> list) : bubbles(std::move(list))
    {
        qreal y = 0;
        for (const Bubble& bubble : bubbles) {
            selection.rows.append(ChatRow(bubble));
            MessageLine line = MessageLine::bubble(Look::make(false), Look::grey(20));
            line.marksWords = true;
            auto layout = std::make_unique<MessageBlocks>(Markdown::blocks(bubble.text), line);
            const qreal h = layout->measure(400);
            frames.append(QRectF(0, y, 400, h));
            selection.setFrame(bubble.id, frames.last());
            y += h + 20;
            layouts.push_back(std::move(layout));
        }
    }

    void paint()
    {
        QImage image(400, 2000, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        for (int i = drawnFrom; i < bubbles.size(); ++i) {
            MessageBlocks::PaintState state;
            if (std::optional<WordSpan> span = selection.span())
                state.span = WordSpan{span->start - frames[i].topLeft(), span->end - frames[i].topLeft()};
            state.chosen = &selection.chosen();
            state.row = bubbles[i].id;
            state.origin = frames[i].topLeft();
            layouts[size_t(i)]->paint(painter, frames[i].topLeft(), state);
        }
    }

    std::optional<QString> select(QPointF from, QPointF to)
    {
        selection.drag(from, to);
        paint();
        return selection.copyText();
    }
};

TEST(TranscriptSelection, DragsCopyAcrossMessages)
{
    SelectionStage stage({bubbleOf("a", "first message"), bubbleOf("b", "second one\n\nnext paragraph"),
                          bubbleOf("c", "| x | y |\n|---|---|\n| 1 | 2 |")});
    const QRectF& a = stage.frames[0];
    const QRectF& c = stage.frames[2];
    const QPointF top(a.left() - 5, a.top() + 5);
    const QPointF bottom(c.right(), c.bottom() - 2);
    const std::optional<QString> down = stage.select(top, bottom);
    ASSERT_TRUE(down);
    EXPECT_EQ(*down, "first message\n\nsecond one\nnext paragraph\n\nx\ty\n1\t2");
    stage.selection.clear();
    EXPECT_EQ(stage.select(bottom, top), down);
    EXPECT_EQ(stage.selection.anchor(), bottom);

    // Within one line, right to left: the glyphs between the two points.
    const std::optional<QString> part = stage.select(QPointF(a.left() + 200, a.top() + 10),
                                                     QPointF(a.left() + 1, a.top() + 10));
    ASSERT_TRUE(part);
    EXPECT_TRUE(QString("first message").startsWith(*part)) << part->toStdString();

    // A click clears; then nothing is copied and the key passes.
    stage.select(top, bottom);
    TranscriptSelection* current = TranscriptSelection::current();
    EXPECT_EQ(current, &stage.selection);
    EXPECT_TRUE(TranscriptSelection::copyCurrent(nullptr));
    EXPECT_EQ(QApplication::clipboard()->text(), *down);
    stage.selection.clear();
    EXPECT_FALSE(TranscriptSelection::currentIsActive());
    EXPECT_FALSE(TranscriptSelection::copyCurrent(nullptr));
}

TEST(TranscriptSelection, RowsNeverDrawnCopyFromTheirText)
{
    SelectionStage stage({bubbleOf("a", "top"), bubbleOf("b", "mine *as written*", true),
                          bubbleOf("c", "- item **one**\n\n> quoted\n\n$$\nx\n$$\n\ncost $$y$$ here"),
                          bubbleOf("d", "bottom")});
    // Only the last row is built; the first was drawn earlier.
    stage.drawnFrom = 3;
    stage.selection.drag(QPointF(0, stage.frames[0].top() + 2), QPointF(400, stage.frames[3].bottom()));
    stage.paint();
    stage.selection.chosen().record("a", stage.frames[0].topLeft(), "top");
    EXPECT_EQ(stage.selection.copyText(),
              QString("top\n\nmine *as written*\n\nitem one\nquoted\ncost $$y$$ here\n\nbottom"));
}

TEST(TranscriptSelection, RowsPiecesAndSpaces)
{
    TranscriptSelection selection;
    selection.setFrame("r1", QRectF(0, 0, 100, 50));
    selection.setFrame("r2", QRectF(0, 100, 100, 50));
    EXPECT_EQ(selection.rowAt(70), "r1");
    EXPECT_EQ(selection.rowAt(80), "r2");
    EXPECT_EQ(selection.rowAt(-30), "r1");

    ChosenWords words;
    words.record("r", QPointF(50, 10.4), "b");
    words.record("r", QPointF(0, 10), "a");
    words.record("r", QPointF(0, 40), "c");
    words.record("r", QPointF(0, 70), "");
    EXPECT_EQ(words.text("r"), QString("a\tb\nc"));
    EXPECT_FALSE(words.text("x"));

    selection.rows = {ChatRow(bubbleOf("r1", "x")), ChatRow(bubbleOf("r2", "y"))};
    selection.drag(QPointF(0, 10), QPointF(0, 120));
    selection.chosen().record("r1", QPointF(0, 0), QString::fromUtf16(u"a\u00A0b\u2009c\u2060d"));
    EXPECT_EQ(selection.copyText(), QString("a bcd"));
    selection.chosen().removeAll();
    selection.chosen().record("r1", QPointF(0, 0), "  \n");
    EXPECT_FALSE(selection.copyText());
}

TEST(TranscriptSelection, AFieldSelectionWins)
{
    SelectionStage stage({bubbleOf("a", "hello there")});
    stage.select(QPointF(0, 2), QPointF(400, stage.frames[0].bottom()));
    QLineEdit field;
    field.setText("composer text");
    field.selectAll();
    EXPECT_FALSE(TranscriptSelection::copyCurrent(&field));
    field.deselect();
    EXPECT_TRUE(TranscriptSelection::copyCurrent(&field));
}

} // namespace TranscriptSelectionTests
