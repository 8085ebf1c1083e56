/*
 * Checks the plugin and skill calls at the level of their JSON: what is sent for each method and
 * how each answer is read. Catalog and server methods share one remote method that takes an action
 * name and positional arguments, whereas skill methods each have a remote method of their own.
 * Answers are queued on the fake backend and used up in call order, so a test that queues several
 * must make its calls in the same order. The second half follows the setup agent from finding or
 * creating one, through the roster refresh, to sending its instructions, and shows which failures
 * keep the new agent.
 */
#include "core/agents/Agent.h"
#include "core/common/AppLanguage.h"
#include "core/gateway/GatewayError.h"
#include "core/plugins/PluginCalls.h"
#include "core/plugins/SetupAgentStore.h"
#include "core/wire/TransportError.h"
#include "support/EventLoop.h"
#include "support/FakeBackend.h"
#include "support/GatewayFixture.h"

#include <gtest/gtest.h>

namespace PluginCallsTests {

using namespace pelmar;
using test::FakeBackend;

namespace {

JSON parse(const char* text)
{
    return JSON::parseText(QString::fromUtf8(text));
}

// Builds the envelope the shared method expects. The arguments form an array even when there is
// one or none, so an action without arguments carries an empty array.
JSON action(const char* name, JSON::Array args)
{
    return JSON::object({{QStringLiteral("action"), QString::fromUtf8(name)}, {QStringLiteral("args"), JSON(args)}});
}

class PluginCallsTest : public ::testing::Test {
protected:
    std::shared_ptr<FakeBackend> fake = std::make_shared<FakeBackend>();
    PluginCalls calls{fake};

