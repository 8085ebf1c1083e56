#include "NewChatFixture.h"

#include "core/store/AgentEditing.h"

#include <QSignalSpy>

namespace NewChatStateTests {

using namespace pelmar;
using namespace pelmar::test;
using namespace std::chrono_literals;
using Kind = NewChatState::Command::Kind;
using Recipient = NewChat::Recipient;

namespace {

using NewChatState_ = NewChatFixture;

} // namespace

TEST_F(NewChatState_, StartsWithTheMenuOpenAndNothingElseSet)
{
    ChipDrafts chips;
    NewChatState fresh(h.time, chips);
    EXPECT_TRUE(fresh.menuOpen());
    EXPECT_FALSE(fresh.isOpen());
    EXPECT_TRUE(fresh.recipients().isEmpty());
    EXPECT_EQ(fresh.query(), "");
    EXPECT_EQ(fresh.highlight(), 0);
    EXPECT_FALSE(fresh.shortcutsShown());
    EXPECT_EQ(fresh.focus(), 0);
    EXPECT_FALSE(fresh.creating());
    EXPECT_FALSE(fresh.newAgent());
    EXPECT_TRUE(fresh.draftControl().staged().isEmpty());

    QSignalSpy changes(&fresh, &NewChatState::menuOpenChanged);
    fresh.setMenuOpen(true);
    EXPECT_EQ(changes.count(), 0) << "an unchanged value notifies nobody";
}

TEST_F(NewChatState_, EnterWithNothingChosenCreatesNewAgentAndSelectsItOnceDone)
{
    state().setOpen(true);
    auto held = backend->hold("rpc:createAgent");
    EXPECT_TRUE(key(Kind::enter));
    h.advance(0ms);
    EXPECT_FALSE(state().isOpen());
    EXPECT_EQ(state().creating(), "New Agent");
    const JSON args = backend->lastArgs("rpc:createAgent");
    EXPECT_EQ(args.value(u"name"), JSON("New Agent"));
    EXPECT_EQ(args.value(u"isKickstartRequested"), JSON(true));
    EXPECT_EQ(args.value(u"isIntroductionSuppressed"), JSON(false));

    h.advance(10s);
    EXPECT_EQ(state().creating(), "New Agent") << "holds until the creation ends";
    held->answer(created("n1"));
    h.advance(0ms);
    EXPECT_FALSE(state().creating());
    EXPECT_EQ(window().selected(), "n1");
    EXPECT_TRUE(h.chats().outbox("n1").isEmpty());
}

TEST_F(NewChatState_, ASentenceMatchingNobodyNamesTheAgentAndIsItsFirstMessage)
{
    state().setOpen(true);
    const QString sentence = QStringLiteral("Plan   the launch party for Thursday.");
    type(sentence);
    const QList<NewChat::Row> rows = state().rows(store());
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(rows.front().kind, NewChat::Row::Kind::Create);
    EXPECT_EQ(state().highlight(), 0);
    backend->answer("rpc:createAgent", created("n2"));
    EXPECT_TRUE(key(Kind::enter));
    h.advance(0ms);
    const JSON args = backend->lastArgs("rpc:createAgent");
    EXPECT_EQ(args.value(u"name"), JSON("Plan the launch party for Thursday."));
    EXPECT_EQ(args.value(u"isKickstartRequested"), JSON(false));
    EXPECT_EQ(window().selected(), "n2");
    const QList<Outgoing> sent = h.chats().outbox("n2");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.front().text, sentence);
}

TEST_F(NewChatState_, AWhitespaceDraftCountsAsNone)
{
    h.chats().saveDraft(QStringLiteral("  \n "), NewChatState::draftKey);
    EXPECT_FALSE(state().hasDraft(store()));
    state().setOpen(true);
    type(QStringLiteral("Zed"));
    backend->answer("rpc:createAgent", created("z1"));
    key(Kind::enter);
    h.advance(0ms);
    const JSON args = backend->lastArgs("rpc:createAgent");
    EXPECT_EQ(args.value(u"isKickstartRequested"), JSON(true));
    EXPECT_EQ(args.value(u"isIntroductionSuppressed"), JSON(false));
    EXPECT_EQ(window().selected(), "z1");
}

