// Diagrams and maths drawn where people read them: in the transcript's
// rows of the real window, by the web engine, at the heights the pages
// report; a click on a diagram opens it large.
#include "Journey.h"

#include "app/chat/ChatTestData.h"
#include "app/chat/TranscriptView.h"
#include "app/render/DrawingSlots.h"
#include "app/render/DrawingView.h"
#include "app/render/TranscriptRow.h"
#include "app/state/Viewers.h"
#include "app/ui/Theme.h"
#include "core/store/ChatBook.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace DrawingJourneys {

using namespace pelmar;
using namespace pelmar::journey;
using namespace std::chrono_literals;

const QString drawingDiagram = QStringLiteral("graph TD\nA[Plan] --> B[Ship]");
const QString drawingMaths = QStringLiteral("E = mc^2");

// Mermaid's node fill in the light theme (#ececff).
bool drawingNodeFill(QRgb c)
{
    return std::abs(qRed(c) - 0xec) < 10 && std::abs(qGreen(c) - 0xec) < 10 && std::abs(qBlue(c) - 0xff) < 10;
}

// The page's dark text (#1d1d1f) on the light bubble.
bool drawingInk(QRgb c)
{
    return qGray(c) < 90;
}

int drawingCount(const QImage& image, const QRect& area, bool (*pick)(QRgb))
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    const QRect inside = area.intersected(rgb.rect());
    int n = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = inside.left(); x <= inside.right(); ++x)
            n += pick(line[x]) ? 1 : 0;
    }
    return n;
}

// The whole screen as the X server shows it, looked at a few times a
// second (a look costs the event loop a moment).
QImage drawingScreen()
{
    static QElapsedTimer since;
    static QImage last;
    if (last.isNull() || !since.isValid() || since.elapsed() > 250) {
        last = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        since.start();
    }
    return last;
}

struct DrawingJourney : Journey {
    const QString chat = QStringLiteral("bookkeeper");

    // The chat's lines with the given agent messages after them.
    void seed(const QStringList& texts)
    {
        test::ChatLines lines;
        lines.agentId = chat;
        lines.entries = chatBook().transcript(chat);
        lines.baseMs = 1'765'000'000'000.0;
        for (qsizetype i = 0; i < texts.size(); ++i)
            lines.entries.append(lines.agent(QStringLiteral("drawing-%1").arg(i), texts[i]));
        lines.store(chatBook());
    }

    // A row's holes where they stand on the screen.
    QList<DrawingSlots::Hole> holesOf(const QString& rowId) const
    {
        TranscriptView* view = transcript();
        const RowLayout* layout = view ? view->rowLayout(rowId) : nullptr;
        const std::optional<QRectF> frame = view ? view->rowContentRect(rowId) : std::nullopt;
        QList<DrawingSlots::Hole> holes;
        if (!layout || !frame)
            return holes;
        const QPoint global = view->viewport()->mapToGlobal(QPoint(0, 0));
        for (const DrawingHole& hole : layout->drawingHoles())
            holes.append({rowId, hole.drawing, hole.rect.translated(frame->topLeft() + QPointF(global))});
        return holes;
    }

    // Whether the row's drawings all have their pictures (and so their
    // heights).
    bool drawn(const QString& rowId) const
    {
        TranscriptView* view = transcript();
        const QList<DrawingSlots::Hole> holes = holesOf(rowId);
        if (!view || holes.isEmpty())
            return false;
        const QPoint global = view->viewport()->mapToGlobal(QPoint(0, 0));
        for (DrawingSlots::Hole hole : holes) {
            hole.rect.translate(-QPointF(global));
            if (view->drawings()->waits(hole))
                return false;
        }
        return true;
    }

    // Whether the view, pinned to the end, is still on its way there.
    bool gliding() const
    {
        TranscriptView* view = transcript();
        return view && view->pinned()
            && view->scrollTop() < std::max(0.0, view->contentHeight() - view->viewport()->height()) - 0.5;
    }