    JSON lastAction() const { return fake->lastArgs(QStringLiteral("rpc:desktopMcp")); }
    // Queues one answer; calling it several times before the first request scripts that many
    // requests in a row.
    void answer(const char* json) { fake->answer(QStringLiteral("rpc:desktopMcp"), parse(json)); }
};

// Leaves the source reference unset unless one is given, since matching a skill to its plugin
// depends on that field.
AgentSkill skill(const QString& id, std::optional<QString> sourceRef = std::nullopt)
{
    AgentSkill s;
    s.id = id;
    s.source = QStringLiteral("plugin");
    s.sourceRef = std::move(sourceRef);
    return s;
}

} // namespace

TEST_F(PluginCallsTest, CatalogActionsSendTheirArgumentsInPlace)
{
    // The language goes out with a hyphen although the setting uses an underscore. The override is
    // static, so it is cleared right after the call to keep it from reaching other tests.
    AppLanguage::setOverride(QStringLiteral("pt_BR"));
    test::run(calls.getCatalog());
    AppLanguage::setOverride(std::nullopt);
    EXPECT_EQ(lastAction(), action("getCatalog", {JSON::object({{"language", "pt-BR"}})}));

    test::run(calls.listEffectivePlugins());
    EXPECT_EQ(lastAction(), action("listEffectivePlugins", {}));
    test::run(calls.listServers());
    EXPECT_EQ(lastAction(), action("listServers", {}));
    test::run(calls.listServerTools("s1"));
    EXPECT_EQ(lastAction(), action("listServerTools", {"s1"}));
    // The call takes the tool first and the server second, two plain texts that are easy to swap;
    // the named keys in the expected object catch that.
    test::run(calls.toggleMcpToolDisabled("tool", "s1"));
    EXPECT_EQ(lastAction(), action("toggleMcpToolDisabled", {JSON::object({{"serverId", "s1"}, {"toolName", "tool"}})}));
    test::run(calls.resolvePluginLogo("https://x/i.png"));
    EXPECT_EQ(lastAction(), action("resolvePluginLogo", {"https://x/i.png"}));
    test::run(calls.vendorServerIdForPlugin("p"));
    EXPECT_EQ(lastAction(), action("vendorServerIdForPlugin", {"p"}));
    test::run(calls.authenticateServer("s1", PluginServer::defaultAccountKey()));
    EXPECT_EQ(lastAction(), action("authenticateServer", {"s1", "default"}));
    test::run(calls.removeServer("s1"));
    EXPECT_EQ(lastAction(), action("removeServer", {"s1"}));
    test::run(calls.uninstallPlugin("p"));
    EXPECT_EQ(lastAction(), action("uninstallPlugin", {"p"}));

    // The values object is sent even when empty, but the team flag appears in the request just
    // when it is true.
    test::run(calls.installEntry("p", {}, false));
    EXPECT_EQ(lastAction(), action("installEntry", {JSON::object({{"entryId", "p"}, {"values", JSON::Object()}})}));
    test::run(calls.installEntry("p", {{"token", "sk-1"}}, true));
    EXPECT_EQ(lastAction(), action("installEntry", {JSON::object({{"entryId", "p"},
                                                                  {"values", JSON::object({{"token", "sk-1"}})},
                                                                  {"hasTeamConfiguredVariables", true}})}));
    test::run(calls.updatePluginInstall("p", {{"region", "eu"}}));
    EXPECT_EQ(lastAction(), action("updatePluginInstall", {JSON::object({{"pluginId", "p"},
                                                                         {"values", JSON::object({{"region", "eu"}})}})}));
    // Ten actions sent once each, two installs and one update: 13 requests, so no call above was
    // sent twice.
    EXPECT_EQ(fake->count(QStringLiteral("rpc:desktopMcp")), 13);
}

TEST_F(PluginCallsTest, CatalogAnswersOfEitherShapeDecodeAlike)
{
    // A bare array and an object with a plugins array must read the same. A pluginId serves where
    // id is missing, a row with neither is dropped, and a plugins value that is not an array gives
    // an empty list.
    answer(R"([{"id":"a"},{"name":"no id"},{"pluginId":"b"}])");
    answer(R"({"plugins":[{"id":"a"},{"name":"no id"},{"pluginId":"b"}]})");
    answer(R"({"plugins":{"id":"a"}})");
    const QList<PluginEntry> bare = test::run(calls.getCatalog());
    ASSERT_EQ(bare.size(), 2);
    EXPECT_EQ(test::run(calls.getCatalog()), bare);
    EXPECT_TRUE(test::run(calls.getCatalog()).isEmpty());
}

TEST_F(PluginCallsTest, AnswerShapes)
{
    // No value means the answer held no server list, while an empty list means there are no
    // servers. Callers can tell the two apart, so an unexpected answer need not wipe the rows
    // already shown.
    EXPECT_EQ(PluginCalls::decodeServers(parse(R"({"x":1})")), std::nullopt);
    EXPECT_EQ(PluginCalls::decodeServers(parse("{}")), std::nullopt);
    EXPECT_EQ(PluginCalls::decodeServers(parse(R"({"servers":{}})")), std::nullopt);
    EXPECT_EQ(PluginCalls::decodeServers(parse("[]")), QList<PluginServer>{});
    EXPECT_EQ(PluginCalls::decodeServers(parse(R"({"servers":[{"id":"s"},{"id":""}]})"))->size(), 1);
    EXPECT_EQ(PluginCalls::decodeServers(parse(R"([{"id":"s"}])"))->size(), 1);

    // A server kept because it belongs to the team was not removed, yet the request is settled and
    // needs no further attempt.
    const auto teamKept = PluginCalls::Removal::decode(parse(R"({"removed":false,"reason":"team-server"})"));
    EXPECT_FALSE(teamKept.removed);
    EXPECT_TRUE(teamKept.isSettled());
    // The text "true" is not accepted as a boolean, so this reads like an empty answer and is not
    // settled.
    const auto stringTrue = PluginCalls::Removal::decode(parse(R"({"removed":"true"})"));
    EXPECT_EQ(stringTrue, PluginCalls::Removal{});
    EXPECT_FALSE(stringTrue.isSettled());
    // The server rows come nested under state here, and they are handed on with the result so that
    // no separate listing is needed.
    const auto withRows = PluginCalls::Removal::decode(parse(R"({"removed":true,"state":{"servers":[{"id":"s"}]}})"));
    EXPECT_TRUE(withRows.isSettled());
    ASSERT_TRUE(withRows.servers);
    EXPECT_EQ(withRows.servers->size(), 1);
    EXPECT_EQ(PluginCalls::Removal::decode(parse("[1]")), PluginCalls::Removal{});

    // The four answers match the four calls below in order. A logo may come as a bare text or
    // under src, a src that is not text gives none, and an empty text is passed on as an empty
    // text.
    answer(R"("data:image/png;base64,AA")");
    answer(R"({"src":"https://cdn/x.png"})");
    answer(R"({"src":3})");
    answer(R"("")");
    EXPECT_EQ(test::run(calls.resolvePluginLogo("u")), QStringLiteral("data:image/png;base64,AA"));
    EXPECT_EQ(test::run(calls.resolvePluginLogo("u")), QStringLiteral("https://cdn/x.png"));
    EXPECT_EQ(test::run(calls.resolvePluginLogo("u")), std::nullopt);
    EXPECT_EQ(test::run(calls.resolvePluginLogo("u")), QString());

    // Unlike a logo, an empty vendor id counts as no id.
    answer(R"("")");
    answer(R"("vendor-1")");
    EXPECT_EQ(test::run(calls.vendorServerIdForPlugin("p")), std::nullopt);
    EXPECT_EQ(test::run(calls.vendorServerIdForPlugin("p")), QStringLiteral("vendor-1"));

    answer(R"({"removed":true})");
    EXPECT_TRUE(test::run(calls.removeServer("s")).removed);
    // A tool without a name is dropped, and a missing description becomes an empty text.
    answer(R"([{"name":"t","isDisabled":true},{"title":"no name"}])");
    EXPECT_EQ(test::run(calls.toggleMcpToolDisabled("t", "s")), (QList<PluginTool>{{"t", std::nullopt, "", true}}));
    answer(R"({"tools":[]})");
    EXPECT_TRUE(test::run(calls.listServerTools("s")).isEmpty());
}

TEST_F(PluginCallsTest, SkillMethods)
{
    // Rows without a usable name keep their place as empty texts, so three blocked plugins still
    // count as three.
    fake->answer("rpc:getPluginSyncStatus", parse(R"({"authBlocked":[{"pluginName":"A"},{},"B"]})"));
    EXPECT_EQ(test::run(calls.getPluginSyncStatus()), (QStringList{"A", "", ""}));
    EXPECT_EQ(fake->lastArgs("rpc:getPluginSyncStatus"), JSON(JSON::Object()));
    fake->answer("rpc:getPluginSyncStatus", parse(R"({"authBlocked":{}})"));
    EXPECT_TRUE(test::run(calls.getPluginSyncStatus()).isEmpty());

    // With a plugin id the result is the number of rows carrying that id, here 2 of 4; the bare
    // text "p" is not a row. Without an id the result is 0 even though a row came back, and the
    // request carries no arguments in the last call.
    fake->answer("rpc:syncPluginSkills", parse(R"([{"pluginId":"p"},{"pluginId":"q"},{"pluginId":"p"},"p"])"));
    fake->answer("rpc:syncPluginSkills", parse(R"([{"pluginId":"p"}])"));
    EXPECT_EQ(test::run(calls.syncPluginSkills(QStringLiteral("p"))), 2);
    EXPECT_EQ(test::run(calls.syncPluginSkills()), 0);
    EXPECT_EQ(fake->count("rpc:syncPluginSkills"), 2);
    EXPECT_EQ(fake->lastArgs("rpc:syncPluginSkills"), JSON(JSON::Object()));

    fake->answer("rpc:getAgentWorkflows", parse(R"([{"id":"k","name":"K"},{"name":"no id"}])"));
    EXPECT_EQ(test::run(calls.getAgentWorkflows("agent-1")).size(), 1);
    EXPECT_EQ(fake->lastArgs("rpc:getAgentWorkflows"), JSON::object({{"id", "agent-1"}}));

    test::run(calls.setAgentWorkflowEnabled(skill("k"), false, "agent-1"));
    EXPECT_EQ(fake->lastArgs("rpc:setAgentWorkflowEnabled"),
              JSON::object({{"id", "agent-1"}, {"workflowId", "k"}, {"isEnabled", false}}));

    // An object around the list is not accepted for this method, so the result is no value. The
    // delete below answers with a bare empty array and gives an empty list instead.
    fake->answer("rpc:updateAgentWorkflow", parse(R"({"workflows":[]})"));
    // Name and description are trimmed, but the body goes out unchanged because its leading blanks
    // and line breaks may matter.
    EXPECT_EQ(test::run(calls.updateAgentWorkflow(skill("k"), " \n Name\n", "  When  ", "  body \n", "agent-1")),
              std::nullopt);
    EXPECT_EQ(fake->lastArgs("rpc:updateAgentWorkflow"),
              JSON::object({{"id", "agent-1"},
                            {"workflowId", "k"},
                            {"spec", JSON::object({{"name", "Name"}, {"description", "When"}, {"body", "  body \n"}})}}));
    fake->answer("rpc:deleteAgentWorkflow", parse("[]"));
    EXPECT_EQ(test::run(calls.deleteAgentWorkflow("k", "agent-1")), QList<AgentSkill>{});
}

TEST_F(PluginCallsTest, WorkflowSpecCarriesTriggerAndSource)
{
    AgentSkill withBoth = skill("k", QStringLiteral("https://src/k"));
    // A trigger that is set to null is different from one that is not set: it is sent as null,
    // while the skills in the test above leave the key out.
    withBoth.trigger = JSON();
    EXPECT_EQ(PluginCalls::workflowSpec(withBoth, "n", "d", "b"),
              JSON::object({{"name", "n"}, {"description", "d"}, {"body", "b"},
                            {"trigger", JSON()}, {"sourceRef", "https://src/k"}}));
}

TEST_F(PluginCallsTest, DeletingAPluginsSkillsGoesOnAfterAFailure)
{
    PluginEntry entry{.id = "p"};
    // The third skill has no source. It must not pair up with skill 2 below, which has none
    // either; two missing references are not a match.
    entry.skills = QList<PluginEntry::Skill>{{"a", "", QStringLiteral("https://src/a")},
                                             {"b", "", QStringLiteral("https://src/b")},
                                             {"c", "", std::nullopt}};
    const QList<AgentSkill> skills{skill("1", QStringLiteral("https://src/b")), skill("2"),
                                   skill("3", QStringLiteral("https://src/a")),
                                   skill("4", QStringLiteral("https://other"))};
    // Matches are returned in the order of the agent's skills, 1 then 3, although the plugin lists
    // their sources the other way round.
    EXPECT_EQ(PluginCalls::pluginWorkflows(entry, skills), (QList<AgentSkill>{skills[0], skills[2]}));

    // Without an agent id there is nowhere to delete from, and a plugin whose skills have no
    // sources matches nothing, so neither call sends a request.
    test::run(calls.deletePluginWorkflows(entry, skills, std::nullopt));
    PluginEntry noSources{.id = "q"};
    noSources.skills = QList<PluginEntry::Skill>{{"c", "", std::nullopt}};
    test::run(calls.deletePluginWorkflows(noSources, skills, QStringLiteral("agent-1")));
    EXPECT_EQ(fake->count("rpc:deleteAgentWorkflow"), 0);

    // One refusal and one lost connection cover both error types. Each deletion is still tried,
    // and neither failure reaches the caller.
    fake->fail("rpc:deleteAgentWorkflow", GatewayError("nope", true, 404, QStringLiteral("deleteAgentWorkflow")));
    fake->fail("rpc:deleteAgentWorkflow", TransportError(TransportError::Kind::ConnectionLost, "dropped"));
    EXPECT_NO_THROW(test::run(calls.deletePluginWorkflows(entry, skills, QStringLiteral("agent-1"))));
    EXPECT_EQ(fake->argsOf("rpc:deleteAgentWorkflow"),
              (QList<JSON>{JSON::object({{"id", "agent-1"}, {"workflowId", "1"}}),
                           JSON::object({{"id", "agent-1"}, {"workflowId", "3"}})}));
}

// Refusals from the gateway and failures of the connection keep their type, text and status, so a
// caller can still tell them apart.
TEST_F(PluginCallsTest, FailuresReachTheCallerUnchanged)
{
    fake->fail("rpc:desktopMcp", GatewayError("Catalog offline", true, 409, QStringLiteral("desktopMcp")));
    try {
        test::run(calls.getCatalog());
        FAIL() << "no failure";
    } catch (const GatewayError& error) {
        EXPECT_EQ(error.message(), u"Catalog offline");
        EXPECT_EQ(error.status(), 409);
    }
    fake->fail("rpc:getAgentWorkflows", TransportError(TransportError::Kind::TimedOut, "slow"));
    EXPECT_THROW(test::run(calls.getAgentWorkflows("a")), TransportError);
    fake->fail("rpc:desktopMcp", TransportError(TransportError::Kind::CannotConnect, "down"));
    EXPECT_THROW(test::run(calls.installEntry("p", {{"k", "v"}}, false)), TransportError);
}

TEST_F(PluginCallsTest, AuthorizationUrlOnlyForTheBrowserSafeAddresses)
{
    auto url = [](const char* address) {
        return PluginCalls::authorizationUrl(
            JSON::object({{"status", "started"}, {"authorizationUrl", QString::fromUtf8(address)}}));
    };
    // An https address is accepted for an outside host, while plain http passes for the loopback
    // address and is turned down for example.com. Other schemes and an empty text give no address.
    EXPECT_EQ(url("https://auth.example.com/authorize?state=s"), QUrl("https://auth.example.com/authorize?state=s"));
    EXPECT_EQ(url("http://127.0.0.1:8787/cb"), QUrl("http://127.0.0.1:8787/cb"));
    EXPECT_EQ(url("file:///etc/passwd"), std::nullopt);
    EXPECT_EQ(url("http://example.com/a"), std::nullopt);
    EXPECT_EQ(url("javascript:alert(1)"), std::nullopt);
    EXPECT_EQ(url(""), std::nullopt);
    // A value that is not text is treated as missing rather than converted.
    EXPECT_EQ(PluginCalls::authorizationUrl(JSON::object({{"authorizationUrl", 3}})), std::nullopt);
}

namespace {

// The store's part in a setup-agent start: its backend and a roster read
// that goes through the backend, so a test can hold it.
class FakeStore : public SetupAgentStore {
public:
    // Left empty it stands for a signed-out person, because the store then returns no backend.
    std::shared_ptr<FakeBackend> fake;
    int refreshes = 0;

    std::shared_ptr<AgentBackend> backend() const override { return fake; }
    QCoro::Task<> refreshRoster() override
    {
        // Counted before the wait, so a refresh that fails still shows up in the count.
        ++refreshes;
        auto task = fake->listAgents();
        co_await std::move(task);
    }
};

} // namespace

TEST(PluginSetupAgent, FindsTheFirstAgentOfItsExactPurpose)
{
    auto agent = [](const QString& id, std::optional<QString> purpose) {
        Agent a;
        a.id = id;
        a.purpose = std::move(purpose);
        return a;
    };
    // The purpose must match letter for letter, so agent 1 with its capitals is passed over.
    // Agents 3 and 4 both fit and the earlier one is taken.
    const QList<Agent> roster{agent("1", QStringLiteral("Plugin-Auth")), agent("2", std::nullopt),
                              agent("3", QStringLiteral("plugin-auth")), agent("4", QStringLiteral("plugin-auth"))};
    EXPECT_EQ(PluginCalls::findSetupAgent(roster)->id, u"3");
    EXPECT_FALSE(PluginCalls::findSetupAgent(roster.first(2)));
}

TEST(PluginSetupAgent, CreationReadsTheNewAgentsId)
{
    auto fake = std::make_shared<FakeBackend>();
    PluginCalls calls(fake);
    // The nested id comes first, but an empty one counts as missing and the top-level id is used:
    // top for the first answer, inner for the second.
    fake->answer("rpc:createAgent", parse(R"({"agent":{"id":""},"id":"top"})"));
    fake->answer("rpc:createAgent", parse(R"({"agent":{"id":"inner"},"id":"top"})"));
    EXPECT_EQ(test::run(calls.createSetupAgent()), u"top");
    EXPECT_EQ(test::run(calls.createSetupAgent()), u"inner");
    EXPECT_EQ(fake->lastArgs("rpc:createAgent"),
              JSON::object({{"name", "Plugin Setup"},
                            {"description",
                             "Sets up git credentials on Pelmar's computer so installed plugins can be fetched."},
                            {"purpose", "plugin-auth"},
                            {"isIntroductionSuppressed", true}}));
    // An answer with no id at all becomes a gateway failure made on this side. It counts as a
    // refusal but has no status, since the request itself was answered.
    fake->answer("rpc:createAgent", parse("{}"));
    try {
        test::run(calls.createSetupAgent());
        FAIL() << "no failure";
    } catch (const GatewayError& error) {
        EXPECT_EQ(error.message(), u"gateway createAgent failed: no agent in the answer");
        EXPECT_EQ(error.method(), QStringLiteral("createAgent"));
        EXPECT_TRUE(error.refused());
        EXPECT_EQ(error.status(), std::nullopt);
        EXPECT_FALSE(error.resting());
    }
}

TEST(PluginSetupAgent, PromptIsTheFiveSentences)
{
    const QString prompt = PluginCalls::setupAgentPrompt();
    EXPECT_TRUE(prompt.startsWith(u"Some of my installed plugins can't be fetched. Their content lives"));
    EXPECT_TRUE(prompt.contains(QString::fromUtf8("your computer — the machine Shell and Read act on, not mine — has")));
    EXPECT_TRUE(prompt.contains(u"run `gh auth login` there, then `gh auth setup-git` so"));
    EXPECT_TRUE(prompt.endsWith(u"tell me whether it worked. Don't change my repositories or any other credentials."));
    // Two blanks in a row would mean that the sentences were joined badly.
    EXPECT_EQ(prompt.count(u"  "), 0);
}

TEST(PluginSetupAgent, StartWithoutBackendCallsNothing)
{
    FakeStore store;
    // The result carries words for the person in place of an agent id, and the roster is left
    // alone.
    EXPECT_EQ(test::run(PluginCalls::startSetupAgent(store)),
              (PluginCalls::SetupStart{std::nullopt, QStringLiteral("Sign in to Pelmar first.")}));
    EXPECT_EQ(store.refreshes, 0);
}

TEST(PluginSetupAgent, FailedCreationGivesPlainWordsAndNoFurtherCalls)
{
    FakeStore store;
    store.fake = std::make_shared<FakeBackend>();
    // The first start gets an answer without an id, whose technical message is replaced by general
    // words. The second is refused with a sentence meant for people, and that one is shown as it
    // is.
    store.fake->answer("rpc:createAgent", parse("{}"));
    store.fake->fail("rpc:createAgent", GatewayError("You have reached your agent limit.", true, 403));
    const QString unavailable = QString::fromUtf8("Pelmar isn’t available at the moment. Try again in a little while.");
    EXPECT_EQ(test::run(PluginCalls::startSetupAgent(store)), (PluginCalls::SetupStart{std::nullopt, unavailable}));
    EXPECT_EQ(test::run(PluginCalls::startSetupAgent(store)),
              (PluginCalls::SetupStart{std::nullopt, QStringLiteral("You have reached your agent limit.")}));
    EXPECT_EQ(store.refreshes, 0);
    EXPECT_EQ(store.fake->count("sendPrompt"), 0);
}

TEST(PluginSetupAgent, InstructionsGoOnlyAfterTheRosterHoldsTheAgent)
{
    FakeStore store;
    store.fake = std::make_shared<FakeBackend>();
    store.fake->answer("rpc:createAgent", parse(R"({"agent":{"id":"setup-1"}})"));
    // Holding the roster read stops the start at the point between creation and instructions,
    // where the order can be observed.
    const auto roster = store.fake->hold("listAgents");
    const auto outcome = test::launch(PluginCalls::startSetupAgent(store));
    ASSERT_TRUE(test::waitUntil([&] { return roster->reached(); }));
    // Gives a prompt that does not wait for the roster the chance to go out, so the zero below
    // means something.
    test::drainEvents();
    EXPECT_EQ(store.fake->count("sendPrompt"), 0);
    roster->answer(JSON(JSON::Array()));
    ASSERT_TRUE(test::waitUntil([&] { return outcome->done; }));
    EXPECT_EQ(outcome->value, (PluginCalls::SetupStart{QStringLiteral("setup-1"), std::nullopt}));
    // The complete list of calls proves the order and also that nothing was sent twice.
    EXPECT_EQ(store.fake->callNames(), (QStringList{"rpc:createAgent", "listAgents", "sendPrompt"}));
    EXPECT_EQ(store.fake->lastArgs("sendPrompt"),
              JSON::object({{"agentId", "setup-1"},
                            {"prompt", PluginCalls::setupAgentPrompt()},
                            {"attachments", JSON::Array()},
                            {"isFork", false}}));
}

TEST(PluginSetupAgent, FailedInstructionsKeepTheAgent)
{
    FakeStore store;
    store.fake = std::make_shared<FakeBackend>();
    store.fake->answer("rpc:createAgent", parse(R"({"id":"setup-2"})"));
    store.fake->answer("rpc:createAgent", parse(R"({"id":"setup-3"})"));
    // One roster failure is queued, for the first start, and two prompt failures, one for each.
    // The second start reports the busy message, so the first must have used up the blank one: it
    // sent its prompt although the roster read had failed.
    store.fake->fail("listAgents", TransportError(TransportError::Kind::ConnectionLost, "gone"));
    store.fake->fail("sendPrompt", GatewayError("   ", true, 400));
    store.fake->fail("sendPrompt", GatewayError("The agent is busy.", true, 409));
    const QString unavailable = QString::fromUtf8("Pelmar isn’t available at the moment. Try again in a little while.");
    // The agent exists by this time, so its id is returned together with the error text. A blank
    // message is no help to anyone and is replaced by the general words.
    EXPECT_EQ(test::run(PluginCalls::startSetupAgent(store)),
              (PluginCalls::SetupStart{QStringLiteral("setup-2"), unavailable}));
    EXPECT_EQ(test::run(PluginCalls::startSetupAgent(store)),
              (PluginCalls::SetupStart{QStringLiteral("setup-3"), QStringLiteral("The agent is busy.")}));
    EXPECT_EQ(store.refreshes, 2);
}

} // namespace PluginCallsTests
