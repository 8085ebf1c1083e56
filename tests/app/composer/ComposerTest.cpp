/*
 * Drives a real Composer widget over the app harness: keys go into its field, and submit turns the
 * text, chips, staged files and reply into a message that the tests read from the chat's outbox.
 * Staged files and the reply are set on ChatControl, draft text is kept by the chat book and draft
 * chips by the context's chipDrafts, so a composer can be replaced to see what survives. Changes
 * made through the control are checked at once, while changes in the stores need drainEvents
 * before the widget shows them.
 */
#include "app/composer/Composer.h"

#include "app/AppHarness.h"
#include "app/composer/AttachmentStrip.h"
#include "app/composer/private/ComposerButtons.h"
#include "app/composer/private/Dictation.h"
#include "app/composer/private/LocalAskDock.h"
#include "app/shell/ChatParts.h"
#include "app/state/ChatControl.h"
#include "app/state/ChipDrafts.h"
#include "app/ui/Announcer.h"
#include "app/ui/Theme.h"
#include "core/agents/Agent.h"
#include "core/agents/Entry.h"
#include "core/backend/BackendEvent.h"
#include "core/store/AccountStore.h"
#include "core/store/AgentRoster.h"
#include "core/store/ChatBook.h"
#include "core/store/ServiceLink.h"
#include "core/wire/JSON.h"
#include "support/EventLoop.h"
#include "support/FakeBackend.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QFontMetrics>
#include <QMenu>
#include <QPaintEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace ComposerTests {

using namespace pelmar;
using namespace std::chrono_literals;
using Chip = ComposerChip;

namespace {

// The composer is built on the control, and the control follows the harness's store. The members
// are declared in that order so that they are destroyed in the reverse one.
struct ComposerFixture : ::testing::Test {
    test::AppHarness app;
    std::unique_ptr<ChatControl> control;
    std::unique_ptr<Composer> composer;
    QString agentId;

    explicit ComposerFixture(bool demo = true) : app(demo) {}

    void SetUp() override
    {
        // Chip drafts live in the context and not in the composer, so they are emptied before the
        // first composer opens and could restore any.
        app.context->chipDrafts().clear();
        app.start();
        // Without demo data the roster can be empty. Drafts and the outbox are looked up by id
        // alone, so a fixed id serves as well.
        agentId = app.roster().agents().isEmpty() ? QStringLiteral("agent-x") : app.roster().agents().first().id;
        open();
    }
    void TearDown() override
    {
        composer.reset();
        control.reset();
        app.context->chipDrafts().clear();
    }
    // Replaces the composer together with its control, as when a chat is opened anew; the harness
    // and its stores stay. The old composer has to go first, because it was built on the control
    // that the next line replaces.
    void open(int width = 800)
    {
        composer.reset();
        control = std::make_unique<ChatControl>(app.context->sleeper(), &app.context->flags());
        control->follow(app.store(), agentId);
        composer = std::make_unique<Composer>(composerParts(*app.context), *control, agentId);
        composer->resize(width, 200);
        composer->show();
        // Lets the queued layout and updates settle before a test measures or types.
        test::drainEvents();
    }
    void type(const QString& text) { QTest::keyClicks(composer->field(), text); }
    // Turns widget pixels into unscaled points, the unit in which the composer reports its padding
    // and heights.
    double pt(int px) { return px / app.context->theme().look().scale; }
    QList<Outgoing> sent() { return app.chats().outbox(agentId); }
};

// Starts the harness without the demo, so a test sees the composer with no service behind it until
// it connects a FakeBackend itself.
struct NoBackendFixture : ComposerFixture {
    NoBackendFixture() : ComposerFixture(false) {}
};

} // namespace

