/*
 * Drives the store's app catalogue, connection, tool and account calls against a fake backend,
 * then checks both the resulting state and the exact requests sent. A test queues replies in the
 * order in which the store will ask for them, runs one store call to its end, and reads the
 * recorded calls back as actions with arguments. Because replies are consumed in sequence, a
 * changed order of requests inside the store shifts answers onto the wrong calls and breaks the
 * expectations that follow. The last test leaves the fake aside and runs the same store calls
 * against the demo backend.
 */
#include "StoreFixture.h"

#include "core/account/PelmarAPIError.h"
#include "core/connectors/CatalogApp.h"
#include "core/connectors/Connecting.h"
#include "core/demo/DemoFactory.h"
#include "core/gateway/GatewayError.h"
#include "core/plugins/PluginEntry.h"
#include "core/store/ConnectedApp.h"
#include "support/Heard.h"

#include <QSignalSpy>

using namespace pelmar;
using namespace pelmar::test;

namespace {

const ConnectOutcome connected = ConnectOutcome::connected();
const ConnectOutcome refused = ConnectOutcome::refused();
// Unlike the two constants above, this outcome carries data, the page to open and the plugin being
// connected, so one comparison in a test checks both.
ConnectOutcome started(ConnectStart start) { return ConnectOutcome::started(std::move(start)); }

// Leaves the store connected but with an empty app list and a catalogue that still counts as
// unread. A test that wants a fresh catalogue must call load() first; one that studies the first
// catalogue read must not.
class AppStoreApps : public StoreFixture {
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        // The apps load that connecting starts finds the computer resting,
        // so every test begins with no rows and no fresh catalogue.
        backend->fail("rpcIfAwake:desktopMcp", GatewayError("Pelmar's computer is asleep.", true));
        // Queued twice on purpose: an unforced load makes two rpcIfAwake calls, as the first test
        // counts, so both need a failure of their own.
        backend->fail("rpcIfAwake:desktopMcp", GatewayError("Pelmar's computer is asleep.", true));
        connect();
        // Must come after connect(), so that counts and positions such as mcp()[0] start with the
        // first request of the test itself.
        backend->calls.clear();
    }

    // The "desktopMcp" calls made so far: each action with its arguments.
    QList<std::pair<QString, JSON>> mcp() const
    {
        // Matching on the suffix collects both the waking "rpc:" calls and the "rpcIfAwake:" ones,
        // in the order they were made. The action and its arguments are dereferenced unchecked, so
        // a desktopMcp call recorded without either would break the helper itself rather than fail
        // an expectation.
        QList<std::pair<QString, JSON>> result;
        for (const FakeBackend::Call& call : backend->calls)
            if (call.name.endsWith(":desktopMcp"))
                result.append({*call.args.value(u"action")->stringValue(), *call.args.value(u"args")});
        return result;
    }
    QStringList actions() const
    {
        QStringList result;
        for (const auto& [action, args] : mcp())
            result.append(action);
        return result;
    }

    // Queues one reply behind those already waiting. It is filed under the waking "rpc:" name, yet
    // the first test shows that an unforced read, which goes out as rpcIfAwake, receives it too.
    void answerMcp(const JSON& answer) { backend->answer("rpc:desktopMcp", answer); }

    // Reads the apps once with this catalogue and these rows; the catalogue
    // is fresh afterwards.
    void load(const JSON& servers, const JSON& catalogue)
    {
        // The server list has to be queued before the catalogue because the store asks for
        // listServers first and getCatalog second; swapped, each answer would be decoded as the
        // other kind.
        answerMcp(servers);
        answerMcp(catalogue);
        run(store->loadApps(true));
        backend->calls.clear();
    }

    // Reads the rows again once the catalogue is fresh (no catalogue read).
    void rows(const JSON& servers)
    {
        // Needs an earlier load(): while the catalogue is not fresh, the store would follow the
        // server list with a getCatalog request, for which nothing is queued here.
        answerMcp(servers);
        run(store->loadApps(true));
        backend->calls.clear();
    }

