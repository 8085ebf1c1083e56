#include "Journey.h"
#include "ModalMenu.h"

#include "app/chat/BubbleRow.h"
#include "app/chat/ChatPane.h"
#include "app/chat/private/Threads.h"
#include "app/chat/TranscriptView.h"
#include "app/composer/MessageField.h"
#include "app/kit/ChatHeader.h"
#include "app/render/TranscriptSelection.h"
#include "app/state/ChatControl.h"
#include "app/state/WindowState.h"
#include "app/ui/Theme.h"
#include "core/store/AgentRoster.h"
#include "core/store/ChatBook.h"
#include "support/EventLoop.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyleOptionSlider>

namespace ChatsJourneys {

using namespace pelmar;
using namespace pelmar::journey;
using namespace std::chrono_literals;

// Every chat of the sidebar opens on a click, under a header with its
// name, with its composer holding the keyboard.
TEST_F(Journey, EachChatOfTheSidebarOpensOnAClick)
{
    // The chat open at the start comes last, so that each click changes
    // the chat.
    QStringList ids = chats();
    ASSERT_GE(ids.size(), 5);
    ASSERT_EQ(context().window().selected(), ids.first());
    ids.append(ids.takeFirst());
    for (const QString& id : ids) {
        SCOPED_TRACE(id.toStdString());
        openChat(id);
        EXPECT_EQ(context().window().selected(), id);
        const Agent* agent = roster().agent(id);
        ASSERT_TRUE(agent);
        ASSERT_TRUE(chatPane()->chatHeader());
        EXPECT_EQ(chatPane()->chatHeader()->shownName(), agent->name);
        EXPECT_TRUE(waitFor([this] { return composerField() && composerField()->hasFocus(); }, "the composer focused"));
    }
}

// A message typed and sent goes into the chat at once; the agent's answer
// then streams in a few words at a time on the demo's clock and settles,
// and the transcript follows it to the end.
TEST_F(Journey, AMessageSentIsAnsweredAndTheAnswerStreamsIn)
{
    const QString chat = QStringLiteral("bookkeeper");
    openChat(chat);
    MessageField* field = composerField();
    ASSERT_TRUE(field);
    input.click(*field);
    const QString text = QStringLiteral("How long is our runway?");
    input.type(text);
    input.chord({"Return"});

    auto last = [&](bool fromUser) -> std::optional<Entry> {
        const QList<Entry> entries = chatBook().transcript(chat);
        for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
            if (entry->is(EntryKind::Message) && entry->isFromUser() == fromUser)
                return *entry;
        }
        return std::nullopt;
    };
    const std::optional<Entry> before = last(false);
    ASSERT_TRUE(advanceUntil([&] { return last(true) && last(true)->content() == text; }, "the message in the chat",
                             2s, 10ms));
    EXPECT_TRUE(composerField()->shown().text.isEmpty()) << "the field empties on sending";

    auto reply = [&]() -> std::optional<Entry> {
        const std::optional<Entry> now = last(false);
        return now && (!before || now->id != before->id) ? now : std::nullopt;
    };
    ASSERT_TRUE(advanceUntil([&] { return reply() && reply()->isStreaming(); }, "the answer streaming", 5s, 50ms));
    const qsizetype first = reply()->content().value_or(QString()).size();
    advance(300ms);
    ASSERT_TRUE(reply());
    EXPECT_GT(reply()->content().value_or(QString()).size(), first) << "the answer grows as it streams";
    ASSERT_TRUE(advanceUntil([&] { return reply() && !reply()->isStreaming(); }, "the answer settled", 30s, 100ms));

    TranscriptView* view = transcript();
    ASSERT_TRUE(view);
    EXPECT_TRUE(waitFor([&] { return view->pinned(); }, "the transcript following the end"));
    const std::optional<QRectF> row = view->rowRect(reply()->id);
    ASSERT_TRUE(row) << "the answer has a row";
    EXPECT_TRUE(QRectF(view->viewport()->rect()).intersects(*row)) << "the answer is in view";
}

