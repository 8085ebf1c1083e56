/*
 * Runs the account token code over fixed inputs: reading claims out of access tokens, cutting type
 * prefixes, deciding when a session is due for refresh, classifying refresh answers and storing
 * the session record. The code under test takes the current time as an argument, so the results do
 * not depend on the real clock. Times are milliseconds held in doubles, while the exp claim inside
 * a token is in seconds. The larger tables wrap each row in SCOPED_TRACE, so a failure names its
 * row.
 */
#include "core/account/MemoryVault.h"
#include "core/account/TokenPair.h"
#include "core/account/Tokens.h"

#include "AccountFixtures.h"

#include <gtest/gtest.h>

namespace TokensTests {

using namespace pelmar;
using test::accessToken;

namespace {

// The same instant as the exp value 1700000000 used below. A claim that is read therefore gives
// exactly now, which cannot be confused with the fallback of now plus 3,600,000.
constexpr double now = 1'700'000'000'000;
constexpr double hourLater = now + 3'600'000;

// Puts the payload between the dots unchanged, so a case can supply a middle piece that is not
// base64url or not JSON.
QString rawPayload(const QString& payload)
{
    return QStringLiteral("eyJhbGciOiJub25lIn0.") + payload + QStringLiteral(".c2ln");
}

} // namespace

TEST(Tokens, ReadExpiryAndSubjectFromTheAccessTokenOrFallBackToAnHour)
{
    struct Case {
        const char* name;
        QString token;
        double expiry;
        std::optional<QString> subject;
    };
    // The claim is multiplied by 1000, so 1700000000.5 becomes 1700000000500. A string exp is not
    // converted and gives the fallback, yet the subject of that same token is still read. An exp
    // of 1 is long past but is returned as 1000, not replaced by the fallback. An empty subject
    // counts as no subject.
    const Case cases[] = {
        {"whole seconds", accessToken(JSON::object({{"exp", 1700000000}, {"sub", "u1"}})), 1700000000000.0, "u1"},
        {"fraction kept", accessToken(JSON::object({{"exp", 1700000000.5}})), 1700000000500.0, std::nullopt},
        {"exp as a string", accessToken(JSON::object({{"exp", "1700000000"}, {"sub", "u1"}})), hourLater, "u1"},
        {"empty subject", accessToken(JSON::object({{"exp", 1}, {"sub", ""}})), 1000.0, std::nullopt},
        {"one piece", QStringLiteral("opaque-token"), hourLater, std::nullopt},
        {"payload not base64url", rawPayload("***"), hourLater, std::nullopt},
        {"payload not JSON", rawPayload(base64URLString("{nope")), hourLater, std::nullopt},
        {"payload a fragment", rawPayload(base64URLString("42")), hourLater, std::nullopt},
        {"with type prefix", accessToken(JSON::object({{"exp", 1700000000}, {"sub", "u1"}}), "pelmar_session_at_"),
         1700000000000.0, "u1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Tokens::expiry(c.token, now), c.expiry);
        EXPECT_EQ(Tokens::subject(c.token), c.subject);
    }
}

TEST(Tokens, StripTheTypePrefixThatEndsInTheConfiguredMarker)
{
    const QString bare = accessToken(JSON::object({{"sub", "u1"}}));
    // An invented marker, so the rule is shown apart from the configured one.
    const QString marker = QStringLiteral("zq");
    EXPECT_EQ(Tokens::withoutTypePrefix("svc_zq_" + bare, marker), bare);
    EXPECT_EQ(Tokens::withoutTypePrefix("a_b_zq_" + bare, marker), bare);
    // The marker may occur twice in the run, and the cut falls after the last one, so no zq_ is
    // left in front of the token.
    EXPECT_EQ(Tokens::withoutTypePrefix("x_zq_zq_" + bare, marker), bare);
    EXPECT_EQ(Tokens::withoutTypePrefix("_zq_" + bare, marker), bare);
    EXPECT_EQ(Tokens::subject("svc_zq_" + bare, marker), u"u1");
    // Not a prefix: another marker, no underscore before the marker,
    // capital letters in the run.
    EXPECT_EQ(Tokens::withoutTypePrefix("svc_zq_" + bare), "svc_zq_" + bare);
    EXPECT_EQ(Tokens::withoutTypePrefix("zq_" + bare, marker), "zq_" + bare);
    EXPECT_EQ(Tokens::withoutTypePrefix("Svc_zq_" + bare, marker), "Svc_zq_" + bare);
    // No marker is passed here, so the default applies. Building the prefix from the configuration
    // keeps this line valid when the marker changes.
    EXPECT_EQ(Tokens::withoutTypePrefix("pelmar_" + PelmarConfig::tokenPrefixMarker + "_" + bare), bare);
}

TEST(Tokens, NeedRefreshFromFiveMinutesBeforeExpiry)
{
    // The pair expires exactly at now, so the limit lies at now - 300000. That millisecond itself
    // already asks for a refresh, the one before it does not.
    const SessionTokens tokens{"a", "r", now};
    EXPECT_FALSE(tokens.needsRefresh(now - 300000 - 1));
    EXPECT_TRUE(tokens.needsRefresh(now - 300000));
    EXPECT_TRUE(tokens.needsRefresh(now + 1));
    // The expiry comes from the token's own claim, so the 5 passed last does not show in the
    // result.
    EXPECT_EQ(SessionTokens::fromPair(accessToken("u1", 1700000000), "r", 5).expiresAtMs, 1700000000000.0);
    EXPECT_NE((SessionTokens{"a", "r", 1}), (SessionTokens{"a", "r", 2}));
}

TEST(Tokens, MeanWhatTheRefreshAnswerSays)
{
    using Outcome = Tokens::RefreshOutcome;
    const QString fresh = accessToken("u1", 1800000000);
    const JSON both = JSON::object({{"access_token", fresh}, {"refresh_token", "r2"}});
    const Outcome refreshed = Outcome::refreshed(SessionTokens{fresh, "r2", 1800000000000.0});
    struct Case {
        const char* name;
        std::optional<int> status;
        std::optional<JSON> body;
        Outcome outcome;
    };
    // A missing answer, a 5xx or a 429 keeps the session, and the 500 row shows that tokens in
    // such a body are not taken. A 400, 401 or 403 ends it, again whatever the body holds. A 200
    // must be an object with two non-empty tokens under the snake-case names, or the session ends,
    // and shouldLogout set to true outweighs good tokens.
    const Case cases[] = {
        {"no answer", std::nullopt, std::nullopt, Outcome::kept()},
        {"500", 500, both, Outcome::kept()},
        {"503", 503, std::nullopt, Outcome::kept()},
        {"429", 429, std::nullopt, Outcome::kept()},
        {"400", 400, both, Outcome::ended()},
        {"401", 401, std::nullopt, Outcome::ended()},
        {"403", 403, std::nullopt, Outcome::ended()},
        {"200 not JSON", 200, std::nullopt, Outcome::ended()},
        {"200 array", 200, JSON::array({both}), Outcome::ended()},
        {"200 empty object", 200, JSON(JSON::Object{}), Outcome::ended()},
        {"shouldLogout", 200, both.setting("shouldLogout", true), Outcome::ended()},
        {"shouldLogout false", 200, both.setting("shouldLogout", false), refreshed},
        {"both tokens", 200, both, refreshed},
        {"empty access token", 200, both.setting("access_token", ""), Outcome::ended()},
        {"empty refresh token", 200, both.setting("refresh_token", ""), Outcome::ended()},
        {"camel-case names", 200, JSON::object({{"accessToken", fresh}, {"refreshToken", "r2"}}), Outcome::ended()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Tokens::refreshOutcome(c.status, c.body, now), c.outcome);
    }
}

TEST(Tokens, ReadSignInPairsAndKeepTheSessionRecord)
{
    // Sign-in answers use camel-case names and refresh answers snake-case ones. Each reader
    // refuses the other spelling, so the two formats cannot be swapped.
    EXPECT_EQ(TokenPair::fromJSON(JSON::object({{"accessToken", "a"}, {"refreshToken", "r"}})), (TokenPair{"a", "r"}));
    EXPECT_FALSE(TokenPair::fromJSON(JSON::object({{"accessToken", ""}, {"refreshToken", "r"}})));
    EXPECT_FALSE(TokenPair::fromJSON(JSON::object({{"access_token", "a"}, {"refresh_token", "r"}})));
    EXPECT_FALSE(TokenPair::fromJSON(JSON::array({"a", "r"})));
    EXPECT_EQ(TokenPair::fromJSON((TokenPair{"a", "r"}).toJSON()), (TokenPair{"a", "r"}));

    const SessionTokens tokens{"a", "r", 1700000000123.0};
    // Compares the exact stored text: keys in alphabetical order and the expiry written as a plain
    // whole number, without an exponent.
    EXPECT_EQ(tokens.toJSON().encodedData(), R"({"accessToken":"a","expiresAtMs":1700000000123,"refreshToken":"r"})");
    EXPECT_EQ(SessionTokens::fromJSON(JSON::parseData(tokens.toJSON().encodedData())), tokens);
    // A pair without expiresAtMs is not accepted as a session record, so no expiry is made up on
    // loading.
    EXPECT_FALSE(SessionTokens::fromJSON(JSON::object({{"accessToken", "a"}, {"refreshToken", "r"}})));

    MemoryVault vault;
    EXPECT_TRUE(vault.isMemoryOnly());
    EXPECT_FALSE(vault.load());
    vault.save(tokens);
    EXPECT_EQ(vault.load(), tokens);
    // Saving nothing is how the vault is emptied. Afterwards load answers as it did before the
    // first save.
    vault.save(std::nullopt);
    EXPECT_FALSE(vault.load());
}

} // namespace TokensTests
