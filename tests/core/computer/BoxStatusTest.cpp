#include "core/computer/BoxStatus.h"

#include <gtest/gtest.h>

namespace BoxStatusTests {

using namespace pelmar;

namespace {

BoxStatus decoded(const JSON& value)
{
    auto status = BoxStatus::decode(value);
    if (!status) {
        ADD_FAILURE() << "not decoded";
        return {};
    }
    return *status;
}

} // namespace

TEST(BoxStatus, OnlyObjectsDecode)
{
    EXPECT_FALSE(BoxStatus::decode(JSON::array({})));
    EXPECT_FALSE(BoxStatus::decode(JSON("running")));
    EXPECT_FALSE(BoxStatus::decode(JSON()));
}

TEST(BoxStatus, EmptyObjectIsAbsentAndOffUnlessStarting)
{
    const BoxStatus status = decoded(JSON::object({}));
    EXPECT_EQ(status, (BoxStatus{std::nullopt, "absent", std::nullopt, std::nullopt, std::nullopt, JSON::object({})}));
    EXPECT_EQ(computerPhase(status, false), ComputerPhase::off);
    EXPECT_EQ(computerPhase(status, true), ComputerPhase::starting);
    EXPECT_EQ(computerPhase(std::nullopt, false), ComputerPhase::off);
}

TEST(BoxStatus, ReadsFieldsLeniently)
{
    BoxStatus status = decoded(JSON::object({{"agentId", ""}, {"state", 3}, {"vncUrl", 7}, {"other", "kept"}}));
    EXPECT_FALSE(status.agentId);
    EXPECT_EQ(status.state, "absent");
    EXPECT_FALSE(status.vncUrl);
    EXPECT_EQ(status.raw.find(u"other")->stringValue(), "kept");

    status = decoded(JSON::object({{"agentId", "a1"}, {"pull", JSON::object({{"percent", "40"}})}}));
    EXPECT_EQ(status.agentId, "a1");
    EXPECT_FALSE(status.pullPercent);
    EXPECT_TRUE(status.isPulling());
}

TEST(BoxStatus, PhaseRules)
{
    struct Case {
        const char* name;
        JSON value;
        bool ensuring;
        ComputerPhase phase;
    };
    const JSON running = JSON::object({{"state", "running"}, {"vncUrl", "wss://box/screen"}});
    const Case cases[] = {
        {"running with a screen", running, false, ComputerPhase::running},
        {"running without a screen address", JSON::object({{"state", "running"}, {"vncUrl", ""}}), false,
         ComputerPhase::local},
        {"running outranks a start", running, true, ComputerPhase::running},
        {"a pull outranks running", running.setting("pull", JSON::object({{"percent", 40}})), false,
         ComputerPhase::pulling},
        {"an empty pull is a pull", JSON::object({{"pull", JSON::object({})}}), false, ComputerPhase::pulling},
        {"pull true is a pull", JSON::object({{"pull", true}}), false, ComputerPhase::pulling},
        {"pull null is none", JSON::object({{"pull", nullptr}}), false, ComputerPhase::off},
        {"hibernated", JSON::object({{"state", "hibernated"}}), false, ComputerPhase::sleeping},
        {"a start outranks hibernated", JSON::object({{"state", "hibernated"}}), true, ComputerPhase::starting},
        {"Running is not running", JSON::object({{"state", "Running"}}), false, ComputerPhase::off},
    };
    for (const Case& c : cases)
        EXPECT_EQ(computerPhase(BoxStatus::decode(c.value), c.ensuring), c.phase) << c.name;
}

TEST(BoxStatus, RunningWithEmptyAddressKeepsItButHasNoScreen)
{
    const BoxStatus status = decoded(JSON::object({{"state", "running"}, {"vncUrl", ""}}));
    EXPECT_EQ(status.vncUrl, "");
    EXPECT_FALSE(status.screenURL());
    const BoxStatus pulling = decoded(JSON::object(
        {{"state", "running"}, {"vncUrl", "wss://x"}, {"pull", JSON::object({{"percent", 40}})}}));
    EXPECT_EQ(pulling.pullPercent, 40);
    EXPECT_EQ(pulling.screenURL(), "wss://x");
}

TEST(BoxStatus, HandoffNeedsARequestId)
{
    EXPECT_FALSE(BoxStatus::Handoff::decode(JSON::object({{"requestId", ""}})));
    EXPECT_FALSE(BoxStatus::Handoff::decode(JSON::object({{"requestId", 5}})));
    EXPECT_FALSE(BoxStatus::Handoff::decode(JSON("r1")));
    EXPECT_EQ(BoxStatus::Handoff::decode(JSON::object({{"requestId", "r1"}, {"instruction", 4}})),
              (BoxStatus::Handoff{"r1", "", std::nullopt}));
    // A handoff that does not decode leaves the rest of the status alone.
    const BoxStatus status = decoded(JSON::object({{"state", "running"}, {"handoff", "nonsense"}}));
    EXPECT_FALSE(status.handoff);
    EXPECT_EQ(status.state, "running");
}

TEST(BoxStatus, SnapshotOnlyAsABoundedPictureDataURL)
{
    auto snapshot = [](const QString& url) {
        auto handoff = BoxStatus::Handoff::decode(JSON::object({{"requestId", "r"}, {"snapshotDataUrl", url}}));
        return handoff ? handoff->snapshotDataUrl : std::optional<QString>(QStringLiteral("no handoff"));
    };
    EXPECT_EQ(snapshot("data:image/png;base64,iVBORw0KGgo="), "data:image/png;base64,iVBORw0KGgo=");
    EXPECT_TRUE(snapshot("data:image/webp;base64,UklGR"));
    EXPECT_FALSE(snapshot("data:text/html;base64,PHNjcmlwdD4="));
    EXPECT_FALSE(snapshot("https://example.com/shot.png"));
    EXPECT_FALSE(snapshot(" data:image/png;base64,AA"));
    EXPECT_FALSE(snapshot("data:image/svg+xml;base64,PHN2Zz4="));
    EXPECT_FALSE(snapshot(""));

    const QString prefix = QStringLiteral("data:image/jpeg;base64,");
    const QString atCap = prefix + QString(maxSnapshotDataUrl - prefix.size(), u'A');
    EXPECT_TRUE(snapshot(atCap));
    EXPECT_FALSE(snapshot(atCap + u'A'));
}

TEST(BoxStatus, PhaseRawValues)
{
    EXPECT_EQ(computerPhaseFromRaw(u"running"), ComputerPhase::running);
    EXPECT_FALSE(computerPhaseFromRaw(u"Running"));
    EXPECT_FALSE(computerPhaseFromRaw(u""));
    for (auto phase : {ComputerPhase::pulling, ComputerPhase::off})
        EXPECT_EQ(computerPhaseFromRaw(rawValue(phase)), phase);
}

} // namespace BoxStatusTests
