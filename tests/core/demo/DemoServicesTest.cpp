#include "core/account/AutoReviewInstructions.h"
#include "core/account/PelmarAPIError.h"
#include "core/common/ChatCalendar.h"
#include "core/gateway/GatewayError.h"
#include "core/transcript/Rows.h"
#include "core/voice/DemoCall.h"

#include "DemoFixture.h"

#include <QRegularExpression>

namespace DemoServicesTests {

using namespace pelmar;
using namespace pelmar::test;

namespace {

class DemoServices : public DemoFixture {
protected:
    JSON mcp(const QString& action, JSON::Array args = {})
    {
        return rpc("desktopMcp", JSON::object({{"action", action}, {"args", JSON(args)}}));
    }
    JSON api(const QString& path, std::optional<QString> method = std::nullopt, std::optional<JSON> body = std::nullopt)
    {
        return test::run(demo->callAPI(path, method, body));
    }
    static QStringList serverIds(const JSON& state)
    {
        QStringList ids;
        const JSON::Array servers = *state.value(u"servers")->arrayValue();
        for (const JSON& server : servers)
            ids.append(*server.value(u"id")->stringValue());
        return ids;
    }
    static QList<bool> disabled(const JSON& tools)
    {
        QList<bool> flags;
        const JSON::Array items = *tools.arrayValue();
        for (const JSON& tool : items)
            flags.append(*tool.value(u"isDisabled")->boolValue());
        return flags;
    }
};

TEST_F(DemoServices, CatalogueAndServers)
{
    const JSON catalogue = mcp("getCatalog");
    ASSERT_EQ(catalogue.arrayValue()->size(), 8);
    EXPECT_EQ(catalogue.element(0), JSON::object({{"id", "gmail"},
                                                  {"name", "Gmail"},
                                                  {"displayName", "Gmail"},
                                                  {"description", "Search, read, draft, and send email."},
                                                  {"category", "Communication"}}));

    // Stripe asks for its keys before it is added.
    const JSON stripe = *catalogue.element(6);
    EXPECT_EQ(stripe.value(u"id"), JSON("stripe"));
    ASSERT_TRUE(stripe.value(u"fields"));
    EXPECT_EQ(stripe.value(u"fields")->element(0)->value(u"isSecret"), JSON(true));

    const JSON fresh = mcp("listServers");
    EXPECT_EQ(serverIds(fresh), QStringList({"demo-gmail", "demo-notion"}));
    const JSON gmail = *fresh.value(u"servers")->element(0);
    EXPECT_EQ(gmail.value(u"toolCount"), JSON(12));
    EXPECT_EQ(gmail.value(u"status"), JSON("connected"));
    EXPECT_EQ(gmail.value(u"pluginId"), JSON("gmail"));
    EXPECT_FALSE(gmail.value(u"description"));

    const JSON installed = mcp("installEntry", {JSON::object({{"entryId", "linear"}})});
    QStringList names;
    const JSON::Array servers = *installed.value(u"servers")->arrayValue();
    for (const JSON& server : servers)
        names.append(*server.value(u"name")->stringValue());
    EXPECT_EQ(names, QStringList({"Gmail", "Linear", "Notion"}));
    const QList<BackendEvent> news = events();
    ASSERT_EQ(news.size(), 1);
    EXPECT_TRUE(news[0].is<BackendEvent::AppsChanged>());

    // Unknown ids are kept but not shown.
    EXPECT_EQ(serverIds(mcp("installEntry", {JSON::object({{"entryId", "zapier"}})})).size(), 3);

    const JSON removed = mcp("removeServer", {"demo-gmail"});
    EXPECT_EQ(removed, JSON::object({{"removed", true}, {"state", mcp("authenticateServer")}}));
    EXPECT_EQ(serverIds(mcp("listServers")), QStringList({"demo-linear", "demo-notion"}));
    EXPECT_EQ(mcp("removeServer").value(u"removed"), JSON(true));
    EXPECT_EQ(mcp("vendorServerIdForPlugin", {"x"}), JSON());
}

// A routine's listener hears Slack once its connector is connected, and no
// longer once it is removed; GitHub, which the catalogue lacks, never.
TEST_F(DemoServices, TheListenerIntegrationsFollowTheSlackConnector)
{
    auto connected = [this](const char* platform) {
        const JSON answer = rpc("getListenerIntegrations", JSON(JSON::Object()));
        const JSON::Array entries = *answer.value(u"integrations")->arrayValue();
        for (const JSON& entry : entries) {
            if (entry.value(u"platform") == JSON(platform))
                return *entry.value(u"isConnected")->boolValue();
        }
        ADD_FAILURE() << "no " << platform;
        return false;
    };
    EXPECT_FALSE(connected("slack"));
    mcp("installEntry", {JSON::object({{"entryId", "slack"}})});
    EXPECT_TRUE(connected("slack"));
    EXPECT_FALSE(connected("github"));
    mcp("removeServer", {"demo-slack"});
    EXPECT_FALSE(connected("slack"));
}

TEST_F(DemoServices, ToolsAreSwitchedPerServer)
{
    const JSON read = JSON::object({{"serverId", "demo-gmail"}, {"toolName", "read"}});
    EXPECT_EQ(disabled(mcp("toggleMcpToolDisabled", {read})), QList<bool>({false, true, false}));
    EXPECT_EQ(disabled(mcp("listServerTools", {"demo-gmail"})), QList<bool>({false, true, false}));
    EXPECT_EQ(disabled(mcp("listServerTools", {"demo-notion"})), QList<bool>({false, false, false}));
    EXPECT_EQ(disabled(mcp("toggleMcpToolDisabled", {read})), QList<bool>({false, false, false}));
    // A bare string names the server but no tool.
    EXPECT_EQ(disabled(mcp("toggleMcpToolDisabled", {"demo-gmail"})), QList<bool>({false, false, false}));
    EXPECT_EQ(mcp("listServerTools").arrayValue()->size(), 3);
}

TEST_F(DemoServices, PlanProfileAndPassword)
{
    const JSON plan = api("user/quota");
    EXPECT_EQ(plan.value(u"creditsUsed"), JSON(684));
    EXPECT_EQ(plan.value(u"creditsRemaining"), JSON(1316));
    EXPECT_EQ(plan.value(u"creditsLimit"), JSON(2000));
    const QDateTime end = QDateTime::fromString(*plan.value(u"periodEnd")->stringValue(), Qt::ISODate);
    EXPECT_EQ(end.toMSecsSinceEpoch(), qint64(start) + 777'600'000);

    EXPECT_FALSE(api("user/profile").value(u"language"));
    api("user/profile", "POST", JSON::object({{"language", "de"}}));
    EXPECT_EQ(api("user/profile").value(u"language"), JSON("de"));
    api("user/profile", std::nullopt, JSON::object({{"language", "fr"}}));
    EXPECT_EQ(api("user/profile", "GET").value(u"language"), JSON("fr"));
    api("user/profile", "POST", JSON::object({{"language", 3}}));
    EXPECT_EQ(api("user/profile").value(u"language"), JSON("fr"));

    EXPECT_EQ(api("user/name", "POST", JSON::object({{"name", 5}})), JSON::object({{"preferredName", 5}}));
    EXPECT_EQ(api("user/name"), JSON::object({{"preferredName", nullptr}}));

    try {
        api("account/password", "PUT", JSON::object({{"password", "seven77"}}));
        FAIL();
    } catch (const PelmarAPIError& error) {
        EXPECT_EQ(error.message(), "Use at least 8 characters.");
        EXPECT_EQ(error.status(), 400);
    }
    EXPECT_EQ(api("account/password"), JSON::object({{"set", false}}));
    // Counted as a person sees characters: seven flags are seven.
    EXPECT_THROW(api("account/password", "PUT", JSON::object({{"password", "🇫🇷🇫🇷🇫🇷🇫🇷🇫🇷🇫🇷🇫🇷"}})),
                 PelmarAPIError);
    EXPECT_EQ(api("account/password", "PUT", JSON::object({{"password", "eight888"}})), JSON::object({{"set", true}}));
    EXPECT_EQ(api("account/password"), JSON::object({{"set", true}}));
}

TEST_F(DemoServices, TheAccountStartsWithEmptyRulesAndKeepsWhatIsWritten)
{
    const std::optional<JSON> stored = rpc("getHostSettings").value(u"autoReviewInstructions");
    EXPECT_EQ(stored, JSON::object({{"isEnabled", true},
                                    {"allowInstructions", JSON::array({})},
                                    {"blockInstructions", JSON::array({})}}));
    const AutoReviewInstructions rules = AutoReviewInstructions::decode(stored);

    // The rules scenes and benchmarks give it are stored clean, and none is
    // in both lists.
    const AutoReviewInstructions seeded = AutoReviewInstructions::decode(DemoData::seededAutoReview());
    EXPECT_EQ(seeded.json(), DemoData::seededAutoReview());
    EXPECT_FALSE(seeded.allow.isEmpty());
    EXPECT_FALSE(seeded.ask.isEmpty());
    for (const QString& rule : seeded.allow)
        EXPECT_FALSE(seeded.ask.contains(rule, Qt::CaseInsensitive)) << rule.toStdString();

    AutoReviewInstructions next = rules;
    next.isEnabled = false;
    next.allow.append(QStringLiteral("Book meeting rooms"));
    rpc("setHostSettings", JSON::object({{"autoReviewInstructions", next.json()}}));
    EXPECT_EQ(rpc("getHostSettings").value(u"autoReviewInstructions"), next.json());
}

TEST_F(DemoServices, OtherPaths)
{
    EXPECT_EQ(api("proxy/v1/voice/calls", "POST").value(u"conversation_id"), JSON("conv_demo"));
    const JSON record = api("proxy/v1/voice/calls/conv_demo/end", "POST", JSON::object({{"seconds", 42}}));
    EXPECT_EQ(record.value(u"seconds"), JSON(42));
    EXPECT_EQ(record.value(u"transcript")->element(1), JSON::object({{"speaker", "user"},
                                                                     {"text", "Move the review to Friday."}}));
    EXPECT_EQ(api("proxy/v1/voice/calls/x/end").value(u"seconds"), JSON(0));
    EXPECT_EQ(api("proxy/v1/voice/voices").arrayValue()->size(), 6);
    const JSON::Array items = *api("proxy/v1/voice/voices").arrayValue();
    for (const JSON& voice : items)
        EXPECT_TRUE(QRegularExpression("^[A-Za-z0-9]{20}$").match(*voice.value(u"id")->stringValue()).hasMatch());
    const JSON pack = api("packs/coffee-shop");
    EXPECT_EQ(pack.value(u"agents")->arrayValue()->size(), 5);
    EXPECT_EQ(pack.value(u"appNames")->objectValue()->size(), 15);
    EXPECT_EQ(pack.value(u"agents")->element(4)->value(u"description"),
              JSON("Closes out the day and keeps the books tidy. Starts by asking to connect its apps."));
    EXPECT_TRUE(api("billing/portal").value(u"portalUrl")->stringValue()->startsWith("https://"));
    EXPECT_EQ(api("feedback", "POST", JSON::object({{"message", "Hi"}})).value(u"ok"), JSON(true));

    for (const char* path : {"proxy/v1/voice/calls/x", "chats/send", "USER/QUOTA"}) {
        try {
            api(path, "POST", JSON::object({}));
            FAIL() << path;
        } catch (const GatewayError& error) {
            EXPECT_EQ(error.message(), QStringLiteral("The demo has no %1.").arg(path));
            EXPECT_TRUE(error.refused());
        }
    }
}

TEST_F(DemoServices, CredentialsNeverShowTheirPassword)
{
    const JSON listed = api("credentials");
    ASSERT_EQ(listed.value(u"entries")->arrayValue()->size(), 2);
    const JSON login = *listed.value(u"entries")->element(0);
    EXPECT_EQ(login.value(u"hasPassword"), JSON(true));
    EXPECT_FALSE(login.value(u"password"));
    EXPECT_FALSE(listed.value(u"entries")->element(1)->value(u"hasPassword"));

    const JSON created = *api("credentials", "POST",
                              JSON::object({{"id", "mine"},
                                            {"kind", "login"},
                                            {"website", "https://WWW.Example.COM/x"},
                                            {"password", "hunter22"}}))
                              .value(u"entry");
    const QString id = *created.value(u"id")->stringValue();
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$").match(id).hasMatch());
    EXPECT_EQ(created.value(u"site"), JSON("example.com"));
    EXPECT_EQ(created.value(u"hasPassword"), JSON(true));
    EXPECT_FALSE(created.value(u"password"));
    EXPECT_EQ(*api("credentials", "POST", JSON::object({{"kind", "login"}, {"password", ""}}))
                   .value(u"entry")
                   ->value(u"hasPassword"),
              JSON(false));

    // A change keeps the id and kind, and names the site again.
    const JSON patched = *api("credentials/" + id, "PATCH",
                              JSON::object({{"id", "other"}, {"kind", "contact"}, {"name", "Work"}}))
                              .value(u"entry");
    EXPECT_EQ(patched.value(u"id"), JSON(id));
    EXPECT_EQ(patched.value(u"kind"), JSON("login"));
    EXPECT_EQ(patched.value(u"name"), JSON("Work"));
    EXPECT_EQ(patched.value(u"site"), JSON("example.com"));
    EXPECT_EQ(api("credentials/" + id).value(u"entry")->value(u"password"), JSON("hunter22"));

    EXPECT_EQ(api("credentials/" + id, "DELETE"), JSON::object({{"deleted", true}}));
    for (const char* method : {"DELETE", "PATCH", "GET"}) {
        try {
            api("credentials/" + id, QString::fromLatin1(method));
            FAIL() << method;
        } catch (const PelmarAPIError& error) {
            EXPECT_EQ(error.message(), "That entry isn't in your Credentials Store anymore.");
            EXPECT_EQ(error.status(), 404);
        }
    }
    EXPECT_EQ(api("credentials").value(u"entries")->arrayValue()->size(), 3);
}

TEST_F(DemoServices, VoiceChannelQueuesAndRecords)
{
    auto voice = [&](JSON args) { return rpc("voiceCall", args); };
    EXPECT_EQ(voice(JSON::object({{"kind", "request"}})), JSON::object({{"ok", true}}));
    voice(JSON::object({{"kind", "request"}, {"request", "book the room"}}));
    EXPECT_EQ(voice(JSON::object({{"kind", "outbox"}, {"after", 1}})),
              JSON::object({{"messages", JSON::array({JSON::object({{"seq", 2}, {"text", "Done: book the room"}})})}}));
    EXPECT_EQ(voice(JSON::object({{"kind", "outbox"}})).value(u"messages")->element(0),
              JSON::object({{"seq", 1}, {"text", "Done: it"}}));
    EXPECT_EQ(voice(JSON::object({{"kind", "ended"}, {"record", JSON::object({{"transcript", JSON::array({1, 2})}})}})),
              JSON::object({{"exchange", 2}}));
    EXPECT_EQ(voice(JSON::object({{"kind", "ended"}})), JSON::object({{"exchange", 0}}));
    EXPECT_EQ(voice(JSON::object({})), JSON::object({{"ok", true}}));
}

// A demo call that was talked in stays in its chat once it ends, as one
// call block with its spoken lines; a call hung up while ringing leaves
// nothing.
TEST_F(DemoServices, AFinishedCallStaysInItsChat)
{
    auto call = DemoCall::create(1, &time, &time);
    demo = DemoBackend::create(DemoData::seed(false, time.nowMs()), 0, call, &time, &time);
    const auto voiceRows = [&] {
        QList<ChatRow::VoiceCall> found;
        for (const ChatRow& row : Chat::rows(demo->transcript("pelmar"), {ChatCalendar::current()}))
            if (const auto* voice = row.get<ChatRow::VoiceCall>())
                found.append(*voice);
        return found;
    };
    const qsizetype before = voiceRows().size();

    call->start("pelmar", "Pelmar", {});
    time.advance(std::chrono::seconds(1));
    drainEvents();
    call->hangUp();
    drainEvents();
    EXPECT_EQ(voiceRows().size(), before) << "a call that never connected";

    time.advance(std::chrono::seconds(2));
    drainEvents();
    call->start("pelmar", "Pelmar", {});
    for (int i = 0; i < 100; ++i) {
        time.advance(std::chrono::milliseconds(100));
        drainEvents();
    }
    call->hangUp();
    drainEvents();
    const QList<ChatRow::VoiceCall> after = voiceRows();
    ASSERT_EQ(after.size(), before + 1);
    const ChatRow::VoiceCall& filed = after.last();
    EXPECT_FALSE(filed.live);
    EXPECT_GE(filed.seconds, 7);
    ASSERT_GE(filed.lines.size(), 3);
    EXPECT_FALSE(filed.lines.first().fromPerson);
    EXPECT_TRUE(filed.lines.at(1).fromPerson);
    EXPECT_EQ(filed.lines.at(1).text, QStringLiteral("Can you move the launch review to Friday?"));
    // An ended state told again files nothing more.
    time.advance(std::chrono::seconds(5));
    drainEvents();
    EXPECT_EQ(voiceRows().size(), before + 1);
}

} // namespace

} // namespace DemoServicesTests
