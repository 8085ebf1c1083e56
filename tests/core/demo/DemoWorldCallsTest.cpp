// The gateway methods the store sends, each answered from the demo's world.

#include "core/demo/DemoFactory.h"
#include "core/gateway/GatewayError.h"

#include "DemoFixture.h"

namespace DemoWorldCallsTests {

using namespace pelmar;
using namespace pelmar::test;

namespace {

class DemoWorldCalls : public DemoFixture {};

const JSON emptyObject = JSON(JSON::Object());

// Every gateway method the store (and the models that call through it) can
// send, with arguments as the store builds them.
struct SentCall {
    const char* method;
    JSON args;
};

QList<SentCall> sentCalls()
{
    const JSON agent = JSON::object({{"id", "pelmar"}});
    const JSON card = JSON::object({{"agentId", "pelmar"}, {"entryId", "m2u"}});
    const JSON file = JSON::object({{"path", "/home/box/docs/Launch review.docx"}, {"agentId", "pelmar"},
                                    {"offset", 0}, {"length", 4194304}});
    return {
        {"answerCredentialRequest", card.setting("allow", true)},
        {"answerPurchase", card.setting("allow", false)},
        {"buyProduct", card.setting("index", 0)},
        {"clearTrays", emptyObject},
        {"completeMcpOAuth", JSON::object({{"stateId", "s"}, {"code", "c"}})},
        {"connectChannel", agent.setting("platform", "slack").setting("token", "t")},
        {"connectOnePassword", JSON::object({{"token", "t"}, {"vaultId", "v"}, {"vaultName", "n"}})},
        {"createAgent", JSON::object({{"name", "Ann"}})},
        {"createAgentAutomation", agent.setting("spec", JSON::object({{"name", "R"}, {"prompt", "p"}}))},
        {"createGroup", JSON::object({{"name", "G"}, {"memberAgentIds", JSON::array({"pelmar", "helpdesk"})}})},
        {"deleteAgentAutomation", agent.setting("automationId", "demo-monday-launch-check")},
        {"deleteAgents", JSON::object({{"ids", JSON::array({"researcher"})}})},
        {"desktopMcp", JSON::object({{"action", "listServers"}, {"args", JSON::array({})}})},
        {"disconnectChannel", agent.setting("platform", "slack")},
        {"discardDraft", card},
        {"dismissOnePasswordConnect", card},
        {"dismissTray", JSON::object({{"id", "t1"}})},
        {"dismissUserForm", card},
        {"dismissWidget", card},
        {"duplicateAgent", agent},
        {"ensureZezidudBox", agent},
        {"getAgentAutomations", agent},
        {"getAgentChannels", agent},
        {"getAgentTranscriptTail", agent},
        {"getAgentWorkflows", agent},
        {"getCloudAgentInfo", JSON::object({{"bcId", "bc-1"}, {"includeFiles", false}})},
        {"getHostSettings", emptyObject},
        {"getListenerConnectUrl", JSON::object({{"platform", "slack"}})},
        {"getListenerIntegrations", emptyObject},
        {"getSubagents", agent},
        {"getTrays", emptyObject},
        {"getZezidudBoxStatus", agent},
        {"handBackZezidudBox", agent.setting("trigger", "button")},
        {"isAgentNetworkEnabled", emptyObject},
        {"isGlobalSearchEnabled", emptyObject},
        {"kickstartAgent", agent},
        {"listAllAutomations", emptyObject},
        {"reactToMessage", card.setting("emoji", "👍")},
        {"readAttachmentChunk", file},
        {"readAttachmentImage", JSON::object({{"path", "/home/box/research/Onboarding research, September.pdf"}})},
        {"readAttachmentText", JSON::object({{"path", "/home/box/finance/September close.xlsx"}})},
        {"refreshChannel", agent.setting("platform", "slack")},
        {"refreshUserName", emptyObject},
        {"requestDiskSaverAudit", agent},
        {"resolveAutoReviewApproval", card.setting("resolution", "approved")},
        {"runAgentAutomationNow", agent.setting("automationId", "demo-monday-launch-check")},
        {"searchAgents", JSON::object({{"query", "launch"}})},
        {"searchMedia", JSON::object({{"query", "launch"}})},
        {"sendDraft", card.setting("draft", emptyObject)},
        {"setAgentAutomationEnabled", agent.setting("automationId", "demo-monday-launch-check").setting("isEnabled", false)},
        {"setAgentAvatarBytes", agent.setting("pngBase64", "")},
        {"setAgentHiddenFromSidebar", agent.setting("isHidden", false)},
        {"setAgentNotifyOnUpdates", agent.setting("isEnabled", true)},
        {"setAgentUnread", agent.setting("isUnread", false)},
        {"setGroupMembers", JSON::object({{"id", "launch-squad"}, {"memberAgentIds", JSON::array({"pelmar"})}})},
        {"setHostSettings", JSON::object({{"userLang", "en"}})},
        {"startFlightBooking", card},
        {"stopAgentTask", agent},
        {"submitFlightPassengers", card.setting("cancel", true)},
        {"submitSecret", card.setting("value", "s")},
        {"submitUserForm", card.setting("values", emptyObject)},
        {"takeComputerControl", agent},
        {"typingFocus", agent},
        {"updateAgent", agent.setting("profile", JSON::object({{"title", "Boss"}}))},
        {"updateAgentAutomation", agent.setting("automationId", "demo-monday-launch-check")},
        {"uploadAttachment", JSON::object({{"filename", "a.txt"}, {"agentId", "pelmar"}})},
        {"voiceCall", JSON::object({{"agentId", "pelmar"}, {"action", "open"}})},
    };
}

// The methods whose only answer, for the service too, is the empty object.
bool answersEmptyObject(QStringView method)
{
    static const QStringList names = {
        "answerCredentialRequest", "answerPurchase",  "buyProduct",          "discardDraft",
        "dismissOnePasswordConnect", "dismissUserForm", "dismissWidget",     "handBackZezidudBox",
        "reactToMessage",          "resolveAutoReviewApproval", "sendDraft", "setAgentAvatarBytes",
        "setAgentHiddenFromSidebar", "setAgentNotifyOnUpdates", "setAgentUnread", "setGroupMembers",
        "submitSecret",            "submitUserForm",  "updateAgent",         "deleteAgents",
    };
    return names.contains(method);
}

} // namespace

TEST_F(DemoWorldCalls, EveryMethodTheStoreSendsIsAnswered)
{
    make(0, true);
    for (const SentCall& call : sentCalls()) {
        const QString method = QString::fromLatin1(call.method);
        EXPECT_TRUE(DemoBackend::answers(method)) << call.method;
        const JSON answer = rpc(method, call.args);
        if (!answersEmptyObject(method)) {
            EXPECT_NE(answer, emptyObject) << call.method;
        }
        settle();
    }
}

TEST_F(DemoWorldCalls, CreatingAGroupKeepsOnlyAgentsAsMembers)
{
    const JSON answer =
        rpc("createGroup", JSON::object({{"name", "Launch"}, {"memberAgentIds", JSON::array({"pelmar", "launch-squad", "ghost", "helpdesk"})}}));
    const QString id = *answer.value(u"agent")->value(u"id")->stringValue();
    EXPECT_TRUE(id.startsWith(u"group-"));
    const QList<Agent> roster = demo->agents();
    ASSERT_EQ(roster.last().id, id);
    EXPECT_TRUE(roster.last().isGroup);
    EXPECT_EQ(roster.last().name, "Launch");
    EXPECT_EQ(roster.last().memberIds, QStringList({"pelmar", "helpdesk"}));
    const QList<BackendEvent> news = events();
    ASSERT_EQ(news.size(), 1);
    EXPECT_TRUE(news[0].is<BackendEvent::AgentUpserted>());
}

TEST_F(DemoWorldCalls, SentFilesReadInPiecesAndUnknownPathsFail)
{
    const QString pdf = "/home/box/research/Onboarding research, September.pdf";
    const JSON whole = rpc("readAttachmentChunk", JSON::object({{"path", pdf}, {"offset", 0}, {"length", 4194304}}));
    const qint64 size = *whole.value(u"totalSize")->intValue();
    const QByteArray bytes = QByteArray::fromBase64(whole.value(u"bytesBase64")->stringValue()->toLatin1());
    ASSERT_EQ(bytes.size(), size);
    EXPECT_TRUE(bytes.startsWith("%PDF-") && bytes.trimmed().endsWith("%%EOF"));
    // A piece from the middle, and one past the end.
    const JSON piece = rpc("readAttachmentChunk", JSON::object({{"path", pdf}, {"offset", 9}, {"length", 5}}));
    EXPECT_EQ(QByteArray::fromBase64(piece.value(u"bytesBase64")->stringValue()->toLatin1()), bytes.mid(9, 5));
    const JSON past = rpc("readAttachmentChunk", JSON::object({{"path", pdf}, {"offset", size + 10}, {"length", 5}}));
    EXPECT_EQ(past.value(u"bytesBase64"), JSON(""));
    EXPECT_EQ(rpc("readAttachmentText", JSON::object({{"path", pdf}})),
              JSON::object({{"bytes", size}, {"kind", "binary"}}));
    EXPECT_TRUE(rpc("readAttachmentImage", JSON::object({{"path", pdf}}))
                    .value(u"dataUrl")->stringValue()->startsWith(u"data:application/pdf;base64,"));
    EXPECT_THROW(rpc("readAttachmentText", JSON::object({{"path", "/etc/passwd"}})), GatewayError);
}

TEST_F(DemoWorldCalls, ChannelsFollowConnectAndDisconnect)
{
    auto connections = [](const JSON& answer) { return answer.value(u"connections")->arrayValue()->size(); };
    EXPECT_EQ(connections(rpc("getAgentChannels", JSON::object({{"id", "helpdesk"}}))), 0);
    EXPECT_EQ(connections(rpc("connectChannel", JSON::object({{"id", "helpdesk"}, {"platform", "slack"}, {"token", "x"}}))), 1);
    EXPECT_EQ(connections(rpc("connectChannel", JSON::object({{"id", "helpdesk"}, {"platform", "slack"}, {"token", "y"}}))), 1);
    EXPECT_EQ(connections(rpc("getAgentChannels", JSON::object({{"id", "pelmar"}}))), 0);
    EXPECT_EQ(connections(rpc("disconnectChannel", JSON::object({{"id", "helpdesk"}, {"platform", "slack"}}))), 0);
}

} // namespace DemoWorldCallsTests
