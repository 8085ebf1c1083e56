#include "OrcaJourney.h"

#include "app/call/CallBannerWindow.h"
#include "app/call/private/BannerButton.h"
#include "app/call/private/CallBannerCard.h"
#include "app/cards/ApprovalCardView.h"
#include "app/cards/QuestionCardView.h"
#include "app/chat/ChatPane.h"
#include "app/chat/TranscriptView.h"
#include "app/chat/private/FindBar.h"
#include "app/ui/AccessibleList.h"
#include "app/kit/ChatHeader.h"
#include "app/shell/AppContext.h"
#include "app/composer/MessageField.h"
#include "app/kit/CardButton.h"
#include "app/kit/CardParts.h"
#include "app/kit/Card.h"
#include "app/kit/CodeBlock.h"
#include "app/sidebar/AgentList.h"
#include "core/store/AgentRoster.h"
#include "core/store/ChatBook.h"
#include "core/search/Search.h"
#include "core/store/CallStore.h"
#include "core/transcript/ChatRow.h"

#include "ModalMenu.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>

// A chat used with Orca, by keys alone: a reply heard sent and answered;
// cards heard with their questions and commands, answered and allowed,
// and their outcomes heard; a thread opened, answered in and left; a
// message found and landed on; a call heard started and ended from its
// banner.
namespace OrcaChatJourneys {

using namespace pelmar;
using namespace pelmar::journey;
using namespace std::chrono_literals;

class OrcaChat : public OrcaJourney {
protected:
    // F6 until `done` holds (the regions cycle; a few presses reach any).
    bool f6Until(const std::function<bool()>& done, const char* what)
    {
        pressUntil({"F6"}, done, 5);
        return waitFor(done, what, 2000);
    }

    // Finds the agent in the sidebar by typing its name and opens its chat
    // with Return.
    void openByKeys(const QString& agentId)
    {
        const Agent* agent = roster().agent(agentId);
        ASSERT_TRUE(agent) << agentId.toStdString();
        ASSERT_TRUE(f6Until([&] { return sidebarList().hasFocus(); }, "the sidebar's list focused"));
        waitForQuiet();
        const Mark mark = heardCount();
        input.type(agent->name);
        ASSERT_TRUE(waitFor(
            [&] { return sidebarList().focusSpot() && sidebarList().focusSpot()->id == agentId; },
            "typing the name finding the agent"));
        waitToHear(agent->name, mark, "the agent found by its name");
        input.chord({"Return"});
        ASSERT_TRUE(waitFor([&] { return shownChat() == agentId && transcript(); }, "its chat open"));
        ASSERT_TRUE(waitFor([&] { return !transcript()->rows().isEmpty(); }, "its rows"));
        transcript()->settle();
        waitForQuiet();
    }

    // The transcript by F6, or back from the composer with Shift+Tab.
    bool focusTranscript()
    {
        auto there = [&] { return transcript() && transcript()->hasFocus(); };
        if (pressUntil({"F6"}, there, 4))
            return true;
        if (!pressUntil({"F6"}, [&] { return composerField() && composerField()->hasFocus(); }, 4))
            return false;
        pressUntil({"Shift_L", "Tab"}, there, 40);
        return waitFor(there, "the transcript focused", 2000);
    }

    // Moves the transcript's ring to a row with the arrows; `listening`,
    // as a person does, hearing each row out before the next key.
    bool ringTo(const QString& rowId, bool listening = false)
    {
        TranscriptView* rows = transcript();
        const qsizetype target = [&] {
            for (qsizetype i = 0; i < rows->rows().size(); ++i)
                if (rows->rows()[i].id() == rowId)
                    return i;
            return qsizetype(-1);
        }();
        if (target < 0)
            return false;
        for (int i = 0; i < 60 && rows->focusRow() != rowId; ++i) {
            qsizetype at = -1;
            for (qsizetype j = 0; j < rows->rows().size(); ++j)
                if (rows->rows()[j].id() == rows->focusRow())
                    at = j;
            const QString before = rows->focusRow();
            input.chord({at < target ? "Down" : "Up"});
            waitFor([&] { return rows->focusRow() != before; }, "the ring moving", 2000);
            if (listening)
                waitForQuiet();
        }
        return rows->focusRow() == rowId;
    }

