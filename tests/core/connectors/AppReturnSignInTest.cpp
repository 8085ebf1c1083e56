/*
 * Follows an app sign-in that leaves for the browser and comes back through a link.
 * AppReturnSignIn reads the state from the outgoing address and the answer from the returning
 * link. Between the two, finishAppSignIn stores the state with the app's name and the time, and
 * completeAppSignIn accepts an answer only for such a stored state, inside a time window and once.
 * The store's waiting map is what connects both halves, so finish has to run before complete.
 */
#include "core/connectors/AppReturnSignIn.h"
#include "core/connectors/ConnectorCalls.h"
#include "core/gateway/GatewayError.h"

#include "TestConnectorStore.h"

#include <gtest/gtest.h>

namespace AppReturnSignInTests {

using namespace pelmar;
using namespace std::chrono_literals;
using test::TestConnectorStore;

namespace {

QUrl url(const char* text)
{
    return QUrl(QString::fromUtf8(text));
}

// Already percent-encoded, because it is pasted into a query as the value of redirect_uri.
const char* const webCallback = "https%3A%2F%2Fpelmar.example%2Fdesktop%2Fmcp-oauth%2Fcallback";

// The items are appended as they are, so they must start with "&" or be empty.
QUrl authorize(const QString& redirect, const QString& stateItems)
{
    return QUrl(QStringLiteral("https://auth.example/authorize?client_id=c&redirect_uri=") + redirect + stateItems);
}

class AppSignInReturnTest : public ::testing::Test {
protected:
    VirtualTime time;
    std::shared_ptr<TestConnectorStore> store = std::make_shared<TestConnectorStore>(time);
    // Times are passed in explicitly as offsets from this point, so ages are exact and no test has
    // to wait.
    const QDateTime start = time.now();

    void TearDown() override { test::settle(time); }