TEST_F(ComposerFixture, PaddingKeepsTheContentAtMost960Wide)
{
    open(1200);
    // Half the width less half of 960. At a scale of 1 that is 600 - 480 = 120 on each side.
    EXPECT_DOUBLE_EQ(composer->sidePadding(), pt(1200) / 2 - 480);
    open(500);
    // The same sum would be negative here, 250 - 480 at a scale of 1, so the padding stops at its
    // minimum of 16.
    EXPECT_DOUBLE_EQ(composer->sidePadding(), 16);
}

TEST_F(ComposerFixture, SixStagedFilesFillTheAttachButtonAndShowInTheStrip)
{
    // With nothing staged the placeholder names the agent. Staged files change it, because a
    // message can then go out without any text.
    EXPECT_EQ(composer->placeholder(), "Message " + app.roster().agent(agentId)->name);
    QList<StagedFile> files;
    for (int i = 0; i < 5; ++i)
        files.append(StagedFile{QString::number(i), QStringLiteral("f%1.txt").arg(i), "x"});
    // Five files still leave room for one; the sixth, added below, fills the button.
    control->setStaged(files);
    EXPECT_FALSE(composer->attachButton()->full());
    EXPECT_EQ(composer->placeholder(), "Add a message, or hit send.");
    EXPECT_TRUE(composer->strip()->isVisible());
    EXPECT_EQ(composer->strip()->items().size(), 5);
    files.append(StagedFile{"5", "shot.PNG", "x"});
    control->setStaged(files);
    EXPECT_TRUE(composer->attachButton()->full());
    // The file is taken for a picture by its name, in capitals too, since its data is just "x".
    EXPECT_TRUE(qobject_cast<PictureTile*>(composer->strip()->items().last()));
    // Staged files alone are enough to put the send button in the microphone's place; the field is
    // still empty.
    EXPECT_TRUE(composer->sendButton()->isVisible());
    EXPECT_FALSE(composer->micButton()->isVisible());
}

// A screen reader hears the strip as "Attachments", each file as a group
// named after it that holds its "Remove <name>" button.
TEST_F(ComposerFixture, TheStripAndItsFilesAreNamedGroupsOfTheirRemoveButtons)
{
    control->setStaged({StagedFile{"0", "notes.txt", "x"}, StagedFile{"1", "shot.PNG", "x"}});
    QAccessibleInterface* strip = QAccessible::queryAccessibleInterface(composer->strip());
    ASSERT_TRUE(strip);
    EXPECT_EQ(strip->role(), QAccessible::Grouping);
    EXPECT_EQ(strip->text(QAccessible::Name), "Attachments");
    ASSERT_EQ(composer->strip()->items().size(), 2);
    const char* names[] = {"notes.txt", "shot.PNG"};
    for (int i = 0; i < 2; ++i) {
        QAccessibleInterface* item = QAccessible::queryAccessibleInterface(composer->strip()->items()[i]);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->role(), QAccessible::Grouping) << names[i];
        EXPECT_EQ(item->text(QAccessible::Name), names[i]);
        QStringList buttons;
        // Other children are passed over, so the comparison below proves that there is exactly one
        // button and that it names its own file.
        for (int c = 0; c < item->childCount(); ++c)
            if (item->child(c) && item->child(c)->role() == QAccessible::Button)
                buttons.append(item->child(c)->text(QAccessible::Name));
        EXPECT_EQ(buttons, QStringList{QStringLiteral("Remove ") + names[i]});
    }
}

// Each round button draws its symbol at the size of its symbol font, in the
// middle of its square: the plus at 18, the send arrow at 14, the mic at 16.
TEST(ComposerButtons, SymbolsAreDrawnAtTheirFontSizes)
{
    // A scale other than 1 makes a size that was left unscaled fail the checks.
    const Look look = Look::make(false, 1.5);
    AttachButton attach(look);
    SendButton send(look);
    MicButton mic(look);
    const struct {
        ComposerRoundButton* button;
        const char* symbol;
        qreal points;
        int side;
    } cases[] = {{&attach, "plus", 18, 40}, {&send, "arrow.up", 14, 36}, {&mic, "mic", 16, 36}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.symbol);
        EXPECT_EQ(c.button->symbol(), c.symbol);
        EXPECT_EQ(c.button->size(), QSize(look.px(c.side), look.px(c.side)));
        EXPECT_EQ(c.button->symbolRect().size(), QSizeF(look.pt(c.points), look.pt(c.points)));
        // The centre is taken from a QRectF because QRect rounds it to whole pixels: for a side of
        // 54 it gives 26 instead of 27.
        EXPECT_EQ(c.button->symbolRect().center(), QRectF(c.button->rect()).center());
    }
}