    // Builds one row of a listServers answer. Further fields such as pluginId or accountKey go
    // into extra; a row without an accountKey is read as belonging to the account "default".
    static JSON server(const QString& id, const QString& name, const QString& status, JSON::Object extra = {})
    {
        extra.insert("id", id);
        extra.insert("name", name);
        extra.insert("status", status);
        return JSON(extra);
    }
};

// Covers decoding of server rows, from a row with nothing but an id to entries that cannot be
// rows, and then what a failed or empty answer does to the rows already held.
TEST_F(AppStoreApps, ServerRowsAreReadLeniently)
{
    answerMcp(JSON::object({{"servers", JSON::array({JSON::object({{"id", "s1"}})})}}));
    run(store->refreshApps(false));
    ASSERT_EQ(store->apps().size(), 1);
    const ConnectedApp row = store->apps()[0];
    EXPECT_EQ(row.name, "s1");
    EXPECT_EQ(row.accountKey, "default");
    EXPECT_EQ(row.status, "");
    EXPECT_EQ(row.toolCount, 0);
    EXPECT_EQ(row.serverIdentifier, "s1");
    // A row's identity joins server id and account key with the U+001F separator, so two accounts
    // of one server remain distinct rows.
    EXPECT_EQ(row.id(), QStringLiteral("s1\u001Fdefault"));
    EXPECT_EQ(backend->count("rpcIfAwake:desktopMcp"), 2) << "an unforced read never wakes the computer";

    // A bare array is accepted as well as an object with "servers". Of the five entries the number
    // 7 and the row with an empty id are dropped, which leaves a, b and c.
    answerMcp(JSON::array({JSON::object({{"id", "a"}, {"toolCount", 2.5}}), 7, JSON::object({{"id", ""}}),
                           JSON::object({{"id", "b"}, {"toolCount", -2.5}, {"name", ""}}),
                           JSON::object({{"id", "c"}, {"toolCount", "7"}, {"accountKey", "work"},
                                         {"isTeamServer", true}, {"url", "https://x"}})}));
    run(store->refreshApps(true));
    ASSERT_EQ(store->apps().size(), 3);
    // Halves round away from zero, so 2.5 becomes 3 and -2.5 becomes -3. The string "7" further
    // down is not converted and counts as 0.
    EXPECT_EQ(store->apps()[0].toolCount, 3);
    EXPECT_EQ(store->apps()[1].toolCount, -3);
    // A missing name falls back to the id, as with s1 above, but a name sent as an empty string is
    // kept. The server identifier follows the name in both cases: "s1" there, empty here.
    EXPECT_EQ(store->apps()[1].name, "");
    EXPECT_EQ(store->apps()[1].serverIdentifier, "");
    EXPECT_EQ(store->apps()[2].toolCount, 0);
    EXPECT_EQ(store->apps()[2].id(), QStringLiteral("c\u001Fwork"));
    EXPECT_TRUE(store->apps()[2].isTeamServer);

    // A failed read keeps what was there; an answer without a list empties.
    test::Heard changes(*store, &AppCatalog::onAppsChanged);
    // The listener was attached after the first two reads, so it counts just what follows: nothing
    // for this failure, one change when three rows become none, nothing when none stay none.
    backend->fail("rpc:desktopMcp", GatewayError("down", true));
    run(store->refreshApps(true));
    EXPECT_EQ(store->apps().size(), 3);
    answerMcp(JSON::object({{"other", 1}}));
    run(store->refreshApps(true));
    EXPECT_TRUE(store->apps().isEmpty());
    answerMcp(JSON::object({}));
    run(store->refreshApps(true));
    EXPECT_EQ(changes.size(), 1) << "the same rows notify nobody";
    // The failed refresh in between kept the old rows silently; it was not turned into a problem
    // for the user.
    EXPECT_FALSE(store->problem());
}

