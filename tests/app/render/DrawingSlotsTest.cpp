// What the drawings of a view remember and how message layouts read it, the
// views handed to the holes in view, and the transcript's drawings with no
// web engine (the view tests run without one: every drawing fails at once
// and shows its text). The pages drawn for real are the journeys' and the
// web-view tests'.
#include "app/chat/BubbleRow.h"
#include "app/chat/TranscriptView.h"
#include "app/render/DrawingMemory.h"
#include "app/render/DrawingSlots.h"
#include "app/render/DrawingView.h"
#include "app/render/MessageBlocks.h"
#include "app/shell/ChatParts.h"
#include "app/state/Viewers.h"
#include "core/agents/Markdown.h"
#include "core/store/ChatBook.h"

#include "app/chat/ActionsFixture.h"
#include "app/shell/RowKinds.h"

#include <QPainter>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace DrawingSlotsTests {

using namespace pelmar;

const Drawing slotsDiagram{Drawing::Kind::diagram, QStringLiteral("graph TD\nA-->B")};
const Drawing slotsMaths{Drawing::Kind::maths, QStringLiteral("x^2")};

QImage slotsPicture(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

TEST(DrawingMemory, HeightsByWidthFailuresAndPictures)
{
    DrawingMemory memory;
    EXPECT_FALSE(memory.height(slotsDiagram, 400));
    const quint64 start = memory.generation();
    memory.setHeight(slotsDiagram, 400, 120);
    memory.setHeight(slotsDiagram, 300.4, 150);
    EXPECT_EQ(memory.height(slotsDiagram, 400), 120.0);
    EXPECT_EQ(memory.height(slotsDiagram, 299.6), 150.0) << "widths are whole points";
    EXPECT_EQ(memory.height(slotsDiagram, 640), 150.0) << "an unknown width takes the last report";
    EXPECT_FALSE(memory.height(slotsMaths, 400));
    const quint64 after = memory.generation();
    EXPECT_GT(after, start);
    memory.setHeight(slotsDiagram, 300, 150);
    EXPECT_EQ(memory.generation(), after) << "the same report moves nothing";

    EXPECT_FALSE(memory.failed(slotsDiagram));
    memory.setFailed(slotsDiagram);
    EXPECT_TRUE(memory.failed(slotsDiagram));
    EXPECT_GT(memory.generation(), after);

    // Pictures by appearance and width; the least recently painted go
    // first once they pass the budget.
    memory.setPicture(slotsMaths, false, slotsPicture(400, 40, Qt::red));
    EXPECT_FALSE(memory.picture(slotsMaths, false, 400).isNull());
    EXPECT_TRUE(memory.picture(slotsMaths, true, 400).isNull());
    EXPECT_TRUE(memory.picture(slotsMaths, false, 401).isNull());
    const int side = 1024;
    const qsizetype each = qsizetype(side) * side * 4;
    const int fit = int(DrawingMemory::pictureBytes / each);
    for (int i = 0; i < fit; ++i) {
        memory.setPicture(Drawing{Drawing::Kind::maths, QString::number(i)}, false, slotsPicture(side, side, Qt::blue));
        memory.picture(slotsMaths, false, 400);
    }
    EXPECT_FALSE(memory.picture(slotsMaths, false, 400).isNull()) << "painted just now, so kept";
    EXPECT_TRUE(memory.picture(Drawing{Drawing::Kind::maths, "0"}, false, side).isNull()) << "the oldest went";
    EXPECT_LE(memory.pictureCount(), fit);
}

// A message's drawing is as tall as its page reported at its width, paints
// its picture, and shows its text once it failed.
TEST(DrawingMemory, MessageLayoutsReadIt)
{
    const MessageLine line = MessageLine::bubble(Look::make(false), Look::grey(20));
    DrawingMemory memory;
    MessageBlocks blocks(Markdown::blocks("```mermaid\ngraph TD\nA-->B\n```"), line);
    blocks.setDrawingMemory(&memory);
    EXPECT_EQ(blocks.measure(400), 20);
    memory.setHeight(slotsDiagram, 400, 120);
    EXPECT_EQ(blocks.measure(400), 120) << "a new report lays the message out again";
    ASSERT_EQ(blocks.drawings().size(), 1);
    EXPECT_EQ(blocks.drawings().first().rect, QRectF(0, 0, 400, 120));

    memory.setPicture(slotsDiagram, false, slotsPicture(400, 120, QColor(10, 200, 30)));
    QImage painted(400, 120, QImage::Format_ARGB32_Premultiplied);
    painted.fill(Qt::white);
    {
        QPainter painter(&painted);
        blocks.paint(painter, QPointF(0, 0));
    }
    EXPECT_EQ(painted.pixelColor(200, 60), QColor(10, 200, 30));

    memory.setFailed(slotsDiagram);
    blocks.measure(400);
    EXPECT_TRUE(blocks.drawings().isEmpty());
    EXPECT_EQ(blocks.describe(), QStringList{"code lines=2"});

    // Without a page maths shows its TeX, and a paragraph its words.
    const struct {
        const char* text;
        Drawing drawing;
        const char* shown;
    } fallbacks[] = {
        {"$$\nx^2\n$$", slotsMaths, "code lines=1"},
        {"so $$y$$ grows", Drawing{Drawing::Kind::mathsInLine, "so $$y$$ grows"}, "text "},
    };
    for (const auto& f : fallbacks) {
        MessageBlocks maths(Markdown::blocks(f.text), line);
        maths.setDrawingMemory(&memory);
        memory.setFailed(f.drawing);
        maths.measure(400);
        ASSERT_EQ(maths.describe().size(), 1) << f.text;
        EXPECT_TRUE(maths.describe().first().startsWith(QString::fromLatin1(f.shown))) << maths.describe().first().toStdString();
        EXPECT_FALSE(maths.texts().isEmpty()) << "its text takes part in selection again";
    }
}

// The holes in view take views of the pool, never more than it holds; a
// hole whose drawing has its picture at its size needs none. Without a web
// engine every view fails at once, and the owner hears it.
TEST(DrawingSlots, HolesShareAFewViews)
{
    QWidget host;
    host.resize(800, 1200);
    host.show();
    DrawingSlots slots(&host);
    QSignalSpy settled(&slots, &DrawingSlots::settled);
    QList<DrawingSlots::Hole> holes;
    for (int i = 0; i < 7; ++i)
        holes.append({QStringLiteral("row-%1").arg(i), Drawing{Drawing::Kind::maths, QString::number(i)},
                      QRectF(10, 10 + 60 * i, 400, 40)});
    const DrawingSlots::Hole pictured{QStringLiteral("row-p"), slotsMaths, QRectF(10, 600, 400, 40)};
    slots.memory().setPicture(slotsMaths, false, slotsPicture(400, 40, Qt::black));
    EXPECT_FALSE(slots.waits(pictured));
    EXPECT_TRUE(slots.waits({QStringLiteral("row-q"), slotsMaths, QRectF(10, 600, 400, 80)}))
        << "a picture of another height is drawn again";
    holes.prepend(pictured);

    slots.place(holes, 1, false);
    EXPECT_LE(slots.pool().size(), DrawingPool::capacity);
    EXPECT_EQ(slots.viewFor(pictured.owner, pictured.drawing), nullptr);
    for (int i = 0; i < 7; ++i)
        EXPECT_TRUE(slots.memory().failed(holes[i + 1].drawing)) << i;
    QStringList owners;
    for (const QList<QVariant>& signal : settled)
        owners.append(signal.first().toString());
    for (int i = 0; i < 7; ++i)
        EXPECT_TRUE(owners.contains(QStringLiteral("row-%1").arg(i))) << i;
    // Scrolling on with other holes makes no new view.
    for (int round = 0; round < 5; ++round) {
        QList<DrawingSlots::Hole> next;
        for (int i = 0; i < 6; ++i)
            next.append({QStringLiteral("r%1-%2").arg(round).arg(i),
                         Drawing{Drawing::Kind::diagram, QStringLiteral("graph %1 %2").arg(round).arg(i)},
                         QRectF(10, 10 + 60 * i, 400, 40)});
        slots.place(next, 1, false);
    }
    EXPECT_LE(slots.pool().size(), DrawingPool::capacity);
}

struct DrawingTranscript : test::ActionsFixture {
    std::unique_ptr<TranscriptView> view;
    void open()
    {
        lines.store(h.chats());
        view = std::make_unique<TranscriptView>(transcriptParts(context()), standardRows(), *control, lines.agentId);
        view->resize(900, 700);
        view->show();
        recordMenusOn(view.get());
        view->settle();
    }
};

// Without a web engine a chat's diagrams and maths show their text at once
// (the view fails as soon as it is asked), and no row keeps a hole.
TEST_F(DrawingTranscript, WithoutAWebEngineDrawingsShowTheirText)
{
    lines.entries.append(lines.agent("d1", "```mermaid\ngraph TD\nA-->B\n```"));
    lines.entries.append(lines.agent("m1", "$$\nE = mc^2\n$$"));
    open();
    for (const char* id : {"d1", "m1"}) {
        const RowLayout* layout = view->rowLayout(id);
        ASSERT_NE(layout, nullptr) << id;
        EXPECT_TRUE(layout->drawingHoles().isEmpty()) << id;
    }
    EXPECT_TRUE(view->drawings()->memory().failed(slotsDiagram));
    EXPECT_LE(view->drawings()->pool().size(), DrawingPool::capacity);
}

// A click on a drawn diagram opens the full-window viewer on its source;
// the pointer over it is the pointing hand.
TEST_F(DrawingTranscript, AClickOnADiagramOpensTheViewer)
{
    Bubble bubble;
    bubble.id = "d1";
    bubble.text = "Look:\n\n```mermaid\ngraph TD\nA-->B\n```";
    bubble.author = Party{lines.agentId, "Ada"};
    const ChatRow row(bubble);
    const std::optional<QString> noRoot;
    const QSet<QString> ids;
    DrawingMemory memory;
    memory.setHeight(slotsDiagram, 400, 120);
    RowHost host{rowServices(context()), *control};
    host.drawings = &memory;
    RowInput input{row, lines.agentId, false, {}, false, std::nullopt, noRoot, ids, 600, look(), std::nullopt, {}};
    input.host = &host;
    BubbleLayout layout(input, bubble);
    const QList<DrawingHole> holes = layout.drawingHoles();
    ASSERT_EQ(holes.size(), 1);
    EXPECT_EQ(holes.first().rect.height(), 120);
    const QPointF middle = holes.first().rect.center();
    EXPECT_EQ(layout.cursor(middle), Qt::PointingHandCursor);
    EXPECT_TRUE(layout.takesPress(middle)) << "a press there is no selection drag";
    QWidget viewport;
    EXPECT_EQ(layout.click(middle, RowPointer{host, &viewport, QRectF()}), RowClick::handled);
    const std::optional<Viewers::Shown>& shown = context().viewers().shown();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->kind, Viewers::Shown::Kind::diagram);
    EXPECT_EQ(shown->text, slotsDiagram.text);
}

} // namespace DrawingSlotsTests