// Shift+Tab from the field lands on "Attach file", as the row reads; letters
// typed there go on into the field, Space still opens the menu, and Escape
// from the menu gives the keyboard back to the field.
TEST_F(ComposerFixture, TheKeyboardComesBackToTheFieldFromTheAttachButton)
{
    QApplication::setActiveWindow(composer.get());
    // Keyboard focus only takes effect in an active window, so the focus checks below depend on
    // this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(composer.get()));
    composer->field()->setFocus(Qt::TabFocusReason);
    // Qt delivers Shift+Tab as Key_Backtab with the Shift modifier.
    QTest::keyClick(composer->field(), Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), composer->attachButton());

    // The focus widget is looked up once, so both letters are sent to the attach button even
    // though the focus has moved after the first. Neither may be lost or arrive out of order.
    QTest::keyClicks(QApplication::focusWidget(), "hi");
    EXPECT_EQ(QApplication::focusWidget(), composer->field());
    EXPECT_EQ(composer->text(), "hi");
    EXPECT_TRUE(control->staged().isEmpty());

    QTest::keyClick(composer->field(), Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), composer->attachButton());
    QTest::keyClick(composer->attachButton(), Qt::Key_Space);
    // The cast gives null both when no popup is open and when the popup is not a menu.
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_TRUE(menu);
    QTest::keyClick(menu, Qt::Key_Escape);
    test::drainEvents();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    // The offscreen platform doesn't give the window back its activation
    // after a popup; the window's own focus is the one that returns.
    EXPECT_EQ(composer->focusWidget(), composer->field());
    EXPECT_EQ(composer->text(), "hi");
}

TEST_F(ComposerFixture, SubmitSendsTheTrimmedTextAndResets)
{
    type("   ");
    QTest::keyClick(composer->field(), Qt::Key_Return, Qt::ShiftModifier);
    type("  ");
    composer->submit();
    // Spaces and line breaks alone make no message, and the refused submit leaves them in the
    // field as they were.
    EXPECT_TRUE(sent().isEmpty());
    EXPECT_EQ(composer->text(), "   \n  ");

    composer->field()->setContent({}, {});
    composer->field()->selectAll();
    type("  word");
    QTest::keyClick(composer->field(), Qt::Key_Return, Qt::ShiftModifier);
    // The draft keeps the text exactly as typed, spaces and line break included. Trimming happens
    // only on sending, where "  word\n" becomes "word".
    EXPECT_EQ(app.chats().draft(agentId), "  word\n");
    // Return alone sends, while with Shift it breaks the line.
    QTest::keyClick(composer->field(), Qt::Key_Return);
    ASSERT_EQ(sent().size(), 1);
    EXPECT_EQ(sent().first().text, "word");
    // Text without chips travels as plain text only.
    EXPECT_FALSE(sent().first().richText);
    EXPECT_EQ(composer->text(), "");
    EXPECT_EQ(composer->field()->toPlainText(), "");
    EXPECT_EQ(app.chats().draft(agentId), "");
    // The undo history goes with the text, so undo can't bring a sent message back into the field.
    EXPECT_FALSE(composer->field()->document()->isUndoAvailable());

    control->setStaged({StagedFile{"f", "a.txt", "data"}});
    // A staged file is enough to send with an empty text. The outgoing file carries its name and
    // data but not the staged id "f".
    composer->submit();
    ASSERT_EQ(sent().size(), 2);
    EXPECT_EQ(sent().last().text, "");
    EXPECT_EQ(sent().last().files, (QList<OutgoingFile>{{"a.txt", "data"}}));
    EXPECT_TRUE(control->staged().isEmpty());
}

