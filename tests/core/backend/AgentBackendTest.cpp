/*
 * Runs the default implementations of AgentBackend against a backend that overrides little more
 * than it must, then compares the answers with the calls that backend recorded. Some defaults
 * answer on their own, with an empty value, a rejection or a PelmarAPIError, and must leave the
 * record empty. Others forward to one overridden operation, which notes its name and arguments for
 * the test to check. Tasks are driven to their end by test::run, so each expectation sees a
 * finished call.
 */
#include "core/account/PelmarAPIError.h"
#include "core/backend/AgentBackend.h"

#include "support/EventLoop.h"
#include "support/FakeBackend.h"

#include <gtest/gtest.h>

namespace AgentBackendTests {

using namespace pelmar;

namespace {

// A backend with only the operations that have no default: the rest is
// the interface's own behaviour.
class MinimalBackend : public AgentBackend {
public:
    // Written by openAgentTail, sendPrompt, createAgent and rpc alone. An empty list therefore
    // proves that none of these four ran; the other overrides leave no trace.
    QStringList calls;
    JSON createdWith;
    QList<Entry> page;

    QCoro::Task<QList<Agent>> listAgents() override { co_return QList<Agent>(); }
    // Returns whatever the test put in page with a fixed 5 beside it, so a default that forwards
    // here can be recognised by both values.
    QCoro::Task<TranscriptPage> openAgentTail(QString agentId) override
    {
        calls.append(QStringLiteral("openAgentTail ") + agentId);
        co_return TranscriptPage{page, 5};
    }
    QCoro::Task<> sendPrompt(QString agentId, QString prompt, QList<AttachmentRef> attachments, SendOptions options,
                             std::optional<QString> clientNonce) override
    {
        calls.append(QStringLiteral("sendPrompt"));
        sent = options;
        nonce = clientNonce;
        co_return;
    }
    QCoro::Task<> setAgentUnread(QString) override { co_return; }
    using AgentBackend::createAgent;
    // The using-declaration above is needed because an override with this name would otherwise
    // hide the longer createAgent overloads of the base class.
    QCoro::Task<QString> createAgent(QString name, std::optional<QString> avatarShape) override
    {
        calls.append(QStringLiteral("createAgent"));
        createdWith = JSON::object({{"name", name}, {"avatarShape", avatarShape}});
        co_return QStringLiteral("new-1");
    }
    QCoro::Task<QString> createGroup(QString, QStringList) override { co_return QString(); }
    QCoro::Task<> respondToWidget(QString, QString, QString) override { co_return; }
    QCoro::Task<> updateAgent(QString, QString, QString, QString) override { co_return; }
    QCoro::Task<QList<JSON>> getAgentAutomations(QString) override { co_return QList<JSON>(); }
    BackendEventStream events() override { return BackendEventStream(Channel<BackendEvent>(), CancelToken()); }
    std::shared_ptr<CallEngine> call() const override { return nullptr; }
    // Echoes the parameters, so a test can tell that a forwarding default changed neither the
    // arguments nor the result.
    QCoro::Task<JSON> rpc(QString method, JSON params) override
    {
        calls.append(QStringLiteral("rpc ") + method);
        co_return params;
    }
    QCoro::Task<JSON> callAPI(QString, std::optional<QString>, std::optional<JSON>) override { co_return JSON(); }
    QCoro::Task<ScreenState> ensureZezidudBox(QString) override { co_return ScreenState(); }

