#include "Journey.h"

#include "app/chat/ChatPane.h"
#include "app/chat/TranscriptView.h"
#include "app/composer/MessageField.h"
#include "app/kit/ChatHeader.h"
#include "app/state/WindowState.h"
#include "core/store/AppStore.h"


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
        const Agent* agent = store().agent(id);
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
        const QList<Entry> entries = store().transcript(chat);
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

} // namespace ChatsJourneys