TEST_F(NewChatState_, ChoosingAnAgentTakesTheDraftAndItsFilesAlong)
{
    h.chats().saveDraft(QStringLiteral("Numbers for Q3?"), NewChatState::draftKey);
    const QList<StagedFile> files{{"f1", "q3.csv", "1,2"}};
    state().draftControl().setStaged(files);
    window().setHandoffFiles({{"bookkeeper", {{"old", "old.txt", "x"}}}});
    state().setOpen(true);
    type(QStringLiteral("book"));
    EXPECT_TRUE(key(Kind::enter));
    EXPECT_FALSE(state().isOpen());
    EXPECT_EQ(window().selected(), "bookkeeper");
    EXPECT_EQ(sidebar().selection().anchor, "bookkeeper");
    EXPECT_EQ(h.chats().draft("bookkeeper"), "Numbers for Q3?");
    EXPECT_EQ(h.chats().draft(NewChatState::draftKey), "");
    EXPECT_EQ(window().handoffFiles().value("bookkeeper"), files) << "the earlier list is replaced";
    EXPECT_TRUE(state().draftControl().staged().isEmpty());
}

TEST_F(NewChatState_, ANewNameWithADraftCreatesQuietlyThenTakesTheDraft)
{
    h.chats().saveDraft(QStringLiteral("Welcome aboard"), NewChatState::draftKey);
    state().setOpen(true);
    type(QStringLiteral("Zed"));
    auto held = backend->hold("rpc:createAgent");
    key(Kind::enter);
    h.advance(0ms);
    const JSON args = backend->lastArgs("rpc:createAgent");
    EXPECT_EQ(args.value(u"isKickstartRequested"), JSON(false));
    EXPECT_EQ(args.value(u"isIntroductionSuppressed"), JSON(true));
    EXPECT_EQ(h.chats().draft(NewChatState::draftKey), "Welcome aboard") << "moved only once the agent exists";
    held->answer(created("z2"));
    h.advance(0ms);
    EXPECT_EQ(h.chats().draft("z2"), "Welcome aboard");
    EXPECT_EQ(h.chats().draft(NewChatState::draftKey), "");
    EXPECT_EQ(window().selected(), "z2");
    EXPECT_TRUE(h.chats().outbox("z2").isEmpty());
}

TEST_F(NewChatState_, AFailedCreationForTheDraftReopensThePaneEmptyWithTheDraftKept)
{
    h.chats().saveDraft(QStringLiteral("Welcome aboard"), NewChatState::draftKey);
    state().draftControl().setStaged({{"f1", "a.txt", "a"}});
    state().setOpen(true);
    type(QStringLiteral("Zed"));
    backend->fail("rpc:createAgent", GatewayError("gateway createAgent failed: busy", true), 2s);
    const int focus = state().focus();
    key(Kind::enter);
    h.advance(0ms);
    EXPECT_FALSE(state().isOpen());
    h.advance(2s);
    EXPECT_FALSE(state().creating());
    EXPECT_TRUE(state().isOpen());
    EXPECT_TRUE(state().recipients().isEmpty());
    EXPECT_EQ(state().query(), "");
    EXPECT_EQ(state().focus(), focus + 1);
    EXPECT_EQ(h.chats().draft(NewChatState::draftKey), "Welcome aboard");
    EXPECT_EQ(state().draftControl().staged().size(), 1);
    EXPECT_TRUE(alerts().isEmpty()) << "only the limit has an alert";
}

TEST_F(NewChatState_, TheAgentLimitHasItsAlertAndOtherFailuresNone)
{
    backend->fail("rpc:createAgent", GatewayError("gateway createAgent failed: 50 is the maximum", true));
    state().setOpen(true);
    key(Kind::enter);
    h.advance(0ms);
    EXPECT_FALSE(state().creating());
    EXPECT_FALSE(state().isOpen()) << "a failed create-and-send leaves the pane closed";
    const QList<QMessageBox*> shown = alerts();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.front()->text(), "50 is the maximum");
    EXPECT_EQ(shown.front()->informativeText(),
              "Delete an Agent from the sidebar to make room for a new one. Your existing Agents are untouched.");
    EXPECT_EQ(shown.front()->icon(), QMessageBox::Warning);
    ASSERT_EQ(shown.front()->buttons().size(), 1);
    EXPECT_EQ(shown.front()->buttons().front()->text(), "OK");

    EXPECT_EQ(NewChatState::showLimitAlert(std::make_exception_ptr(AgentEditing::CreateFailure::other("nope"))),
              nullptr);
    EXPECT_EQ(NewChatState::showLimitAlert(std::make_exception_ptr(std::runtime_error("x"))), nullptr);
}

