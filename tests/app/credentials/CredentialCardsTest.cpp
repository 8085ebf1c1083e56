/*
 * Tests two chat cards, one that connects 1Password and one that asks to fill a login, through
 * real mouse clicks on their views. The fixture replaces the command-line tool with a shell
 * script, the owner prompt with a scripted check and the service with a fake backend, so a click
 * runs from button to tool to recorded request. Work is asynchronous: connect tests wait until the
 * view is no longer busy, the others drain the event loop, and only then read results. Outcomes
 * for the owner check and the backend must be queued before the click that uses them.
 */
#include "app/credentials/CredentialCardView.h"
#include "app/credentials/OnePasswordConnectCardView.h"
#include "app/kit/CardButton.h"
#include "app/kit/CardParts.h"
#include "app/kit/StatusPill.h"
#include "core/gateway/GatewayError.h"
#include "core/store/ServiceLink.h"

#include "app/cards/CardTestData.h"
#include "app/credentials/OnePasswordFakeTool.h"
#include "app/credentials/ScriptedOwnerCheck.h"

#include <QComboBox>
#include <QFile>
#include <QTest>

namespace CredentialCardsTests {

using namespace pelmar;
using ConnectState = OnePasswordConnectCard::State;
using FillState = CredentialRequestCard::State;

// A missing file is not an error here: the open fails, readAll on a closed file gives nothing, and
// the result is an empty string. toolCalls therefore returns an empty list when the tool has not
// run yet.
QString credentialCardsRead(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

// Adds to the card fixture a tool folder and an owner check that each test scripts as it goes. The
// tool path is set once in SetUp but no script is written there, so a test that skips writeTool
// runs with no tool installed.
struct CredentialCardsFixture : test::CardFixture {
    test::OnePasswordFakeTool tool;
    std::shared_ptr<test::ScriptedOwnerCheck> owner = std::make_shared<test::ScriptedOwnerCheck>();
    // The script prints this 44-character value as its key, so a test can tell whether the key
    // reached the request and stayed out of visible text.
    QString token = "ops_" + QString(40, u't');

    void SetUp() override
    {
        // The base set-up comes first, and the two calls after it then put the scripted owner
        // check and the tool paths in place before any view is made.
        CardFixture::SetUp();
        app.context->setOwnerAuthenticator(owner);
        useTool(tool.dir.filePath("op"));
    }
    // The path goes in the third slot of the list built by tool.paths; the two before it name
    // files that do not exist, so the lookup has to pass over them.
    void useTool(const QString& path)
    {
        DesktopOnePassword::Setup setup;
        setup.paths = tool.paths(path);
        app.context->onePassword().setSetup(setup);
    }
    // A tool listing `accounts` (JSON) that logs every call and connects.
    void writeTool(const QString& accounts)
    {
        // Each arm appends its arguments to this file before it answers, so the file holds one
        // line per call, in call order.
        const QString log = tool.dir.filePath("calls");
        // The arms match the joined arguments, and the escaped space keeps "account list" one
        // pattern. The accounts land inside single quotes in the shell script, so the JSON must
        // not contain a single quote. The script is written under the default name "op", the same
        // path SetUp configured, so a later call replaces the tool in place.
        tool.scripted("account\\ list*) echo \"$*\" >> '" + log + "'; echo '" + accounts + "';;\n"
                      "vault\\ list*) echo \"$*\" >> '" + log + "'; echo '[{\"name\":\"Shared with Pelmar\",\"id\":\"v1\"}]';;\n"
                      "service-account*) echo \"$*\" >> '" + log + "'; echo '" + token + "';;");
    }
    QStringList toolCalls() { return credentialCardsRead(tool.dir.filePath("calls")).split('\n', Qt::SkipEmptyParts); }

    // The defaults give an open card with no account, the form that shows the connect button;
    // answered forms pass a state and, if wanted, an account.
    OnePasswordConnectCard connectCard(ConnectState state = ConnectState::Open,
                                       std::optional<QString> account = std::nullopt)
    {
        OnePasswordConnectCard card;
        card.reason = "To sign in to your bank";
        card.state = state;
        card.account = account;
        return card;
    }
    CredentialRequestCard fillCard(FillState state = FillState::Open)
    {
        CredentialRequestCard card;
        card.title = "Bank";
        card.site = "bank.example";
        card.purpose = "To download the statement";
        card.state = state;
        return card;
    }
    // Asks whether the widget would show if its view were shown, so the result does not depend on
    // the view being on screen.
    bool visible(QWidget* widget, QWidget* in) { return widget->isVisibleTo(in); }
};

TEST_F(CredentialCardsFixture, OneAccountListsAndConnectsInOneBusyPeriodWithoutAMenu)
{
    writeTool(R"([{"account_uuid":"acc-1","email":"me@x.io"}])");
    backend->answer("rpc:connectOnePassword", JSON::object({{"ok", true}}));
    auto view = make<OnePasswordConnectCardView>("c1", connectCard());
    EXPECT_EQ(view->explanation()->text(),
              "Your 1Password app makes a vault named \u201cShared with Pelmar\u201d and a key that can only read it. "
              "Put in it the logins your agents may use; they fill them with your OK and never see them.");
    QTest::mouseClick(view->connectButton(), Qt::LeftButton);
    // Busy must be set by the click itself, before any event is processed; that is why nothing is
    // waited for here.
    EXPECT_TRUE(view->state().busy);
    EXPECT_FALSE(view->connectButton()->isEnabled());
    // The close button does nothing while connecting.
    QTest::mouseClick(view->closeButton(), Qt::LeftButton);
    bool menuEverShown = false;
    ASSERT_TRUE(test::waitUntil([&] {
        // The menu is sampled at every poll, not just at the end, because it could appear between
        // listing and connecting and be hidden again by the time the view is idle.
        menuEverShown = menuEverShown || visible(view->accountMenu(), view.get());
        return !view->state().busy;
    }));
    EXPECT_FALSE(menuEverShown);
    // This is the check on the close click made while busy: it must not have sent a dismissal.
    EXPECT_EQ(backend->count("rpc:dismissOnePasswordConnect"), 0);
    ASSERT_EQ(backend->count("rpc:connectOnePassword"), 1);
    // Each value comes from a different step: the token from the service-account call, "v1" from
    // the vault list, the email from the account list and "c1" from the id the view was made with.
    const JSON sent = backend->lastArgs("rpc:connectOnePassword");
    EXPECT_EQ(sent.value(u"token")->stringValue(), token);
    EXPECT_EQ(sent.value(u"vaultId")->stringValue(), "v1");
    EXPECT_EQ(sent.value(u"accountEmail")->stringValue(), "me@x.io");
    EXPECT_EQ(sent.value(u"entryId")->stringValue(), "c1");
    EXPECT_FALSE(view->problemText().has_value());
    EXPECT_TRUE(view->connectButton()->isEnabled());
}

TEST_F(CredentialCardsFixture, TwoAccountsListFirstThenTheChosenOneConnectsWithoutListingAgain)
{
    // Only the second account has a url, which lets the menu check cover both label forms: the
    // email alone, and the email followed by a dot and the url.
    writeTool(R"([{"account_uuid":"acc-1","email":"a@x.io"},{"account_uuid":"acc-2","email":"b@x.io","url":"b.1password.com"}])");
    backend->answer("rpc:connectOnePassword", JSON::object({{"ok", true}}));
    auto view = make<OnePasswordConnectCardView>("c1", connectCard());
    QTest::mouseClick(view->connectButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return !view->state().busy; }));
    // With two accounts the first click stops after listing. The view goes idle with the menu open
    // on the first account and nothing sent, and that is a choice to make, not a problem.
    EXPECT_EQ(backend->count("rpc:connectOnePassword"), 0);
    ASSERT_TRUE(visible(view->accountMenu(), view.get()));
    EXPECT_EQ(view->accountMenu()->currentText(), "a@x.io");
    EXPECT_EQ(view->accountMenu()->itemText(1), "b@x.io \u00b7 b.1password.com");
    EXPECT_FALSE(view->problemText().has_value());

