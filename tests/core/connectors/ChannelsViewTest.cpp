/*
 * Checks the list of messaging channels an agent can connect: how an answer is decoded, what each
 * row says, and how the calls behave. A decoded view pairs manifests, the platforms on offer, with
 * connections by platform name. Connect, refresh and disconnect answer with a whole new view, and
 * when that answer is late, failed or unreadable the channels are read again instead. The call
 * tests use a virtual clock, so time limits are reached by advancing it.
 */
#include "core/connectors/ChannelsView.h"
#include "core/gateway/GatewayError.h"
#include "core/wire/JSON.h"

#include "TestConnectorStore.h"

#include <gtest/gtest.h>

namespace ChannelsViewTests {

using namespace pelmar;
using namespace std::chrono_literals;
using test::TestConnectorStore;
using RowState = ChannelsView::RowState;

namespace {

JSON parse(const char* text)
{
    return JSON::parseText(QString::fromUtf8(text));
}

// For answers known to decode; value() throws on an unreadable one, so a broken sample fails its
// test.
ChannelsView view(const char* text)
{
    return ChannelsView::decode(parse(text)).value();
}

// Shared by the call tests as both the raw answer and, through view(), the expected result.
const char* const slackConnected =
    R"({"manifests":[{"platform":"slack","availability":"available"}],
        "connections":[{"platform":"slack","status":"connected","label":"#team"}]})";

class ChannelCallsTest : public ::testing::Test {
protected:
    // The store is constructed with this clock, so it has to be declared first.
    VirtualTime time;
    std::shared_ptr<TestConnectorStore> store = std::make_shared<TestConnectorStore>(time);

    void TearDown() override { test::settle(time); }
};

} // namespace

TEST(ChannelsView, DecodesOnlyAnswersWithBothLists)
{
    // Two empty lists are a readable answer, while a missing list or one of the wrong type makes
    // the whole answer unreadable.
    EXPECT_EQ(ChannelsView::decode(parse(R"({"manifests":[],"connections":[]})")), ChannelsView::empty());
    EXPECT_EQ(ChannelsView::decode(parse(R"({"manifests":[]})")), std::nullopt);
    EXPECT_EQ(ChannelsView::decode(parse(R"({"manifests":[],"connections":{}})")), std::nullopt);
    EXPECT_EQ(ChannelsView::decode(parse("[]")), std::nullopt);

    // Entries without a text platform are dropped one by one: the bare 3, the platform 7 and the
    // connection with only a status. Unknown fields such as "more" are ignored.
    const ChannelsView read = view(R"({"manifests":[{"platform":"x"},3,{"platform":7},
        {"platform":"slack","displayName":"Slack","blurb":"b","credentialLabel":"c","availability":"available","more":1}],
        "connections":[{"platform":"slack","status":"error","detail":"bad token"},{"status":"connected"},
        {"platform":"x","label":5}]})");
    ASSERT_EQ(read.manifests.size(), 2);
    // The defaults: the platform stands in for the display name, texts are empty, and a missing
    // availability counts as coming soon.
    EXPECT_EQ(read.manifests[0], (ChannelsView::Manifest{"x", "x", "", "", "coming-soon"}));
    EXPECT_EQ(read.manifests[1], (ChannelsView::Manifest{"slack", "Slack", "b", "c", "available"}));
    ASSERT_EQ(read.connections.size(), 2);
    EXPECT_EQ(read.connections[0], (ChannelsView::Connection{"slack", "", "error", QStringLiteral("bad token")}));
    // A label that is not text reads as empty, and a missing detail stays absent, which is not the
    // same as an empty one.
    EXPECT_EQ(read.connections[1], (ChannelsView::Connection{"x", "", "", std::nullopt}));
}