TEST_F(AppStoreApps, TheCatalogueIsReadUntilOneReadSucceeds)
{
    // The service's list takes the place of the built-in one. Names are stored in lower case and
    // the number 4 is skipped, so the set ends up as just "stripe".
    backend->answer("api:apps", JSON::object({{"comingSoon", JSON::array({"Stripe", 4})}}));
    answerMcp(JSON::object({{"servers", JSON::array({})}}));
    // The first entry has no id and is known by its pluginId, which then also fills name and
    // title. The second keeps its empty name, but its title passes over that and uses the id "a".
    // The string "junk" is no entry.
    answerMcp(JSON::object({{"plugins", JSON::array({JSON::object({{"pluginId", "p"}}),
                                                     JSON::object({{"id", "a"}, {"name", ""}, {"comingSoon", true}}),
                                                     "junk"})}}));
    run(store->refreshApps(true));
    EXPECT_EQ(actions(), (QStringList{"listServers", "getCatalog"}));
    EXPECT_EQ(mcp()[1].second, JSON::array({JSON::object({{"language", "en"}})}));
    ASSERT_EQ(store->catalog().size(), 2);
    EXPECT_EQ(store->catalog()[0].id, "p");
    EXPECT_EQ(store->catalog()[0].name, "p");
    EXPECT_EQ(store->catalog()[0].title, "p");
    EXPECT_EQ(store->catalog()[1].name, "");
    EXPECT_EQ(store->catalog()[1].title, "a");
    EXPECT_EQ(store->catalogEntries().size(), 2);
    EXPECT_EQ(store->appsComingSoon(), (QSet<QString>{"stripe"}));

    // Second round, with the catalogue now fresh. One reply is enough, because a forced refresh
    // forces the server list and not the catalogue or the coming-soon list.
    backend->calls.clear();
    answerMcp(JSON::object({{"servers", JSON::array({})}}));
    run(store->refreshApps(true));
    EXPECT_EQ(actions(), QStringList{"listServers"}) << "fresh: only the server list";
    EXPECT_EQ(backend->count("api:apps"), 0);

    answerMcp(JSON::object({{"plugins", JSON::array({})}}));
    // Asking for the catalogue itself with force does read it again although it is fresh, and a
    // successful empty answer replaces the two entries held so far.
    run(store->loadCatalog(true));
    EXPECT_TRUE(store->catalog().isEmpty());
    EXPECT_TRUE(store->catalogEntries().isEmpty());

    store->resetAll();
    EXPECT_EQ(store->appsComingSoon().size(), 16) << "the reset brings the built-in list back";
}

// Concurrent catalogue reads join the one in flight. How a joiner takes a failure depends on its
// own force flag, not on that of the caller who started the read.
TEST_F(AppStoreApps, CatalogueReadersShareOneReadAndAForcedOneRetriesAFailure)
{
    // Holding the reply keeps the first read in flight, so the second call has something to join;
    // the single recorded request proves that it did.
    auto held = backend->hold("rpc:desktopMcp");
    auto first = launch(store->loadCatalog(true));
    auto second = launch(store->loadCatalog(false));
    settle();
    EXPECT_EQ(backend->count("rpc:desktopMcp"), 1);
    held->fail(GatewayError("down", true));
    settle();
    ASSERT_TRUE(first->done && second->done);
    EXPECT_FALSE(*first->value);
    EXPECT_FALSE(*second->value) << "an unforced caller takes the shared failure";

    auto again = backend->hold("rpc:desktopMcp");
    auto starter = launch(store->loadCatalog(true));
    // Lets the starter's request go out and take the held reply before the next answer is queued.
    // The later forced call is then surely a joiner, and the queued answer is left for its retry.
    settle();
    answerMcp(JSON::array({JSON::object({{"id", "gmail"}})}));
    auto forced = launch(store->loadCatalog(true));
    settle();
    again->fail(GatewayError("down", true));
    settle();
    ASSERT_TRUE(forced->done && *forced->value);
    EXPECT_EQ((*forced->value)->size(), 1) << "the forced joiner read once more";
    // One request from the first half, one from the starter and one from the joiner's retry. The
    // starter itself does not retry and ends without a value.
    EXPECT_EQ(backend->count("rpc:desktopMcp"), 3);
    ASSERT_TRUE(starter->done && !*starter->value);
}