    // Where the transcript stands and which holes it has placed: what a
    // drawing that never came waited on.
    std::string standing() const
    {
        TranscriptView* view = transcript();
        if (!view)
            return "no transcript";
        QStringList placed;
        for (const DrawingSlots::Hole& hole : view->drawings()->holes())
            placed << hole.owner + (view->drawings()->waits(hole) ? u" waiting" : u" drawn");
        return QStringLiteral("pinned %1, top %2 of %3 in a view of %4, unseen %5; holes in view: %6")
            .arg(view->pinned())
            .arg(view->scrollTop())
            .arg(view->contentHeight())
            .arg(view->viewport()->height())
            .arg(view->unseen())
            .arg(placed.isEmpty() ? QStringLiteral("none") : placed.join(u", "))
            .toStdString();
    }
};

// A transcript with a Mermaid message and a "$$" message, in the real
// window: the rows show the diagram's nodes and the equation's ink, at
// the heights the pages reported; a click on the diagram opens the
// full-window viewer, which draws it too.
TEST_F(DrawingJourney, ADiagramAndAnEquationDrawInTheirRowsAndTheDiagramOpensLarge)
{
    seed({QStringLiteral("The plan:\n\n```mermaid\n%1\n```").arg(drawingDiagram),
          QStringLiteral("Energy at rest:\n\n$$%1$$").arg(drawingMaths)});
    openChat(chat);
    TranscriptView* view = transcript();
    ASSERT_TRUE(view);
    // The pages draw in real time. A row that grows when its picture comes
    // sends the view, pinned to the end, gliding after it on the demo's
    // time, which stands still while a journey waits: it is moved on for
    // each glide, as a person's clock would be, or a row the glide would
    // bring into view (the equation, when the diagram comes first) stays
    // out of it and is never drawn.
    ASSERT_TRUE(waitFor(
        [&] {
            if (gliding())
                advance(16ms);
            return drawn("drawing-0") && drawn("drawing-1") && !gliding();
        },
        "both drawings drawn and the view at the end", 150000))
        << standing();
    EXPECT_LE(view->drawings()->pool().size(), DrawingPool::capacity);

    const QList<DrawingSlots::Hole> diagram = holesOf("drawing-0");
    const QList<DrawingSlots::Hole> maths = holesOf("drawing-1");
    ASSERT_EQ(diagram.size(), 1);
    ASSERT_EQ(maths.size(), 1);
    EXPECT_EQ(diagram.first().drawing, (Drawing{Drawing::Kind::diagram, drawingDiagram}));
    EXPECT_GT(diagram.first().rect.height(), 60) << "laid out at the diagram's reported height, not 20";
    EXPECT_GT(maths.first().rect.height(), 10);
    // What the screen shows in the rows: the nodes' fill, the equation's ink.
    QImage shot;
    const QRect diagramArea = diagram.first().rect.toAlignedRect();
    const QRect mathsArea = maths.first().rect.toAlignedRect();
    ASSERT_TRUE(waitFor(
        [&] {
            shot = drawingScreen();
            return drawingCount(shot, diagramArea, drawingNodeFill) > 500 && drawingCount(shot, mathsArea, drawingInk) > 30;
        },
        "the rows showing the drawings", 10000))
        << "node fill " << drawingCount(shot, diagramArea, drawingNodeFill) << ", maths ink "
        << drawingCount(shot, mathsArea, drawingInk);

    // A click on the diagram opens the viewer on its source, which draws it.
    input.click(*view->viewport(), view->viewport()->mapFromGlobal(diagramArea.center()));
    ASSERT_TRUE(waitFor(
        [&] {
            const std::optional<Viewers::Shown>& shown = context().viewers().shown();
            return shown && shown->kind == Viewers::Shown::Kind::diagram;
        },
        "the diagram viewer"));
    EXPECT_EQ(context().viewers().shown()->text, drawingDiagram);
    // Its card's nodes, wherever the row's were (they are under the
    // backdrop now).
    const QRect whole = window().geometry();
    EXPECT_TRUE(waitFor(
        [&] {
            const QImage now = drawingScreen();
            return drawingCount(now, whole, drawingNodeFill) - drawingCount(now, diagramArea, drawingNodeFill) > 2000;
        },
        "the viewer drawing the diagram", 150000));
}

} // namespace DrawingJourneys