    SendOptions sent;
    // Starts with a value so that finding nullopt later proves sendPrompt was reached and given no
    // nonce.
    std::optional<QString> nonce = QStringLiteral("unset");
};

Entry entry(const QString& id)
{
    // The result is dereferenced unchecked, so the id must be one that Entry::fromJSON accepts.
    return *Entry::fromJSON(JSON::object({{"id", id}, {"kind", "message"}}));
}

// Hands the caught error back by value so that several fields can be checked. If nothing is
// thrown, the test is marked as failed but goes on with a placeholder of status -1.
template <typename T>
PelmarAPIError apiFailure(QCoro::Task<T>&& task)
{
    try {
        test::run(std::move(task));
    } catch (const PelmarAPIError& error) {
        return error;
    }
    ADD_FAILURE() << "expected a PelmarAPIError";
    return PelmarAPIError(QString(), -1);
}

} // namespace

TEST(AgentBackendDefaults, PagesAndTailsComeFromTheOpenTail)
{
    MinimalBackend backend;
    backend.page = {entry("e1"), entry("e2"), entry("e3")};

    // A cursor such as 12 asks for older entries, which the default answers with an empty page and
    // no call. Only nullopt, the newest page, goes to openAgentTail.
    EXPECT_EQ(test::run(backend.transcriptPage("a1", 12)), TranscriptPage());
    EXPECT_TRUE(backend.calls.isEmpty());
    EXPECT_EQ(test::run(backend.transcriptPage("a1", std::nullopt)), (TranscriptPage{backend.page, 5}));
    EXPECT_EQ(backend.calls, QStringList({"openAgentTail a1"}));

    struct Case {
        qint64 limit;
        QStringList ids;
    };
    // The limit counts from the newest end and keeps the order: 2 of e1, e2, e3 gives e2, e3. A
    // limit above the size gives everything, and zero or less gives nothing.
    for (const Case& c : QList<Case>{{2, {"e2", "e3"}}, {10, {"e1", "e2", "e3"}}, {0, {}}, {-4, {}}}) {
        QStringList ids;
        for (const Entry& e : test::run(backend.getAgentTranscriptTail("a1", c.limit)))
            ids.append(e.id);
        EXPECT_EQ(ids, c.ids) << c.limit;
    }
}

TEST(AgentBackendDefaults, CreateAgentOverloadsFallToTheSmallest)
{
    MinimalBackend backend;
    // Title, description and voice are dropped on the way down; just the name and the shape reach
    // the two-argument override.
    EXPECT_EQ(test::run(backend.createAgent("Ann", "Chief", "Runs things", QStringLiteral("circle"),
                                            QStringLiteral("voice-1"))),
              u"new-1");
    EXPECT_EQ(backend.createdWith, JSON::object({{"name", "Ann"}, {"avatarShape", "circle"}}));
    test::run(backend.createAgent("Bo", QString("Title"), std::nullopt, std::nullopt));
    // A shape that was not given compares equal to an explicit JSON null.
    EXPECT_EQ(backend.createdWith, JSON::object({{"name", "Bo"}, {"avatarShape", nullptr}}));
    EXPECT_EQ(backend.calls, QStringList({"createAgent", "createAgent"}));
}

TEST(AgentBackendDefaults, ComputerAndAccountDefaultsAnswerWithoutCalls)
{
    MinimalBackend backend;
    for (bool force : {false, true})
        EXPECT_EQ(test::run(backend.recreateTarnBox(force)),
                  RecreateAnswer::rejected(QStringLiteral("There is no computer to update.")));
    EXPECT_EQ(test::run(backend.forceRecreateTarnBox()),
              RecreateAnswer::rejected(QStringLiteral("Couldn't reset the computer. It is unchanged.")));
    EXPECT_EQ(test::run(backend.screenURL("https://x/vnc")), std::nullopt);
    EXPECT_EQ(test::run(backend.latestMigration()), std::nullopt);
    EXPECT_EQ(test::run(backend.currentRest()), std::nullopt);
    test::run(backend.clearRest());

    // The two unavailable features fail differently: the dashboard with status 501, as an HTTP
    // answer would, and transcription with status 0.
    const PelmarAPIError dashboard = apiFailure(backend.callDashboard("GetTeamAdminSettings", JSON::Object{}));
    EXPECT_EQ(dashboard.message(), QString::fromUtf8("This isn’t available right now"));
    EXPECT_EQ(dashboard.status(), 501);
    EXPECT_FALSE(dashboard.code());
    EXPECT_TRUE(dashboard.headers().isEmpty());
    const PelmarAPIError voice = apiFailure(backend.transcribeAudio("abc", "audio/mp4"));
    EXPECT_EQ(voice.message(), u"Voice transcription source is unavailable.");
    EXPECT_EQ(voice.status(), 0);
    EXPECT_TRUE(backend.calls.isEmpty());
}

TEST(AgentBackendDefaults, GatewayVariantsAndConveniencesUseTheirOperation)
{
    MinimalBackend backend;
    const JSON params = JSON::object({{"k", 1}});
    // Without overrides of their own, all four variants end in rpc, whatever the direct flag says.
    EXPECT_EQ(test::run(backend.rpcIfAwake("m1", params)), params);
    EXPECT_EQ(test::run(backend.rpcAwake("m2", params)), params);
    EXPECT_EQ(test::run(backend.request("m3", params, true)), params);
    EXPECT_EQ(test::run(backend.request("m4", params, false)), params);
    EXPECT_EQ(backend.calls, QStringList({"rpc m1", "rpc m2", "rpc m3", "rpc m4"}));

    test::run(backend.sendPlainPrompt("a1", "hi", {}, QStringLiteral("e5")));
    // The reply id lands in the first field of the options while the others keep their plain
    // values.
    EXPECT_EQ(backend.sent, (SendOptions{QStringLiteral("e5"), false, std::nullopt, std::nullopt}));
    EXPECT_EQ(backend.nonce, std::nullopt);

    // A backend with its own waiting path: a request that is not direct waits.
    test::FakeBackend fake;
    // Here the flag matters: true is recorded as rpc, false as rpcAwake.
    test::run(fake.request("getAgentChannels", params, true));
    test::run(fake.request("getAgentChannels", params, false));
    EXPECT_EQ(fake.callNames(), QStringList({"rpc:getAgentChannels", "rpcAwake:getAgentChannels"}));
}

} // namespace AgentBackendTests