// Looks apps up by the free text a caller may have: which catalogue entry it names, whether it is
// connected, and whether it is still to come.
TEST_F(AppStoreApps, TheThreeQuestions)
{
    load(JSON::object({{"servers", JSON::array({server("s1", "Notion", "connected"),
                                               server("s2", "calendar", "needs-auth"),
                                               server("s3", "Mail box", "connected", {{"pluginId", "gmail"}})})}}),
         JSON::array({JSON::object({{"id", "gmail"}, {"displayName", "Gmail"}, {"name", "google mail"}}),
                      JSON::object({{"id", "gmail2"}, {"displayName", "GMAIL"}}),
                      JSON::object({{"id", "cal"}, {"name", "Calendar"}}),
                      JSON::object({{"id", "tk"}, {"name", "Toolkit"}, {"composioToolkit", "Brex"}}),
                      JSON::object({{"id", "soon"}, {"comingSoon", true}})}));
    // The three lookups hit the id, the name "google mail" and a display name shared by two
    // entries, all regardless of case. A part of a name such as "mail" matches nothing.
    EXPECT_EQ(store->catalogApp("gmail")->id, "gmail");
    EXPECT_EQ(store->catalogApp("GOOGLE MAIL")->id, "gmail");
    EXPECT_EQ(store->catalogApp("GMail")->id, "gmail") << "the first match in catalogue order";
    EXPECT_FALSE(store->catalogApp("mail"));

    // The row's own name is compared without regard to case. "Gmail" matches no row name, since
    // that row is called "Mail box", and is found through its pluginId.
    EXPECT_TRUE(store->isAppConnected("notion"));
    EXPECT_TRUE(store->isAppConnected("Gmail")) << "through the row's plugin id";
    EXPECT_FALSE(store->isAppConnected("Calendar")) << "needs-auth is not connected";

    // "Microsoft To Do" and "microsoft_todo" are both accepted, so spacing, underscores and case
    // don't matter. "Toolkit" carries no flag of its own and qualifies through its
    // composioToolkit, while "soon" has the flag. In the next loop a key of mere punctuation and
    // an empty key match nothing.
    for (const char* key : {"Microsoft To Do", "TikTok", "microsoft_todo", "Toolkit", "soon"})
        EXPECT_TRUE(store->isAppComingSoon(key)) << key;
    for (const char* key : {"!!!", "", "Gmail", "unknown"})
        EXPECT_FALSE(store->isAppComingSoon(key)) << key;
}

// Follows connectApp down its three successful ways: install and sign in, already connected, and
// already signed in on the service's side.
TEST_F(AppStoreApps, AnOfferedAppIsInstalledThenSignedIn)
{
    load(JSON::object({{"servers", JSON::array({})}}),
         JSON::array({JSON::object({{"id", "gmail"}, {"displayName", "Gmail"}})}));
    answerMcp(JSON::object({{"servers", JSON::array({})}}));   // installEntry
    answerMcp(JSON("v1"));                                     // vendorServerIdForPlugin
    answerMcp(JSON::object({{"authorizationUrl", "https://auth.example.com/o?s=1"}}));
    const ConnectOutcome outcome = run(store->connectApp("Gmail"));
    // The attempt is not finished at this point: the outcome hands over the page to open together
    // with the plugin id "gmail", not the display name that was asked for.
    EXPECT_EQ(outcome, started({QUrl("https://auth.example.com/o?s=1"), QStringLiteral("gmail")}));
    const auto calls = mcp();
    ASSERT_EQ(calls.size(), 3);
    EXPECT_EQ(calls[0], std::pair(QStringLiteral("installEntry"), JSON::array({JSON::object({{"entryId", "gmail"}})})));
    EXPECT_EQ(calls[1], std::pair(QStringLiteral("vendorServerIdForPlugin"), JSON::array({"gmail"})));
    // The install answer listed no row, so the server id comes from vendorServerIdForPlugin, here
    // "v1", with the default account.
    EXPECT_EQ(calls[2], std::pair(QStringLiteral("authenticateServer"), JSON::array({"v1", "default", "connector_card"})));

    // A connected row connects without any call.
    rows(JSON::object({{"servers", JSON::array({server("s1", "Gmail", "connected")})}}));
    EXPECT_EQ(run(store->connectApp("gmail")), connected);
    EXPECT_TRUE(backend->calls.isEmpty());

    // Already signed in: the apps are read again.
    rows(JSON::object({{"servers", JSON::array({server("s1", "Gmail", "needs-auth")})}}));
    // This answer brings no page to open, so the outcome is connected at once. The list must be
    // read again because the stored row still says needs-auth.
    answerMcp(JSON::object({{"status", "already-authenticated"}}));
    answerMcp(JSON::object({{"servers", JSON::array({server("s1", "Gmail", "connected")})}}));
    EXPECT_EQ(run(store->connectApp("gmail")), connected);
    EXPECT_EQ(actions(), (QStringList{"authenticateServer", "listServers"}));
}

