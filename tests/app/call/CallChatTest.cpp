#include "app/call/CallChatView.h"
#include "app/call/CallLineRow.h"
#include "app/chat/ChatPane.h"
#include "app/chat/TranscriptView.h"
#include "app/shell/ChatParts.h"
#include "app/shell/RowKinds.h"
#include "app/shell/AppContext.h"
#include "app/state/ChatControl.h"
#include "app/state/Viewers.h"
#include "app/ui/AccessibleList.h"
#include "app/ui/Theme.h"
#include "core/demo/DemoData.h"
#include "core/store/ChatBook.h"
#include "app/AppHarness.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace CallChatTests {

using namespace pelmar;

namespace {

struct CallChatTest : ::testing::Test {
    test::AppHarness app;
    QString agentId;
    const QList<CallLine> lines{{false, "Hi Sam."},
                                {false, "What can I do for you?"},
                                {true, "Move the review to Friday."},
                                {false, "Done."}};

    void SetUp() override
    {
        app.start();
        agentId = DemoData::personas().first().id;
    }

    // The chat holds the call's entry, with a time or without.
    void fileCall(const QString& id, std::optional<double> ms)
    {
        QList<Entry> entries = app.chats().transcript(agentId);
        JSON raw = JSON::object({{"id", id}, {"kind", "notice"}, {"text", "Voice call · 0:59"}});
        if (ms)
            raw = raw.setting("timestampMs", *ms);
        entries.append(Entry{id, QStringLiteral("notice"), raw});
        app.chats().setTranscript(agentId, entries, false);
        test::drainEvents();
    }

    QPoint capsuleCentre(const CallLineRow& row) { return row.capsule().center().toPoint(); }
};

} // namespace

TEST_F(CallChatTest, TheCapsuleSaysHowLongAndOpensOnlyAFinishedCallWithLines)
{
    ChatControl control(app.time, nullptr);
    CallLineRow row(app.store(), control);
    const Look look = app.context->theme().look();
    struct Case {
        qint64 seconds;
        bool live;
        bool withLines;
        const char* title;
        bool opens;
    };
    for (const Case& c : {Case{59, false, true, "Voice chat · 00:59", true},
                          Case{3600, false, true, "Voice chat · 1:00:00", true},
                          Case{-5, false, true, "Voice chat · 00:00", true},
                          Case{40, true, true, "Voice chat · now", false},
                          Case{40, false, false, "Voice chat · 00:40", false}}) {
        row.setCall("c1", c.seconds, c.withLines ? lines : QList<CallLine>{}, c.live, agentId, look);
        EXPECT_EQ(row.title(), QString::fromUtf8(c.title));
        EXPECT_EQ(row.opens(), c.opens) << c.title;
    }

    // A live call's capsule does nothing when pressed.
    row.setCall("c1", 40, lines, true, agentId, look);
    row.resize(row.sizeHint());
    row.show();
    QTest::mouseClick(&row, Qt::LeftButton, {}, capsuleCentre(row));
    EXPECT_FALSE(control.callOpen());
}

TEST_F(CallChatTest, PressingACallOpensItWithItsEntrysTime)
{
    fileCall("call-1", 1'700'000'000'000.0);
    fileCall("call-2", std::nullopt);
    ChatControl control(app.time, nullptr);
    CallLineRow row(app.store(), control);
    const Look look = app.context->theme().look();
    row.setCall("call-1", 59, lines, false, agentId, look);
    row.resize(400, row.sizeHint().height());
    row.show();
    QTest::mouseMove(&row, capsuleCentre(row));
    QTest::mouseClick(&row, Qt::LeftButton, {}, capsuleCentre(row));
    ASSERT_TRUE(control.callOpen());
    EXPECT_EQ(*control.callOpen(),
              (CallOpen{"call-1", lines, QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC)}));

    row.setCall("call-2", 59, lines, false, agentId, look);
    row.open();
    EXPECT_EQ(*control.callOpen(), (CallOpen{"call-2", lines, std::nullopt}));
}