TEST(ChannelsView, RowStatesAndTheirWords)
{
    const ChannelsView bare = view(R"({"manifests":[{"platform":"x"}],"connections":[]})");
    const auto& onlyId = bare.manifests[0];
    EXPECT_EQ(bare.rowState(onlyId), RowState{RowState::ComingSoon{}});
    EXPECT_EQ(bare.rowState(onlyId).statusText(), QStringLiteral("Coming soon"));
    EXPECT_EQ(bare.detailLine(onlyId), QString());
    // A platform that is only coming soon, with no connection, does not count as content.
    EXPECT_FALSE(bare.hasContent());

    // Each platform covers one rule for choosing a row's state, with a connection where the rule
    // needs one; the order matters because row(i) looks manifests up by position.
    const ChannelsView read = view(R"({"manifests":[
        {"platform":"discord","availability":"available"},
        {"platform":"slack","availability":"available"},
        {"platform":"teams","availability":"available","blurb":"Chats"},
        {"platform":"matrix","availability":"available"},
        {"platform":"irc","availability":"coming-soon"},
        {"platform":"zulip","availability":"Available"}],
      "connections":[{"platform":"slack","status":"error"},{"platform":"slack","status":"connected"},
        {"platform":"teams","status":"error","detail":""},{"platform":"matrix","status":"Connected"},
        {"platform":"irc","status":"connected"}]})");
    const auto row = [&](int i) { return read.rowState(read.manifests[i]); };
    EXPECT_EQ(row(0), RowState{RowState::Available{}});
    EXPECT_EQ(row(0).statusText(), std::nullopt);
    // With no blurb of its own, a known platform gets a built-in line.
    EXPECT_EQ(read.detailLine(read.manifests[0]), QStringLiteral("Servers and DMs"));
    // The first of two connections decides.
    EXPECT_EQ(row(1), RowState{RowState::Error{}});
    EXPECT_EQ(row(1).statusText(), QStringLiteral("Needs attention"));
    // An error without a detail gets this stock line. The teams row has a detail that is present
    // but empty, and it is shown as it is.
    EXPECT_EQ(read.detailLine(read.manifests[1]), QStringLiteral("Couldn't connect"));
    EXPECT_EQ(row(2), RowState{RowState::Error{QString()}});
    EXPECT_EQ(read.detailLine(read.manifests[2]), QString());
    // Status words are case-sensitive: "Connected" is not "connected", so the row stays at
    // connecting.
    EXPECT_EQ(row(3), RowState{RowState::Connecting{}});
    EXPECT_EQ(row(3).statusText(), QStringLiteral("Connecting"));
    // Coming soon outranks a connection, even a connected one.
    EXPECT_EQ(row(4), RowState{RowState::ComingSoon{}});
    // "Available" with a capital still gives an available row, so availability is not held to the
    // exact word "available".
    EXPECT_EQ(row(5), RowState{RowState::Available{}});
    EXPECT_TRUE(read.hasContent());

    const ChannelsView slack = view(slackConnected);
    EXPECT_EQ(slack.rowState(slack.manifests[0]).statusText(), QStringLiteral("Connected"));
    EXPECT_EQ(slack.detailLine(slack.manifests[0]), QStringLiteral("#team"));
    const ChannelsView unnamed = view(R"({"manifests":[{"platform":"slack","availability":"available"}],
        "connections":[{"platform":"slack","status":"connected"}]})");
    // A connection without a label falls back to the platform's built-in line instead of leaving
    // the row blank.
    EXPECT_EQ(unnamed.detailLine(unnamed.manifests[0]), QStringLiteral("Channels and DMs"));
    // Any connection counts as content, even one whose platform has no manifest.
    EXPECT_TRUE(view(R"({"manifests":[{"platform":"x"}],"connections":[{"platform":"y"}]})").hasContent());
}

TEST(ChannelsView, CredentialTitles)
{
    const auto title = [](const char* platform, const char* label) {
        return ChannelsView::Manifest{platform, platform, "", label, "available"}.credentialTitle();
    };
    // Discord and Slack have fixed titles that ignore the label's wording. Elsewhere only the
    // first letter is raised, accented ones included, and the rest is kept, so "KEY" stays in
    // capitals. An empty label stays empty.
    EXPECT_EQ(title("discord", "token"), QStringLiteral("Bot token"));
    EXPECT_EQ(title("slack", "bot token"), QStringLiteral("App token and bot token"));
    EXPECT_EQ(title("teams", "app secret"), QStringLiteral("App secret"));
    EXPECT_EQ(title("teams", "\u00e9l\u00e8ve KEY"), QStringLiteral("\u00c9l\u00e8ve KEY"));
    EXPECT_EQ(title("teams", ""), QString());
    EXPECT_EQ(ChannelsView::noConnectorsText(), QStringLiteral("No connectors available."));
}

TEST_F(ChannelCallsTest, CallsSendTheirParametersAndReadTheWholeAnswer)
{
    store->fake->setFallback(QStringLiteral("rpc:connectChannel"), {parse(slackConnected)});
    store->fake->setFallback(QStringLiteral("rpc:refreshChannel"), {parse(slackConnected)});
    store->fake->setFallback(QStringLiteral("rpc:disconnectChannel"), {parse(R"({"manifests":[],"connections":[]})")});
    store->fake->answer(QStringLiteral("rpc:getAgentChannels"), parse(slackConnected));

    // The last argument allows waking the computer and selects the plain rpc call.
    EXPECT_EQ(test::run(ChannelsView::fetch(store, QStringLiteral("a1"), true)), view(slackConnected));
    EXPECT_EQ(store->fake->lastArgs(QStringLiteral("rpc:getAgentChannels")), JSON::object({{"id", "a1"}}));
    EXPECT_EQ(test::run(ChannelsView::connect(store, QStringLiteral("a1"), QStringLiteral("slack"),
                                              QStringLiteral("xoxb-1 xapp-2"))),
              view(slackConnected));
    // Both Slack tokens travel as one string; they are not split or reordered on the way.
    EXPECT_EQ(store->fake->lastArgs(QStringLiteral("rpc:connectChannel")),
              JSON::object({{"id", "a1"}, {"platform", "slack"}, {"token", "xoxb-1 xapp-2"}}));
    test::run(ChannelsView::refresh(store, QStringLiteral("a1"), QStringLiteral("slack")));
    EXPECT_EQ(store->fake->lastArgs(QStringLiteral("rpc:refreshChannel")),
              JSON::object({{"id", "a1"}, {"platform", "slack"}}));
    EXPECT_EQ(test::run(ChannelsView::disconnect(store, QStringLiteral("a1"), QStringLiteral("slack"))),
              ChannelsView::empty());
    // Four calls for four actions: a readable answer to a change is used directly, with no extra
    // read after it.
    EXPECT_EQ(store->fake->callNames(),
              (QStringList{"rpc:getAgentChannels", "rpc:connectChannel", "rpc:refreshChannel", "rpc:disconnectChannel"}));
}

