#include "core/account/PelmarAPIError.h"
#include "core/account/PelmarConfig.h"
#include "core/gateway/GatewayConnection.h"
#include "core/wire/TransportError.h"

#include <gtest/gtest.h>

namespace GatewayConnectionTests {

using namespace pelmar;

namespace {

GatewayConnection decode(const char* text)
{
    return GatewayConnection::fromJSON(JSON::parseData(QByteArray(text)));
}

} // namespace

TEST(PelmarConfig, TrimsEveryTrailingSlashOnly)
{
    EXPECT_EQ(PelmarConfig::trimTrailingSlashes(QStringLiteral("https://a//")), QStringLiteral("https://a"));
    EXPECT_EQ(PelmarConfig::trimTrailingSlashes(QStringLiteral("/")), QString());
    EXPECT_EQ(PelmarConfig::trimTrailingSlashes(QStringLiteral("https://a/b")), QStringLiteral("https://a/b"));
}

TEST(GatewayConnection, DecodesServiceAnswer)
{
    GatewayConnection c = decode(R"({"gatewayUrl":"https://g.example//","gatewayToken":"","letsSleep":"true"})");
    EXPECT_EQ(c.baseURL, QStringLiteral("https://g.example"));
    EXPECT_FALSE(c.token);
    EXPECT_FALSE(c.letsSleep);
    EXPECT_EQ(c.signHeaders(), HTTPHeaders{});

    c = decode(R"({"gatewayUrl":"https://g.example","gatewayToken":"t1","networkToken":"n1","vncUrl":"https://v/x",
                   "forkVncBaseUrl":"https://f.example/","letsSleep":true,"other":1})");
    EXPECT_EQ(c, (GatewayConnection{QStringLiteral("https://g.example"), QStringLiteral("t1"), QStringLiteral("n1"),
                                    QStringLiteral("https://v/x"), QStringLiteral("https://f.example"), true}));
    EXPECT_EQ(c.signHeaders({{QStringLiteral("Authorization"), QStringLiteral("old")}}),
              (HTTPHeaders{{QStringLiteral("authorization"), QStringLiteral("Bearer t1")},
                           {QStringLiteral("x-kelvane-network-token"), QStringLiteral("n1")},
                           {QStringLiteral("x-pelmar-lets-sleep"), QStringLiteral("1")}}));
}

TEST(GatewayConnection, MissingGatewayAddressFailsWithItsSentence)
{
    for (const char* text : {R"({"gatewayUrl":""})", R"({})", R"({"gatewayUrl":7})", "[]"}) {
        try {
            decode(text);
            ADD_FAILURE() << text;
        } catch (const PelmarAPIError& error) {
            EXPECT_EQ(error.message(),
                      QStringLiteral("Pelmar's cloud computer has no gateway address yet. Try again in a moment."));
            EXPECT_EQ(error.status(), 0);
            EXPECT_FALSE(error.code());
            EXPECT_TRUE(error.headers().isEmpty());
        }
    }
}

TEST(GatewayConnection, BuildsSignedRequests)
{
    GatewayConnection c{QStringLiteral("https://g.example"), QStringLiteral("t"), std::nullopt, {}, {}, false};
    HTTPRequest rpc = c.rpcRequest(QStringLiteral("listAgents"), JSON::object({{"a", 1}}));
    EXPECT_EQ(rpc.url.toString(), QStringLiteral("https://g.example/api/listAgents"));
    EXPECT_EQ(rpc.method, "POST");
    EXPECT_EQ(rpc.timeoutSeconds, 60);
    EXPECT_EQ(rpc.header(u"authorization"), QStringLiteral("Bearer t"));
    EXPECT_EQ(rpc.header(u"content-type"), QStringLiteral("application/json"));
    EXPECT_EQ(rpc.body, QByteArray(R"({"a":1})"));

    HTTPRequest events = c.eventsRequest();
    EXPECT_EQ(events.url.toString(), QStringLiteral("https://g.example/events"));
    EXPECT_EQ(events.method, "GET");
    EXPECT_EQ(events.timeoutSeconds, 35);
    EXPECT_EQ(events.header(u"accept"), QStringLiteral("text/event-stream"));
    EXPECT_FALSE(events.body);

    HTTPRequest health = c.healthRequest();
    EXPECT_EQ(health.timeoutSeconds, 1.5);
    EXPECT_EQ(health.headers().size(), 1);

    GatewayConnection broken{QStringLiteral("not a url at all"), {}, {}, {}, {}, false};
    EXPECT_THROW(broken.rpcRequest(QStringLiteral("x"), JSON()), TransportError);
}

TEST(GatewayConnection, ScreenSocketAddresses)
{
    GatewayConnection c{QStringLiteral("https://g.example"), {}, QStringLiteral("net-1"),
                        QStringLiteral("https://screen.example/view/vnc.html?path=box/ws%3Fa%3Db"),
                        QStringLiteral("http://127.0.0.1:9000"), false};
    auto socket = [&](const char* page) {
        auto url = c.screenSocketURL(QString::fromUtf8(page));
        return url ? url->toString(QUrl::FullyEncoded) : QStringLiteral("<none>");
    };
    // Remote page: its folder plus the decoded "path" value.
    EXPECT_EQ(socket("https://screen.example/view/vnc.html?path=box/ws%3Fa%3Db#f"),
              QStringLiteral("wss://screen.example/view/box/ws?a=b"));
    EXPECT_EQ(socket("https://screen.example/view/vnc.html?other=1"), QStringLiteral("<none>"));
    // Local fork page on 6081: the fork base, the page's token, the network token.
    EXPECT_EQ(socket("http://127.0.0.1:6081/vnc.html?path=websockify%3Ftoken%3Dabc"),
              QStringLiteral("ws://127.0.0.1:9000/websockify?token=abc&network_token=net-1&"
                             "resume_lower_s=900&resume_upper_s=18000"));
    EXPECT_EQ(socket("http://localhost:6081/vnc.html?path=websockify"),
              QStringLiteral("ws://127.0.0.1:9000/websockify?network_token=net-1&"
                             "resume_lower_s=900&resume_upper_s=18000"));
    // Local page on 6080: the connection's own screen page.
    EXPECT_EQ(socket("http://127.0.0.1:6080/vnc.html"), QStringLiteral("wss://screen.example/view/box/ws?a=b"));
    EXPECT_EQ(socket("http://127.0.0.1:7000/vnc.html"), QStringLiteral("<none>"));

    // Tokens with reserved characters are encoded; ordinary ones stay as they are.
    c.networkToken = QStringLiteral("a&b=c");
    EXPECT_EQ(socket("http://127.0.0.1:6081/vnc.html?path=websockify%3Ftoken%3Dx%252By"),
              QStringLiteral("ws://127.0.0.1:9000/websockify?token=x%2By&network_token=a%26b%3Dc&"
                             "resume_lower_s=900&resume_upper_s=18000"));

    // The network token never goes unencrypted to another machine.
    c.forkScreenBase = QStringLiteral("http://fork.example");
    EXPECT_EQ(socket("http://127.0.0.1:6081/vnc.html?path=websockify"), QStringLiteral("<none>"));
    c.forkScreenBase = QStringLiteral("https://fork.example");
    EXPECT_EQ(socket("http://127.0.0.1:6081/vnc.html?path=websockify"),
              QStringLiteral("wss://fork.example/websockify?network_token=a%26b%3Dc&"
                             "resume_lower_s=900&resume_upper_s=18000"));

    // Without a network token a local page has no socket; a local own page
    // is not followed again.
    c.networkToken.reset();
    EXPECT_EQ(socket("http://127.0.0.1:6081/vnc.html?path=websockify"), QStringLiteral("<none>"));
    c.networkToken = QStringLiteral("n");
    c.screenURL = QStringLiteral("http://127.0.0.1:6080/vnc.html");
    EXPECT_EQ(socket("http://127.0.0.1:6080/vnc.html"), QStringLiteral("<none>"));
}

} // namespace GatewayConnectionTests
