#include "core/account/AppleAuthorizer.h"
#include "core/account/AppleSignIn.h"
#include "core/account/EmailSignIn.h"
#include "core/account/GoogleSignIn.h"
#include "core/account/StorePurchaser.h"
#include "core/base/Bytes.h"
#include "core/wire/JSONRead.h"

#include "AccountFixtures.h"
#include "LanguageGuard.h"

#include <QRegularExpression>
#include <QUrlQuery>

namespace SignInExchangesTests {

using namespace pelmar;
using namespace pelmar::test;
using Response = StandInAccountAPI::Response;
using SignInResult = SignInOutcome;

namespace {

const QString version = QStringLiteral("linux-1.4.2+57");

// Each test gets its own server and client, so recorded requests and prepared answers do not carry
// over from one test to the next.
class SignInExchange : public ::testing::Test {
protected:
    // The requests are expected to carry this language in their accept-language header, so the
    // guard has to be in place before one is sent.
    LanguageGuard language{QStringLiteral("fr-CA")};
    StandInAccountAPI server;
    QNetworkAccessManager manager;
    // The client is given the address of the manager, so the manager is declared before it and is
    // destroyed after it.
    std::shared_ptr<NetworkHTTPClient> http = std::make_shared<NetworkHTTPClient>(&manager);

    // The doubled slash is deliberate: paths must join correctly even to a base that ends in
    // surplus slashes.
    QUrl base() const { return QUrl(server.base() + QStringLiteral("//")); }

    // The base of a server that has gone: nothing listens there any more.
    static QUrl goneBase()
    {
        // The server lives only inside this function. Its address is copied into the returned URL
        // before the destructor runs, which leaves an address of the right form with no listener
        // behind it.
        StandInAccountAPI gone;
        return QUrl(gone.base());
    }