TEST_F(ComposerFixture, ChipsTravelAsRichTextAndThreadsReplyToTheirRoot)
{
    type("hi @x");
    // The range starts at 3 and is 2 long, so it covers the "@x" in "hi @x". The chip takes its
    // place, followed by a space.
    composer->field()->insertChip({Chip::Mention{"a1", "Ana"}}, PickRange{3, 2});
    EXPECT_EQ(composer->text(), "hi @Ana ");
    composer->submit();
    ASSERT_EQ(sent().size(), 1);
    ASSERT_TRUE(sent().first().richText);
    EXPECT_TRUE(sent().first().richText->contains("mention"));

    app.chats().openThread(QStringLiteral("root-1"), agentId);
    test::drainEvents();
    EXPECT_EQ(composer->threadRoot(), "root-1");
    type("in thread");
    composer->submit();
    ASSERT_EQ(sent().size(), 2);
    // No reply was set, so a message written in an open thread answers the thread's root.
    EXPECT_EQ(sent().last().replyTo, "root-1");
    EXPECT_TRUE(sent().last().thread);
    control->setReply(ChatControl::Reply{"r-9", "line", "Reply…"});
    type("answer");
    composer->submit();
    // An explicit reply takes precedence over the root, but the message still belongs to the
    // thread. Sending uses the reply up, so the next message would answer the root again.
    EXPECT_EQ(sent().last().replyTo, "r-9");
    EXPECT_TRUE(sent().last().thread);
    EXPECT_FALSE(control->reply());
}

// A cancelled message taken back into the composer and sent again carries
// the same document, also when a mark before or after a chip would join its
// token into one character.
TEST_F(ComposerFixture, ACancelledMessageTakenBackAndResentKeepsItsChipsAndTheirNeighbours)
{
    const QString rich = QStringLiteral(
        R"({"content":[{"content":[{"text":"x\u0600","type":"text"},)"
        R"({"attrs":{"id":"a1","label":"Ada","mentionSuggestionChar":"@"},"type":"mention"},{"text":"\u0301 and ","type":"text"},)"
        R"({"attrs":{"prNumber":7,"title":null,"url":null},"type":"prReference"},{"text":"\u20e3","type":"text"}],)"
        R"("type":"paragraph"}],"type":"doc"})");
    app.chats().setCanceledDraft(ChatBook::composerScope(agentId, std::nullopt), "x\u0600@Ada\u0301 and #7\u20e3", {}, rich);
    test::drainEvents();
    EXPECT_EQ(composer->chips().size(), 2);
    // In the field's document each chip is a single object replacement character, so a
    // neighbouring mark has no token to join. The token is spelled out only in the message text.
    EXPECT_EQ(composer->field()->toPlainText(),
              QStringLiteral("x\u0600") + QChar(QChar::ObjectReplacementCharacter) + QStringLiteral("\u0301 and ") +
                  QChar(QChar::ObjectReplacementCharacter) + QStringLiteral("\u20e3"));
    composer->submit();
    ASSERT_EQ(sent().size(), 1);
    EXPECT_EQ(sent().first().text, "x\u0600@Ada\u0301 and #7\u20e3");
    // Both sides are parsed first, so it doesn't matter whether a character is written out or
    // escaped.
    EXPECT_EQ(JSON::parseText(*sent().first().richText), JSON::parseText(rich));
}