// A reply streams in and the view glides after it, moving the pixels it
// already shows: at every frame, what the X server shows of the rows
// between the header and the composer is what a whole paint of them shows.
TEST_F(Journey, AReplyGlidingIntoViewShowsWhatAWholePaintShows)
{
    const QString chat = QStringLiteral("bookkeeper");
    openChat(chat);
    MessageField* field = composerField();
    ASSERT_TRUE(field);
    input.click(*field);
    input.type(QStringLiteral("How long is our runway?"));
    input.chord({"Return"});
    int frames = 0;
    int moved = 0;
    QStringList wrong;
    // Whether the X server shows the rows between the header and the
    // composer as a whole paint of them does; none while no row stands
    // between them, or when the chat has lost one of them (`lost`).
    bool lost = false;
    const auto rowsAsPainted = [&]() -> std::optional<bool> {
        TranscriptView* view = transcript();
        ChatPane* pane = chatPane();
        QWidget* header = pane ? pane->findChild<ChatHeader*>() : nullptr;
        QWidget* composer = pane ? pane->composer() : nullptr;
        lost = !view || !header || !composer;
        if (lost)
            return std::nullopt;
        QWidget* viewport = view->viewport();
        const int top = viewport->mapFromGlobal(header->mapToGlobal(QPoint(0, header->height()))).y();
        const int bottom = viewport->mapFromGlobal(composer->mapToGlobal(QPoint(0, 0))).y();
        const QRect between = QRect(16, top, viewport->width() - 32, bottom - top) & viewport->rect();
        if (between.height() <= 0)
            return std::nullopt;
        const QImage shown = QGuiApplication::primaryScreen()->grabWindow(window().winId()).toImage();
        const QImage whole = viewport->grab().toImage().convertToFormat(shown.format());
        const qreal ratio = shown.devicePixelRatio();
        QImage there = shown.copy(QRect(viewport->mapTo(&window(), between.topLeft()) * ratio, between.size() * ratio));
        QImage painted = whole.copy(QRect(between.topLeft() * ratio, between.size() * ratio));
        // What stands over the rows (the thinking line, whose shimmer runs
        // on its own frames) is left out: only the rows are compared.
        for (QWidget* child : viewport->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!child->isVisible())
                continue;
            const QRect over = QRect((child->geometry().topLeft() - between.topLeft()) * ratio, child->size() * ratio);
            for (QImage* image : {&there, &painted}) {
                QPainter blank(image);
                blank.fillRect(over, Qt::black);
            }
        }
        return there == painted;
    };
    for (int frame = 0; frame < 240; ++frame) {
        TranscriptView* view = transcript();
        ASSERT_TRUE(view);
        const double from = view->scrollTop();
        advance(16ms);
        // The window's repaint is asked for and flushed in turns of its own;
        // on a busy machine the X server may be shown it a few turns later,
        // so the screen is read again, without moving time on, until it
        // agrees or has had time enough to.
        std::optional<bool> same;
        for (int look = 0; look < 10 && same != true; ++look) {
            test::waitUntil([] { return false; }, 20);
            same = rowsAsPainted();
            ASSERT_FALSE(lost) << "the chat's transcript, header and composer";
            if (!same)
                break;
        }
        if (!same)
            continue;
        ++frames;
        moved += transcript()->scrollTop() != from;
        if (!*same)
            wrong << QString::number(frame);
    }
    EXPECT_GT(moved, 4) << "the view did not glide after the reply";
    EXPECT_TRUE(wrong.isEmpty()) << wrong.size() << " of " << frames
                                 << " frames showed other pixels than a whole paint: " << wrong.join(u' ').toStdString();
}

// The wheel scrolls a chat back from its end, and a button offers the
// way back to it.
TEST_F(Journey, TheWheelScrollsAChatBackFromItsEnd)
{
    // The chat of every card is longer than the window.
    openChat(QStringLiteral("cards"));
    TranscriptView* view = transcript();
    ASSERT_TRUE(view);
    ASSERT_TRUE(waitFor([&] { return view->pinned(); }, "the chat at its end"));
    ASSERT_GT(view->contentHeight(), 2 * view->viewport()->height());
    const double end = view->scrollTop();
    input.moveTo(*view->viewport());
    input.wheel(-4);
    ASSERT_TRUE(waitFor([&] { return view->scrollTop() < end - 50; }, "the chat scrolled back"));
    EXPECT_FALSE(view->pinned());
    EXPECT_TRUE(waitFor([&] { return view->toEndButton()->isVisible(); }, "the button to the end"));
    input.wheel(8);
    EXPECT_TRUE(waitFor([&] { return view->scrollTop() >= end - 1; }, "the chat scrolled to its end again"));
}