    // Gives the body of the latest request to the path. Without any request it gives an empty JSON
    // value, so a request that was never sent shows up as a failed comparison and not as a crash
    // on an empty list.
    JSON bodyOf(const QString& path) const
    {
        const auto requests = server.requests(path);
        return requests.isEmpty() ? JSON() : JSON::parseData(requests.last().body);
    }
};

// Answers an authorization with a result fixed in advance and keeps the nonce it was given, so
// that a test can compare it with the one sent to the service.
class AppleStub : public AppleAuthorizer {
public:
    explicit AppleStub(Result result) : m_result(std::move(result)) {}
    QString askedNonce;
    QCoro::Task<Result> authorize(QString hashedNonce) override
    {
        askedNonce = hashedNonce;
        // The result is copied out and not moved, so the stub gives the same answer if it is asked
        // again.
        co_return m_result;
    }

private:
    Result m_result;
};

} // namespace

TEST(EmailSignIn, TellsWhichAddressesAreWorthSending)
{
    // Space around the address is ignored, but space inside it is not, and a no-break space counts
    // as space. There must be exactly one "@" with something before it, and the part after it
    // needs a dot that is neither its first nor its last character.
    const std::pair<const char*, bool> cases[] = {
        {" river@stone.io\n", true}, {"river@stone.co.uk", true}, {"riv er@stone.io", false},
        {"river.stone.io", false},   {"a@b@c.io", false},         {"@stone.io", false},
        {"river@stoneio", false},    {"river@.stone.io", false},  {"river@stone.io.", false},
        {"river@stone\u00a0.io", false},
    };
    for (const auto& [text, valid] : cases)
        EXPECT_EQ(EmailSignIn::isValidEmail(QString::fromUtf8(text)), valid) << text;
}

TEST_F(SignInExchange, SendsTheCodeRequestAndVerifiesTheCode)
{
    server.answer(EmailSignIn::codePath, {200, R"({"message":"ignored"})"});
    EXPECT_EQ(run(EmailSignIn::sendCode(" River@Stone.io ", base(), version, http)), EmailSignIn::Sent::accepted());
    // The address is trimmed, but its capitals are sent as typed.
    EXPECT_EQ(bodyOf(EmailSignIn::codePath), JSON::object({{"email", "River@Stone.io"}}));

    server.answer(EmailSignIn::verifyPath, {200, R"({"accessToken":"a","refreshToken":"r"})"});
    // The code is forgiving to type: white space is removed everywhere, not just at the ends, and
    // letters become capitals, so " ab 12\tcd " is sent as "AB12CD".
    EXPECT_EQ(run(EmailSignIn::verify("river@stone.io", " ab 12\tcd ", base(), version, http)),
              SignInResult::signedIn({"a", "r"}));
    EXPECT_EQ(bodyOf(EmailSignIn::verifyPath), JSON::object({{"email", "river@stone.io"}, {"code", "AB12CD"}}));

    const StandInAccountAPI::Request request = server.requests(EmailSignIn::verifyPath).first();
    EXPECT_EQ(request.method, u"POST");
    EXPECT_EQ(request.header("x-pelmar-client-version"), version);
    EXPECT_EQ(request.header("accept-language"), u"fr-CA");
    EXPECT_EQ(request.header("content-type"), u"application/json");
    // The exchange is what obtains the tokens, so the request carries no authorization of its own.
    EXPECT_FALSE(request.header("authorization"));
    // One "/" before "auth" whatever the base ends with.
    EXPECT_EQ(server.requests().first().path, EmailSignIn::codePath);

    server.answer(EmailSignIn::passwordPath, {200, R"({"accessToken":"a","refreshToken":"r"})"});
    // A password is sent exactly as typed. Spaces may be part of it, so it gets none of the
    // cleaning that the address and the code receive.
    run(EmailSignIn::signInWithPassword("river@stone.io", "  pass word ", base(), version, http));
    EXPECT_EQ(bodyOf(EmailSignIn::passwordPath),
              JSON::object({{"email", "river@stone.io"}, {"password", "  pass word "}}));
}

TEST_F(SignInExchange, ReadsEveryKindOfAnswer)
{
    struct Case {
        const char* name;
        Response response;
        SignInResult outcome;
    };
    // The text used when the answer brings no message of its own, or only an empty one.
    const QString fallback = EmailSignIn::didNotFinish();
    // Only a 403 is a refusal; 401, 500 and 502 are failures. A message from the service is passed
    // on, even from a 2xx answer that lacks the tokens. Both tokens must be present and not empty,
    // so an access token alone is still a failure. An answer that breaks off midway counts as an
    // unreachable server and not as a bad answer.
    const Case cases[] = {
        {"403 with a message", {403, R"({"message":"No"})"}, SignInResult::refused("No")},
        {"401 with a message", {401, R"({"message":"No"})"}, SignInResult::failed("No")},
        {"500 with a message", {500, R"({"message":"No"})"}, SignInResult::failed("No")},
        {"403 with an empty message", {403, R"({"message":""})"}, SignInResult::refused(fallback)},
        {"502 HTML", {502, "<html><body>Bad gateway</body></html>", {}, {}, {}, "text/html"}, SignInResult::failed(fallback)},
        {"2xx without a refresh token", {200, R"({"accessToken":"a","refreshToken":""})"}, SignInResult::failed(fallback)},
        {"2xx without tokens with a message", {200, R"({"message":"Later"})"}, SignInResult::failed("Later")},
        {"a dropped answer", {200, R"({"accessToken":"a")", {}, StandInAccountAPI::Fault::Drop},
         SignInResult::failed(EmailSignIn::unreachable())},
    };
    for (const Case& c : cases) {
        server.answer(EmailSignIn::verifyPath, c.response);
        EXPECT_EQ(run(EmailSignIn::verify("a@b.io", "1", base(), version, http)), c.outcome) << c.name;
    }

    server.answer(EmailSignIn::codePath, {429, R"({"message":"Slow down"})"});
    // Asking for a code has no separate failed outcome here: a 429, like an unreachable server in
    // the next test, comes back as refused with its text.
    EXPECT_EQ(run(EmailSignIn::sendCode("a@b.io", base(), version, http)), EmailSignIn::Sent::refused("Slow down"));
}

TEST_F(SignInExchange, WithoutAServerNothingCompletes)
{
    // One address serves all the calls below, so each flow has to turn the same connection error
    // into the same wording.
    const QUrl gone = goneBase();
    const QString unreachable = QStringLiteral("Pelmar can't be reached. Check your connection and try again.");
    EXPECT_EQ(run(EmailSignIn::sendCode("a@b.io", gone, version, http)), EmailSignIn::Sent::refused(unreachable));
    EXPECT_EQ(run(EmailSignIn::verify("a@b.io", "1", gone, version, http)), SignInResult::failed(unreachable));
    EXPECT_EQ(run(GoogleSignIn::exchange("c", GoogleSignIn::Attempt::make(), gone, version, http)),
              SignInResult::failed(unreachable));
    EXPECT_EQ(run(AppleSignIn::exchange("t", "n", {}, {}, {}, gone, version, http)), SignInResult::failed(unreachable));
    // Loading the config reports no reason: an unreachable server gives no config, just as an
    // unusable answer does.
    EXPECT_FALSE(run(GoogleSignIn::loadConfig(gone, http)));
}

TEST_F(SignInExchange, SecretsNeverGoToAnInsecureBase)
{
    const QUrl plain(QStringLiteral("http://example.com"));
    // A base with plain http ends with the same outcome and text as a server that can't be
    // reached, so callers have no extra case to handle.
    EXPECT_EQ(run(EmailSignIn::signInWithPassword("a@b.io", "secret", plain, version, http)),
              SignInResult::failed(EmailSignIn::unreachable()));
}

TEST_F(SignInExchange, LoadsTheGoogleConfig)
{
    server.answer(GoogleSignIn::configPath,
                  {200, R"({"google":{"clientId":"cid","redirectUri":"com.pelmar:/cb","authorizeUrl":"https://g.co/auth"}})"});
    const auto config = run(GoogleSignIn::loadConfig(base(), http));
    ASSERT_TRUE(config);
    // The answer names no scope, so the config takes the default of "openid email profile". A
    // scope that is given replaces it, as the last check of this test shows.
    EXPECT_EQ(*config, (GoogleSignIn::Config{"cid", "com.pelmar:/cb", "https://g.co/auth", "openid email profile"}));
    // The callback scheme is the part of the redirect address before the colon.
    EXPECT_EQ(config->callbackScheme(), u"com.pelmar");
    const StandInAccountAPI::Request request = server.requests(GoogleSignIn::configPath).first();
    EXPECT_EQ(request.method, u"GET");
    EXPECT_EQ(request.header("accept-language"), u"fr-CA");
    // Unlike the sign-in requests, this one carries the language but not the client version.
    EXPECT_FALSE(request.header("x-pelmar-client-version"));

    // Each answer lacks something the flow needs: a success status, the "google" object, readable
    // JSON, a client id, or a valid address, since the last one opens an IPv6 bracket and never
    // closes it. All of them give no config instead of a partly filled one.
    for (const Response& response : {Response{404, "{}"}, Response{200, "{}"}, Response{200, "<html>"},
                                     Response{200, R"({"google":{"clientId":"","redirectUri":"a:/b","authorizeUrl":"https://g.co"}})"},
                                     Response{200, R"({"google":{"clientId":"c","redirectUri":"a:/b","authorizeUrl":"http://[::1"}})"}}) {
        server.answer(GoogleSignIn::configPath, response);
        EXPECT_FALSE(run(GoogleSignIn::loadConfig(base(), http))) << response.body.constData();
    }
    EXPECT_EQ(GoogleSignIn::Config::fromJSON(JSON::parseData(
                  R"({"clientId":"c","redirectUri":"a:/b","authorizeUrl":"https://g.co","scope":"email"})"))
                  ->scope,
              u"email");
}

TEST(GoogleSignIn, BuildsTheAuthorizationAddress)
{
    // The values contain characters that have a meaning in a query. Unescaped, "id&x=1" would
    // split into a client id of "id" and a stray item x=1.
    const GoogleSignIn::Config config{"id&x=1", "https://p.ai/cb?a=b", "https://g.co/o/auth?old=1", "openid email"};
    const GoogleSignIn::Attempt attempt{"verifier", "chal-lenge_", "st+ate"};
    const std::optional<QUrl> url = GoogleSignIn::authorizeURL(config, attempt);
    ASSERT_TRUE(url);
    EXPECT_EQ(url->toString(QUrl::RemoveQuery), u"https://g.co/o/auth");
    const QList<std::pair<QString, QString>> items = QUrlQuery(*url).queryItems(QUrl::FullyDecoded);
    // The list is complete and in order, so it also shows that old=1 from the page's own query is
    // not carried over. The challenge goes out here, while the verifier stays back until the
    // exchange.
    const QList<std::pair<QString, QString>> expected{
        {"client_id", "id&x=1"},         {"redirect_uri", "https://p.ai/cb?a=b"}, {"response_type", "code"},
        {"scope", "openid email"},       {"code_challenge", "chal-lenge_"},       {"code_challenge_method", "S256"},
        {"state", "st+ate"},             {"prompt", "select_account"},
    };
    EXPECT_EQ(items, expected);

    // Only an https page may be opened for signing in; for any other scheme there is no address at
    // all.
    for (const char* page : {"http://g.co/auth", "javascript:alert(1)", "file:///etc/passwd"}) {
        const GoogleSignIn::Config unsafe{"id", "a:/b", page, "openid"};
        EXPECT_FALSE(GoogleSignIn::authorizeURL(unsafe, attempt)) << page;
    }
}

TEST(GoogleSignIn, MakesAttemptsFromSecureBytes)
{
    const GoogleSignIn::Attempt first = GoogleSignIn::Attempt::make();
    const GoogleSignIn::Attempt second = GoogleSignIn::Attempt::make();
    const QRegularExpression alphabet("^[A-Za-z0-9_-]+$");
    for (const QString& text : {first.verifier, first.challenge, first.state})
        EXPECT_TRUE(alphabet.match(text).hasMatch()) << text.toStdString();
    // Base64url without padding carries 6 bits a character, so 32 bytes take 43 characters and the
    // 22 of the state fit 16 bytes. The challenge has 43 too, because a SHA-256 digest is 32 bytes
    // long.
    EXPECT_EQ(first.verifier.size(), 43);
    EXPECT_EQ(first.challenge.size(), 43);
    EXPECT_EQ(first.state.size(), 22);
    EXPECT_NE(first.verifier, second.verifier);
    EXPECT_NE(first.state, second.state);
    // The digest is taken over the verifier's text, not over the bytes that the text encodes.
    EXPECT_EQ(first.challenge, base64URLString(sha256Digest(first.verifier.toUtf8())));
}

TEST(GoogleSignIn, ReadsTheRedirect)
{
    const GoogleSignIn::Attempt attempt{"v", "c", "S1"};
    using Callback = GoogleSignIn::Callback;
    // The state must equal the attempt's "S1", or the redirect fails even with a code in it. With
    // a matching state, access_denied means cancelled although a code is present, whereas another
    // error gives way to the code. If the state occurs twice, the first one counts. The code is
    // percent-decoded, so a%2Bb is read as "a+b", and an empty code counts as none.
    const std::pair<const char*, Callback> cases[] = {
        {"com.pelmar:/cb?code=abc&state=S1", Callback::withCode("abc")},
        {"com.pelmar:/cb?error=access_denied&state=S1&code=abc", Callback::cancelled()},
        {"com.pelmar:/cb?error=server_error&state=S1&code=abc", Callback::withCode("abc")},
        {"com.pelmar:/cb?code=abc&state=S2", Callback::failed()},
        {"com.pelmar:/cb?code=abc", Callback::failed()},
        {"com.pelmar:/cb?code=&state=S1", Callback::failed()},
        {"com.pelmar:/cb?state=S1&state=S2&code=a%2Bb", Callback::withCode("a+b")},
        {"com.pelmar:/cb", Callback::failed()},
    };
    for (const auto& [url, callback] : cases)
        EXPECT_EQ(GoogleSignIn::readCallback(QUrl(url), attempt), callback) << url;
}

TEST_F(SignInExchange, ExchangesTheGoogleCode)
{
    const GoogleSignIn::Attempt attempt{"verif", "chal", "state"};
    server.answer(GoogleSignIn::exchangePath, {200, "{}"});
    EXPECT_EQ(run(GoogleSignIn::exchange("the-code", attempt, base(), version, http)),
              SignInResult::failed("Google sign-in didn't finish. Try again."));
    // Only the code and the verifier are sent. The service can work out the challenge from the
    // verifier, and the state has done its work once the redirect is read.
    EXPECT_EQ(bodyOf(GoogleSignIn::exchangePath), JSON::object({{"code", "the-code"}, {"codeVerifier", "verif"}}));
    server.answer(GoogleSignIn::exchangePath, {403, R"({"message":"Not invited"})"});
    EXPECT_EQ(run(GoogleSignIn::exchange("c", attempt, base(), version, http)), SignInResult::refused("Not invited"));
}

TEST(AppleSignIn, MakesTheNonce)
{
    const AppleSignIn::Nonce nonce = AppleSignIn::Nonce::make();
    EXPECT_TRUE(QRegularExpression("^[A-Za-z0-9_-]{43}$").match(nonce.raw).hasMatch()) << nonce.raw.toStdString();
    // The hashed form is a SHA-256 digest in lower-case hex, two digits for each of its 32 bytes.
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{64}$").match(nonce.hashed).hasMatch());
    EXPECT_NE(nonce, AppleSignIn::Nonce::make());
    // Fixed bytes make the nonce repeatable, so the link between its two forms can be checked
    // exactly.
    const QByteArray bytes(32, '\x07');
    EXPECT_EQ(AppleSignIn::Nonce::fromBytes(bytes), AppleSignIn::Nonce::fromBytes(bytes));
    // As with the Google verifier, the digest covers the raw nonce as text. Hashing the original
    // bytes would give a different value.
    EXPECT_EQ(AppleSignIn::Nonce::fromBytes(bytes).hashed,
              QString::fromLatin1(sha256Digest(AppleSignIn::Nonce::fromBytes(bytes).raw.toUtf8()).toHex()));
}

TEST_F(SignInExchange, ExchangesTheAppleToken)
{
    server.answer(AppleSignIn::path, {200, R"({"accessToken":"a","refreshToken":"r"})"});
    EXPECT_EQ(run(AppleSignIn::exchange("tok", "raw", QString(), QStringLiteral("  "), std::nullopt, base(), version, http)),
              SignInResult::signedIn({"a", "r"}));
    // Absent and empty values are left out of the body altogether. A given name of two spaces is
    // not empty, so it is sent untrimmed.
    EXPECT_EQ(bodyOf(AppleSignIn::path), JSON::object({{"identityToken", "tok"}, {"nonce", "raw"}, {"givenName", "  "}}));

    server.answer(AppleSignIn::path, {400, "{}"});
    EXPECT_EQ(run(AppleSignIn::exchange("tok", "raw", "code", {}, {}, base(), version, http)),
              SignInResult::failed("Sign in with Apple didn't finish. Try again."));
}

TEST_F(SignInExchange, TheAppleFlowGivesTheDigestToAppleAndTheRawNonceToTheService)
{
    // The test keeps its own pointer to the stub, because it reads the recorded nonce after the
    // flow has finished.
    auto apple = std::make_shared<AppleStub>(AppleAuthorizer::Authorization{"tok", "code", "River", std::nullopt});
    server.answer(AppleSignIn::path, {200, R"({"accessToken":"a","refreshToken":"r"})"});
    EXPECT_EQ(run(AppleSignIn::signIn(apple, base(), version, http)), SignInResult::signedIn({"a", "r"}));
    const JSON sent = bodyOf(AppleSignIn::path);
    const QString raw = *JSONRead::text(sent, u"nonce");
    // Only the raw nonce reaches the server, so the test decodes it back to bytes, builds the
    // nonce again and compares its digest with what the authorizer was asked for. Mixing up the
    // two forms anywhere in the flow would fail here.
    EXPECT_EQ(apple->askedNonce, AppleSignIn::Nonce::fromBytes(*base64URLBytes(raw)).hashed);
    EXPECT_EQ(JSONRead::text(sent, u"authorizationCode"), u"code");

    EXPECT_EQ(run(AppleSignIn::signIn(AppleAuthorizer::unsupported(), base(), version, http)),
              SignInResult::failed(AppleSignIn::unavailable()));
    // The count is still 1 from the first sign-in: without a working authorizer the flow ends
    // before it sends anything.
    EXPECT_EQ(server.count(AppleSignIn::path), 1);
    EXPECT_EQ(run(StorePurchaser::unsupported()->purchase("p")), StorePurchaser::Result::Unsupported);
    EXPECT_FALSE(run(StorePurchaser::unsupported()->storefrontCountry()));
}

} // namespace SignInExchangesTests