// Checks the way back from a failed sign-in: the server list is read first, and its rows decide
// whether the plugin just installed is removed again.
TEST_F(AppStoreApps, ARefusedAttemptRemovesWhatItInstalledUnlessTheAppShowsConnected)
{
    load(JSON::object({{"servers", JSON::array({})}}),
         JSON::array({JSON::object({{"id", "gmail"}, {"displayName", "Gmail"}})}));
    // An insecure page is no page: the attempt is refused and undone.
    answerMcp(JSON::object({{"servers", JSON::array({server("s9", "Gmail", "needs-auth", {{"pluginId", "gmail"}})})}}));
    // With no vendor id, the server is found through the installed row whose pluginId is "gmail".
    // That is why the sign-in request below names "s9".
    answerMcp(JSON());
    answerMcp(JSON::object({{"authorizationUrl", "http://auth.example.com/o"}}));
    // This list is read after the refusal. The row still needs signing in, so uninstallPlugin
    // follows, then one more list that confirms the row is gone.
    answerMcp(JSON::object({{"servers", JSON::array({server("s9", "Gmail", "needs-auth", {{"pluginId", "gmail"}})})}}));
    answerMcp(JSON::object({{"removed", true}}));
    answerMcp(JSON::object({{"servers", JSON::array({})}}));
    EXPECT_EQ(run(store->connectApp("gmail")), refused);
    EXPECT_EQ(store->problem(), QStringLiteral("gmail didn't connect. Try again."));
    EXPECT_EQ(actions(), (QStringList{"installEntry", "vendorServerIdForPlugin", "authenticateServer", "listServers",
                                      "uninstallPlugin", "listServers"}));
    EXPECT_EQ(mcp()[2].second, JSON::array({"s9", "default", "connector_card"}));
    EXPECT_EQ(mcp()[4].second, JSON::array({"gmail"}));
    EXPECT_TRUE(store->apps().isEmpty());

    // A failure of 300 characters is technical; connected by then, the
    // plugin stays.
    backend->calls.clear();
    // Same start, but the sign-in call itself fails and the list afterwards shows the row
    // connected. The outcome remains refused and the problem is still set, yet no uninstallPlugin
    // goes out.
    answerMcp(JSON::object({{"servers", JSON::array({})}}));
    answerMcp(JSON("v2"));
    backend->fail("rpc:desktopMcp", GatewayError(QString(300, u'x'), true));
    answerMcp(JSON::object({{"servers", JSON::array({server("v2", "Gmail", "connected", {{"pluginId", "gmail"}})})}}));
    EXPECT_EQ(run(store->connectApp("gmail")), refused);
    // The long text is not shown to the user; a general sentence replaces it. Short messages such
    // as "quota reached" in the next test are passed on word for word.
    EXPECT_EQ(store->problem(),
              QStringLiteral("gmail didn't connect: Pelmar isn’t available at the moment. Try again in a little while."));
    EXPECT_EQ(actions(), (QStringList{"installEntry", "vendorServerIdForPlugin", "authenticateServer", "listServers"}));

    // A message of the service is the reason.
    rows(JSON::object({{"servers", JSON::array({server("s1", "Slack", "needs-auth")})}}));
    answerMcp(JSON::object({{"authorizationUrl", ""}, {"message", "Slack is down"}}));
    EXPECT_EQ(run(store->connectApp("Slack")), refused);
    EXPECT_EQ(store->problem(), QStringLiteral("Slack didn't connect: Slack is down"));
    EXPECT_EQ(actions(), QStringList{"authenticateServer"}) << "nothing was installed, nothing removed";
}

