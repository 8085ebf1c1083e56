/*
 * Checks how linked accounts of an app are read, named, loaded, added, renamed and removed. The
 * AppAccounts cases are pure parsing and wording, while the ConnectorCalls cases run against a
 * fake backend that is given its answers beforehand and records the calls made. A readable answer
 * replaces the accounts stored under the app's slug. A failed call leaves them as they were, and
 * the user-started changes also put a message in the store's problem field.
 */
#include "core/connectors/AppAccounts.h"
#include "core/connectors/ConnectorCalls.h"
#include "core/gateway/GatewayError.h"
#include "core/wire/JSON.h"

#include "TestConnectorStore.h"

#include <gtest/gtest.h>

namespace AppAccountsTests {

using namespace pelmar;
using test::TestConnectorStore;

namespace {

JSON parse(const char* text)
{
    return JSON::parseText(QString::fromUtf8(text));
}

// The label repeats the id, which is also what decoding produces for an entry without a label.
AppAccount account(const QString& id, std::optional<QString> name = std::nullopt)
{
    return AppAccount{id, std::move(name), std::nullopt, id};
}

// Each test gets its own clock and store, so queued answers and recorded calls do not leak from
// one test into the next.
class AppAccountCallsTest : public ::testing::Test {
protected:
    // Must stay above the store: members are built in declaration order and the store is
    // constructed with this clock.
    VirtualTime time;
    std::shared_ptr<TestConnectorStore> store = std::make_shared<TestConnectorStore>(time);
    const JSON twoAccounts = parse(R"({"accounts":[{"id":"a"},{"id":"b","name":"Work"}],"max":3})");

    void TearDown() override { test::settle(time); }
};

} // namespace

TEST(AppAccounts, SlugOfAServerAddress)
{
    // The slug is the segment after /desktop/api/apps/mcp/, wherever that prefix starts in the
    // path. An empty segment is skipped, so "mcp//gmail" gives "gmail", and percent escapes are
    // decoded first, so "%67mail" does too. Capitals, hyphens and dots are refused instead of
    // being normalised, and the prefix itself is case-sensitive.
    const std::pair<const char*, std::optional<QString>> cases[] = {
        {"https://api.example/desktop/api/apps/mcp/google_mail/sse", QStringLiteral("google_mail")},
        {"https://api.example/x/desktop/api/apps/mcp//gmail", QStringLiteral("gmail")},
        {"https://api.example/desktop/api/apps/mcp/%67mail", QStringLiteral("gmail")},
        {"https://api.example/desktop/api/apps/mcp/Gmail", std::nullopt},
        {"https://api.example/desktop/api/apps/mcp/google-mail", std::nullopt},
        {"https://api.example/desktop/api/apps/mcp/g.mail", std::nullopt},
        {"https://api.example/desktop/api/apps/mcp/", std::nullopt},
        {"https://api.example/Desktop/api/apps/mcp/gmail", std::nullopt},
        {"https://api.example/apps/mcp/gmail", std::nullopt},
    };
    for (const auto& [address, slug] : cases)
        EXPECT_EQ(AppAccounts::slug(QString::fromUtf8(address)), slug) << address;
    const QString base = QStringLiteral("https://a.example/desktop/api/apps/mcp/");
    // The longest slug accepted is 64 characters; one more gives none instead of a shortened slug.
    EXPECT_EQ(AppAccounts::slug(base + QString(64, u'a')), QString(64, u'a'));
    EXPECT_EQ(AppAccounts::slug(base + QString(65, u'a')), std::nullopt);
    EXPECT_EQ(AppAccounts::slug(std::nullopt), std::nullopt);
}

TEST(AppAccounts, DecodesAccountsAndTheirLimit)
{
    // Of five entries two survive: an empty id, a bare string and a missing id each drop only
    // their own entry. Empty optional texts become absent, and an empty label falls back to the
    // id. The limit 2.5 is rounded to 3.
    const auto read = AppAccounts::decode(parse(R"({"accounts":[{"id":""},{"id":"a","label":"","name":""},
        {"id":"b","name":"Work","identity":"y@x","label":"Mail"},"x",{"name":"no id"}],"max":2.5})"));
    ASSERT_TRUE(read);
    ASSERT_EQ(read->accounts.size(), 2);
    EXPECT_EQ(read->accounts[0], (AppAccount{"a", std::nullopt, std::nullopt, "a"}));
    EXPECT_EQ(read->accounts[1], (AppAccount{"b", QStringLiteral("Work"), QStringLiteral("y@x"), "Mail"}));
    EXPECT_EQ(read->max, 3);