TEST_F(ComposerFixture, DraftsComeBackWithChipsUntilARestart)
{
    type("hi @x");
    composer->field()->insertChip({Chip::Mention{"a1", "Ana"}}, PickRange{3, 2});
    // The new composer rebuilds its content from the saved draft text and the chips kept beside
    // it.
    open();
    EXPECT_EQ(composer->text(), "hi @Ana ");
    EXPECT_EQ(composer->chips().size(), 1);
    // A restart keeps only the text.
    app.context->chipDrafts().clear();
    open();
    EXPECT_EQ(composer->text(), "hi @Ana ");
    EXPECT_TRUE(composer->chips().isEmpty());

    // Moving from a key without a draft changes nothing.
    app.chats().saveDraft("@Ann kept", "target");
    // The chip stands at position 0, where "@Ann" begins in the draft text.
    app.context->chipDrafts().keep("target", "@Ann kept", {Chip{0, {Chip::Mention{"a2", "Ann"}}}});
    app.context->chipDrafts().moveDraft("empty-key", "target", app.chats());
    EXPECT_EQ(app.chats().draft("target"), "@Ann kept");
    EXPECT_TRUE(app.context->chipDrafts().contains("target"));
    // By now the source has text but no chips. The move replaces the target's text and drops its
    // old chip, which would otherwise mark a place in a text that is gone.
    app.context->chipDrafts().moveDraft(agentId, "target", app.chats());
    EXPECT_EQ(app.chats().draft("target"), "hi @Ana ");
    EXPECT_FALSE(app.context->chipDrafts().contains("target"));
    EXPECT_EQ(app.chats().draft(agentId), "");
}

TEST_F(ComposerFixture, EscapeRunsItsChainInOrder)
{
    const double bare = composer->stackHeight();
    control->setReply(ChatControl::Reply{"r", "line", "Reply…"});
    ASSERT_NE(composer->replyPill(), nullptr);
    EXPECT_EQ(composer->placeholder(), "Reply…");
    // While a reply is set, its pill makes the stack 42 points taller.
    EXPECT_DOUBLE_EQ(composer->stackHeight(), bare + 36 + 6);
    QTest::keyClick(composer->field(), Qt::Key_Escape);
    EXPECT_FALSE(control->reply());
    EXPECT_EQ(composer->replyPill(), nullptr);
    // With the reply gone nothing is left to close, and the false return says that the key was not
    // used.
    EXPECT_FALSE(composer->handleEscape());
}

TEST_F(ComposerFixture, APendingLocalAskDocksAboveAndRaisesTheHeight)
{
    const double without = composer->reportedHeight();
    EXPECT_DOUBLE_EQ(without, 40);
    const JSON raw = JSON::object(
        {{"id", "ask-1"},
         {"kind", "send-message"},
         {"message", JSON::object({{"type", "local-tool-permission"},
                                   {"ask", JSON::object({{"requestId", "r-1"}, {"action", "run-command"},
                                                         {"target", "ls"}, {"status", "pending"}})}})}});
    // The new entry is appended to the existing lines, because setTranscript is handed the whole
    // list.
    QList<Entry> lines = app.chats().transcript(agentId);
    lines.append(*Entry::fromJSON(raw));
    app.chats().setTranscript(agentId, lines, false);
    test::drainEvents();
    ASSERT_NE(composer->askDock(), nullptr);
    EXPECT_TRUE(composer->hasDock());
    // The dock's height is in widget pixels and has to be converted before it is added to the
    // resting height; 8 more points come on top.
    EXPECT_DOUBLE_EQ(composer->reportedHeight(), without + pt(composer->askDock()->height()) + 8);
}

TEST_F(NoBackendFixture, WithoutABackendTheTextAndFilesStay)
{
    type("keep me");
    control->setStaged({StagedFile{"f", "a.txt", "data"}});
    control->setReply(ChatControl::Reply{"r", "line", "Reply…"});
    // Nothing can take the message, so submit must not clear anything: the text, the file and the
    // reply are all still there for another try.
    composer->submit();
    EXPECT_EQ(composer->text(), "keep me");
    EXPECT_EQ(control->staged().size(), 1);
    EXPECT_TRUE(control->reply());
}

