#include "core/routines/RoutineWords.h"

#include "DemoFixture.h"

#include <QRegularExpression>

namespace DemoRoutinesTests {

using namespace pelmar;
using namespace pelmar::test;

namespace {

class DemoRoutines : public DemoFixture {
protected:
    JSON call(const QString& method, JSON args) { return rpc(method, args.setting("id", "helpdesk")); }
};

TEST_F(DemoRoutines, EmptySpecMakesADailyRoutine)
{
    const JSON list = call("createAgentAutomation", JSON::object({{"spec", JSON::object({})}}));
    ASSERT_EQ(list.arrayValue()->size(), 1);
    const JSON routine = *list.element(0);
    EXPECT_TRUE(QRegularExpression("^r-[0-9a-f]{6}$").match(*routine.value(u"id")->stringValue()).hasMatch());
    EXPECT_EQ(routine.value(u"name"), JSON("Routine"));
    EXPECT_EQ(routine.value(u"prompt"), JSON(""));
    EXPECT_EQ(routine.value(u"trigger"), JSON::object({{"type", "cron"}, {"schedule", "0 9 * * *"}}));
    EXPECT_EQ(routine.value(u"schedule"), JSON("0 9 * * *"));
    EXPECT_EQ(routine.value(u"triggerDescription"), JSON(RoutineWords::summary("0 9 * * *")));
    EXPECT_EQ(routine.value(u"isEnabled"), JSON(true));
    EXPECT_EQ(routine.value(u"createdAt"), JSON(start));
    EXPECT_EQ(routine.value(u"runs"), JSON::array({}));
    EXPECT_EQ(test::run(demo->getAgentAutomations("helpdesk")), *list.arrayValue());
    // Routine calls announce nothing.
    EXPECT_TRUE(events().isEmpty());
}

TEST_F(DemoRoutines, TriggerRowsAreWordedTogether)
{
    const JSON trigger = JSON::object(
        {{"type", "group"},
         {"listeners", JSON::array({JSON::object({{"type", "cron"}, {"schedule", "0 9 * * 1"}}),
                                    JSON::object({{"type", "slack"}, {"channel", "ops"}, {"match", "mention"}})})}});
    const JSON routine =
        *call("createAgentAutomation", JSON::object({{"spec", JSON::object({{"trigger", trigger}})}})).element(0);
    const QString description = *routine.value(u"triggerDescription")->stringValue();
    const QString schedule = RoutineWords::summary("0 9 * * 1");
    EXPECT_TRUE(description.startsWith(schedule + " or ")) << description.toStdString();
    const QChar slackFirst = description.at(schedule.size() + 4);
    EXPECT_TRUE(slackFirst.isLower()) << description.toStdString();
    EXPECT_EQ(routine.value(u"schedule"), JSON("0 9 * * 1"));

    const JSON listenerOnly = *call("createAgentAutomation",
                                    JSON::object({{"spec", JSON::object({{"trigger", JSON::object({{"type", "slack"}})}})}}))
                                   .element(1);
    EXPECT_EQ(listenerOnly.value(u"schedule"), JSON());
    EXPECT_FALSE(listenerOnly.value(u"triggerDescription")->stringValue()->isEmpty());
}

TEST_F(DemoRoutines, AnAgentHoldsAtMostFiftyRoutines)
{
    for (int i = 0; i < 50; ++i)
        call("createAgentAutomation", JSON::object({{"spec", JSON::object({{"name", i}})}}));
    const JSON full = call("createAgentAutomation", JSON::object({{"spec", JSON::object({{"name", "51st"}})}}));
    EXPECT_EQ(full.arrayValue()->size(), 50);
    EXPECT_EQ(full.element(49)->value(u"name"), JSON(49));
    // No spec, no routine.
    EXPECT_EQ(rpc("createAgentAutomation", JSON::object({{"id", "researcher"}})), JSON::array({}));
}

TEST_F(DemoRoutines, RunsKeepTheNewestTwenty)
{
    const JSON created = *call("createAgentAutomation", JSON::object({{"spec", JSON::object({})}})).element(0);
    const JSON id = *created.value(u"id");
    for (int i = 0; i < 25; ++i) {
        time.advance(std::chrono::milliseconds(1000));
        EXPECT_EQ(call("runAgentAutomationNow", JSON::object({{"automationId", id}})), JSON());
    }
    const JSON runs = *test::run(demo->getAgentAutomations("helpdesk")).first().value(u"runs");
    ASSERT_EQ(runs.arrayValue()->size(), 20);
    const JSON newest = *runs.element(0);
    EXPECT_EQ(newest.value(u"startedAt"), JSON(start + 25'000));
    EXPECT_EQ(newest.value(u"finishedAt"), JSON(start + 26'200));
    EXPECT_EQ(newest.value(u"trigger"), JSON("manual"));
    EXPECT_EQ(newest.value(u"status"), JSON("ok"));
    EXPECT_EQ(runs.element(19)->value(u"startedAt"), JSON(start + 6'000));
    EXPECT_EQ(call("runAgentAutomationNow", JSON::object({{"automationId", "nothing"}})), JSON());
}

TEST_F(DemoRoutines, UpdateKeepsIdCreationAndRuns)
{
    const JSON id = *call("createAgentAutomation", JSON::object({{"spec", JSON::object({})}})).element(0)->value(u"id");
    call("runAgentAutomationNow", JSON::object({{"automationId", id}}));
    time.advance(std::chrono::milliseconds(5000));
    const JSON updated =
        *call("updateAgentAutomation",
              JSON::object({{"automationId", id},
                            {"spec", JSON::object({{"name", "Weekly"}, {"isEnabled", false},
                                                   {"trigger", JSON::object({{"type", "cron"}, {"schedule", "0 8 * * 5"}})}})}}))
             .element(0);
    EXPECT_EQ(updated.value(u"id"), id);
    EXPECT_EQ(updated.value(u"createdAt"), JSON(start));
    EXPECT_EQ(updated.value(u"runs")->arrayValue()->size(), 1);
    EXPECT_EQ(updated.value(u"name"), JSON("Weekly"));
    EXPECT_EQ(updated.value(u"schedule"), JSON("0 8 * * 5"));
    EXPECT_EQ(updated.value(u"isEnabled"), JSON(false));

    EXPECT_EQ(call("setAgentAutomationEnabled", JSON::object({{"automationId", id}})).element(0)->value(u"isEnabled"),
              JSON(true));
    EXPECT_EQ(call("setAgentAutomationEnabled", JSON::object({{"automationId", id}, {"isEnabled", false}}))
                  .element(0)
                  ->value(u"isEnabled"),
              JSON(false));
    EXPECT_EQ(call("deleteAgentAutomation", JSON::object({{"automationId", id}})), JSON::array({}));
}

TEST_F(DemoRoutines, ListingCoversEveryAgent)
{
    call("createAgentAutomation", JSON::object({{"spec", JSON::object({})}}));
    const JSON all = rpc("listAllAutomations");
    ASSERT_EQ(all.arrayValue()->size(), 2);
    QStringList agents;
    const JSON::Array items = *all.arrayValue();
    for (const JSON& row : items)
        agents.append(*row.value(u"agentId")->stringValue());
    agents.sort();
    EXPECT_EQ(agents, QStringList({"helpdesk", "pelmar"}));
    const JSON seeded = *rpc("getAgentAutomations", JSON::object({{"agentId", "pelmar"}})).element(0);
    EXPECT_EQ(seeded.value(u"id"), JSON("demo-monday-launch-check"));
    EXPECT_EQ(seeded.value(u"schedule"), JSON("0 9 * * 1"));
    EXPECT_EQ(seeded.value(u"triggerDescription"), JSON("Every Monday at 9:00 AM"));
}

} // namespace

} // namespace DemoRoutinesTests