    bool finish(const QString& state, const QDateTime& at)
    {
        return test::run(ConnectorCalls::finishAppSignIn(store, state, QStringLiteral("pelmar"),
                                                         QStringLiteral("Notion"), at));
    }
    bool complete(const LoopbackSignIn::Answer& answer, const QDateTime& at)
    {
        return test::run(ConnectorCalls::completeAppSignIn(store, answer, at));
    }
    // A successful answer: it has a code and neither an error nor a description.
    static LoopbackSignIn::Answer code(const QString& state)
    {
        return {state, QStringLiteral("c0de"), std::nullopt, std::nullopt};
    }
};

} // namespace

TEST(AppReturnSignIn, AuthorizationStateOnlyForTheWebCallback)
{
    const QString web = QString::fromUtf8(webCallback);
    // With a repeated state the first one counts.
    EXPECT_EQ(AppReturnSignIn::authorizeState(authorize(web, "&state=s1&state=s2")), QStringLiteral("s1"));
    // The redirect must match closely. Plain http, an upper-case scheme, a trailing slash and an
    // extra leading path segment each give no state, even though one is present.
    const std::pair<QString, QString> none[] = {
        {QStringLiteral("http%3A%2F%2Flocalhost%3A8787%2Fcallback"), QStringLiteral("&state=s")},
        {QStringLiteral("http%3A%2F%2Fpelmar.example%2Fdesktop%2Fmcp-oauth%2Fcallback"), QStringLiteral("&state=s")},
        {QStringLiteral("HTTPS%3A%2F%2Fpelmar.example%2Fdesktop%2Fmcp-oauth%2Fcallback"), QStringLiteral("&state=s")},
        {web + QStringLiteral("%2F"), QStringLiteral("&state=s")},
        {QStringLiteral("https%3A%2F%2Fx%2Fapi%2Fdesktop%2Fmcp-oauth%2Fcallback"), QStringLiteral("&state=s")},
        // The first state is empty: a later one is not looked at.
        {web, QStringLiteral("&state=&state=s2")},
        {web, QString()},
    };
    for (const auto& [redirect, items] : none)
        EXPECT_EQ(AppReturnSignIn::authorizeState(authorize(redirect, items)), std::nullopt) << redirect.toStdString() << items.toStdString();
    // A state without any redirect address is not enough.
    EXPECT_EQ(AppReturnSignIn::authorizeState(url("https://auth.example/authorize?state=s")), std::nullopt);
}

TEST(AppReturnSignIn, ReturnLinksReadAsAnswers)
{
    // In the description "+" stands for a space, as in form encoding, so the text reads "User
    // denied access".
    const auto denied = AppReturnSignIn::readCallback(
        url("pelmar://mcp-oauth?state=s&error=access_denied&error_description=User+denied+access"));
    ASSERT_TRUE(denied);
    EXPECT_EQ(*denied, (LoopbackSignIn::Answer{"s", std::nullopt, QStringLiteral("access_denied"),
                                               QStringLiteral("User denied access")}));
    // Any scheme; an empty value counts as absent.
    EXPECT_EQ(AppReturnSignIn::readCallback(url("other://mcp-oauth?state=s&code=c&error=")),
              (LoopbackSignIn::Answer{"s", QStringLiteral("c"), std::nullopt, std::nullopt}));
    EXPECT_EQ(AppReturnSignIn::readCallback(url("pelmar://mcp-oauth?code=c")), std::nullopt);
    // The empty first state is not replaced by the later "s", and an answer without a state is
    // useless because nothing could be looked up with it.
    EXPECT_EQ(AppReturnSignIn::readCallback(url("pelmar://mcp-oauth?state=&state=s&code=c")), std::nullopt);
    // The host part decides whether the link is a sign-in return at all, while the scheme above
    // was free.
    EXPECT_EQ(AppReturnSignIn::readCallback(url("pelmar://done?state=s&code=c")), std::nullopt);
    EXPECT_EQ(AppReturnSignIn::readCallback(std::nullopt), std::nullopt);

    const AppReturnSignIn::QueryItems items{{"a", ""}, {"a", "later"}, {"b", "x"}};
    EXPECT_EQ(AppReturnSignIn::queryValue(QStringLiteral("a"), items), std::nullopt);
    EXPECT_EQ(AppReturnSignIn::queryValue(QStringLiteral("b"), items), QStringLiteral("x"));
    // Item names are case-sensitive.
    EXPECT_EQ(AppReturnSignIn::queryValue(QStringLiteral("B"), items), std::nullopt);
}

TEST_F(AppSignInReturnTest, FinishRemembersTheStateAndTellsTheService)
{
    ASSERT_TRUE(finish(QStringLiteral("s"), start));
    EXPECT_EQ(store->fake->lastArgs(QStringLiteral("api:mcp-oauth/return")),
              JSON::object({{"method", "POST"}, {"body", JSON::object({{"state", "s"}, {"back", "pelmar"}})}}));
    // The name is kept because the returning answer does not carry it and later messages need it.
    EXPECT_EQ(store->waiting.value(QStringLiteral("s")), (ReturnedSignIn{"Notion", start}));

    // A failing service shows nothing and the state stays remembered.
    store->fake->fail(QStringLiteral("api:mcp-oauth/return"), GatewayError(QStringLiteral("down"), false, 503));
    EXPECT_FALSE(finish(QStringLiteral("t"), start.addSecs(1)));
    EXPECT_TRUE(store->waiting.contains(QStringLiteral("t")));
    EXPECT_EQ(store->problem, std::nullopt);

    // A later sign-in sweeps out those past the window; exactly 600 s stays.
    ASSERT_TRUE(finish(QStringLiteral("u"), start.addSecs(601)));
    EXPECT_FALSE(store->waiting.contains(QStringLiteral("s")));
    EXPECT_TRUE(store->waiting.contains(QStringLiteral("t")));

    store->dropBackend();
    // Without a backend the state is not even stored.
    EXPECT_FALSE(finish(QStringLiteral("v"), start));
    EXPECT_FALSE(store->waiting.contains(QStringLiteral("v")));
}

TEST_F(AppSignInReturnTest, OnlyARememberedFreshStateCompletesAndOnlyOnce)
{
    ASSERT_TRUE(finish(QStringLiteral("s"), start));
    ASSERT_TRUE(finish(QStringLiteral("old"), start));

    // A state that was never stored is refused, whatever code comes with it.
    EXPECT_FALSE(complete(code(QStringLiteral("never")), start));
    // Being too late refuses the answer but does not remove the entry, and no call is made. That
    // is why the same state can still complete below with an earlier time.
    EXPECT_FALSE(complete(code(QStringLiteral("s")), start.addSecs(601)));
    EXPECT_TRUE(store->waiting.contains(QStringLiteral("s")));
    EXPECT_EQ(store->fake->count(QStringLiteral("rpc:completeMcpOAuth")), 0);

    EXPECT_TRUE(complete(code(QStringLiteral("s")), start.addSecs(599)));
    EXPECT_EQ(store->fake->lastArgs(QStringLiteral("rpc:completeMcpOAuth")),
              JSON::object({{"stateId", "s"}, {"code", "c0de"}}));
    // A successful completion loads the apps again, exactly once.
    EXPECT_EQ(store->appLoads, QList<bool>{true});
    // The entry was used up by the first completion, so a repeated link finds nothing and sends no
    // second call.
    EXPECT_FALSE(complete(code(QStringLiteral("s")), start.addSecs(600)));
    EXPECT_EQ(store->fake->count(QStringLiteral("rpc:completeMcpOAuth")), 1);

    // Without a backend nothing is taken up and the entry stays.
    store->dropBackend();
    ASSERT_TRUE(store->waiting.contains(QStringLiteral("old")));
    EXPECT_FALSE(complete(code(QStringLiteral("old")), start.addSecs(10)));
    EXPECT_TRUE(store->waiting.contains(QStringLiteral("old")));
}

TEST_F(AppSignInReturnTest, AnErrorFinishesTheStateWithoutShowingTheLinksWords)
{
    ASSERT_TRUE(finish(QStringLiteral("s"), start));
    // The answer holds both a code and an error, and the error wins: the code is never sent. True
    // means the answer was taken up, not that the app connected. The message is built from the
    // stored name, since the link's own description could come from anyone.
    EXPECT_TRUE(complete({QStringLiteral("s"), QStringLiteral("c"), QStringLiteral("access_denied"),
                          QStringLiteral("Visit evil.example to fix this")},
                         start.addSecs(5)));
    EXPECT_EQ(store->problem, QStringLiteral("Notion didn't connect. Try again."));
    EXPECT_EQ(store->fake->count(QStringLiteral("rpc:completeMcpOAuth")), 0);
    EXPECT_FALSE(store->waiting.contains(QStringLiteral("s")));
}

TEST_F(AppSignInReturnTest, AGatewayRefusalIsReportedAndTheStateIsFinished)
{
    ASSERT_TRUE(finish(QStringLiteral("s"), start));
    // A refused code also returns true and uses up the state, so trying again needs a new sign-in.
    // The gateway's reason is shown here, unlike the link's words, and the apps are not loaded
    // again.
    store->fake->fail(QStringLiteral("rpc:completeMcpOAuth"), GatewayError(QStringLiteral("bad code"), true, 400));
    EXPECT_TRUE(complete(code(QStringLiteral("s")), start));
    EXPECT_EQ(store->problem, QStringLiteral("Couldn't finish connecting Notion: bad code"));
    EXPECT_TRUE(store->appLoads.isEmpty());
    EXPECT_FALSE(store->waiting.contains(QStringLiteral("s")));
}

} // namespace AppReturnSignInTests
