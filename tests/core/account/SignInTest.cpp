#include "core/account/SignIn.h"

#include "AccountFixtures.h"

#include <QRegularExpression>

namespace SignInTests {

using namespace pelmar;
using namespace pelmar::test;
using Response = StandInAccountAPI::Response;
using Fault = StandInAccountAPI::Fault;
using PollOutcome = SignIn::Outcome;

namespace {

// A pause that is over as soon as it starts, so a test with many polls takes no real time.
QCoro::Task<> noWait()
{
    co_return;
}

} // namespace

TEST(SignIn, MakesAVerifierAndItsChallenge)
{
    // RFC 7636, appendix B.
    EXPECT_EQ(SignIn::challenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
              u"E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");

    const SignIn::Metadata first = SignIn::Metadata::fresh();
    const SignIn::Metadata second = SignIn::Metadata::fresh();
    const QRegularExpression base64URL("^[A-Za-z0-9_-]{43}$");
    EXPECT_TRUE(base64URL.match(first.verifier).hasMatch()) << first.verifier.toStdString();
    EXPECT_TRUE(base64URL.match(first.challenge).hasMatch());
    EXPECT_EQ(first.challenge, SignIn::challenge(first.verifier));
    // This is a random UUID, version 4: the third group starts with 4 and the fourth with 8, 9, a
    // or b. It is in lower case and without the braces that QUuid adds by default.
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$")
                    .match(first.uuid)
                    .hasMatch());
    EXPECT_NE(first.verifier, second.verifier);
    EXPECT_NE(first.uuid, second.uuid);
}

TEST(SignIn, BuildsTheLoginAddress)
{
    const SignIn::Metadata metadata{"u-1", "verifier", "chal-lenge_"};
    const QUrl base("https://a.b/");
    // The whole text is compared, so the order of the query items matters as well. The slash at
    // the end of the base is not doubled.
    EXPECT_EQ(SignIn::loginURL(base, metadata, std::nullopt, false, "pelmar")->toString(),
              u"https://a.b/loginDeepControl?challenge=chal-lenge_&uuid=u-1&mode=login&redirectTarget=pelmar");
    // The flag switches the mode from login to signup, and the provider is added at the end only
    // when one is chosen.
    EXPECT_EQ(SignIn::loginURL(base, metadata, SignIn::Provider::Google, true, "pelmar")->toString(),
              u"https://a.b/loginDeepControl?challenge=chal-lenge_&uuid=u-1&mode=signup&redirectTarget=pelmar"
              u"&provider=google");
    EXPECT_EQ(SignIn::providerFromRaw("apple"), SignIn::Provider::Apple);
    EXPECT_FALSE(SignIn::providerFromRaw("Apple"));
}

TEST(SignIn, PausesLongerAfterEachPollUpToTenSeconds)
{
    // The pause is 1.2 to the power of n, held at 10 seconds. For n = 12 that is about 8.92; for n
    // = 13 it would be about 10.7, so the limit takes over.
    const std::pair<int, double> cases[] = {{0, 1}, {1, 1.2}, {2, 1.44}, {12, 8.916100448256}, {13, 10}, {40, 10}};
    for (const auto& [n, seconds] : cases)
        EXPECT_NEAR(SignIn::pollDelay(n), seconds, 1e-9) << n;
}

class SignInPoll : public ::testing::Test {
protected:
    StandInAccountAPI server;
    QNetworkAccessManager manager;
    std::shared_ptr<NetworkHTTPClient> http = std::make_shared<NetworkHTTPClient>(&manager);
    const SignIn::Metadata metadata = SignIn::Metadata::fresh();
    // Collects the pauses of all polls within one test; it is not cleared between calls.
    QList<double> pauses;

    // Queues the answers in order and then polls to the end. Without a goOn function the caller
    // never gives up, so only the answers or the limit can end the polling.
    PollOutcome poll(const QList<Response>& answers, int limit = SignIn::pollLimit, std::function<bool()> goOn = {})
    {
        for (const Response& answer : answers)
            server.answer(SignIn::pollPath, answer);
        return run(SignIn::poll(QUrl(server.base()), metadata, "linux-1.4.2+57", http,
                                [this](double seconds) {
                                    pauses.append(seconds);
                                    return noWait();
                                },
                                goOn ? goOn : [] { return true; }, limit));
    }
};