TEST_F(AppStoreApps, InstallFailuresAndUnknownAppsAreRefused)
{
    load(JSON::object({{"servers", JSON::array({})}}), JSON::array({JSON::object({{"id", "gmail"}})}));
    // The failure goes to installEntry and "v1" to the vendor question, which is still asked. The
    // id is not used afterwards: no authenticateServer follows a failed install.
    backend->fail("rpc:desktopMcp", GatewayError("quota reached", true));
    answerMcp(JSON("v1"));
    EXPECT_EQ(run(store->connectApp("gmail")), refused);
    EXPECT_EQ(store->problem(), QStringLiteral("Couldn't add gmail: quota reached"));
    EXPECT_EQ(actions(), (QStringList{"installEntry", "vendorServerIdForPlugin"}));

    // Neither a row nor a catalogue entry matches this name, so there is nothing to install and
    // the message differs from that of a failed attempt.
    EXPECT_EQ(run(store->connectApp("Nowhere")), refused);
    EXPECT_EQ(store->problem(), QStringLiteral("Nowhere isn't in Pelmar's apps yet."));

    // After a reset even an app that was on offer a moment ago is refused.
    store->resetAll();
    EXPECT_EQ(run(store->connectApp("gmail")), refused);
}

TEST_F(AppStoreApps, ServerAndToolOperations)
{
    load(JSON::object({{"servers", JSON::array({})}}), JSON::array({}));
    // This row is decoded by hand and is not in the store, whose list is empty. The calls below
    // work from the row they are given: its id goes into the request and its name into the
    // message.
    const ConnectedApp row = *ConnectedApp::decode(server("s1", "Notion", "connected"));
    backend->fail("rpc:desktopMcp", GatewayError("nope", true));
    EXPECT_FALSE(run(store->signInURL(row)));
    EXPECT_EQ(store->problem(), QStringLiteral("Couldn't sign in to Notion: nope"));
    answerMcp(JSON::object({{"authorizationUrl", "https://notion.example/auth"}}));
    EXPECT_EQ(run(store->signInURL(row)), QUrl("https://notion.example/auth"));

    backend->calls.clear();
    backend->fail("rpc:desktopMcp", GatewayError("busy", true));
    // The list is read even though the removal failed, and that successful read does not wipe out
    // the problem the removal reported.
    answerMcp(JSON::object({{"servers", JSON::array({})}}));
    run(store->removeServer(row));
    EXPECT_EQ(store->problem(), QStringLiteral("Couldn't remove Notion: busy"));
    EXPECT_EQ(actions(), (QStringList{"removeServer", "listServers"})) << "read again anyway";
    EXPECT_EQ(mcp()[0].second, JSON::array({"s1"}));

    // An entry without a name is dropped even if it has a title, because toggleTool addresses a
    // tool by its name. Fields that were not sent stay unset.
    answerMcp(JSON::array({JSON::object({{"name", "search"}, {"description", "Finds"}, {"isDisabled", true}}),
                           JSON::object({{"title", "nameless"}})}));
    const QList<AppTool> tools = run(store->listServerTools("s1"));
    ASSERT_EQ(tools.size(), 1);
    EXPECT_EQ(tools[0], (AppTool{"search", std::nullopt, QStringLiteral("Finds"), true}));
    answerMcp(JSON::object({{"tools", JSON::array({})}}));
    EXPECT_TRUE(run(store->listServerTools("s1")).isEmpty());

    backend->calls.clear();
    backend->fail("rpc:desktopMcp", GatewayError("locked", true));
    // A failure gives no value at all, unlike the empty list returned after a reset at the end of
    // this test.
    EXPECT_FALSE(run(store->toggleTool("s1", "search")));
    EXPECT_EQ(store->problem(), QStringLiteral("Couldn't change search: locked"));
    settle();
    EXPECT_EQ(actions(), QStringList{"toggleMcpToolDisabled"}) << "no reload after a failure";
    // The request names the server and the tool but no wanted state, so sending it twice would not
    // be the same as sending it once.
    EXPECT_EQ(mcp()[0].second, JSON::array({JSON::object({{"serverId", "s1"}, {"toolName", "search"}})}));
    answerMcp(JSON::array({JSON::object({{"name", "search"}})}));
    EXPECT_EQ(run(store->toggleTool("s1", "search"))->size(), 1);
    // toggleTool returns the new tool list without waiting for the reload it starts, so the loop
    // has to run before listServers shows up among the calls.
    settle();
    EXPECT_EQ(actions().last(), "listServers") << "the reload runs on its own";

    store->resetAll();
    // Without a connection the toggle yields a present but empty list, the tool list is empty too,
    // and signInURL yields no value.
    EXPECT_EQ(run(store->toggleTool("s1", "search")), QList<AppTool>());
    EXPECT_TRUE(run(store->listServerTools("s1")).isEmpty());
    EXPECT_FALSE(run(store->signInURL(row)));
}