TEST_F(ChannelCallsTest, FetchWithoutWakingUsesTheAwakeOnlyCall)
{
    // An agent that is asleep gives no view, and the fetch does not fall back to the call that
    // would wake it.
    store->fake->fail(QStringLiteral("rpcIfAwake:getAgentChannels"), GatewayError::asleep());
    EXPECT_EQ(test::run(ChannelsView::fetch(store, QStringLiteral("a1"), false)), std::nullopt);
    EXPECT_EQ(store->fake->callNames(), QStringList{QStringLiteral("rpcIfAwake:getAgentChannels")});

    store->dropBackend();
    EXPECT_EQ(test::run(ChannelsView::fetch(store, QStringLiteral("a1"), true)), std::nullopt);
    EXPECT_EQ(test::run(ChannelsView::connect(store, QStringLiteral("a1"), QStringLiteral("slack"), "t")),
              std::nullopt);
    // Without a backend neither the fetch nor the connect added a call.
    EXPECT_EQ(store->fake->calls.size(), 1);
}

TEST_F(ChannelCallsTest, ALateAnswerIsDroppedAndTheChannelsAreReadAgain)
{
    // The answer is due 100 ms after the 15 s limit, so the limit is reached first.
    store->fake->answer(QStringLiteral("rpc:connectChannel"), parse(slackConnected), 15100ms);
    store->fake->answer(QStringLiteral("rpc:getAgentChannels"),
                        parse(R"({"manifests":[{"platform":"slack"}],"connections":[]})"));
    auto outcome = test::launch(ChannelsView::connect(store, QStringLiteral("a1"), QStringLiteral("slack"), "t"));
    // Stops 1 ms short of the limit. Draining events lets pending work run, so "not done" shows
    // that the call is really still waiting; the next millisecond ends it.
    time.advance(14999ms);
    test::drainEvents();
    EXPECT_FALSE(outcome->done);
    time.advance(1ms);
    ASSERT_TRUE(test::waitUntil([&] { return outcome->done; }));
    // The change's own answer never came in time: what shows is a fresh read.
    ASSERT_TRUE(outcome->value);
    EXPECT_EQ(*outcome->value, view(R"({"manifests":[{"platform":"slack"}],"connections":[]})"));
    EXPECT_EQ(store->fake->callNames(), (QStringList{"rpc:connectChannel", "rpc:getAgentChannels"}));

    // A failed change and a failed read give none.
    store->fake->fail(QStringLiteral("rpc:disconnectChannel"), GatewayError(QStringLiteral("no"), true, 400));
    store->fake->fail(QStringLiteral("rpc:getAgentChannels"), GatewayError(QStringLiteral("no"), true, 400));
    EXPECT_EQ(test::run(ChannelsView::disconnect(store, QStringLiteral("a1"), QStringLiteral("slack"))),
              std::nullopt);
    // An unreadable answer to a change is unknown too.
    store->fake->answer(QStringLiteral("rpc:refreshChannel"), parse(R"({"manifests":[]})"));
    store->fake->answer(QStringLiteral("rpc:getAgentChannels"), parse(slackConnected));
    EXPECT_EQ(test::run(ChannelsView::refresh(store, QStringLiteral("a1"), QStringLiteral("slack"))),
              view(slackConnected));
}

TEST_F(ChannelCallsTest, AnAnswerInTimeWins)
{
    // At 14900 ms the answer comes 100 ms before the limit and is used.
    store->fake->answer(QStringLiteral("rpc:getAgentChannels"), parse(slackConnected), 14900ms);
    auto outcome = test::launch(ChannelsView::fetch(store, QStringLiteral("a1"), true));
    time.advance(14900ms);
    ASSERT_TRUE(test::waitUntil([&] { return outcome->done; }));
    // The outer optional says that the task finished, the inner one that it produced a view.
    EXPECT_EQ(outcome->value, std::optional<std::optional<ChannelsView>>(view(slackConnected)));
    // The timer is called off, not left to run out.
    test::drainEvents();
    EXPECT_EQ(time.sleeperCount(), 0);
}

} // namespace ChannelsViewTests
