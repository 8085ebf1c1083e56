#include "core/account/PelmarAPIError.h"
#include "core/account/SignIn.h"
#include "core/diagnostics/RecentActivity.h"
#include "core/wire/TransportError.h"

#include "AccountFixtures.h"

#include <QRegularExpression>

namespace PelmarAPITests {

using namespace pelmar;
using namespace pelmar::test;
using Response = StandInAccountAPI::Response;
using Fault = StandInAccountAPI::Fault;

namespace {

class PelmarAPITest : public AccountAPITest {};

// Counts the requests that reach the transport.
class CountingClient : public HTTPClient {
public:
    explicit CountingClient(std::shared_ptr<HTTPClient> inner) : m_inner(std::move(inner)) {}
    int sends = 0;
    QCoro::Task<HTTPAnswer> send(HTTPRequest request, CancelToken token) override
    {
        // Counted before the request is handed on, so an attempt that fails in the inner client
        // counts too. A count of 0 therefore means that the code above never tried to send.
        ++sends;
        auto answer = m_inner->send(std::move(request), std::move(token));
        co_return co_await std::move(answer);
    }

private:
    std::shared_ptr<HTTPClient> m_inner;
};

// Lets through answers of at most a few bytes.
class SmallAnswersClient : public HTTPClient {
public:
    explicit SmallAnswersClient(std::shared_ptr<HTTPClient> inner) : m_inner(std::move(inner)) {}
    QCoro::Task<HTTPAnswer> send(HTTPRequest request, CancelToken token) override
    {
        // Replaces whatever cap the caller set, so any JSON longer than four bytes, such as
        // {"a":1}, is over the limit while the server itself behaves normally.
        request.maxAnswerBytes = 4;
        auto answer = m_inner->send(std::move(request), std::move(token));
        co_return co_await std::move(answer);
    }

private:
    std::shared_ptr<HTTPClient> m_inner;
};

// Matches keep the order of the log, so the last entry is the newest. The markers have to be
// unique to one call, because the log holds the lines of other calls as well.
QStringList activityAbout(const QString& marker)
{
    QStringList found;
    for (const QString& line : RecentActivity::lines()) {
        if (line.contains(marker))
            found.append(line);
    }
    return found;
}

} // namespace

TEST_F(PelmarAPITest, WithoutTokensEverySignedCallFailsBeforeSending)
{
    // Takes any task type, because the calls below return different results. The task is moved in,
    // since it is consumed by waiting for its failure.
    const auto expectSignInFirst = [&](auto task) {
        const PelmarAPIError error = failureOf<PelmarAPIError>(std::move(task));
        EXPECT_EQ(error.message(), u"Sign in to Pelmar first.");
        // The 401 is made up by the client, so callers can treat a missing sign-in like one the
        // server rejected.
        EXPECT_EQ(error.status(), 401);
    };
    expectSignInFirst(api->callJSON("chats/agents"));
    expectSignInFirst(api->callComputerService("EnsureTarnBox", JSON::Object{}));
    expectSignInFirst(api->transcribeAudio("bytes", "audio/webm"));
    expectSignInFirst(api->registerPushDevice("tok", false, false));
    expectSignInFirst(api->loadProfile());
    expectSignInFirst(api->deleteAccount(std::chrono::seconds(1)));
    EXPECT_FALSE(api->isSignedIn());
    EXPECT_FALSE(api->accountScope());
    // The failures alone would not show where the calls stopped; the empty request list proves
    // that nothing was sent.
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(PelmarAPITest, SignsCallsWithTheBearerAndTheFourIdentificationHeaders)
{
    const SessionTokens tokens = signIn();
    // The scope names the signed-in user and is available from the stored tokens before any
    // request is made.
    EXPECT_EQ(api->accountScope(), u"user-1");
    server.answer("/desktop/api/chats/agents", {200, R"({"agents":[]})"});
    server.answer("/desktop/api/chats/send", {200, R"({"ok":true})"});

    // Paths are given relative to "/desktop/api/" and may carry a query, which arrives as a query
    // and not as an encoded part of the path.
    EXPECT_EQ(run(api->callJSON("chats/agents?limit=5")), JSON::object({{"agents", JSON::Array{}}}));
    // With no method given, the body decides: a call with a body becomes a POST, one without
    // becomes a GET.
    EXPECT_EQ(run(api->callJSON("chats/send", std::nullopt, JSON::object({{"text", "hi"}, {"chatId", "c/1"}}))),
              JSON::object({{"ok", true}}));

    // A POST without a body still goes out (with an empty one).
    server.answer("/desktop/api/chats/read", {200, "{}"});
    EXPECT_EQ(run(api->callJSON("chats/read", "POST")), JSON(JSON::Object{}));

    const QList<StandInAccountAPI::Request> requests = server.requests();
    ASSERT_EQ(requests.size(), 3);
    const StandInAccountAPI::Request& get = requests.at(0);
    EXPECT_EQ(get.method, u"GET");
    EXPECT_EQ(get.query, u"limit=5");
    EXPECT_TRUE(get.body.isEmpty());
    EXPECT_EQ(bearer(get), "Bearer " + tokens.accessToken);
    EXPECT_EQ(get.header("accept"), u"application/json");
    EXPECT_EQ(get.header("x-pelmar-client-version"), u"linux-1.4.2+57");
    EXPECT_EQ(get.header("x-pelmar-client-type"), u"tarn");
    EXPECT_EQ(get.header("x-tarn-box-namespace"), u"prod");
    EXPECT_EQ(get.header("accept-language"), u"fr-CA");

    const StandInAccountAPI::Request& post = requests.at(1);
    EXPECT_EQ(post.method, u"POST");
    EXPECT_EQ(post.header("content-type"), u"application/json");
    // The keys arrive sorted, "chatId" before "text", although they were given the other way
    // round, and the slash in the value is not escaped.
    EXPECT_EQ(post.body, R"({"chatId":"c/1","text":"hi"})");
}

TEST_F(PelmarAPITest, RefusesABaseThatWouldSendSecretsInTheClearBeforeSendingAnything)
{
    // The counter wraps the working transport, so a request that slipped through would be counted
    // whether or not it reached a server.
    auto counting = std::make_shared<CountingClient>(http);
    for (const QString& base : {QStringLiteral("http://example.com"), QStringLiteral("not an address")}) {
        SCOPED_TRACE(base.toStdString());
        auto insecure = PelmarAPI::create(QUrl(base), version, vault, counting, "en", [this] { return nowMs.load(); },
                                          time);
        signIn(60'000); // due for a refresh, which must not go out either
        EXPECT_THROW(run(insecure->callJSON("chats/agents")), TransportError);
        EXPECT_THROW(run(insecure->callComputerService("EnsureTarnBox", JSON::Object{})), TransportError);
        EXPECT_THROW(run(insecure->transcribeAudio("bytes", "audio/webm")), TransportError);
        EXPECT_THROW(run(insecure->registerPushDevice("tok", false, false)), TransportError);
        // Logging out does not throw even here: it skips the notice, which would carry the access
        // token over an open connection.
        run(insecure->logout());
        // The pause function returns a task that is already finished and the last callback always
        // says to go on, so polling is not held up and is not cancelled from outside. It has to
        // give up because of the address.
        const SignIn::Outcome outcome =
            run(SignIn::poll(QUrl(base), SignIn::Metadata::fresh(), version, counting,
                             [](double) -> QCoro::Task<> { return []() -> QCoro::Task<> { co_return; }(); },
                             [] { return true; }, 5));
        EXPECT_EQ(outcome, SignIn::Outcome::gaveUp());
        // No login page is offered either, since its address would be built on the same base.
        EXPECT_FALSE(SignIn::loginURL(QUrl(base), SignIn::Metadata::fresh(), std::nullopt, false, "pelmar"));
    }
    EXPECT_EQ(counting->sends, 0);

    // The same client over http to the loopback stand-in goes out.
    signIn();
    server.answer("/desktop/api/user/profile", {200, R"({"name":"Ada"})"});
    EXPECT_EQ(run(api->loadProfile()), JSON::object({{"name", "Ada"}}));
}

TEST_F(PelmarAPITest, CallersArrivingDuringARefreshShareIt)
{
    signIn(4 * 60'000); // within the five-minute margin
    Response refresh = refreshed();
    // A stalled answer is held until the server is released. This keeps the refresh open long
    // enough for all three calls to arrive while it runs.
    refresh.fault = Fault::Stall;
    server.answer("/oauth/token", refresh);
    server.setFallback("/desktop/api/chats/agents", {200, "{}"});

    auto first = launch(api->callJSON("chats/agents"));
    auto second = launch(api->callJSON("chats/agents"));
    auto third = launch(api->callComputerService("GetTarnBoxRunState", JSON::Object{}));
    // Setting this after the launch is early enough: the call waits for the stalled refresh and
    // has not been sent yet.
    server.setFallback("/pelmar.v1.ComputerService/GetTarnBoxRunState", {200, "{}"});
    // Waits until the refresh has reached the server, because releasing earlier would not show
    // that the callers shared one.
    ASSERT_TRUE(waitUntil([&] { return server.count("/oauth/token") == 1; }));
    server.release();
    ASSERT_TRUE(waitUntil([&] { return first->done && second->done && third->done; }));
    EXPECT_FALSE(first->error || second->error || third->error);

    EXPECT_EQ(server.count("/oauth/token"), 1);
    const QString fresh = JSON::parseData(refreshed().body).value(u"access_token")->stringValue().value();
    const QList<StandInAccountAPI::Request> requests = server.requests();
    // One refresh and three calls. The refresh comes first, so the rest of the list can be checked
    // for the new token: no caller may go out with the one it found on arrival.
    ASSERT_EQ(requests.size(), 4);
    for (const auto& request : requests.mid(1))
        EXPECT_EQ(bearer(request), "Bearer " + fresh) << request.path.toStdString();
    EXPECT_EQ(vault->load()->refreshToken, u"refresh-2");

    // The refresh carries the refresh token in its body and names only the
    // language.
    const StandInAccountAPI::Request& token = requests.first();
    EXPECT_EQ(token.body, R"({"grant_type":"refresh_token","refresh_token":"refresh-1"})");
    EXPECT_EQ(token.header("accept-language"), u"fr-CA");
    EXPECT_FALSE(token.header("x-pelmar-client-version"));
    EXPECT_FALSE(token.header("authorization"));

    // Once it is over, a later refresh is a new one.
    nowMs = nowMs + 3'600'000;
    server.answer("/oauth/token", refreshed());
    run(api->validTokens());
    EXPECT_EQ(server.count("/oauth/token"), 2);
}

TEST_F(PelmarAPITest, ARefreshThatLearnedNothingKeepsTheSessionAndOneThatEndsItSignsOut)
{
    server.setFallback("/desktop/api/chats/agents", {200, "{}"});
    struct Case {
        const char* name;
        Response refresh;
        bool ends;
    };
    // The line runs between answers that say nothing about the session and those that reject it.
    // Overload, an outage or a lost connection keep the tokens, while a 400 or a success with an
    // empty access token ends the session.
    const Case cases[] = {
        {"503", {503, "{}"}, false},
        {"429", {429, "{}"}, false},
        {"dropped", {200, "{}", {}, Fault::Drop}, false},
        {"400", {400, R"({"error":"invalid_grant"})"}, true},
        {"empty access token", {200, R"({"access_token":"","refresh_token":"r"})"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One minute of remaining life is inside the refresh margin but not yet expired, so the
        // old token can still be used when the refresh fails.
        const SessionTokens old = signIn(60'000);
        ended = 0;
        const int sentBefore = server.count("/desktop/api/chats/agents");
        server.answer("/oauth/token", c.refresh);
        if (c.ends) {
            const PelmarAPIError error = failureOf<PelmarAPIError>(api->callJSON("chats/agents"));
            EXPECT_EQ(error.status(), 401);
            EXPECT_FALSE(vault->load());
            // The end is reported exactly once per session; the counter is set back at the start
            // of each round.
            EXPECT_EQ(ended, 1);
            // The call itself must not go out once its session has ended. The total is compared
            // with the earlier one, because the other cases do send their call.
            EXPECT_EQ(server.count("/desktop/api/chats/agents"), sentBefore);
        } else {
            run(api->callJSON("chats/agents"));
            // The stored pair is left exactly as it was, so the next call can try the refresh
            // again with the same refresh token.
            EXPECT_EQ(vault->load(), old);
            EXPECT_EQ(ended, 0);
            EXPECT_EQ(bearer(server.requests("/desktop/api/chats/agents").last()), "Bearer " + old.accessToken);
        }
    }
}

TEST_F(PelmarAPITest, AnAnswer401ForcesOneRefreshAndIsNotSentAgain)
{
    // These tokens are not due for a refresh, so the one counted below can only come from the 401.
    signIn();
    server.answer("/desktop/api/chats/agents", {401, R"({"error":{"message":"Token expired","code":"expired"}})"});
    server.answer("/oauth/token", refreshed());

    const PelmarAPIError error = failureOf<PelmarAPIError>(api->callJSON("chats/agents"));
    EXPECT_EQ(error.message(), u"Token expired");
    EXPECT_EQ(error.status(), 401);
    EXPECT_EQ(error.code(), u"expired");
    // The failed call is reported and not repeated, since repeating a call that changes something
    // could run it twice. The new tokens are in the vault for the next call.
    EXPECT_EQ(server.count("/desktop/api/chats/agents"), 1);
    EXPECT_EQ(server.count("/oauth/token"), 1);
    EXPECT_EQ(vault->load()->refreshToken, u"refresh-2");
}

TEST_F(PelmarAPITest, ReadsTheAnswerEnvelope)
{
    signIn();
    const QString path = QStringLiteral("chats/agents?limit=5");
    // A case without a result must throw, and then the message, status and code are compared. A
    // result holding JSON null is still a result, which is why the field is optional.
    struct Case {
        const char* name;
        Response response;
        std::optional<JSON> result;
        QString message = {};
        int status = 0;
        std::optional<QString> code = std::nullopt;
    };
    // A number in "code" is rounded before it is compared with 0: 0.4 passes and 0.6 is refused. A
    // refusal keeps the HTTP status, so it can carry 200. The error's own code comes only from the
    // "error" object, so a refusal with code 7 leaves it unset. An empty or missing message is
    // replaced by a general sentence.
    const Case cases[] = {
        {"code 0 with data", {200, R"({"code":0,"data":{"a":1}})"}, JSON::object({{"a", 1}})},
        {"code 0 without data", {200, R"({"code":0})"}, JSON()},
        {"code 0.4 counts as 0", {200, R"({"code":0.4,"data":5})"}, JSON(5)},
        {"no code: the whole body", {200, R"({"a":1})"}, JSON::object({{"a", 1}})},
        {"a bare value", {200, "[1,2]"}, JSON::array({1, 2})},
        {"code 7 with a message", {200, R"({"code":7,"message":"Not allowed"})"}, std::nullopt, "Not allowed", 200},
        {"code as a string", {200, R"({"code":"x"})"}, std::nullopt, "Quillfen' server refused chats/agents?limit=5.", 200},
        {"code 0.6", {201, R"({"code":0.6,"message":""})"}, std::nullopt, "Quillfen' server refused chats/agents?limit=5.", 201},
        {"success without JSON", {200, "<html>"}, std::nullopt,
         "Quillfen' server answered chats/agents?limit=5 with something that is not JSON.", 200},
        {"success with an empty body", {200, ""}, std::nullopt,
         "Quillfen' server answered chats/agents?limit=5 with something that is not JSON.", 200},
        {"error object", {500, R"({"error":{"message":"Broken","code":"E1"},"message":"Top"})"}, std::nullopt, "Broken", 500, "E1"},
        {"error string, top message", {500, R"({"error":"E","message":"Top"})"}, std::nullopt, "Top", 500},
        {"error object without message", {422, R"({"error":{"code":"E2"}})"}, std::nullopt,
         "Quillfen' server answered chats/agents?limit=5 with 422.", 422, "E2"},
        {"not JSON", {500, "Internal Server Error", {}, Fault::None, {}, "text/plain"}, std::nullopt,
         "Quillfen' server answered chats/agents?limit=5 with 500.", 500},
        {"429", {429, R"({"message":"Slow down"})"}, std::nullopt, "Slow down", 429},
        {"slow body", {200, R"({"code":0,"data":"whole"})", {}, Fault::Slow}, JSON("whole")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.answer("/desktop/api/chats/agents", c.response);
        if (c.result) {
            // The slow case passes only if the reader waits for the whole body and does not parse
            // the first piece.
            EXPECT_EQ(run(api->callJSON(path)), *c.result);
            continue;
        }
        const PelmarAPIError error = failureOf<PelmarAPIError>(api->callJSON(path));
        EXPECT_EQ(error.message(), c.message);
        EXPECT_EQ(error.status(), c.status);
        EXPECT_EQ(error.code(), c.code);
        // These errors carry no headers, in contrast to those of connect calls, which keep them
        // for retry hints.
        EXPECT_TRUE(error.headers().isEmpty());
    }
}

TEST_F(PelmarAPITest, LogsFailedAndSlowCallsWithoutQueriesOrSecrets)
{
    const SessionTokens tokens = signIn();
    // The returned function moves the test's clock when the server handles the request, so a call
    // appears to take that long without any real waiting.
    const auto takes = [this](double ms) { return [this, ms] { nowMs = nowMs + ms; }; };
    // The two times mark the limit for logging a success: 3001 ms is recorded, exactly 3000 ms is
    // not.
    server.answer("/desktop/api/slow-one", {200, "{}", {}, Fault::None, takes(3001)});
    server.answer("/desktop/api/slow-two", {200, "{}", {}, Fault::None, takes(3000)});
    server.answer("/desktop/api/refused-one", {200, R"({"code":7.2})"});
    server.answer("/desktop/api/failed-one", {503, "{}", {}, Fault::None, takes(12.7)});
    server.answer("/desktop/api/dropped-one", {200, R"({"a":"long enough to cut"})", {}, Fault::Drop});

    run(api->callJSON("slow-one?token=abc"));
    run(api->callJSON("slow-two?token=abc"));
    // This call succeeded over HTTP and was quick, so it is logged only for its refusal, with the
    // code 7.2 shown as 7 and without method or duration.
    EXPECT_THROW(run(api->callJSON("refused-one?token=abc")), PelmarAPIError);
    EXPECT_THROW(run(api->callJSON("failed-one?token=abc", "DELETE")), PelmarAPIError);
    EXPECT_THROW(run(api->callJSON("dropped-one?token=abc")), TransportError);

    EXPECT_TRUE(activityAbout("slow-one").constLast().endsWith(u" api GET slow-one 200 in 3001 ms"));
    EXPECT_TRUE(activityAbout("slow-two").isEmpty());
    EXPECT_TRUE(activityAbout("refused-one").constLast().endsWith(u" api refused-one refused with code 7"));
    // Durations are cut to whole milliseconds, not rounded: 12.7 becomes 12.
    EXPECT_TRUE(activityAbout("failed-one").constLast().endsWith(u" api DELETE failed-one 503 in 12 ms"));
    const QString dropped = activityAbout("dropped-one").constLast();
    // A transport failure has no status, so the line ends with the kind of failure, in letters
    // only. The time is left open in the pattern, as its value doesn't matter here.
    EXPECT_TRUE(dropped.contains(QRegularExpression(" api GET dropped-one failed after \\d+ ms: [A-Za-z]+$")))
        << dropped.toStdString();

    // An answer over its cap is named by that kind.
    server.answer("/desktop/api/large-one", {200, R"({"a":"more than four bytes"})"});
    auto capped = PelmarAPI::create(QUrl(server.base()), version, vault, std::make_shared<SmallAnswersClient>(http),
                                    "en", [this] { return nowMs.load(); }, time);
    EXPECT_THROW(run(capped->callJSON("large-one?token=abc")), TransportError);
    const QString large = activityAbout("large-one").constLast();
    EXPECT_TRUE(large.contains(QRegularExpression(" api GET large-one failed after \\d+ ms: TooLarge$")))
        << large.toStdString();

    for (const QString& line : RecentActivity::lines()) {
        // The log also holds lines of other tests, so only the calls made here are checked. The
        // suffix leaves out "slow-two", which has no line.
        if (!line.contains(u"-one"))
            continue;
        // Each path above was called with a token in its query, so a question mark would show that
        // a query was logged. The host and the bearer token are checked separately.
        EXPECT_FALSE(line.contains(u'?')) << line.toStdString();
        EXPECT_FALSE(line.contains(u"127.0.0.1")) << line.toStdString();
        EXPECT_FALSE(line.contains(tokens.accessToken)) << line.toStdString();
    }
}

} // namespace PelmarAPITests