// In the transcript a call's record reads as one of the rows, by what it
// shows, and Return on it (the keyboard's ring there) opens the call, as
// a click on its capsule does.
TEST_F(CallChatTest, TheCallsRowReadsAsWhatItShowsAndReturnOpensIt)
{
    const QString chat = QStringLiteral("bookkeeper");
    test::run(app.chats().fetchTranscript(chat));
    ChatPane pane(chatPaneParts(*app.context), standardRows(), chat, false);
    pane.resize(800, 900);
    pane.show();
    QApplication::setActiveWindow(&pane);
    TranscriptView* view = pane.transcript();
    QString callRow;
    ASSERT_TRUE(test::waitUntil([&] {
        app.advance(std::chrono::milliseconds(50));
        for (const ChatRow& row : view->rows())
            if (row.get<ChatRow::VoiceCall>())
                callRow = row.id();
        return !callRow.isEmpty() && view->rowWidget(callRow);
    })) << "no call's record in the chat";
    auto* record = qobject_cast<CallLineRow*>(view->rowWidget(callRow));
    ASSERT_TRUE(record);
    ASSERT_TRUE(record->opens());
    view->setFocus(Qt::TabFocusReason);
    view->setFocusRow(callRow);
    test::drainEvents();
    QAccessibleInterface* element = AccessibleList::elementOf(view, {callRow, {}});
    ASSERT_TRUE(element);
    EXPECT_EQ(element->text(QAccessible::Name), record->title());
    EXPECT_EQ(element->role(), QAccessible::ListItem);
    EXPECT_TRUE(element->state().focused);
    ASSERT_FALSE(pane.control().callOpen());
    QTest::keyClick(view, Qt::Key_Return);
    ASSERT_TRUE(pane.control().callOpen());
    EXPECT_EQ(pane.control().callOpen()->id, record->callId());
    // The call's view is a dialog that takes the keyboard, and gives it
    // back to the call's row as it closes.
    test::drainEvents();
    auto* call = pane.findChild<CallChatView*>();
    ASSERT_TRUE(call);
    EXPECT_TRUE(QApplication::focusWidget() && call->isAncestorOf(QApplication::focusWidget()))
        << "the keyboard is on "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
    pane.control().setCallOpen(std::nullopt);
    test::drainEvents();
    EXPECT_EQ(QApplication::focusWidget(), view);
    EXPECT_EQ(view->focusRow(), callRow);
}

TEST_F(CallChatTest, TheCallViewCoversTheChatAndClosesWithEscapeUnlessAViewerShows)
{
    ChatPane pane(chatPaneParts(*app.context), standardRows(), agentId, false);
    pane.resize(800, 700);
    pane.show();
    test::drainEvents();
    pane.control().openCall(CallOpen{"call-1", lines, QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC)});
    test::drainEvents();
    auto* view = pane.findChild<CallChatView*>();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->geometry(), pane.rect());
    EXPECT_TRUE(app.context->flags().chatOverlayShown);
    EXPECT_TRUE(view->header());
    EXPECT_TRUE(view->stamp());
    EXPECT_EQ(view->accessibleName(), "Voice chat with " + DemoData::personas().first().name);

    // One run of agent lines shows the name on its first line, the mark on
    // its last.
    const QList<QWidget*> rows = view->rows();
    ASSERT_EQ(rows.size(), 4);
    auto* a0 = qobject_cast<AgentLine*>(rows[0]);
    auto* a1 = qobject_cast<AgentLine*>(rows[1]);
    auto* a3 = qobject_cast<AgentLine*>(rows[3]);
    ASSERT_TRUE(a0 && a1 && a3 && qobject_cast<PersonLine*>(rows[2]));
    EXPECT_TRUE(a0->first());
    EXPECT_FALSE(a0->last());
    EXPECT_FALSE(a1->first());
    EXPECT_TRUE(a1->last());
    EXPECT_TRUE(a3->first() && a3->last());
    EXPECT_LT(rows[0]->geometry().center().x(), rows[2]->mapTo(view, rows[2]->rect().center()).x() + 1);

    // Hovering a line names it for the window; leaving clears it.
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(rows[2], &enter);
    ASSERT_TRUE(pane.control().exchangeHovered());
    EXPECT_EQ(pane.control().exchangeHovered()->id, "call-1-2");
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(rows[2], &leave);
    EXPECT_FALSE(pane.control().exchangeHovered());

    app.context->viewers().setShown(Viewers::Shown{Viewers::Shown::Kind::file, QUrl("file:///tmp/a.png"), "a.png", {}});
    EXPECT_FALSE(view->handleEscape());
    test::drainEvents();
    EXPECT_TRUE(pane.control().callOpen());
    app.context->viewers().setShown(std::nullopt);
    EXPECT_TRUE(view->handleEscape());
    test::drainEvents();
    EXPECT_FALSE(pane.control().callOpen());
    EXPECT_FALSE(pane.findChild<CallChatView*>());
    EXPECT_FALSE(app.context->flags().chatOverlayShown);

    // Without a time there is no stamp; the notice's button closes the view.
    pane.control().openCall(CallOpen{"call-2", lines, std::nullopt});
    test::drainEvents();
    view = pane.findChild<CallChatView*>();
    ASSERT_TRUE(view);
    EXPECT_FALSE(view->stamp());
    auto* close = view->notice()->findChild<QAbstractButton*>("closeChat");
    ASSERT_TRUE(close);
    QTest::mouseClick(close, Qt::LeftButton);
    test::drainEvents();
    EXPECT_FALSE(pane.control().callOpen());
}

TEST(CallChatBubbles, WidthsNeverGoNegative)
{
    EXPECT_EQ(AgentLine::bubbleLimit(10), 0);
    EXPECT_EQ(PersonLine::bubbleLimit(50), 0);
    EXPECT_DOUBLE_EQ(AgentLine::bubbleLimit(600), std::min(0.88 * 570, 600.0 - 30 - 82));
    EXPECT_DOUBLE_EQ(PersonLine::bubbleLimit(1000), 640);
}

} // namespace CallChatTests