    // Halves round away from zero, so -2.5 gives -3 and a negative limit is not clamped. A number
    // too large for the integer, a string and a missing limit all give the default of 5.
    const std::pair<const char*, qint64> limits[] = {
        {R"({"accounts":[],"max":-2.5})", -3}, {R"({"accounts":[],"max":1e300})", 5},
        {R"({"accounts":[],"max":"7"})", 5},   {R"({"accounts":[]})", 5},
    };
    for (const auto& [text, max] : limits)
        EXPECT_EQ(AppAccounts::decode(parse(text))->max, max) << text;
    // Without an accounts list the whole answer is unreadable, which differs from a readable
    // answer with no accounts.
    EXPECT_EQ(AppAccounts::decode(parse(R"({"accounts":{}})")), std::nullopt);
    EXPECT_EQ(AppAccounts::decode(parse("[]")), std::nullopt);
}

TEST(AppAccounts, TitlesDetailsAndRoomForMore)
{
    // The title takes the name, then the identity, then "Account" with the given position. The
    // detail line shows the identity only when a name already fills the title, so the first
    // account does not show "x" twice.
    const AppAccount first{"1", std::nullopt, QStringLiteral("x"), "1"};
    const AppAccount second{"2", std::nullopt, std::nullopt, "2"};
    const AppAccount third{"3", QStringLiteral("Work"), QStringLiteral("y"), "3"};
    EXPECT_EQ(first.title(1), QStringLiteral("x"));
    EXPECT_EQ(second.title(2), QStringLiteral("Account 2"));
    EXPECT_EQ(third.title(3), QStringLiteral("Work"));
    EXPECT_EQ(first.detail(), std::nullopt);
    EXPECT_EQ(second.detail(), std::nullopt);
    EXPECT_EQ(third.detail(), QStringLiteral("y"));

    // Another account needs a first one: an empty list gives false even though 0 is below 5. One
    // of five leaves room, five of five does not.
    EXPECT_FALSE((AppAccounts{{}, 5}).canAddAnother());
    EXPECT_TRUE((AppAccounts{{first}, 5}).canAddAnother());
    EXPECT_FALSE((AppAccounts{{first, second, third, first, second}, 5}).canAddAnother());
}

TEST_F(AppAccountCallsTest, AppSlugFallsBackToTheCatalogueAppWithExactlyThatId)
{
    CatalogApp gmail;
    gmail.id = QStringLiteral("gmail");
    gmail.serverURL = QStringLiteral("https://a.example/desktop/api/apps/mcp/gmail");
    store->apps = {gmail};
    // The address wins over the catalogue: it names box, so the id gmail is not used.
    EXPECT_EQ(ConnectorCalls::appSlug(*store, QStringLiteral("https://a.example/desktop/api/apps/mcp/box"),
                                      QStringLiteral("gmail")),
              QStringLiteral("box"));
    EXPECT_EQ(ConnectorCalls::appSlug(*store, std::nullopt, QStringLiteral("gmail")), QStringLiteral("gmail"));
    // This address holds no slug, so the id is tried, and "Gmail" does not match the catalogue's
    // "gmail" because case counts.
    EXPECT_EQ(ConnectorCalls::appSlug(*store, QStringLiteral("https://vendor.example/mcp"), QStringLiteral("Gmail")),
              std::nullopt);
    EXPECT_EQ(ConnectorCalls::appSlug(*store, std::nullopt, std::nullopt), std::nullopt);
}