TEST_F(NewChatState_, KeysFollowTheirTable)
{
    state().setOpen(true);
    // Escape: the text, then the menu, then the pane.
    type(QStringLiteral("res"));
    EXPECT_TRUE(key(Kind::escape));
    EXPECT_EQ(state().query(), "");
    EXPECT_TRUE(state().menuOpen());
    EXPECT_TRUE(key(Kind::escape));
    EXPECT_FALSE(state().menuOpen());
    EXPECT_TRUE(state().isOpen());
    EXPECT_TRUE(key(Kind::down)) << "a hidden menu opens again";
    EXPECT_TRUE(state().menuOpen());
    EXPECT_EQ(state().highlight(), 0);
    key(Kind::escape);
    EXPECT_TRUE(key(Kind::escape));
    EXPECT_FALSE(state().isOpen());

    // Arrows stay within the rows (create new, four agents, the group).
    state().setOpen(true);
    for (int i = 0; i < 9; ++i)
        key(Kind::down);
    EXPECT_EQ(state().highlight(), 5);
    key(Kind::up);
    EXPECT_EQ(state().highlight(), 4);

    // Ctrl+3 with two rows is not used.
    type(QStringLiteral("help"));
    ASSERT_EQ(state().rows(store()).size(), 2);
    EXPECT_FALSE(key(NewChatState::Command::shortcut(3)));
    EXPECT_TRUE(state().recipients().isEmpty());
    // Tab makes the lit agent a chip and previews its chat.
    EXPECT_TRUE(key(Kind::tab));
    ASSERT_EQ(state().recipients(), QList<Recipient>{Recipient::agent("helpdesk", "Helpdesk")});
    EXPECT_EQ(state().query(), "");
    EXPECT_EQ(window().selected(), "helpdesk");
    EXPECT_EQ(state().draftAgentId(window()), "helpdesk");
    // With a chip: Ctrl+3 is not used, a second pick changes nothing.
    EXPECT_FALSE(key(NewChatState::Command::shortcut(3)));
    state().pick(NewChat::Row::agent({"researcher", "Researcher", false}), store(), window());
    EXPECT_EQ(state().recipients().size(), 1);

    // Backspace with text is the field's; on an empty query it removes the chip.
    type(QStringLiteral("x"));
    EXPECT_FALSE(key(Kind::backspace));
    EXPECT_EQ(state().recipients().size(), 1);
    type(QString());
    // Closing and opening again keeps the chip with an empty query.
    type(QStringLiteral("zz"));
    state().close();
    state().setOpen(true);
    EXPECT_EQ(state().recipients().size(), 1);
    EXPECT_EQ(state().query(), "");
    EXPECT_TRUE(key(Kind::backspace));
    EXPECT_TRUE(state().recipients().isEmpty());

    // Ctrl+2 picks the second row; Ctrl+6 (the group) opens it at once.
    EXPECT_TRUE(key(NewChatState::Command::shortcut(2)));
    EXPECT_EQ(state().recipients().front().id, "pelmar");
    key(Kind::backspace);
    EXPECT_TRUE(key(NewChatState::Command::shortcut(6)));
    EXPECT_FALSE(state().isOpen());
    EXPECT_EQ(window().selected(), "team");
}

TEST_F(NewChatState_, SendingNeedsAChosenAgentAndSomethingToSend)
{
    state().setOpen(true);
    EXPECT_FALSE(state().send("hello", {}, store(), window())) << "no recipient";
    type(QStringLiteral("book"));
    key(Kind::tab);
    EXPECT_FALSE(state().send("  \n", {}, store(), window()));
    EXPECT_TRUE(state().isOpen());
    EXPECT_TRUE(state().send("  hello  ", {{"f", "a.txt", "a"}}, store(), window()));
    EXPECT_FALSE(state().isOpen());
    EXPECT_EQ(window().selected(), "bookkeeper");
    const QList<Outgoing> sent = h.chats().outbox("bookkeeper");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.front().text, "hello");
    EXPECT_EQ(sent.front().files.size(), 1);

    // With nothing queued (no connection) the composer keeps its text.
    h.service().resetAll();
    state().setOpen(true);
    EXPECT_FALSE(state().send("again", {}, store(), window()));
    EXPECT_TRUE(state().isOpen());
}

} // namespace NewChatStateTests