// Without usage figures, a refusal for lack of credits says the account is out
// of them.
TEST_F(NoBackendFixture, ACreditsTrayShowsTheCreditsNoticeWithoutAClose)
{
    EXPECT_FALSE(composer->planNotice());
    const JSON tray = JSON::object({{"id", "t-1"},
                                    {"kind", "error"},
                                    {"agentId", agentId},
                                    {"title", "Refused"},
                                    {"detail", "No credits (code 40200)"}});
    app.service().apply(
        BackendEvent(BackendEvent::Tray{JSON::object({{"type", "snapshot"}, {"trays", JSON::array({tray})}})}));
    test::drainEvents();
    ASSERT_TRUE(composer->planNotice());
    // The key is what a closed notice is remembered by. This one has none and so offers no close
    // button.
    EXPECT_FALSE(composer->planNotice()->key);
    EXPECT_TRUE(composer->hasDock());
    // isVisibleTo asks whether the button would show within its card, so the answer doesn't depend
    // on the window being on screen.
    EXPECT_FALSE(composer->planCard()->closeButton()->isVisibleTo(composer->planCard()));
}

// The list hangs from the trigger, kept inside the content: it may reach 16
// into the padding, and a narrow composer pins it to the field's start.
// A screen reader hears what became of a message sent from the composer:
// sent once the service has it, not sent when it refused it, and nothing
// while it is still on its way.
TEST(ComposerSends, TheOutcomeOfASendIsAnnounced)
{
    // Starts without the demo and connects a FakeBackend, so the test decides when and how each
    // send is answered.
    test::AppHarness app(false);
    auto backend = std::make_shared<test::FakeBackend>(&app.time);
    test::launch(app.service().connect(backend));
    test::drainEvents();
    ChatControl control(app.context->sleeper(), &app.context->flags());
    const QString agentId = QStringLiteral("agent-x");
    control.follow(app.store(), agentId);
    Composer composer(composerParts(*app.context), control, agentId);
    composer.resize(800, 200);
    composer.show();
    test::drainEvents();

    // Refused: not sent.
    backend->fail("sendPrompt", std::runtime_error("refused"));
    QTest::keyClicks(composer.field(), "Hello");
    QTest::keyClick(composer.field(), Qt::Key_Return);
    test::drainEvents();
    EXPECT_EQ(Announcer::lastSaid(&composer), "Message not sent");

    // Taken: nothing while it is on its way, then sent.
    auto held = backend->hold("sendPrompt");
    QTest::keyClicks(composer.field(), "Again");
    QTest::keyClick(composer.field(), Qt::Key_Return);
    test::drainEvents();
    // The last words spoken are still those of the refused message, which shows that nothing was
    // said while the second one is held.
    EXPECT_EQ(Announcer::lastSaid(&composer), "Message not sent") << "announced before the service answered";
    held->answer();
    test::drainEvents();
    EXPECT_EQ(Announcer::lastSaid(&composer), "Message sent");
    // The service is reset and its queued work run while the composer and the control still exist;
    // on return they are destroyed before the harness.
    app.service().resetAll();
    test::drainEvents();
}

TEST(ComposerPickPlacement, FollowsTheTriggerWithinTheComposer)
{
    struct Case {
        qreal anchorX;
        qreal anchorY;
        qreal contentWidth;
        PickRequest::Kind kind;
        QPointF origin;
    };
    // x is 64 plus the anchor's left edge, limited so that the list ends at most 16 past the
    // content. In a width of 800 a mention list of 360 may start at 800 + 16 - 64 - 360 = 392, and
    // the emoji list of 320 at 432. In 300 that limit is negative, so x stays at 64. y is the
    // anchor's top plus 6.
    const Case cases[] = {
        {10, 0, 800, PickRequest::Kind::Mention, {74, 6}},
        {10, 40, 800, PickRequest::Kind::Slash, {74, 46}},
        {700, 0, 800, PickRequest::Kind::Mention, {64 + 392, 6}},
        {700, 0, 800, PickRequest::Kind::Emoji, {64 + 432, 6}},
        {700, 0, 300, PickRequest::Kind::Pull, {64, 6}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Composer::pickListOrigin(QRectF(c.anchorX, c.anchorY, 8, 20), c.contentWidth, c.kind), c.origin)
            << c.anchorX << " in " << c.contentWidth;
    }
}