TEST_F(AppStoreApps, ListenerIntegrations)
{
    // The entry without a platform is skipped and "Slack" does not match, as the comparison heeds
    // case. The third entry is therefore the first match and, having no isConnected, decides on
    // false; the connected fourth one is not consulted.
    backend->answer("rpc:getListenerIntegrations",
                    JSON::object({{"integrations", JSON::array({JSON::object({}),
                                                                JSON::object({{"platform", "Slack"}, {"isConnected", true}}),
                                                                JSON::object({{"platform", "slack"}}),
                                                                JSON::object({{"platform", "slack"}, {"isConnected", true}})})}}));
    EXPECT_EQ(run(store->listenerConnected("slack")), false) << "only the first entry of the platform counts";
    EXPECT_EQ(backend->lastArgs("rpc:getListenerIntegrations"), JSON(JSON::Object()));
    backend->answer("rpc:getListenerIntegrations", JSON::object({{"integrations", "none"}}));
    EXPECT_EQ(run(store->listenerConnected("slack")), false);
    backend->fail("rpc:getListenerIntegrations", GatewayError("down", true));
    // Three answers are possible: true, false, and no value when the service could not be asked. A
    // malformed list, as just above, counts as false, and neither case raises a problem.
    EXPECT_EQ(run(store->listenerConnected("slack")), std::nullopt);
    EXPECT_FALSE(store->problem());

    struct Case {
        JSON answer;
        std::optional<QUrl> url;
    };
    // A link is accepted with an https scheme and a host. An empty string, plain http, another
    // scheme and a missing host all yield no link.
    const QList<Case> cases = {
        {JSON::object({{"url", "https://hooks.example.com/connect?p=slack"}}), QUrl("https://hooks.example.com/connect?p=slack")},
        {JSON::object({{"url", ""}}), std::nullopt},
        {JSON::object({{"url", "http://hooks.example.com/connect"}}), std::nullopt},
        {JSON::object({{"url", "javascript:alert(1)"}}), std::nullopt},
        {JSON::object({{"url", "https:///nohost"}}), std::nullopt},
    };
    for (const Case& c : cases) {
        backend->answer("rpc:getListenerConnectUrl", c.answer);
        EXPECT_EQ(run(store->listenerConnectURL("slack")), c.url) << c.answer.encodedData().toStdString();
    }
    // Unusable links are dropped without a message; it takes a failed request, as below, to set
    // the problem.
    EXPECT_FALSE(store->problem());
    EXPECT_EQ(backend->lastArgs("rpc:getListenerConnectUrl"), JSON::object({{"platform", "slack"}}));
    backend->fail("rpc:getListenerConnectUrl", GatewayError("gone", true));
    EXPECT_FALSE(run(store->listenerConnectURL("slack")));
    EXPECT_EQ(store->problem(), QStringLiteral("Couldn't open the link: gone"));
}