    view->accountMenu()->setCurrentIndex(1);
    // QComboBox emits activated only for a user's choice, not for setCurrentIndex, so the signal
    // is sent by hand after the index is moved.
    Q_EMIT view->accountMenu()->activated(1);
    QTest::mouseClick(view->connectButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return !view->state().busy; }));
    ASSERT_EQ(backend->count("rpc:connectOnePassword"), 1);
    EXPECT_EQ(backend->lastArgs("rpc:connectOnePassword").value(u"accountEmail")->stringValue(), "b@x.io");
    // The log covers both clicks. A single "account list" line shows the second click reused the
    // accounts from the first, and the vault call carries acc-2, the id behind the chosen row.
    const QStringList calls = toolCalls();
    EXPECT_EQ(calls.filter("account list").size(), 1);
    EXPECT_TRUE(calls.contains("vault list --account acc-2 --format=json"));
}

TEST_F(CredentialCardsFixture, ProblemsShowInRedWithTheGuideOnlyForSetupProblemsAndANewConnectHidesThem)
{
    // No tool at all: the install text and the guide.
    auto view = make<OnePasswordConnectCardView>("c1", connectCard());
    // Nothing has been written at the configured path yet, so this attempt finds no tool in any of
    // the three slots.
    QTest::mouseClick(view->connectButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return !view->state().busy; }));
    ASSERT_TRUE(view->problemText().has_value());
    EXPECT_TRUE(view->problemText()->startsWith("Install 1Password's command-line tool"));
    EXPECT_TRUE(visible(view->guideButton(), view.get()));
    EXPECT_EQ(view->problemLine()->colour(), look().danger());

    // A refusal that names no setup problem: its text, no guide.
    tool.write("op", "echo '[ERROR] 2024/01/01 12:00:00 account is locked' >&2; exit 1");
    // The same view is used again, so the install problem and its guide are still showing when
    // this click lands.
    QTest::mouseClick(view->connectButton(), Qt::LeftButton);
    // Hidden at once, before the new attempt has an outcome.
    EXPECT_FALSE(visible(view->problemLine(), view.get()));
    EXPECT_FALSE(visible(view->guideButton(), view.get()));
    ASSERT_TRUE(test::waitUntil([&] { return !view->state().busy; }));
    // The script wrote an "[ERROR]" tag and a timestamp before these words; only the message after
    // them is shown.
    EXPECT_EQ(view->problemText(), "account is locked");
    EXPECT_TRUE(visible(view->problemLine(), view.get()));
    EXPECT_FALSE(visible(view->guideButton(), view.get()));

    // The service's refusal.
    writeTool(R"([{"account_uuid":"acc-1","email":"me@x.io"}])");
    // The call itself succeeds here and the refusal is inside the answer, so the text must come
    // from its message field and not from a failed request.
    backend->answer("rpc:connectOnePassword", JSON::object({{"ok", false}, {"message", "Vault is empty"}}));
    QTest::mouseClick(view->connectButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return !view->state().busy; }));
    EXPECT_EQ(view->problemText(), "Vault is empty");
    // The token never reaches the banner.
    EXPECT_FALSE(app.service().problem().value_or(QString()).contains(token));

    // Once answered, the problem belongs to no one.
    bind(*view, "c1", connectCard(ConnectState::Connected));
    EXPECT_FALSE(visible(view->problemLine(), view.get()));
}

