#include "core/account/PelmarAPIError.h"
#include "core/diagnostics/RecentActivity.h"

#include "AccountFixtures.h"
#include "support/ConnectStandIn.h"

#include <QRegularExpression>

namespace PelmarAPIOperationsTests {

using namespace pelmar;
using namespace pelmar::test;
using namespace std::chrono_literals;
using Response = StandInAccountAPI::Response;
using Fault = StandInAccountAPI::Fault;

namespace {

// The paths are written as the server sees them, so one constant serves both to queue an answer
// and to count or read back the requests that reached it.
class PelmarAPIOperationsTest : public AccountAPITest {
protected:
    const QString transcriptions = QStringLiteral("/desktop/api/proxy/v1/audio/transcriptions");
    const QString profile = QStringLiteral("/desktop/api/user/profile");
    const QString account = QStringLiteral("/desktop/api/account");
};

} // namespace

TEST_F(PelmarAPIOperationsTest, SendsDictationAsMultipartWithTheBaseLanguageFirst)
{
    // A byte-exact server: the multipart body is checked as sent.
    ConnectStandIn raw([](const ConnectStandIn::Request&) {
        return ConnectStandIn::Answer{200, {R"({"text":"Bonjour"})"}};
    });
    const SessionTokens tokens = signIn();
    // The explicit length is needed because the bytes contain a zero, at which a constructor
    // without a length would stop. The line break and the two dashes imitate the start of a
    // multipart delimiter, so the body check below also shows that such audio passes through
    // unescaped.
    const QByteArray audio("\x1a\x45\xdf\xa3\r\n--\0binary", 16);
    // Two values are cut down on the way: the language "fr-CA" is sent as "fr", and the type
    // "audio/webm;codecs=opus" loses its parameter and becomes "audio/webm".
    EXPECT_EQ(run(make("fr-CA", raw.url())->transcribeAudio(audio, "audio/webm;codecs=opus")), u"Bonjour");

    ASSERT_EQ(raw.requests().size(), 1);
    const ConnectStandIn::Request request = raw.requests().first();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/desktop/api/proxy/v1/audio/transcriptions");
    const QString type = QString::fromUtf8(request.headers.value("content-type"));
    // The boundary is random, so only its shape can be checked: "pelmar-" and a lowercase version
    // 4 UUID, with the fixed 4 and one of 8, 9, a or b at the start of the third and fourth
    // groups. The captured text is then used to build the expected body, which ties the header to
    // the delimiters.
    const QRegularExpressionMatch match =
        QRegularExpression("^multipart/form-data; boundary=(pelmar-[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12})$")
            .match(type);
    ASSERT_TRUE(match.hasMatch()) << type.toStdString();
    const QByteArray boundary = match.captured(1).toUtf8();
    // The comparison covers the whole body, so part order, CRLF line ends, the blank line before
    // each content and the closing "--" are all part of the contract. Adding a part or a header in
    // the production code has to be matched here.
    EXPECT_EQ(request.body, "--" + boundary + "\r\n"
                            "Content-Disposition: form-data; name=\"language\"\r\n"
                            "\r\n"
                            "fr\r\n"
                            "--" + boundary + "\r\n"
                            "Content-Disposition: form-data; name=\"file\"; filename=\"audio.webm\"\r\n"
                            "Content-Type: audio/webm\r\n"
                            "\r\n" + audio + "\r\n"
                            "--" + boundary + "--\r\n");
    EXPECT_EQ(request.headers.value("authorization"), "Bearer " + tokens.accessToken.toUtf8());
    EXPECT_EQ(request.headers.value("accept"), "application/json");

    // English, with or without a region, sends no language part; no mime
    // type means webm.
    const std::tuple<QString, QString, QByteArray> cases[] = {
        {"en", "audio/mp4", "filename=\"audio.mp4\"\r\nContent-Type: audio/mp4\r\n"},
        {"en-GB", "", "filename=\"audio.webm\"\r\nContent-Type: audio/webm\r\n"},
    };
    for (const auto& [language, mimeType, filePart] : cases) {
        EXPECT_EQ(run(make(language, raw.url())->transcribeAudio("x", mimeType)), u"Bonjour");
        const QByteArray body = raw.requests().last().body;
        EXPECT_FALSE(body.contains("name=\"language\"")) << language.toStdString();
        EXPECT_TRUE(body.contains(filePart)) << language.toStdString();
    }
}

TEST_F(PelmarAPIOperationsTest, NamesTheAudioFileAfterItsType)
{
    // The extension is the subtype up to a plus sign, so "audio/svg+xml" gives "svg". When nothing
    // stands before the plus, the part after it is used, as "audio/+x" gives "x". A type without a
    // subtype falls back to webm.
    const std::pair<QString, QString> cases[] = {
        {"audio/webm", "audio.webm"}, {"audio/ogg", "audio.ogg"}, {"audio/svg+xml", "audio.svg"},
        {"audio/+x", "audio.x"},      {"audio", "audio.webm"},    {"", "audio.webm"},
    };
    for (const auto& [type, name] : cases)
        EXPECT_EQ(PelmarAPI::audioFileName(type), name) << type.toStdString();
    // Calls the body builder directly with a fixed boundary and no language. The result then
    // starts with the file part, without an empty language part in its place.
    EXPECT_EQ(PelmarAPI::dictationBody("b", std::nullopt, "audio.webm", "audio/webm", "A"),
              "--b\r\nContent-Disposition: form-data; name=\"file\"; filename=\"audio.webm\"\r\n"
              "Content-Type: audio/webm\r\n\r\nA\r\n--b--\r\n");
}

TEST_F(PelmarAPIOperationsTest, ReadsDictationAnswers)
{
    signIn();
    // A status of 0 marks a case that must succeed with the given text; any other value means the
    // call must throw with that status and message.
    struct Case {
        const char* name;
        Response response;
        QString text = {};
        QString message = {};
        int status = 0;
    };
    // A successful answer never fails for its content here: a text that is not a string, or a body
    // that is not JSON, reads as empty dictation. For a failed answer only the message inside
    // "error" is passed on, while a top-level one is replaced by a general sentence with the
    // status.
    const Case cases[] = {
        {"empty text", {200, R"({"text":""})"}},
        {"text not a string", {200, R"({"text":5})"}},
        {"not JSON", {200, "ok"}},
        {"error message", {429, R"({"error":{"message":"Too many"}})"}, {}, "Too many", 429},
        {"only a top-level message", {500, R"({"message":"Top"})"}, {}, "Quillfen' server answered dictation with 500.", 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.answer(transcriptions, c.response);
        if (c.status == 0) {
            EXPECT_EQ(run(api->transcribeAudio("x", "audio/webm")), c.text);
            continue;
        }
        const PelmarAPIError error = failureOf<PelmarAPIError>(api->transcribeAudio("x", "audio/webm"));
        EXPECT_EQ(error.message(), c.message);
        EXPECT_EQ(error.status(), c.status);
    }
}

TEST_F(PelmarAPIOperationsTest, RegistersAndRemovesPushDevices)
{
    signIn();
    const QString path = QStringLiteral("/desktop/push-devices");
    // The three answers are taken in this order by the calls below. The success bodies are not
    // JSON, which shows that registration goes by the status alone.
    server.answer(path, {201, "ignored"});
    server.answer(path, {200, ""});
    server.answer(path, {500, R"({"message":"ignored"})"});
    // The first flag selects the sandbox environment and the second turns the registration into a
    // removal: (true, false) arrives as a POST for "sandbox", (false, true) as a DELETE for
    // "production".
    run(api->registerPushDevice("tok", true, false));
    run(api->registerPushDevice("tok", false, true));
    const PelmarAPIError error = failureOf<PelmarAPIError>(api->registerPushDevice("tok", false, false));
    // The server's own message is not used for this operation, unlike in the connect calls, so the
    // text is built from the status even though the body holds a message.
    EXPECT_EQ(error.message(), u"Quillfen' server answered push-devices with 500.");

    const QList<StandInAccountAPI::Request> requests = server.requests(path);
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests.at(0).method, u"POST");
    EXPECT_EQ(requests.at(0).body, R"({"apns_environment":"sandbox","apns_token":"tok","platform":"ios"})");
    EXPECT_EQ(requests.at(1).method, u"DELETE");
    EXPECT_EQ(requests.at(1).body, R"({"apns_environment":"production","apns_token":"tok","platform":"ios"})");
    EXPECT_EQ(requests.at(1).header("content-type"), u"application/json");
}

TEST_F(PelmarAPIOperationsTest, CallsConnectMethodsAsPlainJSONPosts)
{
    signIn();
    const QString path = QStringLiteral("/pelmar.v1.DashboardService/ListThings");
    // One answer for each of the four calls below, in order: an empty success, a success with
    // content, a failure that is not JSON and a failure with a message.
    server.answer(path, {200, ""});
    server.answer(path, {200, R"({"things":[1]})"});
    server.answer(path, {503, "busy", {{"Retry-After", "7"}, {"X-Automation-Failure-Hint", "TARN_BOX_BLOCKED"}}});
    server.answer(path, {404, R"({"message":"No such thing"})"});

    const QString service = QStringLiteral("pelmar.v1.DashboardService");
    // An empty body with a success status reads as an empty object, so callers can look up fields
    // without handling a missing value first.
    EXPECT_EQ(run(api->callComputerService("ListThings", JSON::object({{"a", 1}}), service)), JSON(JSON::Object{}));
    EXPECT_EQ(run(api->callComputerService("ListThings", JSON::Object{}, service)),
              JSON::object({{"things", JSON::array({1})}}));
    const PelmarAPIError busy = failureOf<PelmarAPIError>(api->callComputerService("ListThings", JSON::Object{}, service));
    EXPECT_EQ(busy.message(), u"Pelmar's cloud computer answered ListThings with 503.");
    EXPECT_EQ(busy.status(), 503);
    // Errors of connect calls keep the answer's headers, and the lookup ignores case:
    // "Retry-After" is found as "retry-after". A caller can read the delay and the failure hint
    // from them.
    EXPECT_EQ(busy.header(u"retry-after"), u"7");
    EXPECT_EQ(busy.header(u"x-automation-failure-hint"), u"TARN_BOX_BLOCKED");
    EXPECT_EQ(failureOf<PelmarAPIError>(api->callComputerService("ListThings", JSON::Object{}, service)).message(),
              u"No such thing");

    const StandInAccountAPI::Request first = server.requests(path).first();
    EXPECT_EQ(first.body, R"({"a":1})");
    EXPECT_EQ(first.header("connect-protocol-version"), u"1");
    EXPECT_EQ(first.header("content-type"), u"application/json");
    EXPECT_EQ(first.header("x-pelmar-client-type"), u"tarn");
    // The log names the bare method without its service. The duration is 0 because the test's
    // clock is moved by hand and nobody moved it during the call.
    EXPECT_TRUE(RecentActivity::lines().constLast().endsWith(u" api POST ListThings 404 in 0 ms"));
}

TEST_F(PelmarAPIOperationsTest, DeletesTheAccountOnlyWhenTheServiceConfirmsIt)
{
    struct Case {
        const char* name;
        QList<Response> deletion;
        QList<Response> profileChecks;
        std::optional<bool> result; // none: throws
        QString message = {};
        bool vaultEmpty = false;
    };
    // Six answers that still show the profile use up every check a deletion makes before it gives
    // up. With a 2 second pause between checks, that case has to record five pauses.
    const QList<Response> stillThere(6, Response{200, "{}"});
    // A plain 500 is taken as a refusal, so no profile check follows. After a 502, a 504 or a
    // dropped connection the deletion may have happened, so the profile is polled: 401 confirms
    // that the account is gone, while a 500 proves nothing and leads to another check. If the
    // checks run out, the error of the deletion itself is thrown.
    const Case cases[] = {
        {"Apple subscription", {{200, R"({"appleSubscription":true})"}}, {}, true, {}, true},
        {"no Apple subscription", {{200, R"({"code":0,"data":{}})"}}, {}, false, {}, true},
        {"refused", {{500, R"({"message":"Cannot delete"})"}}, {}, std::nullopt, "Cannot delete"},
        {"lost answer, then the profile is gone", {{504, "{}"}}, {{500, "{}"}, {401, "{}"}}, false, {}, true},
        {"lost answer, account still there", {{502, R"({"message":"Bad gateway"})"}}, stillThere, std::nullopt, "Bad gateway"},
        {"dropped answer, then the profile is gone", {{200, "{}", {}, Fault::Drop}}, {{401, "{}"}}, false, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Signing in again is needed in each round, because the cases that succeed empty the
        // vault.
        signIn();
        ended = 0;
        // The server's counts run on through all the cases, so each case is measured against its
        // own starting value.
        const int checksBefore = server.count(profile);
        for (const Response& response : c.deletion)
            server.answer(account, response);
        for (const Response& response : c.profileChecks)
            server.answer(profile, response);

        QList<std::chrono::milliseconds> pauses;
        const auto outcome = runPaced(time, api->deleteAccount(2s), &pauses);
        ASSERT_TRUE(outcome->done);
        if (c.result) {
            ASSERT_FALSE(outcome->error);
            EXPECT_EQ(outcome->value, c.result);
        } else {
            try {
                std::rethrow_exception(outcome->error);
            } catch (const PelmarAPIError& error) {
                EXPECT_EQ(error.message(), c.message);
            }
        }
        EXPECT_EQ(!vault->load(), c.vaultEmpty);
        EXPECT_EQ(server.count(profile) - checksBefore, c.profileChecks.size());
        // Pauses lie only between checks: two checks make one pause, one check makes none, and the
        // lower bound of 0 covers cases without checks.
        EXPECT_EQ(pauses, QList<std::chrono::milliseconds>(std::max<qsizetype>(c.profileChecks.size() - 1, 0), 2000ms));
        // A confirmed deletion empties the vault without reporting an ended session, so the
        // callback must stay silent even when the profile answers 401.
        EXPECT_EQ(ended, 0);
    }
    const QList<StandInAccountAPI::Request> deletions = server.requests(account);
    EXPECT_EQ(deletions.first().method, u"DELETE");
    EXPECT_TRUE(deletions.first().body.isEmpty());
}

TEST_F(PelmarAPIOperationsTest, ADeletionIsNotConfirmedByASessionThatEnded)
{
    // With one minute left the tokens are inside the refresh margin, so each signed request tries
    // a refresh first. That is what puts the token answers before and after the deletion's answer.
    signIn(60'000);
    server.answer("/oauth/token", {503, "{}"});   // the deletion goes out with the old token
    server.answer(account, {504, "{}"});         // and its answer is lost
    server.answer("/oauth/token", {400, "{}"});   // the check's refresh ends the session

    const auto outcome = runPaced(time, api->deleteAccount(1s));
    ASSERT_TRUE(outcome->error);
    try {
        std::rethrow_exception(outcome->error);
    } catch (const PelmarAPIError& error) {
        EXPECT_EQ(error.message(), u"Signed out; account deletion not confirmed.");
        EXPECT_EQ(error.status(), 401);
    }
    EXPECT_FALSE(vault->load());
    EXPECT_EQ(ended, 0); // not while deleting
    // The session ended in the refresh before the check, so no profile request went out. A 401
    // from the server would have confirmed the deletion; the client's own loss of its tokens must
    // not.
    EXPECT_EQ(server.count(profile), 0);
    // Without tokens the wait also answers false, since being signed out says nothing about the
    // account.
    EXPECT_FALSE(run(api->waitForAccountGone(3, 1s)));
}

TEST_F(PelmarAPIOperationsTest, WaitsForTheAccountToGoWithPausesBetweenChecks)
{
    signIn();
    // A fallback answers any number of requests, so the count below is set by the client's limit
    // and not by a queue running dry.
    server.setFallback(profile, {200, "{}"});
    QList<std::chrono::milliseconds> pauses;
    const auto outcome = runPaced(time, api->waitForAccountGone(3, 1500ms), &pauses);
    EXPECT_EQ(outcome->value, false);
    EXPECT_EQ(server.count(profile), 3);
    EXPECT_EQ(pauses, (QList<std::chrono::milliseconds>{1500ms, 1500ms}));
    // With no checks allowed the result is false at once; the unchanged count of 3 shows that no
    // request was made.
    EXPECT_EQ(run(api->waitForAccountGone(0, 1s)), false);
    EXPECT_EQ(server.count(profile), 3);
}

TEST_F(PelmarAPIOperationsTest, LogsOutEvenWhenTheNoticeFails)
{
    // Nobody has signed in yet, so there is no token to revoke and logging out must finish without
    // a request.
    run(api->logout());
    EXPECT_TRUE(server.requests().isEmpty());

    const QString logout = QStringLiteral("/desktop/api/auth/logout");
    // The notice to the server is a courtesy: accepted, refused or cut off, it neither throws nor
    // keeps the tokens in the vault.
    for (const Response& answer : {Response{200, "{}"}, Response{500, "{}"}, Response{200, "{}", {}, Fault::Drop}}) {
        const SessionTokens tokens = signIn();
        server.answer(logout, answer);
        run(api->logout());
        EXPECT_FALSE(vault->load());
        const StandInAccountAPI::Request request = server.requests(logout).last();
        EXPECT_EQ(request.method, u"POST");
        // The notice still carries the old access token, so the tokens must be read before the
        // vault is emptied.
        EXPECT_EQ(bearer(request), "Bearer " + tokens.accessToken);
        EXPECT_EQ(request.header("accept-language"), u"fr-CA");
        EXPECT_FALSE(request.header("x-pelmar-client-version"));
        EXPECT_FALSE(request.header("x-pelmar-client-type"));
    }
    EXPECT_EQ(ended, 0);
}

} // namespace PelmarAPIOperationsTests