// One server may hold several accounts, each with a row of its own. Checks how rows are grouped by
// server and how a single account is renamed or removed.
TEST_F(AppStoreApps, AccountsOfOneServer)
{
    load(JSON::object({{"servers", JSON::array({server("s1", "Mail", "connected"),
                                               server("s1", "Mail", "connected", {{"accountKey", "work"}}),
                                               server("s2", "Docs", "connected")})}}),
         JSON::array({}));
    QStringList unique;
    for (const ConnectedApp& row : store->uniqueApps())
        unique.append(row.id());
    // uniqueApps keeps the first row of each server, so s1 appears through its default account and
    // the "work" row is left out.
    EXPECT_EQ(unique, (QStringList{QStringLiteral("s1\u001Fdefault"), QStringLiteral("s2\u001Fdefault")}));
    ASSERT_EQ(store->appRows("s1").size(), 2);
    EXPECT_EQ(store->appRows("s1")[1].accountKey, "work");

    // Kept as a copy because the rename further down reloads an empty server list, after which
    // appRows("s1") has no second row to take.
    const ConnectedApp work = store->appRows("s1")[1];
    // The new name is trimmed before it is judged: the first becomes "work", the current key, and
    // the second becomes empty. Neither is worth a request, whereas " team " is sent as "team".
    run(store->renameAccount(work, "  work \n"));
    run(store->renameAccount(work, "   "));
    EXPECT_TRUE(backend->calls.isEmpty());
    answerMcp(JSON::object({}));
    answerMcp(JSON::object({{"servers", JSON::array({})}}));
    run(store->renameAccount(work, " team "));
    EXPECT_EQ(mcp()[0], std::pair(QStringLiteral("renameAccount"),
                                  JSON::array({JSON::object({{"serverId", "s1"}, {"accountKey", "work"}, {"newAccountKey", "team"}})})));
    EXPECT_EQ(actions().last(), "listServers");

    backend->calls.clear();
    backend->fail("rpc:desktopMcp", GatewayError("no", true));
    run(store->removeAccount(work));
    EXPECT_EQ(store->problem(), QStringLiteral("Couldn't remove the account: no"));
    EXPECT_EQ(mcp()[0], std::pair(QStringLiteral("removeAccount"),
                                  JSON::array({JSON::object({{"serverId", "s1"}, {"accountKey", "work"}})})));
    EXPECT_EQ(actions().last(), "listServers");
}

// The demo's world, end to end through the store.
class AppStoreAppsDemo : public StoreFixture {};

// Here the store's requests meet a backend that keeps state, so connecting, toggling and removing
// must agree with one another without any queued replies.
TEST_F(AppStoreAppsDemo, ConnectingAndSwitchingToolsInTheDemo)
{
    const std::shared_ptr<AgentBackend> demo = makeDemoBackend({}, &time, &time);
    run(store->connect(demo));
    settle();
    run(store->loadApps(true));
    EXPECT_TRUE(store->isAppConnected("Gmail"));
    EXPECT_FALSE(store->isAppConnected("Slack"));
    EXPECT_EQ(run(store->connectApp("gmail")), connected);

    // The demo signs Slack in without a page to open, so the outcome is connected and not started,
    // and the row is there as soon as the call returns.
    EXPECT_EQ(run(store->connectApp("Slack")), connected);
    EXPECT_TRUE(store->isAppConnected("slack"));

    // value(0) gives a default row when the list is empty, so a missing server fails at the
    // pluginId check below instead of reading out of range.
    const ConnectedApp slack = store->appRows("demo-slack").value(0);
    ASSERT_EQ(slack.pluginId, QStringLiteral("slack"));
    const QList<AppTool> tools = run(store->listServerTools(slack.serverId));
    ASSERT_FALSE(tools.isEmpty());
    const auto toggled = run(store->toggleTool(slack.serverId, tools[0].name));
    ASSERT_TRUE(toggled);
    EXPECT_TRUE(toggled->at(0).isDisabled);

    run(store->removeServer(slack));
    EXPECT_FALSE(store->isAppConnected("slack"));
    EXPECT_FALSE(store->problem());
    store->resetAll();
    // Gives work that runs on its own, such as the reload after a toggle, a chance to end before
    // the test's objects go.
    settle();
}

} // namespace