// A thread started on a message and answered once: back in the whole
// conversation, the message wears its "1 reply" chin at once, so the
// thread can be found again without reopening the chat.
TEST_F(Journey, AFirstReplyGivesTheRootItsChinAtOnce)
{
    const QString chat = QStringLiteral("bookkeeper");
    openChat(chat);
    TranscriptView* rows = transcript();
    ASSERT_TRUE(rows);
    QString root, rootRow;
    QRectF bubble;
    ASSERT_TRUE(waitFor(
        [&] {
            rows->settle();
            for (const qsizetype index : rows->rowsOnScreen()) {
                const ChatRow& row = rows->rows().at(index);
                const Bubble* value = row.get<Bubble>();
                const std::optional<QRectF> content = value ? rows->rowContentRect(row.id()) : std::nullopt;
                if (content && !value->fromPerson && content->top() > 0
                    && content->bottom() < rows->viewport()->height()) {
                    root = value->id;
                    rootRow = row.id();
                    bubble = *content;
                }
            }
            return !root.isEmpty();
        },
        "an agent's message on screen"));
    input.moveTo(*rows->viewport(), bubble.center().toPoint());
    ASSERT_TRUE(waitFor([&] { return chatPane()->control().hovered().has_value(); }, "the message hovered"));
    ASSERT_TRUE(pickFromContextMenu(input, QStringLiteral("Start a thread")));
    ASSERT_TRUE(waitFor([&] { return chatBook().openThread(chat) == root; }, "the thread open"));
    ASSERT_TRUE(waitFor([&] { return composerField() && composerField()->hasFocus(); }, "the thread's composer"));
    input.type(QStringLiteral("First reply\n"));
    ASSERT_TRUE(advanceUntil(
        [&] {
            for (const Entry& entry : chatBook().transcript(chat)) {
                if (entry.isFromUser() && entry.content() == u"First reply")
                    return true;
            }
            return false;
        },
        "the reply sent", 5s, 50ms));

    ThreadHeader* header = nullptr;
    ASSERT_TRUE(waitFor([&] { return (header = chatPane()->findChild<ThreadHeader*>()) && header->isVisible(); },
                        "the thread's header"));
    input.click(*header->backCrumb());
    ASSERT_TRUE(waitFor([&] { return !chatBook().openThread(chat).has_value(); }, "back in the conversation"));
    const BubbleLayout* layout = nullptr;
    ASSERT_TRUE(waitFor(
        [&] {
            rows = transcript();
            rows->settle();
            layout = dynamic_cast<const BubbleLayout*>(rows->rowLayout(rootRow));
            return layout != nullptr;
        },
        "the root laid out"));
    EXPECT_FALSE(layout->chinRect().isEmpty()) << "the root has no replies chin";
}

// A drag from one of the user's messages to a later one of theirs
// highlights the three messages, and Ctrl+C copies all three: the user's
// two as written and the agent's between them.
TEST_F(Journey, CopyingASelectionKeepsTheUsersOwnMessages)
{
    const QString chat = QStringLiteral("pelmar");
    openChat(chat);
    input.click(*composerField());
    input.type(QStringLiteral("Replying to this\n"));
    QString mine;
    ASSERT_TRUE(advanceUntil(
        [&] {
            for (const Entry& entry : chatBook().transcript(chat)) {
                if (entry.isFromUser() && entry.content() == u"Replying to this")
                    mine = entry.id;
            }
            return !mine.isEmpty();
        },
        "the message sent", 5s, 50ms));
    // The agent's answer comes after it; the selection ends on the user's.
    TranscriptView* rows = transcript();
    std::optional<QRectF> first, last;
    ASSERT_TRUE(waitFor(
        [&] {
            rows->settle();
            first = last = std::nullopt;
            for (const ChatRow& row : rows->rows()) {
                const Bubble* bubble = row.get<Bubble>();
                if (bubble && bubble->id == u"m2u")
                    first = rows->rowContentRect(row.id());
                if (bubble && bubble->id == mine)
                    last = rows->rowContentRect(row.id());
            }
            const QRectF view(rows->viewport()->rect());
            return first && last && view.contains(first->center()) && view.contains(last->center());
        },
        "both messages on screen"));
    const QWidget* viewport = rows->viewport();
    input.drag(viewport->mapToGlobal(QPoint(int(first->left()) + 20, int(first->top()) + 14)),
               viewport->mapToGlobal(QPoint(int(last->right()) - 4, int(last->bottom()) - 10)));
    ASSERT_TRUE(waitFor([&] { return rows->selection() && rows->selection()->active(); }, "a selection"));
    QGuiApplication::clipboard()->clear();
    input.chord({"Control_L", "c"});
    QString copied;
    ASSERT_TRUE(waitFor([&] { return !(copied = QGuiApplication::clipboard()->text()).isEmpty(); }, "the copy"));
    EXPECT_TRUE(copied.contains(u"Send the agenda")) << copied.toStdString();
    EXPECT_TRUE(copied.contains(u"The agenda went out")) << copied.toStdString();
    EXPECT_TRUE(copied.contains(u"Replying to this")) << copied.toStdString();
}