TEST_F(AppAccountCallsTest, LoadKeepsOnlyAReadableAnswer)
{
    store->fake->answer(QStringLiteral("api:apps/gmail/accounts"), twoAccounts);
    EXPECT_TRUE(test::run(ConnectorCalls::loadAppAccounts(store, QStringLiteral("gmail"))));
    EXPECT_EQ(store->fake->lastArgs(QStringLiteral("api:apps/gmail/accounts")), JSON::object({}));
    EXPECT_EQ(store->accounts.value(QStringLiteral("gmail")).accounts.size(), 2);

    // One unreadable answer and one failure are lined up for the two loads below. Both must return
    // false, keep the two accounts from the first load and show no problem.
    store->fake->answer(QStringLiteral("api:apps/gmail/accounts"), parse(R"({"accounts":"none"})"));
    store->fake->fail(QStringLiteral("api:apps/gmail/accounts"), GatewayError(QStringLiteral("down"), false, 503));
    EXPECT_FALSE(test::run(ConnectorCalls::loadAppAccounts(store, QStringLiteral("gmail"))));
    EXPECT_FALSE(test::run(ConnectorCalls::loadAppAccounts(store, QStringLiteral("gmail"))));
    EXPECT_EQ(store->accounts.value(QStringLiteral("gmail")).accounts.size(), 2);
    EXPECT_EQ(store->problem, std::nullopt);

    // A slug outside the slug rule never goes into a path.
    EXPECT_FALSE(test::run(ConnectorCalls::loadAppAccounts(store, QStringLiteral("../admin"))));
    store->dropBackend();
    EXPECT_FALSE(test::run(ConnectorCalls::loadAppAccounts(store, QStringLiteral("gmail"))));
    // The three calls are the good load and the two bad ones. The refused slug and the load
    // without a backend never reached the fake.
    EXPECT_EQ(store->fake->calls.size(), 3);
}

