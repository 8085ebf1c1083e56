/*
 * Shows a gallery of three sample messages, painted straight through the message renderer with no
 * transcript view around it. The constructor parses the texts into rows, lays them out, selects
 * across two of them and puts child views over the holes left for drawings. Drawing heights come
 * in later, so a second pass waits for them, hands them to the blocks and repeats layout,
 * selection and placement. That order is fixed, as the last two read the frames that the layout
 * writes.
 */
#include "Scenes.h"

#include "app/render/DrawingView.h"
#include "app/render/MessageBlocks.h"
#include "app/render/TranscriptSelection.h"
#include "app/shell/MainWindow.h"
#include "app/shell/AppContext.h"
#include "app/state/DesktopSession.h"
#include "app/ui/Theme.h"
#include "core/agents/Markdown.h"
#include "core/base/Detach.h"
#include "core/store/AgentRoster.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace pelmar::screens {

namespace {

// Sample messages painted through the message renderer, as bubbles in a
// column the way the transcript shows them, with a selection across two
// of them and find marks in the last.
class MessageGallery final : public QWidget {
public:
    MessageGallery(QWidget* parent, AppContext& context, const AgentRoster& roster)
        : QWidget(parent), m_look(context.theme().look())
    {
        // Fills the parent, which must not be null. The size is taken once, so a later resize of
        // the parent isn't followed.
        setGeometry(parent->rect());
        const QList<Mentions::AgentName>& names = roster.mentionNames();
        // Uses a name the roster knows, so that the text can hold a real mention; with an empty
        // roster it's just a plain name.
        const QString agent = names.isEmpty() ? QStringLiteral("Ana") : names.first().name;
        const QString first = QStringLiteral(
            "## Launch plan\n"
            "Ask %1 to check the **Notion** page at https://www.example.com/plan, then run `deploy --now`.\n\n"
            "- [x] Draft the post\n- [ ] Review with ~~Bob~~ the *whole* team\n\n"
            "1. First\n2. Second\n   - nested point\n\n"
            "| Task | Owner | Due |\n|---|:-:|--:|\n| Copy | Ana | Mon |\n| Art | Ben | Tue |\n\n"
            "```python\ndef hello():\n    print(\"hi\")\n```\n\n"
            "> A quoted thought\n\n---\n\n"
            "```mermaid\ngraph LR\nA[Plan] --> B[Ship]\n```\n\n"
            "Energy is $$E = mc^2$$ at rest.")
                                  .arg(agent);
        const QString second = QStringLiteral("The plan is ready: read the plan on GitHub and tell %1.").arg(agent);
        add(first, false, names, std::nullopt);
        add(QStringLiteral("Looks good, ship it"), true, names, std::nullopt);
        add(second, false, names, FindMarks{QStringLiteral("plan"), 1});
        layoutRows();
        select();
        placeDrawings();
    }

    // A selection from the user's message into the last one.
    void select()
    {
        // Rebuilt from nothing, because this runs again after each layout and would otherwise add
        // the rows twice. The row ids are the indexes as text, the same that paintEvent passes to
        // the blocks.
        m_selection.clear();
        m_selection.rows.clear();
        for (int i = 0; i < int(m_rows.size()); ++i) {
            m_selection.rows.append(ChatRow(Bubble{.id = QString::number(i), .text = m_rows[size_t(i)].text}));
            m_selection.setFrame(QString::number(i), m_rows[size_t(i)].frame);
        }
        const QRectF& mine = m_rows[1].frame;
        const QRectF& last = m_rows[2].frame;
        // The drag starts 30 pixels into the user's text at half its height and ends near the top
        // of the last message, 120 across and 12 down. It needs the three rows that the
        // constructor adds.
        m_selection.drag(QPointF(mine.left() + 30, mine.center().y()), QPointF(last.left() + 120, last.top() + 12));
    }