TEST_F(SignInPoll, WaitsThroughNotFoundUntilTheTokensArrive)
{
    const PollOutcome outcome = poll({{404, "{}"}, {404, "{}"}, {200, R"({"accessToken":"a","refreshToken":"r"})"}});
    EXPECT_EQ(outcome, PollOutcome::signedIn({"a", "r"}));
    // Three requests need just two pauses: the tokens end the polling at once, with no pause after
    // them.
    EXPECT_EQ(pauses, (QList<double>{1, 1.2}));

    const QList<StandInAccountAPI::Request> requests = server.requests(SignIn::pollPath);
    ASSERT_EQ(requests.size(), 3);
    const StandInAccountAPI::Request& request = requests.first();
    EXPECT_EQ(request.method, u"POST");
    EXPECT_EQ(request.body, JSON::object({{"uuid", metadata.uuid}, {"verifier", metadata.verifier}}).encodedData());
    EXPECT_EQ(request.header("x-pelmar-client-version"), u"linux-1.4.2+57");
    EXPECT_TRUE(request.header("accept-language"));
    EXPECT_FALSE(request.header("authorization"));
    EXPECT_FALSE(request.header("x-pelmar-client-type"));
}

TEST_F(SignInPoll, EndsOnRefusalOrThreeFailuresInARowOrAnAnswerWithoutTokens)
{
    const Response notYet{404, "{}"};
    const Response failure{500, "{}"};
    const Response policy{403, R"({"error":"sign_in_policy_violation"})"};
    struct Case {
        const char* name;
        QList<Response> answers;
        PollOutcome outcome;
        int requests;
    };
    // Three failures in a row end the polling, and a 404 sets the count back, so the first case
    // needs five requests. A dropped answer counts as a failure, and so does a 403 unless it names
    // the policy violation, which refuses at once. A 2xx answer is final: without both tokens
    // under their exact names, polling gives up after that single request.
    const Case cases[] = {
        {"a 404 resets the count", {failure, notYet, failure, failure, failure}, PollOutcome::gaveUp(), 5},
        {"three failures", {failure, failure, failure}, PollOutcome::gaveUp(), 3},
        {"dropped answers fail too", {failure, {200, "{}", {}, Fault::Drop}, failure}, PollOutcome::gaveUp(), 3},
        {"policy refusal after failures", {failure, failure, policy}, PollOutcome::refused(), 3},
        {"another 403 is a failure", {{403, R"({"error":"nope"})"}, {403, "x"}, failure}, PollOutcome::gaveUp(), 3},
        {"success without refresh token", {{200, R"({"accessToken":"a"})"}}, PollOutcome::gaveUp(), 1},
        {"success with snake-case names", {{200, R"({"access_token":"a","refresh_token":"r"})"}}, PollOutcome::gaveUp(), 1},
        {"success without JSON", {{204, ""}}, PollOutcome::gaveUp(), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The server counts over all the cases, so only the difference belongs to this one.
        const int before = server.count(SignIn::pollPath);
        EXPECT_EQ(poll(c.answers), c.outcome);
        EXPECT_EQ(server.count(SignIn::pollPath) - before, c.requests);
    }
}

TEST_F(SignInPoll, StopsAtTheLimitOrWhenTheCallerGivesUp)
{
    // A limit of 0 gives up before the first request. In the next check the caller is asked before
    // the first request too, so neither call reaches the server.
    EXPECT_EQ(poll({}, 0), PollOutcome::gaveUp());
    EXPECT_EQ(poll({}, 5, [] { return false; }), PollOutcome::stopped());
    EXPECT_EQ(server.count(SignIn::pollPath), 0);

    // The fallback answers every poll for which nothing is queued, which leaves the limit as the
    // only thing that ends the next call.
    server.setFallback(SignIn::pollPath, {404, "{}"});
    EXPECT_EQ(poll({}, 3), PollOutcome::gaveUp());
    EXPECT_EQ(server.count(SignIn::pollPath), 3);

    int asked = 0;
    EXPECT_EQ(poll({}, 10, [&] { return ++asked < 3; }), PollOutcome::stopped());
    // The caller is asked once before each request and says no the third time, so two requests go
    // out and the earlier 3 become 5.
    EXPECT_EQ(server.count(SignIn::pollPath), 5);
}

} // namespace SignInTests