TEST_F(CredentialCardsFixture, AnsweredConnectCardsShowOnlyTheirHeaderAndDismissGoesToTheService)
{
    // The account is given so that the account line has something to show; the later cards leave
    // it out.
    auto view = make<OnePasswordConnectCardView>("c1", connectCard(ConnectState::Connected, QString("me@x.io")));
    EXPECT_EQ(view->pill()->text(), "Connected");
    EXPECT_EQ(StatusPill::dotColour(look(), {look().working, {}, {}}), look().working);
    EXPECT_TRUE(visible(view->accountLine(), view.get()));
    EXPECT_FALSE(visible(view->closeButton(), view.get()));
    EXPECT_FALSE(visible(view->connectButton(), view.get()));

    // The same view is rebound to another card, so whatever the connected card showed and this one
    // lacks has to be hidden again.
    bind(*view, "c2", connectCard(ConnectState::Dismissed));
    EXPECT_EQ(view->pill()->text(), "Dismissed");
    EXPECT_EQ(view->title()->colour(), look().ink(0.6));
    EXPECT_FALSE(visible(view->accountLine(), view.get()));
    EXPECT_FALSE(visible(view->explanation(), view.get()));

    // Going back to an open card checks that the close button, hidden for the connected card,
    // returns and the pill goes away.
    bind(*view, "c3", connectCard());
    EXPECT_FALSE(visible(view->pill(), view.get()));
    EXPECT_EQ(view->closeButton()->toolTip(), "Dismiss without connecting");
    QTest::mouseClick(view->closeButton(), Qt::LeftButton);
    test::drainEvents();
    ASSERT_EQ(backend->count("rpc:dismissOnePasswordConnect"), 1);
    // The id is that of the card bound last, not the "c1" the view was made with.
    EXPECT_EQ(backend->lastArgs("rpc:dismissOnePasswordConnect").value(u"entryId")->stringValue(), "c3");
}