// A closed near-limit notice stays closed for its week and step, across a
// restart; the next step is a new notice.
TEST_F(NoBackendFixture, AClosedNearLimitNoticeStaysClosedUntilTheNextStep)
{
    auto backend = std::make_shared<test::FakeBackend>(&app.time);
    test::launch(app.service().connect(backend));
    test::drainEvents();
    // 85 of 100 credits used is enough to raise the notice.
    backend->setFallback("api:user/quota", {JSON::object({{"creditsLimit", 100.0}, {"creditsUsed", 85.0}})});
    test::run(app.accountStore().refreshUsage());
    test::drainEvents();
    ASSERT_TRUE(composer->planNotice());
    // Unlike the notice for spent credits, this one has a key under which its closing is kept, so
    // it can be closed.
    ASSERT_TRUE(composer->planNotice()->key);
    ASSERT_TRUE(composer->planCard()->closeButton()->isVisibleTo(composer->planCard()));
    composer->planCard()->closeButton()->click();
    test::drainEvents();
    EXPECT_FALSE(composer->planNotice());
    EXPECT_FALSE(composer->hasDock());

    open(); // a new composer reads only what the settings kept
    EXPECT_FALSE(composer->planNotice());

    // 96 of 100 falls in a later step, so the closing kept for 85 no longer applies and the notice
    // returns.
    backend->setFallback("api:user/quota", {JSON::object({{"creditsLimit", 100.0}, {"creditsUsed", 96.0}})});
    test::run(app.accountStore().refreshUsage());
    test::drainEvents();
    ASSERT_TRUE(composer->planNotice());
    EXPECT_TRUE(composer->hasDock());
}

namespace {

// The region a widget was asked to paint.
struct PaintedRegion : QObject {
    explicit PaintedRegion(QWidget* widget) { widget->installEventFilter(this); }
    // Adds up over every paint event seen, so one paint that is too large in a series of keys
    // still shows at the end.
    QRegion painted;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent*>(event)->region();
        // Returning false lets the event go on to the widget, which paints as usual.
        return false;
    }
};

} // namespace

// A key repaints the field's line it changed, and of the composer only what
// lies under that line: not the whole field, capsule and composer.
TEST_F(ComposerFixture, AKeyRepaintsTheLineItChangedOnly)
{
    composer->field()->setFocus();
    type(QStringLiteral("Hello there, the figures are in and they read well"));
    // The opening text is painted before the recorders exist, so only the keys that follow are
    // measured.
    test::drainEvents();
    QWidget* lines = composer->field()->viewport();
    PaintedRegion field(lines);
    PaintedRegion around(composer.get());
    for (const char key : {'!', ' ', 'o', 'k'}) {
        QTest::keyClick(composer->field(), key);
        // Each key gets its own paint before the next is typed.
        test::drainEvents();
    }
    const int line = QFontMetrics(composer->field()->font()).lineSpacing();
    const QRect painted = field.painted.boundingRect();
    // An empty region would pass the height check below, so it is ruled out first.
    ASSERT_FALSE(painted.isEmpty()) << "the key painted nothing";
    // Two line spacings leave room for margins around the one line that changed, yet stay well
    // under the height of several lines.
    EXPECT_LE(painted.height(), 2 * line) << "the field painted " << painted.height() << " px of "
                                          << lines->height() << " for a line of " << line;
    const QRect under = around.painted.boundingRect();
    EXPECT_LE(under.height(), 2 * line) << "the composer painted " << under.height() << " px of " << composer->height();
}

} // namespace ComposerTests
