/*
 * Runs the store against scripted backend replies and checks its copy of an agent's automations,
 * the computer facts it gives for a rebuild, and the one Disk Saver agent that callers share. The
 * tests start connected, with agent a1 and group g1 in the roster. They set a reply by method
 * name, run a store call or emit an event, then look at the store's state and at the requests
 * sent. Where timing matters, a reply is held before the call is launched, so that the request
 * stays open while something else happens.
 */
#include "StoreFixture.h"

#include "core/computer/BoxStatus.h"
#include "core/computer/RebuildInputs.h"
#include "core/gateway/GatewayError.h"
#include "core/routines/Routine.h"

namespace AppStoreRoutinesTests {

using namespace std::chrono_literals;
using namespace pelmar;
using namespace pelmar::test;

namespace {

class AppStoreRoutines : public StoreFixture {
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        // The roster reply has to be in place before connect(), so that a1 and the group g1 are
        // there to load.
        backend->answer("listAgents",
                        JSON::object({{"agents", JSON::array({agentJSON("a1", 3),
                                                              JSON::object({{"id", "g1"},
                                                                            {"name", "Team"},
                                                                            {"isGroup", true},
                                                                            {"memberIds", JSON::array({"a1"})}})})}}));
        connect();
    }

    static JSON routine(const QString& id, bool enabled)
    {
        return JSON::object({{"id", id}, {"name", id}, {"isEnabled", enabled}});
    }

    static JSON automations(std::initializer_list<JSON> list) { return JSON::object({{"automations", JSON::array(list)}}); }

    // Gives nullopt when the store holds no list for the agent, and an empty list when it holds
    // one without routines. The flags keep the store's order, so comparing them also checks how
    // many routines there are.
    std::optional<QList<bool>> enabledFlags(const QString& agentId) const
    {
        const auto list = store->routines(agentId);
        if (!list)
            return std::nullopt;
        QList<bool> flags;
        for (const Routine& r : *list)
            flags.append(r.isEnabled);
        return flags;
    }
};

} // namespace

TEST_F(AppStoreRoutines, AnEmptyListIsStoredAsEmpty)
{
    backend->answer("rpc:getAgentAutomations", JSON::object({{"automations", JSON::array({})}}));
    EXPECT_TRUE(run(store->getAgentAutomations("a1")));
    ASSERT_TRUE(store->routines("a1"));
    EXPECT_TRUE(store->routines("a1")->isEmpty());
    EXPECT_EQ(backend->lastArgs("rpc:getAgentAutomations"), JSON::object({{"id", "a1"}}));
}

TEST_F(AppStoreRoutines, AFailedSwitchPutsBackOnlyItsOwnCopy)
{
    backend->answer("rpc:getAgentAutomations", automations({routine("r1", true)}));
    run(store->getAgentAutomations("a1"));

    // Nothing else touches the list here, so the refused switch must end with r1 back at true.
    backend->fail("rpc:setAgentAutomationEnabled", GatewayError(QStringLiteral("no"), true));
    EXPECT_FALSE(run(store->setAgentAutomationEnabled("a1", "r1", false)));
    EXPECT_EQ(enabledFlags("a1"), QList<bool>{true}) << "put back";
    EXPECT_EQ(backend->lastArgs("rpc:setAgentAutomationEnabled"),
              JSON::object({{"id", "a1"}, {"automationId", "r1"}, {"isEnabled", false}}));

    // The request is held open this time, so the switched flag can be seen before any answer, and
    // a newer list can arrive in between.
    auto switching = backend->hold("rpc:setAgentAutomationEnabled");
    auto result = launch(store->setAgentAutomationEnabled("a1", "r1", false));
    settle();
    EXPECT_EQ(enabledFlags("a1"), QList<bool>{false}) << "shown at once";
    // The newer list has r1 at false and adds r2. Putting the whole old list back would show
    // {true}, and putting back r1's flag alone would show {true, true}; both differ from the
    // {false, true} expected below.
    backend->answer("rpc:getAgentAutomations", automations({routine("r1", false), routine("r2", true)}));
    run(store->getAgentAutomations("a1"));
    switching->fail(GatewayError(QStringLiteral("no"), true));
    settle();
    ASSERT_TRUE(result->done);
    EXPECT_FALSE(*result->value);
    EXPECT_EQ(enabledFlags("a1"), (QList<bool>{false, true})) << "the newer list stays";
}