    void settleDrawings()
    {
        QDeadlineTimer deadline(12000);
        while (!deadline.hasExpired()) {
            QEventLoop beat;
            // A nested event loop of 50 ms keeps timers and the drawing views running while this
            // method blocks.
            QTimer::singleShot(50, &beat, &QEventLoop::quit);
            beat.exec();
            // A view counts as done once it has failed or reports a height other than 20, which is
            // taken as not yet measured.
            bool all = true;
            for (Hole& hole : m_holes)
                all = all && (hole.view->reportedHeight() != 20 || hole.view->failed());
            // Even when all views are done, the loop goes on until less than 9 of the 12 seconds
            // remain, so it lasts at least 3 seconds, also with no drawings.
            if (all && deadline.remainingTime() < 9000)
                break;
        }
        for (Hole& hole : m_holes) {
            Row& row = m_rows[size_t(hole.row)];
            if (hole.view->failed())
                row.blocks->setDrawingFailed(hole.index);
            else
                row.blocks->setDrawingHeight(hole.index, hole.view->reportedHeight());
        }
        // The new heights move the rows below, so the frames, the selection and the views' places
        // all have to be worked out again.
        layoutRows();
        select();
        placeDrawings();
        // Another 1.5 seconds of events let the views redraw at their new size.
        QDeadlineTimer again(1500);
        while (!again.hasExpired()) {
            QEventLoop beat;
            QTimer::singleShot(50, &beat, &QEventLoop::quit);
            beat.exec();
        }
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillRect(rect(), m_look.ground());
        const std::optional<WordSpan> span = m_selection.span();
        for (size_t i = 0; i < m_rows.size(); ++i) {
            const Row& row = m_rows[i];
            QPainterPath bubble;
            bubble.addRoundedRect(row.bubble, m_look.pt(18), m_look.pt(18));
            painter.fillPath(bubble, row.mine ? m_look.accentFill() : Look::grey(119, m_look.dark ? 0.173 : 0.09));
            MessageBlocks::PaintState state;
            // The selection is kept in widget coordinates while blocks paint in their own, so it
            // is shifted for each row: a start at (130, 420) with the frame at (36, 400) becomes
            // (94, 20).
            if (span)
                state.span = WordSpan{span->start - row.frame.topLeft(), span->end - row.frame.topLeft()};
            state.chosen = &m_selection.chosen();
            state.row = QString::number(i);
            state.origin = row.frame.topLeft();
            row.blocks->paint(painter, row.frame.topLeft(), state);
        }
    }

private:
    // The frame holds the text; the bubble is the larger, padded shape painted behind it.
    struct Row {
        QString text;
        bool mine = false;
        std::unique_ptr<MessageBlocks> blocks;
        QRectF frame;
        QRectF bubble;
    };
    // Row and index together identify a drawing, so its view is found again on the next placement.
    // The gallery owns the view as its parent.
    struct Hole {
        int row = 0;
        int index = 0;
        DrawingView* view = nullptr;
    };

    void add(const QString& text, bool mine, const QList<Mentions::AgentName>& names, std::optional<FindMarks> find)
    {
        MessageLine line = MessageLine::bubble(m_look, mine ? m_look.yoursText : m_look.ink());
        line.agents = names;
        line.find = find;
        line.marksWords = true;
        Row row;
        row.text = text;
        row.mine = mine;
        row.blocks = std::make_unique<MessageBlocks>(Markdown::blocks(text), line);
        // Moved, because a row holds its blocks through a unique pointer and can't be copied.
        m_rows.push_back(std::move(row));
    }

    void layoutRows()
    {
        qreal y = m_look.pt(16);
        const qreal pad = m_look.pt(12);
        const qreal column = m_look.pt(560);
        for (Row& row : m_rows) {
            // Measured at the full column first, then again at the natural width if that is
            // narrower, so the height belongs to the width in use.
            qreal h = row.blocks->measure(column);
            qreal w = std::min(column, row.blocks->naturalWidth());
            if (w < column)
                h = row.blocks->measure(w);
            // The user's rows sit on the right: at a scale of 1, in a gallery 800 wide, a text 200
            // wide starts at 564 and its bubble ends at 776, 24 short of the edge.
            const qreal x = row.mine ? width() - m_look.pt(24) - w - pad : m_look.pt(24) + pad;
            row.frame = QRectF(x, y + pad / 2, w, h);
            row.bubble = row.frame.adjusted(-pad, -pad / 2, pad, pad / 2);
            y = row.bubble.bottom() + m_look.pt(10);
        }
    }

    void placeDrawings()
    {
        for (size_t r = 0; r < m_rows.size(); ++r) {
            for (const MessageBlocks::DrawingHole& hole : m_rows[r].blocks->drawings()) {
                // Reuses the view of a known drawing, so a second call moves it rather than
                // creating another.
                auto found = std::find_if(m_holes.begin(), m_holes.end(),
                                          [&](const Hole& h) { return h.row == int(r) && h.index == hole.index; });
                if (found == m_holes.end()) {
                    m_holes.push_back({int(r), hole.index, new DrawingView(this)});
                    // Adding may reallocate the vector and invalidate the iterator, so it is taken
                    // anew from the end.
                    found = m_holes.end() - 1;
                }
                found->view->showDrawing(hole.drawing, m_look.dark);
                // The hole's rectangle is relative to its row. Rounding outward makes the view
                // cover the whole hole.
                found->view->setGeometry(hole.rect.translated(m_rows[r].frame.topLeft()).toAlignedRect());
                found->view->show();
            }
        }
    }

    Look m_look;
    std::vector<Row> m_rows;
    std::vector<Hole> m_holes;
    TranscriptSelection m_selection;
};

} // namespace

QList<Scene> messageScenes()
{
    return {
        {"message-blocks", [](Stage& s) {
             runDetached(s.context().session().start());
             s.advance(std::chrono::milliseconds(500));
             auto* gallery = new MessageGallery(&s.window(), s.context(), s.context().roster());
             gallery->show();
             gallery->raise();
             s.settle();
             // Called after the gallery is shown. It blocks for at least 4.5 seconds of real time
             // and about 13.5 at most.
             gallery->settleDrawings();
         }, {}},
    };
}

} // namespace pelmar::screens