TEST_F(AppAccountCallsTest, ConnectAnotherGivesOnlyAnAddressTheBrowserMayOpen)
{
    const QString path = QStringLiteral("api:apps/gmail/connect");
    const QString name = QStringLiteral("Gmail");
    store->fake->answer(path, parse(R"({"url":"https://accounts.example/o?x=1"})"));
    EXPECT_EQ(test::run(ConnectorCalls::connectAnotherAccount(store, QStringLiteral("gmail"), name)),
              QUrl(QStringLiteral("https://accounts.example/o?x=1")));
    EXPECT_EQ(store->fake->lastArgs(path), JSON::object({{"method", "POST"}, {"body", JSON::object({{"another", true}})}}));
    EXPECT_EQ(store->problem, std::nullopt);

    // Other schemes, plain http, an empty or non-text url and an answer that is no object are all
    // treated as a failed connection. Clearing the problem on each round proves that this answer
    // set it, not the one before.
    for (const char* answer : {R"j({"url":"javascript:alert(1)"})j", R"({"url":"file:///etc/passwd"})",
                               R"({"url":"http://accounts.example/o"})", R"({"url":""})", R"({"url":3})", "[]"}) {
        store->problem.reset();
        store->fake->answer(path, parse(answer));
        EXPECT_EQ(test::run(ConnectorCalls::connectAnotherAccount(store, QStringLiteral("gmail"), name)),
                  std::nullopt)
            << answer;
        EXPECT_EQ(store->problem, QStringLiteral("Gmail didn't connect. Try again.")) << answer;
    }

    // Failures: a plain message is shown, a technical one and an empty one are not.
    const std::pair<QString, QString> failures[] = {
        {QStringLiteral("Your plan allows two accounts."), QStringLiteral("Gmail didn't connect: Your plan allows two accounts.")},
        {QStringLiteral("gateway socket closed"),
         QStringLiteral("Gmail didn't connect: Pelmar isn\u2019t available at the moment. Try again in a little while.")},
        {QStringLiteral("  "), QStringLiteral("Gmail didn't connect. Try again.")},
    };
    for (const auto& [message, shown] : failures) {
        store->fake->fail(path, GatewayError(message, true, 400));
        EXPECT_EQ(test::run(ConnectorCalls::connectAnotherAccount(store, QStringLiteral("gmail"), name)), std::nullopt);
        EXPECT_EQ(store->problem, shown);
    }
}

TEST_F(AppAccountCallsTest, RenameSendsOnlyARealChange)
{
    const QString slug = QStringLiteral("gmail");
    const AppAccount work = account(QStringLiteral("a"), QStringLiteral("Work"));
    // Names are compared after trimming, so "  Work " equals the current "Work". An account
    // without a name given only blanks is likewise unchanged, and neither makes a call.
    test::run(ConnectorCalls::renameAppAccount(store, slug, work, QStringLiteral("  Work ")));
    test::run(ConnectorCalls::renameAppAccount(store, slug, account(QStringLiteral("a")), QStringLiteral(" \t\n")));
    EXPECT_TRUE(store->fake->calls.isEmpty());

    store->fake->answer(QStringLiteral("api:apps/gmail/accounts/a"), twoAccounts);
    // Inner runs of white space, here a tab, an em space and a space, shrink to one space, and the
    // ends are trimmed.
    test::run(ConnectorCalls::renameAppAccount(store, slug, work, QStringLiteral(" Home\t\u2003 office ")));
    EXPECT_EQ(store->fake->lastArgs(QStringLiteral("api:apps/gmail/accounts/a")),
              JSON::object({{"method", "PATCH"}, {"body", JSON::object({{"name", "Home office"}})}}));
    EXPECT_EQ(store->accounts.value(slug).accounts.size(), 2);

    // Blanks clear a name.
    test::run(ConnectorCalls::renameAppAccount(store, slug, work, QStringLiteral("   ")));
    EXPECT_EQ(store->fake->lastArgs(QStringLiteral("api:apps/gmail/accounts/a")),
              JSON::object({{"method", "PATCH"}, {"body", JSON::object({{"name", ""}})}}));

    store->fake->fail(QStringLiteral("api:apps/gmail/accounts/a"), GatewayError(QStringLiteral("gone"), true, 404));
    test::run(ConnectorCalls::renameAppAccount(store, slug, work, QStringLiteral("Other")));
    EXPECT_EQ(store->problem, QStringLiteral("Couldn't rename the account: gone"));
    // The failed rename left the list from the earlier successful one in place.
    EXPECT_EQ(store->accounts.value(slug).accounts.size(), 2);
}

TEST_F(AppAccountCallsTest, RemoveEncodesTheIdAsOneSegment)
{
    const QString slug = QStringLiteral("gmail");
    // Only this exact path has an answer. An unescaped "/" in the id would split it into two
    // segments and address something else.
    store->fake->answer(QStringLiteral("api:apps/gmail/accounts/a%2Fb%20c"), parse(R"({"accounts":[]})"));
    test::run(ConnectorCalls::removeAppAccount(store, slug, account(QStringLiteral("a/b c"))));
    EXPECT_EQ(store->fake->callNames(), QStringList{QStringLiteral("api:apps/gmail/accounts/a%2Fb%20c")});
    EXPECT_EQ(store->fake->lastArgs(QStringLiteral("api:apps/gmail/accounts/a%2Fb%20c")),
              JSON::object({{"method", "DELETE"}}));
    // The stored accounts come from the answer to the removal. It carries no limit, so the default
    // of 5 applies.
    EXPECT_EQ(store->accounts.value(slug), (AppAccounts{{}, 5}));

    test::run(ConnectorCalls::removeAppAccount(store, slug, account(QStringLiteral("x.y~\u00e9"))));
    EXPECT_EQ(store->fake->callNames().last(), QStringLiteral("api:apps/gmail/accounts/x%2Ey%7E%C3%A9"));

    // Dot segments could change which path is reached and an empty id would leave no segment, so
    // none of the three is sent and the count stays at 2.
    for (const QString& id : {QStringLiteral(".."), QStringLiteral("."), QString()})
        test::run(ConnectorCalls::removeAppAccount(store, slug, account(id)));
    EXPECT_EQ(store->fake->calls.size(), 2);

    store->fake->fail(QStringLiteral("api:apps/gmail/accounts/a"), GatewayError(QStringLiteral("locked"), true, 409));
    test::run(ConnectorCalls::removeAppAccount(store, slug, account(QStringLiteral("a"))));
    EXPECT_EQ(store->problem, QStringLiteral("Couldn't remove the account: locked"));
}

} // namespace AppAccountsTests