TEST_F(AppStoreRoutines, ComputerFactsForTheRebuild)
{
    EXPECT_EQ(store->boxId("g1"), std::nullopt) << "a group chat has no computer";
    EXPECT_EQ(store->boxId("a1"), QStringLiteral("a1"));

    // The calls checked below take no agent id, so a1 is made the open chat first.
    store->setOpenChat(QStringLiteral("a1"));
    // Only the JSON boolean true counts. The text "true", the number 1 and a default JSON value do
    // not.
    const struct {
        JSON flag;
        bool available;
    } cases[] = {{JSON(true), true}, {JSON("true"), false}, {JSON(1), false}, {JSON(), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flag.encodedData().toStdString());
        // The cases share one store and true comes first, so the second case also shows that an
        // unusable flag replaces an earlier true.
        emit(BackendEvent::Computer{
            JSON::object({{"agentId", "a1"}, {"state", "running"}, {"imageUpdateAvailable", c.flag}})});
        EXPECT_EQ(store->imageUpdateAvailable(), c.available);
        // The rebuild inputs hold either true or nothing; false does not occur in them.
        EXPECT_EQ(store->rebuildInputs().imageUpdateAvailable,
                  c.available ? std::optional(true) : std::nullopt);
    }
}

TEST_F(AppStoreRoutines, TheDiskSaverIsCreatedOnceForAllCallers)
{
    // Holding the creation keeps it open while the second caller arrives, so the two calls really
    // overlap.
    auto creating = backend->hold("rpc:createAgent");
    auto first = launch(store->ensureDiskSaver());
    auto second = launch(store->ensureDiskSaver());
    settle();
    EXPECT_EQ(backend->count("rpc:createAgent"), 1);
    const JSON sent = backend->lastArgs("rpc:createAgent");
    EXPECT_EQ(*sent.find(u"name"), JSON("Disk Saver"));
    EXPECT_EQ(*sent.find(u"purpose"), JSON("disk-saver"));
    // The roster with ds is set before the creation is answered, so that a roster read after the
    // creation finds the new agent.
    backend->answer("listAgents", JSON::object({{"agents", JSON::array({agentJSON("a1", 3),
                                                                        JSON::object({{"id", "ds"},
                                                                                      {"name", "Disk Saver"},
                                                                                      {"purpose", "disk-saver"}})})}}));
    creating->answer(JSON::object({{"agent", JSON::object({{"id", "ds"}})}}));
    settle();
    ASSERT_TRUE(first->done && second->done);
    // The outer optional tells whether the launched call has given a value, the inner one whether
    // there is an agent id.
    EXPECT_EQ(first->value, std::optional<std::optional<QString>>(QStringLiteral("ds")));
    EXPECT_EQ(second->value, first->value);
    EXPECT_EQ(run(store->ensureDiskSaver()), QStringLiteral("ds")) << "the roster's Disk Saver";
    EXPECT_EQ(backend->count("rpc:createAgent"), 1);
}

TEST_F(AppStoreRoutines, AFailedDiskSaverCreationIsNotLeftRunning)
{
    // Once the first attempt has failed, the next call must send a request of its own, which makes
    // two creations in all.
    backend->fail("rpc:createAgent", GatewayError(QStringLiteral("no"), true));
    EXPECT_EQ(run(store->ensureDiskSaver()), std::nullopt);
    backend->answer("rpc:createAgent", JSON::object({{"agent", JSON::object({{"id", "ds"}})}}));
    EXPECT_EQ(run(store->ensureDiskSaver()), QStringLiteral("ds"));
    EXPECT_EQ(backend->count("rpc:createAgent"), 2);
}

TEST_F(AppStoreRoutines, DiskPressureIsAnsweredOncePerEpisode)
{
    store->setFollowsRebuild(true);
    const auto pressure = [](JSON level) { return BackendEvent::DiskPressure{JSON::object({{"level", level}})}; };
    emit(pressure(JSON(90)));
    EXPECT_EQ(backend->count("rpc:createAgent"), 0) << "a level that is not a text is no episode";

    const JSON withSaver = JSON::object(
        {{"agents", JSON::array({agentJSON("a1", 3), JSON::object({{"id", "ds"}, {"purpose", "disk-saver"}})})}});
    backend->answer("listAgents", withSaver);
    // "high" and "critical" come with no end between them, so they belong to one episode and lead
    // to one creation.
    emit(pressure(JSON("high")));
    emit(pressure(JSON("critical")));
    EXPECT_EQ(backend->count("rpc:createAgent"), 1) << "the first episode makes the Disk Saver, once";
    ASSERT_TRUE(store->diskSaverAgent());

    // An event without a level ends the episode, so the next "high" starts a new one. As ds is in
    // the roster by now, it is asked for an audit and no second agent is made.
    emit(BackendEvent::DiskPressure{std::nullopt});
    emit(pressure(JSON("high")));
    EXPECT_EQ(backend->count("rpc:requestDiskSaverAudit"), 1) << "a new episode asks the idle one for an audit";
    EXPECT_EQ(backend->lastArgs("rpc:requestDiskSaverAudit"), JSON::object({{"id", "ds"}}));
    EXPECT_EQ(backend->count("rpc:createAgent"), 1);
    EXPECT_EQ(store->diskPressureLevel(), QStringLiteral("high"));
}

} // namespace AppStoreRoutinesTests