    // What has the keyboard, for failures.
    static const char* focusName()
    {
        return QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing";
    }

    // One Tab, delivered: where the keyboard went.
    QWidget* tabOnce(const char* what)
    {
        QWidget* before = QApplication::focusWidget();
        if (!pressAndDeliver({"Tab"}, what))
            return nullptr;
        waitFor([&] { return QApplication::focusWidget() != before; }, what, 2000);
        return QApplication::focusWidget();
    }

    // Who a message is read as written by, and its first word as shown.
    QString spokenStart(const Bubble& bubble, const QString& agentName) const
    {
        QString who = bubble.fromPerson ? QStringLiteral("You") : agentName;
        if (!bubble.fromPerson && bubble.author && !bubble.author->name.isEmpty())
            who = bubble.author->name;
        QString words = bubble.text;
        words.remove(QRegularExpression(QStringLiteral("[*_`#>\\[\\]]")));
        const QString first = words.simplified().section(u' ', 0, 0);
        return who + u": " + first;
    }
};

// A reply typed and sent is heard sent, and the agent's answer is heard
// as it arrives, with the agent's name, once it is written out.
TEST_F(OrcaChat, AReplyIsHeardSentAndTheAnswerHeardArriving)
{
    const QString chat = QStringLiteral("bookkeeper");
    openByKeys(chat);
    ASSERT_FALSE(HasFatalFailure());
    MessageField* field = composerField();
    ASSERT_TRUE(waitFor([&] { return field && field->hasFocus(); }, "the composer focused on opening"));
    waitForQuiet();
    // Typed, then sent once the field holds it: a reader that answers the
    // window's keys late lets them through late.
    const QString words = QStringLiteral("How long is our runway?");
    input.type(words);
    ASSERT_TRUE(waitFor([&] { return field->toPlainText() == words; }, "the reply typed",
                        int(std::chrono::milliseconds(hangGuard).count())));
    const Mark mark = heardCount();
    const auto sent = [&] {
        // On its way until the server has it; gone from the outbox after.
        for (const Outgoing& message : chatBook().outbox(chat))
            if (message.text == words)
                return message.state == Outgoing::State::sent || message.state == Outgoing::State::withServer;
        return true;
    };
    ASSERT_TRUE(pressUntil({"Return"}, [&] { return field->toPlainText().isEmpty(); }, 3)) << "Return sent nothing";
    ASSERT_TRUE(advanceUntil(sent, "the reply sent", 60s, 100ms));
    ASSERT_TRUE(hearAnnounced(QStringLiteral("Message sent"), mark, "the message sent"));

    const QString agentName = roster().agent(chat)->name;
    const Mark answered = heardCount();
    ASSERT_TRUE(advanceUntil(
        [&] {
            const QList<ChatRow>& rows = transcript()->rows();
            for (auto it = rows.crbegin(); it != rows.crend(); ++it)
                if (const Bubble* bubble = it->get<Bubble>())
                    return !bubble->fromPerson && !bubble->isStreaming;
            return false;
        },
        "the answer written out", 60s, 100ms));
    EXPECT_TRUE(waitToHear(agentName + u": ", answered, "the answer arriving"));
    EXPECT_TRUE(field->hasFocus()) << "an announcement took the keyboard";
}

// The card gallery by keys: the question card heard with its question as
// the ring reaches it; Tab goes into that card, its choices in the order
// shown, each heard as a radio button; Space answers, the answer is heard
// and the keyboard stays on the card's row. The approval is heard with the
// command it allows on the way to "Allow once", its unfolding is heard,
// and allowing is heard with its outcome.
TEST_F(OrcaChat, AQuestionAndAnApprovalAreHeardAnsweredWithTheirOutcomes)
{
    openByKeys(QStringLiteral("cards"));
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(focusTranscript());
    waitForQuiet();
    TranscriptView* rows = transcript();

    Mark mark = heardCount();
    ASSERT_TRUE(ringTo(QStringLiteral("x2"), true));
    ASSERT_TRUE(waitToHear(QStringLiteral("Question: Which plan should I buy?"), mark, "the question under the ring"));
    auto* question = qobject_cast<QuestionCardView*>(rows->rowWidget(QStringLiteral("x2")));
    ASSERT_TRUE(question);
    ASSERT_EQ(question->optionRows().size(), 2);
    waitForQuiet();

    // The card's own controls, from its top: not another card's.
    mark = heardCount();
    ASSERT_EQ(tabOnce("the card's first stop"), question->dismissButton());
    ASSERT_TRUE(waitToHear(QStringLiteral("Dismiss question"), mark, "the card's dismiss button"));
    waitForQuiet();
    mark = heardCount();
    ASSERT_EQ(tabOnce("the first choice"), question->optionRows()[0]);
    ASSERT_TRUE(waitToHear(QStringLiteral("Pro"), mark, "the first choice as shown"));
    EXPECT_TRUE(waitToHear(QStringLiteral("radio button"), mark, "the choice as a radio button"));
    waitForQuiet();
    mark = heardCount();
    ASSERT_EQ(tabOnce("the second choice"), question->optionRows()[1]);
    ASSERT_TRUE(waitToHear(QStringLiteral("Team"), mark, "the second choice as shown"));
    waitForQuiet();

    // The choices go from under the keyboard: it stays on the card's row,
    // heard there, not in the email draft's field below nor the composer.
    mark = heardCount();
    ASSERT_TRUE(pressAndDeliver({"space"}, "Space on the choice"));
    ASSERT_TRUE(waitToHear(QStringLiteral("Answered: Team"), mark, "the answer recorded"));
    EXPECT_TRUE(waitToHear(QStringLiteral("Question: Which plan should I buy?"), mark, "the answered card's row"));
    waitForQuiet();
    EXPECT_EQ(QApplication::focusWidget(), rows) << "the keyboard left the answered card's row for " << focusName();
    EXPECT_EQ(rows->focusRow(), QStringLiteral("x2"));

    mark = heardCount();
    ASSERT_TRUE(ringTo(QStringLiteral("x9"), true));
    QWidget* row = rows->rowWidget(QStringLiteral("x9"));
    auto* approval = row ? row->findChild<ApprovalCardView*>() : nullptr;
    ASSERT_TRUE(approval);
    ASSERT_TRUE(waitToHear(QStringLiteral("rm ~/Downloads/export-*.csv"), mark, "the command under the ring"));
    waitForQuiet();

    mark = heardCount();
    QAbstractButton* unfold = approval->unfoldButton();
    ASSERT_EQ(tabOnce("the approval's first stop"), unfold);
    ASSERT_TRUE(waitToHear(unfold->text(), mark, "the approval's expander"));
    EXPECT_TRUE(waitToHear(QStringLiteral("collapsed"), mark, "the expander folded"));
    waitForQuiet();
    mark = heardCount();
    ASSERT_TRUE(pressAndDeliver({"space"}, "Space on the expander"));
    ASSERT_TRUE(waitFor([&] { return approval->code()->isVisible(); }, "the command unfolded"));
    EXPECT_TRUE(waitToHear(QStringLiteral("expanded"), mark, "the command unfolded"));
    waitForQuiet();
    EXPECT_EQ(QApplication::focusWidget(), unfold) << "unfolding took the keyboard";

    mark = heardCount();
    ASSERT_EQ(tabOnce("Allow once"), approval->allowOnce());
    ASSERT_TRUE(waitToHear(QStringLiteral("Allow once"), mark, "the button"));
    waitForQuiet();
    // The buttons are out of use while the answer goes, then gone: the
    // keyboard stays on the card's row.
    mark = heardCount();
    ASSERT_TRUE(pressAndDeliver({"space"}, "Space on Allow once"));
    ASSERT_TRUE(waitToHear(QStringLiteral("Allowed once"), mark, "the approval decided"));
    waitForQuiet();
    EXPECT_EQ(QApplication::focusWidget(), rows) << "the keyboard left the allowed card's row for " << focusName();
    EXPECT_EQ(rows->focusRow(), QStringLiteral("x9"));
}

// Up twenty times without waiting, up the card gallery: each card made
// and filled as its row comes into view tells a reader nothing of the
// labels it fills on the way; what the reader is told is the row the
// keyboard lands on, as focused. A few events a row at most: the walk
// sent 764 before, nearly forty a row, each label's name and showing as
// its card was filled and as it left; now it sends some forty in all.
// And Orca says the row landed on: it falls behind the keys and still
// takes the row the walk started from for where it is, so that row's
// element stays for it, though scrolled far out of view (let go, it made
// Orca drop the landed row's words and say nothing at all). The walk
// starts on a card, heard out: the element Orca holds then is the card's
// own widget.
TEST_F(OrcaChat, AQuickWalkUpTheCardsTellsOfTheRowsNotOfEachLabel)
{
    openByKeys(QStringLiteral("cards"));
    ASSERT_FALSE(HasFatalFailure());
    const Mark before = heardCount();
    ASSERT_TRUE(focusTranscript());
    waitForQuiet();
    TranscriptView* rows = transcript();
    const auto ringAt = [&] {
        for (qsizetype i = 0; i < rows->rows().size(); ++i)
            if (rows->rows()[i].id() == rows->focusRow())
                return i;
        return qsizetype(-1);
    };
    constexpr int ups = 20;
    QString start;
    for (qsizetype i = rows->rows().size() - 1; i >= ups && start.isEmpty(); --i)
        if (qobject_cast<Card*>(rows->rowWidget(rows->rows()[i].id())))
            start = rows->rows()[i].id();
    ASSERT_FALSE(start.isEmpty()) << "no card in view far enough down the chat to walk up from";
    ASSERT_TRUE(ringTo(start, true));
    auto* startCard = qobject_cast<Card*>(rows->rowWidget(start));
    ASSERT_TRUE(startCard);
    const QString startName = startCard->speaker()->spoken().name;
    ASSERT_FALSE(startName.isEmpty());
    ASSERT_TRUE(waitToHear(startName, before, "the card the walk starts from"));
    waitForQuiet();
    const qsizetype from = ringAt();

    const Mark mark = heardCount();
    for (int i = 0; i < ups; ++i)
        input.chord({"Up"});
    ASSERT_TRUE(waitFor([&] { return ringAt() == from - ups; }, "the ring twenty rows up",
                        int(std::chrono::milliseconds(hangGuard).count())));
    rows->settle();
    const QString landed = rows->focusRow();
    QString name;
    if (auto* card = qobject_cast<Card*>(rows->rowWidget(landed)))
        name = card->speaker()->spoken().name;
    else if (QAccessibleInterface* element = AccessibleList::elementOf(rows, {landed, {}}))
        name = element->text(QAccessible::Name);
    ASSERT_FALSE(name.isEmpty()) << "the landed row " << landed.toStdString() << " has no name";
    // The row the keys came to rest on is told as the keyboard's, by its
    // name: a message, a card or a day's stamp.
    const QString told = QStringLiteral("focused(1) %1 \"%2\"");
    EXPECT_TRUE(waitFor(
        [&] {
            const QString sent = sentSince(mark);
            return sent.contains(told.arg(QStringLiteral("list item"), name))
                || sent.contains(told.arg(QStringLiteral("panel"), name))
                || sent.contains(told.arg(QStringLiteral("label"), name));
        },
        "the landed row told as focused", int(std::chrono::milliseconds(hangGuard).count())))
        << sentSince(mark).toStdString();
    EXPECT_TRUE(waitToHear(name, mark, "the landed row"));
    waitForQuiet(1500);

    // Told in the log all the same: how many the reader was sent.
    const int sent = heardCount().sent - mark.sent;
    std::fprintf(stderr, "the walk of %d rows sent a reader %d events\n", ups, sent);
    EXPECT_LE(sent, ups * 8) << "the walk sent " << sent << " events: " << sentSince(mark).toStdString();
}

// A thread by keys: Shift+F10 on an agent's message and "Start a thread"
// put the keyboard in the thread's own field, heard as such, without the
// message being said again as news; a reply there is answered there and
// the answer heard; Escape leaves the thread for the chat's composer.
TEST_F(OrcaChat, AThreadIsOpenedRepliedInHeardAnsweredAndLeftByEscape)
{
    const QString chat = QStringLiteral("bookkeeper");
    openByKeys(chat);
    ASSERT_FALSE(HasFatalFailure());
    const QString agentName = roster().agent(chat)->name;
    const Mark toTheList = heardCount();
    ASSERT_TRUE(focusTranscript());
    TranscriptView* rows = transcript();
    QString root, rootStart;
    for (auto it = rows->rows().crbegin(); it != rows->rows().crend() && root.isEmpty(); ++it) {
        if (const Bubble* bubble = it->get<Bubble>(); bubble && !bubble->fromPerson) {
            root = it->id();
            rootStart = spokenStart(*bubble, agentName);
        }
    }
    ASSERT_FALSE(root.isEmpty());
    ASSERT_TRUE(ringTo(root));
    // Orca behind on a busy machine still has the message to say: heard
    // before the mark, not taken for news after it.
    ASSERT_TRUE(waitToHear(rootStart, toTheList, "the message under the ring"));
    waitForQuiet();

    Mark mark = heardCount();
    bool picked = false;
    bool menuUp = false;
    // The key reaches the window through X and the screen reader: the menu
    // comes a moment after the chord is sent.
    auto press = [&] {
        input.chord({"Shift_L", "F10"});
        waitFor([&] { return menuUp; }, "the row's menu by Shift+F10", 10000);
    };
    const bool shown = driveModalMenu(press, [&](QMenu& menu) {
        menuUp = true;
        for (int i = 0; i < 12 && !picked; ++i) {
            if (QAction* lit = menu.activeAction(); lit && lit->text() == u"Start a thread") {
                picked = true;
                break;
            }
            QAction* before = menu.activeAction();
            input.chord({"Down"});
            waitFor([&] { return menu.activeAction() != before; }, "the menu's light moving", 2000);
        }
        if (picked) {
            QPointer<QMenu> up(&menu);
            input.chord({"Return"});
            waitFor([&] { return !up || !up->isVisible(); }, "the menu closed by Return", 5000);
        }
    });
    ASSERT_TRUE(shown) << "Shift+F10 opened no menu";
    ASSERT_TRUE(picked) << "no \"Start a thread\" reached by the arrows";
    ASSERT_TRUE(waitFor([&] { return chatBook().openThread(chat) == root; }, "the thread open"));
    MessageField* field = composerField();
    ASSERT_TRUE(waitFor([&] { return field && field->hasFocus(); }, "the thread's field focused"));
    EXPECT_TRUE(waitToHear(QStringLiteral("Reply in thread"), mark, "the thread's field"));
    waitForQuiet();
    EXPECT_FALSE(heardSince(mark).contains(rootStart)) << "the root was said as news: " << heardSince(mark).toStdString();

    mark = heardCount();
    input.type(QStringLiteral("Are both reminders sent?\n"));
    ASSERT_TRUE(waitToHear(QStringLiteral("Message sent"), mark, "the reply sent"));
    const Mark answered = heardCount();
    ASSERT_TRUE(advanceUntil(
        [&] {
            const QList<ChatRow>& shownRows = transcript()->rows();
            if (shownRows.size() < 3 || chatBook().openThread(chat) != root)
                return false;
            const Bubble* last = shownRows.constLast().get<Bubble>();
            return last && !last->fromPerson && !last->isStreaming;
        },
        "the answer written out in the thread", 60s, 100ms));
    EXPECT_TRUE(waitToHear(agentName + u": ", answered, "the answer arriving in the thread"));
    EXPECT_TRUE(field->hasFocus()) << "an announcement took the keyboard";
    waitForQuiet();

    mark = heardCount();
    input.chord({"Escape"});
    ASSERT_TRUE(waitFor([&] { return !chatBook().openThread(chat); }, "the thread left by Escape"));
    EXPECT_TRUE(waitToHear(QStringLiteral("Back to ") + agentName, mark, "the way back to the chat told"));
    EXPECT_TRUE(waitFor([&] { return composerField() && composerField()->hasFocus(); }, "the chat's composer focused"));
}

// Find in the chat by keys: Ctrl+F, the query typed and the place
// among the matches heard, Return stepping to the next, heard; Escape
// closes find and the keyboard lands on the lit match's message, heard.
TEST_F(OrcaChat, AMessageFoundInTheChatIsHeardAndLandedOn)
{
    const QString chat = QStringLiteral("bookkeeper");
    openByKeys(chat);
    ASSERT_FALSE(HasFatalFailure());
    ChatPane* pane = chatPane();
    ASSERT_TRUE(pane && pane->findBar());
    // A word of one of the agent's messages.
    QString word;
    for (const ChatRow& row : transcript()->rows()) {
        if (const Bubble* bubble = row.get<Bubble>(); bubble && !bubble->fromPerson) {
            for (const QString& each : bubble->text.split(QRegularExpression(QStringLiteral("\\W+")), Qt::SkipEmptyParts))
                if (each.size() >= 6 && word.isEmpty())
                    word = each.toLower();
        }
    }
    ASSERT_FALSE(word.isEmpty());

    Mark mark = heardCount();
    input.chord({"Control_L", "f"});
    FindBar* bar = pane->findBar();
    ASSERT_TRUE(waitFor([&] { return bar->isVisible() && bar->field()->hasFocus(); }, "the find field by Ctrl+F"));
    EXPECT_TRUE(waitToHear(QStringLiteral("Find in chat"), mark, "the find field"));
    waitForQuiet();

    mark = heardCount();
    input.type(word);
    ASSERT_TRUE(waitFor([&] { return pane->control().findQuery() == word; }, "the word typed"));
    ASSERT_TRUE(waitFor([&] { return bar->counter()->accessibleName().startsWith(u"Match "); }, "a match lit"));
    EXPECT_TRUE(hearAnnounced(bar->counter()->accessibleName(), mark, "the place among the matches"));
    waitForQuiet();

    mark = heardCount();
    const QString before = bar->counter()->accessibleName();
    input.chord({"Return"});
    // With one match Return stays on it, and nothing new is said.
    if (!before.endsWith(u" of 1")) {
        ASSERT_TRUE(waitFor([&] { return bar->counter()->accessibleName() != before; }, "Return stepping"));
        EXPECT_TRUE(hearAnnounced(bar->counter()->accessibleName(), mark, "the next match"));
    }
    waitForQuiet();

    const std::optional<qsizetype> at = pane->control().findChoiceIndex(pane->matches());
    ASSERT_TRUE(at);
    const QString found = pane->matches().at(*at).rowId;
    mark = heardCount();
    input.chord({"Escape"});
    ASSERT_TRUE(waitFor([&] { return !bar->isVisible(); }, "find closed by Escape"));
    TranscriptView* view = transcript();
    waitAtRest([&] { return QApplication::focusWidget(); }, "the keyboard at rest");
    ASSERT_EQ(QApplication::focusWidget(), view) << "the keyboard is not in the transcript";
    ASSERT_EQ(view->focusRow(), found);
    QAccessibleInterface* message = AccessibleList::elementOf(view, {found, {}});
    ASSERT_TRUE(message);
    EXPECT_TRUE(waitToHear(message->text(QAccessible::Name).section(u' ', 0, 1), mark, "the found message"));
}

// Each step of find says the message it lights, with its place: Return
// to the next match and Shift+Return back, the keyboard staying in the
// find field, and the words of each lit message heard.
TEST_F(OrcaChat, EachStepOfFindSaysTheMessageItLights)
{
    const QString chat = QStringLiteral("helpdesk");
    openByKeys(chat);
    ASSERT_FALSE(HasFatalFailure());
    ChatPane* pane = chatPane();
    ASSERT_TRUE(pane && pane->findBar());
    // The longest word that two of the chat's messages hold.
    QHash<QString, int> holding;
    for (const ChatRow& row : transcript()->rows()) {
        if (const Bubble* bubble = row.get<Bubble>()) {
            QSet<QString> words;
            for (const QString& each : bubble->text.split(QRegularExpression(QStringLiteral("\\W+")), Qt::SkipEmptyParts))
                if (each.size() >= 4)
                    words.insert(each.toLower());
            for (const QString& each : words)
                ++holding[each];
        }
    }
    QString word;
    for (auto it = holding.cbegin(); it != holding.cend(); ++it)
        if (it.value() >= 2 && (it.key().size() > word.size() || (it.key().size() == word.size() && it.key() < word)))
            word = it.key();
    ASSERT_FALSE(word.isEmpty()) << "no word in two of the chat's messages";

    input.chord({"Control_L", "f"});
    FindBar* bar = pane->findBar();
    ASSERT_TRUE(waitFor([&] { return bar->isVisible() && bar->field()->hasFocus(); }, "the find field by Ctrl+F"));
    waitForQuiet();
    input.type(word);
    ASSERT_TRUE(waitFor([&] { return pane->control().findQuery() == word && pane->matches().size() >= 2; },
                        "the matches of the word"));
    waitForQuiet();

    // What a reader is to hear of the lit message: a run of its plain
    // words (no figure or sign, which Orca says in its own words).
    const auto litWords = [&]() -> QString {
        const std::optional<qsizetype> at = pane->control().findChoiceIndex(pane->matches());
        if (!at)
            return {};
        const std::optional<QString> row = Search::rowId(pane->matches().at(*at).rowId, transcript()->rows());
        const QString said = row ? transcript()->rowAccessibleText(*row) : QString();
        QStringList run;
        for (const QString& each : said.section(QStringLiteral(": "), 1).split(u' ', Qt::SkipEmptyParts)) {
            if (!QRegularExpression(QStringLiteral("^[A-Za-z]+$")).match(each).hasMatch()) {
                if (run.size() >= 2)
                    break;
                run.clear();
                continue;
            }
            run.append(each);
            if (run.size() == 4)
                break;
        }
        return run.join(u' ');
    };
    for (const std::initializer_list<const char*>& keys :
         {std::initializer_list<const char*>{"Return"}, std::initializer_list<const char*>{"Shift_L", "Return"}}) {
        SCOPED_TRACE(keys.size() == 1 ? "Return" : "Shift+Return");
        const std::optional<qsizetype> was = pane->control().findChoiceIndex(pane->matches());
        const Mark mark = heardCount();
        ASSERT_TRUE(pressAndDeliver(keys, "the step's key"));
        ASSERT_TRUE(waitFor([&] { return pane->control().findChoiceIndex(pane->matches()) != was; }, "the step"));
        EXPECT_EQ(QApplication::focusWidget(), bar->field()) << "the keyboard left the find field";
        const QString words = litWords();
        ASSERT_FALSE(words.isEmpty()) << "the lit message has no plain words to listen for";
        EXPECT_TRUE(hearAnnounced(bar->counter()->accessibleName(), mark, "the place stepped to"));
        EXPECT_TRUE(waitToHear(words, mark, "the lit message's words", Sent::announcement));
        waitForQuiet();
    }
}

// An agent exchange by keys: Return on its row and on the agent picked
// from the row's menu opens the view, heard by its name, with the keyboard
// on its messages; Tab stays inside; Escape closes it and gives the
// keyboard back to the row, heard there.
TEST_F(OrcaChat, AnAgentExchangeTakesTheKeyboardAndGivesItBackToItsRow)
{
    // The chat open at the start talks with two other agents.
    ASSERT_TRUE(waitFor([&] { return transcript() && !transcript()->rows().isEmpty(); }, "the open chat's rows"));
    transcript()->settle();
    QString rowId;
    QString rowName;
    for (const ChatRow& row : transcript()->rows())
        if (row.get<ChatRow::Teammates>())
            rowId = row.id();
    ASSERT_FALSE(rowId.isEmpty()) << "the open chat has no exchange with other agents";
    ASSERT_TRUE(focusTranscript());
    waitForQuiet();
    ASSERT_TRUE(ringTo(rowId, true));
    waitForQuiet();

    const auto exchange = [&] { return window().findChild<QWidget*>(QStringLiteral("exchangeView")); };
    Mark mark = heardCount();
    bool picked = false;
    driveModalMenu([&] { pressAndDeliver({"Return"}, "Return on the exchange's row"); },
                   [&](QMenu& menu) {
                       input.chord({"Return"});
                       picked = waitFor([&] { return !menu.isVisible(); }, "an agent picked from the menu");
                   });
    ASSERT_TRUE(picked) << "Return on the row opened no menu of its agents";
    ASSERT_TRUE(waitFor([&] { return exchange() && exchange()->isVisible(); }, "the exchange open"));
    ASSERT_TRUE(waitFor([&] { return exchange()->isAncestorOf(QApplication::focusWidget()); },
                        "the keyboard in the exchange"))
        << "the keyboard is on " << focusName();
    EXPECT_TRUE(waitToHear(QStringLiteral("Agent exchange"), mark, "the exchange by its name"));
    waitForQuiet();
    // The view takes Tab before any widget sees it: the key is known to
    // have come by where the keyboard went.
    for (int i = 0; i < 3; ++i) {
        QWidget* was = QApplication::focusWidget();
        input.chord({"Tab"});
        ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() != was; }, "Tab moving on"));
        EXPECT_TRUE(exchange()->isAncestorOf(QApplication::focusWidget()))
            << "Tab left the exchange for " << focusName();
        waitForQuiet();
    }

    mark = heardCount();
    input.chord({"Escape"});
    ASSERT_TRUE(waitFor([&] { return !exchange(); }, "Escape closing the exchange"));
    ASSERT_TRUE(waitFor([&] { return transcript()->hasFocus() && transcript()->focusRow() == rowId; },
                        "the keyboard back on the exchange's row"))
        << "the keyboard is on " << focusName();
    EXPECT_TRUE(waitToHear(QStringLiteral(" agents"), mark, "the exchange's row again"));
}