// Control characters on the clipboard don't reach the message: a paste
// drops them, as typing does, and keeps the rest.
TEST_F(Journey, PastedControlCharactersAreDropped)
{
    openChat(QStringLiteral("bookkeeper"));
    MessageField* field = composerField();
    ASSERT_TRUE(field);
    input.click(*field);
    QGuiApplication::clipboard()->setText(QStringLiteral("a\u0001b\u0007c\u001Bd\u007Fe\tf"));
    ASSERT_TRUE(waitFor([] { return QGuiApplication::clipboard()->text().size() == 11; }, "the clipboard set"));
    input.chord({"Control_L", "v"});
    EXPECT_TRUE(waitFor([&] { return field->shown().text == u"abcde\tf"; }, "the paste without its controls"))
        << field->shown().text.toStdString();
}

// A long message grows the field to its cap, and then the field scrolls with
// the window's own slim bar: a thumb, no arrows.
TEST_F(Journey, TheGrownFieldScrollsWithTheWindowsOwnBar)
{
    openChat(QStringLiteral("bookkeeper"));
    MessageField* field = composerField();
    ASSERT_TRUE(field);
    input.click(*field);
    const QString lines = QString(QStringLiteral("A line of a long message\n")).repeated(16);
    QGuiApplication::clipboard()->setText(lines);
    ASSERT_TRUE(waitFor([&] { return QGuiApplication::clipboard()->text() == lines; }, "the clipboard set"));
    input.chord({"Control_L", "v"});
    QScrollBar* bar = field->verticalScrollBar();
    ASSERT_TRUE(waitFor([&] { return bar->isVisible() && bar->maximum() > 0; }, "the field scrolling"));
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.pageStep = bar->pageStep();
    option.sliderPosition = bar->sliderPosition();
    option.rect = bar->rect();
    QStyle* style = bar->style();
    EXPECT_TRUE(style->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarAddLine, bar).isEmpty())
        << "the bar has arrows";
    EXPECT_TRUE(style->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSubLine, bar).isEmpty());
    EXPECT_LE(bar->width(), 12) << "a classic wide bar";
}

// Scrolled back, the rows passing behind the composer fade into the chat's
// ground: nothing of them shows below the field, while just above the
// composer they show whole.
TEST_F(Journey, RowsFadeOutBehindTheComposer)
{
    ASSERT_TRUE(wheelCardsBack(2, 80));
    advance(600ms);
    QWidget* composer = chatPane()->composer();
    ASSERT_TRUE(composer);
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(window().winId()).toImage();
    const QColor ground = context().theme().look().ground();
    // The pixels of one line of the pane, in the composer's coordinates,
    // that stand out of the ground; away from the pane's edges (the bar
    // and the to-the-end button stand at the right).
    const auto ink = [&](int y) {
        const QPoint origin = composer->mapTo(&window(), QPoint(0, y));
        int count = 0;
        for (int x = 24; x < composer->width() - 80; ++x) {
            const QColor pixel = shot.pixelColor(origin.x() + x, origin.y());
            const int off = std::abs(pixel.red() - ground.red()) + std::abs(pixel.green() - ground.green())
                + std::abs(pixel.blue() - ground.blue());
            count += off > 60;
        }
        return count;
    };
    int before = 0;
    for (int y = -60; y < 0; ++y)
        before = std::max(before, ink(y));
    ASSERT_GT(before, 0) << "no rows just above the composer to fade";
    const int below = composer->height() - int(6 * context().theme().look().scale);
    EXPECT_EQ(ink(below), 0) << "rows show through below the field";
}

} // namespace ChatsJourneys
