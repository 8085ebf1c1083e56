#include "core/search/SearchCalls.h"

#include "core/demo/DemoFactory.h"
#include "core/gateway/GatewayError.h"
#include "core/search/Jump.h"

#include "core/store/StoreFixture.h"

namespace SearchCallsTests {

using namespace std::chrono_literals;
using namespace pelmar;
using namespace pelmar::test;

namespace {

class SearchCallsTest : public StoreFixture {
protected:
    static JSON pageWithOlder(const QList<Entry>& entries, qint64 before)
    {
        return page(entries).setting("nextBeforeSeq", before);
    }
};

} // namespace

TEST_F(SearchCallsTest, WithoutABackend)
{
    EXPECT_TRUE(run(SearchCalls::isGlobalSearchEnabled(*store)));
    EXPECT_TRUE(run(SearchCalls::searchAgents(*store, "x")).isEmpty());
    EXPECT_FALSE(run(SearchCalls::isAgentNetworkEnabled(*store, true)));
}

TEST_F(SearchCallsTest, StoreKeepsTheLinksOfEveryChatUntilATranscriptChanges)
{
    const auto message = [](const QString& id, const QString& text, double time) {
        return Entry(id, "message", JSON::object({{"content", text}, {"timestampMs", time}}));
    };
    EXPECT_TRUE(store->links().isEmpty());
    store->setTranscript("a", {message("1", "[notes](https://a.org/n)", 5)}, false);
    store->setTranscript("b", {message("2", " https://b.org ", 9)}, false);
    const QList<LinkHit> links = store->links();
    ASSERT_EQ(links.size(), 2);
    EXPECT_EQ(links[0].url, "https://b.org");
    EXPECT_EQ(links[1].label, "notes");
    EXPECT_EQ(store->links(), links);
    store->setTranscript("a", {message("1", "[notes](https://a.org/n)", 5), message("3", "https://c.org", 20)},
                         false);
    EXPECT_EQ(store->links().first().url, "https://c.org");
}

TEST_F(SearchCallsTest, GlobalSearchAnswers)
{
    connect();
    const struct {
        const char* answer;
        bool enabled;
    } cases[] = {{"false", false}, {R"({"enabled":false})", false}, {R"({"enabled":"no"})", true},
                 {"{}", true},     {"0", true}};
    for (const auto& c : cases) {
        backend->answer("rpc:isGlobalSearchEnabled", JSON::parseText(c.answer));
        EXPECT_EQ(run(SearchCalls::isGlobalSearchEnabled(*store)), c.enabled) << c.answer;
    }
    backend->fail("rpc:isGlobalSearchEnabled", GatewayError("down", false));
    EXPECT_TRUE(run(SearchCalls::isGlobalSearchEnabled(*store)));
}

TEST_F(SearchCallsTest, HitsDecodeInOrderAndFailuresPassOn)
{
    connect();
    backend->answer("rpc:searchAgents",
                    JSON::parseText(R"([{"agentId":"a","entryId":"1"},{"agentId":"","entryId":"2"},
                                        {"agentId":"b","entryId":"3","role":"user"}])"));
    const QList<MessageHit> hits = run(SearchCalls::searchAgents(*store, " q "));
    ASSERT_EQ(hits.size(), 2);
    EXPECT_EQ(hits[1].id(), "b/3");
    EXPECT_TRUE(hits[1].fromPerson);
    EXPECT_EQ(backend->lastArgs("rpc:searchAgents"), JSON::object({{"query", " q "}}));

    backend->answer("rpc:searchMedia", JSON::object({{"files", JSON::array({})}}));
    EXPECT_TRUE(run(SearchCalls::searchMedia(*store, "q")).isEmpty());
    backend->fail("rpc:searchMedia", GatewayError("down", false));
    EXPECT_THROW(run(SearchCalls::searchMedia(*store, "q")), GatewayError);
    backend->fail("rpc:listAllAutomations", GatewayError("down", false));
    EXPECT_TRUE(run(SearchCalls::listAllAutomations(*store)).isEmpty());
}

TEST_F(SearchCallsTest, CommandChecks)
{
    connect();
    backend->answer("rpc:isAgentNetworkEnabled", JSON::object({{"enabled", true}}));
    EXPECT_TRUE(run(SearchCalls::isAgentNetworkEnabled(*store, true)));
    backend->answer("rpc:isAgentNetworkEnabled", JSON::object({{"enabled", "yes"}}));
    EXPECT_FALSE(run(SearchCalls::isAgentNetworkEnabled(*store, true)));

    backend->answer("rpc:getAgentChannels",
                    JSON::parseText(R"({"manifests":[{"availability":"available"}],"connections":[]})"));
    EXPECT_TRUE(run(SearchCalls::getAgentChannels(*store, "a", false)));
    backend->answer("rpc:getAgentChannels", JSON::parseText(R"({"manifests":[{"availability":"soon"}]})"));
    EXPECT_FALSE(run(SearchCalls::getAgentChannels(*store, "a", false)));
    EXPECT_EQ(backend->lastArgs("rpcAwake:getAgentChannels"), JSON::object({{"id", "a"}}));
}

TEST_F(SearchCallsTest, LoadUntilPagesWithinItsCount)
{
    backend->answer("listAgents", roster({"a1"}));
    connect();
    backend->answer("transcriptPage", pageWithOlder({message("m9", 90)}, 9));
    run(store->fetchTranscript("a1"));
    backend->answer("transcriptPage", pageWithOlder({message("m8", 80)}, 8));
    backend->answer("transcriptPage", pageWithOlder({message("m7", 70)}, 7));
    const int before = backend->count("transcriptPage");
    EXPECT_FALSE(run(SearchCalls::loadUntil(*store, "m6", "a1", 2, 30, time, time)));
    EXPECT_EQ(backend->count("transcriptPage") - before, 2);
    // Held already: no page is loaded.
    EXPECT_TRUE(run(SearchCalls::loadUntil(*store, "m8", "a1", 20, 30, time, time)));
    EXPECT_EQ(backend->count("transcriptPage") - before, 2);
}

TEST_F(SearchCallsTest, LoadUntilGivesUpOnAChatThatNeverArrives)
{
    connect();
    auto outcome = launch(SearchCalls::loadUntil(*store, "m1", "nowhere", 20, 30, time, time));
    time.advance(29s);
    drainEvents();
    EXPECT_FALSE(outcome->done);
    time.advance(2s);
    drainEvents();
    ASSERT_TRUE(outcome->done);
    EXPECT_EQ(outcome->value, false);
}

TEST_F(SearchCallsTest, DemoWorldSearchFeedsThePalette)
{
    std::shared_ptr<AgentBackend> demo = makeDemoBackend({}, &time, &time);
    run(store->connect(demo));
    settle();
    EXPECT_TRUE(run(SearchCalls::isGlobalSearchEnabled(*store)));
    const QList<MessageHit> hits = run(SearchCalls::searchAgents(*store, "the"));
    ASSERT_FALSE(hits.isEmpty());
    EXPECT_TRUE(run(SearchCalls::searchAgents(*store, "  ")).isEmpty());
    EXPECT_FALSE(run(SearchCalls::listAllAutomations(*store)).isEmpty());

    Jump::Sources sources;
    sources.agents = store->agents();
    sources.messages = hits;
    const QList<Jump::Row> rows = Jump::rows(sources, SearchTab::Messages, "the");
    EXPECT_EQ(rows.size(), hits.size());
    store.reset();
    demo.reset();
}

} // namespace SearchCallsTests