// A call by keys: the header's call button starts it and the start is
// heard; F6 reaches the banner, its controls are heard as Tab reaches
// them, End hangs up by Return, the end is heard and the keyboard is back
// in the chat's window.
TEST_F(OrcaChat, ACallIsHeardStartedAndEndedFromTheBannerByKeys)
{
    // Not the chat open at the start: typing its name would not move the
    // sidebar's keyboard, and nothing would be said.
    const QString chat = QStringLiteral("bookkeeper");
    openByKeys(chat);
    ASSERT_FALSE(HasFatalFailure());
    const QString agentName = roster().agent(chat)->name;
    QWidget* call = chatPane() && chatPane()->chatHeader() ? chatPane()->chatHeader()->callButton() : nullptr;
    ASSERT_TRUE(call);
    for (int i = 0; i < 40 && QApplication::focusWidget() != call; ++i) {
        QWidget* before = QApplication::focusWidget();
        input.chord({"Shift_L", "Tab"});
        waitFor([&] { return QApplication::focusWidget() != before; }, "the keyboard moving back", 2000);
    }
    ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == call; }, "the header's call button by Shift+Tab"));
    waitForQuiet();

    Mark mark = heardCount();
    input.chord({"space"});
    CallBannerWindow& banner = context().callBanner();
    ASSERT_TRUE(waitFor([&] { return banner.card() && calls().call(); }, "the call banner"));
    EXPECT_TRUE(waitToHear(QStringLiteral("Call: ") + agentName + u", Calling", mark, "the call heard starting"));
    ASSERT_TRUE(advanceUntil([&] { return calls().call() && calls().call()->phase == CallState::Phase::live; },
                             "the call connected", 30s, 100ms));
    waitForQuiet();

    // F6 goes round the window's regions to the banner.
    mark = heardCount();
    auto inBanner = [&] { return banner.panel() && banner.panel()->isAncestorOf(QApplication::focusWidget()); };
    pressUntil({"F6"}, inBanner, 6);
    ASSERT_TRUE(waitFor(inBanner, "the banner by F6"));
    EXPECT_EQ(QApplication::focusWidget(), banner.card()->button(QStringLiteral("Mute")));
    EXPECT_TRUE(waitToHear(QStringLiteral("Mute"), mark, "the banner's first control"));
    waitForQuiet();

    BannerButton* end = banner.card()->button(QStringLiteral("End"));
    ASSERT_TRUE(end);
    mark = heardCount();
    pressUntil({"Tab"}, [&] { return QApplication::focusWidget() == end; }, 3);
    ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == end; }, "End by Tab"));
    EXPECT_TRUE(waitToHear(QStringLiteral("End"), mark, "End heard as Tab reaches it"));
    waitForQuiet();

    mark = heardCount();
    input.chord({"Return"});
    ASSERT_TRUE(advanceUntil([&] { return !calls().call() || calls().call()->phase == CallState::Phase::ended; },
                             "the call over", 10s, 100ms));
    EXPECT_TRUE(waitToHear(QStringLiteral("Call ended"), mark, "the call heard ending"));
    EXPECT_TRUE(waitFor([&] { return QApplication::activeWindow() == &window(); }, "the keyboard back in the window"));
}

} // namespace OrcaChatJourneys