TEST_F(CredentialCardsFixture, NotNowDeclinesWithoutAPromptAndFillAsksTheOwnerFirst)
{
    auto view = make<CredentialCardView>("f1", fillCard());
    QTest::mouseClick(view->declineButton(), Qt::LeftButton);
    test::drainEvents();
    // An empty list of reasons proves that declining did not reach the owner check at all.
    EXPECT_TRUE(owner->reasons.isEmpty());
    ASSERT_EQ(backend->count("rpc:answerCredentialRequest"), 1);
    EXPECT_EQ(backend->lastArgs("rpc:answerCredentialRequest").value(u"allow")->boolValue(), false);

    // One outcome is used up per check, and an empty script counts as a failed check, so a pass
    // must be queued before each fill that should go through.
    owner->pass();
    QTest::mouseClick(view->fillButton(), Qt::LeftButton);
    test::drainEvents();
    // The prompt is built from the card's title and site, "Bank" and "bank.example".
    EXPECT_EQ(owner->reasons, QStringList({"Fill your Bank login on bank.example"}));
    // The count runs over the whole test: one answer from declining and one from filling.
    ASSERT_EQ(backend->count("rpc:answerCredentialRequest"), 2);
    EXPECT_EQ(backend->lastArgs("rpc:answerCredentialRequest").value(u"allow")->boolValue(), true);
    // Accepted: still open, buttons usable, no refusal.
    EXPECT_TRUE(view->actionRow()->isEnabled());
    EXPECT_FALSE(visible(view->refusalLine(), view.get()));
}

TEST_F(CredentialCardsFixture, ACancelledPromptSendsNothingAndKeepsTheEarlierRefusal)
{
    // The owner approves but the request fails, which leaves a refusal on the card for the second
    // half of the test.
    backend->fail("rpc:answerCredentialRequest", GatewayError("offline", false));
    auto view = make<CredentialCardView>("f1", fillCard());
    owner->pass();
    QTest::mouseClick(view->fillButton(), Qt::LeftButton);
    test::drainEvents();
    // The card shows its own sentence, not the error's "offline".
    EXPECT_EQ(view->state().refusal, "1Password didn't get your answer");
    EXPECT_EQ(view->refusalLine()->colour(), look().danger());
    EXPECT_TRUE(visible(view->refusalLine(), view.get()));

    owner->cancel();
    QTest::mouseClick(view->fillButton(), Qt::LeftButton);
    test::drainEvents();
    // Still the one failed request from the first click: a cancelled prompt ends the attempt
    // before anything is sent, and before the earlier refusal is cleared.
    EXPECT_EQ(backend->count("rpc:answerCredentialRequest"), 1);
    EXPECT_EQ(view->state().refusal, "1Password didn't get your answer");
    EXPECT_TRUE(view->actionRow()->isEnabled());
}

TEST_F(CredentialCardsFixture, FillCardsByState)
{
    auto view = make<CredentialCardView>("f1", fillCard(FillState::Declined));
    EXPECT_EQ(view->pill()->text(), "Declined");
    EXPECT_EQ(view->title()->colour(), look().ink(0.6));
    EXPECT_FALSE(visible(view->actionRow(), view.get()));
    EXPECT_FALSE(visible(view->vaultNote(), view.get()));

    // The detail line is made from the outcomes: username and password, both filled, become one
    // sentence with a capital first letter.
    CredentialRequestCard filled = fillCard(FillState::Filled);
    filled.outcomes = {{"username", CredentialRequestCard::Outcome::Filled},
                       {"password", CredentialRequestCard::Outcome::Filled}};
    bind(*view, "f2", filled);
    EXPECT_EQ(view->pill()->text(), "Filled");
    EXPECT_EQ(view->detailLine()->text(), "Username and password filled");
    // A filled card keeps full ink, while the declined one above is dimmed to 0.6.
    EXPECT_EQ(view->title()->colour(), look().ink());

    // This card carries no outcomes, so there is nothing for the detail line to say and it must
    // disappear after the filled card showed it.
    bind(*view, "f3", fillCard(FillState::Failed));
    EXPECT_EQ(view->pill()->text(), "Not filled");
    EXPECT_FALSE(visible(view->detailLine(), view.get()));

    CredentialRequestCard bare = fillCard();
    // An empty purpose must hide its line instead of leaving a blank one; the vault note does not
    // depend on it.
    bare.purpose.clear();
    bind(*view, "f4", bare);
    EXPECT_FALSE(visible(view->purposeLine(), view.get()));
    EXPECT_FALSE(visible(view->pill(), view.get()));
    EXPECT_TRUE(visible(view->vaultNote(), view.get()));
}

} // namespace CredentialCardsTests
