#include "core/connectors/Connecting.h"

#include <gtest/gtest.h>

namespace ConnectingTests {

using namespace pelmar;

TEST(Connecting, StartAddressCarriesOneBackItemLast)
{
    const std::optional<QString> pelmar = QStringLiteral("pelmar");
    struct Case {
        const char* in;
        std::optional<QString> back;
        const char* out;
    };
    const Case cases[] = {
        {"https://a.example/desktop/apps/start?plugin=x&back=old&back=older", pelmar,
         "https://a.example/desktop/apps/start?plugin=x&back=pelmar"},
        {"https://a.example/desktop/apps/start", pelmar, "https://a.example/desktop/apps/start?back=pelmar"},
        // Any host and leading path qualify; encoded items keep their encoding.
        {"http://127.0.0.1:9/x/desktop/apps/start?q=a%26b&back", pelmar,
         "http://127.0.0.1:9/x/desktop/apps/start?q=a%26b&back=pelmar"},
        {"https://a.example/desktop/apps/start?plugin=x", std::nullopt,
         "https://a.example/desktop/apps/start?plugin=x&back"},
        // Only exactly "back" goes.
        {"https://a.example/desktop/apps/start?Back=1&backs=2", pelmar,
         "https://a.example/desktop/apps/start?Back=1&backs=2&back=pelmar"},
        // An authorization address is left alone.
        {"https://auth.example/oauth/authorize?state=s&back=old", pelmar,
         "https://auth.example/oauth/authorize?state=s&back=old"},
        {"https://a.example/desktop/apps/start/?plugin=x", pelmar, "https://a.example/desktop/apps/start/?plugin=x"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Connecting::startURL(QUrl(QString::fromUtf8(c.in)), c.back).toString(QUrl::FullyEncoded),
                  QString::fromUtf8(c.out))
            << c.in;
    }
}

TEST(Connecting, OnlyWebAddressesReachTheBrowser)
{
    const auto open = [](const char* address) {
        return Connecting::browserURL({QUrl(QString::fromUtf8(address)), std::nullopt}, QStringLiteral("pelmar"));
    };
    EXPECT_EQ(open("https://a.example/desktop/apps/start?plugin=x"),
              QUrl(QStringLiteral("https://a.example/desktop/apps/start?plugin=x&back=pelmar")));
    EXPECT_EQ(open("http://127.0.0.1:8787/authorize"), QUrl(QStringLiteral("http://127.0.0.1:8787/authorize")));
    for (const char* address : {"http://a.example/desktop/apps/start", "javascript:alert(1)", "file:///etc/passwd",
                                "pelmar://mcp-oauth?state=s", "", "https:///desktop/apps/start"})
        EXPECT_EQ(open(address), std::nullopt) << address;
}

TEST(Connecting, ReturnLinkFailsOnlyOnStatusFailedOrError)
{
    const std::pair<const char*, bool> cases[] = {
        {"pelmar://done?status=FAILED", true},
        {"pelmar://done?status=Error", true},
        {"pelmar://done?status=ok&status=error", true},
        {"pelmar://done?status=failure", false},
        {"pelmar://done?Status=error", false},
        {"pelmar://done?state=error", false},
        {"pelmar://done?status", false},
        {"pelmar://done", false},
    };
    for (const auto& [link, failed] : cases)
        EXPECT_EQ(Connecting::didFail(QUrl(QString::fromUtf8(link))), failed) << link;
    EXPECT_FALSE(Connecting::didFail(std::nullopt));
}

TEST(Connecting, NoticesAndFailureTexts)
{
    const QString name = QStringLiteral("Gmail");
    EXPECT_EQ(Connecting::connectedNotice(name, 0, std::nullopt), (ConnectNotice{false, "Connected Gmail"}));
    EXPECT_EQ(Connecting::connectedNotice(name, -3, std::nullopt), (ConnectNotice{false, "Connected Gmail"}));
    EXPECT_EQ(Connecting::connectedNotice(name, 1, std::nullopt), (ConnectNotice{false, "Connected Gmail and 1 skill"}));
    EXPECT_EQ(Connecting::connectedNotice(name, 7, std::nullopt),
              (ConnectNotice{false, "Connected Gmail and 7 skills"}));
    EXPECT_EQ(Connecting::connectedNotice(name, 7, QString()),
              (ConnectNotice{true, "Connected Gmail, but its skills didn't sync: "}));
    EXPECT_EQ(Connecting::connectedNotice(name, 2, QStringLiteral("no disk")).text,
              QStringLiteral("Connected Gmail, but its skills didn't sync: no disk"));
    // A name holding a placeholder is inserted as it is.
    EXPECT_EQ(Connecting::connectedNotice(QStringLiteral("A%2"), 3, std::nullopt).text,
              QStringLiteral("Connected A%2 and 3 skills"));
    EXPECT_EQ(Connecting::notConnectedText(name), (ConnectNotice{false, "Gmail wasn't connected"}));
    EXPECT_EQ(Connecting::finishingText(name).text, QStringLiteral("Finishing Gmail's sign-in\u2026"));
    EXPECT_EQ(Connecting::failureText(name, QStringLiteral("quota")), QStringLiteral("Gmail didn't connect: quota"));
    EXPECT_EQ(Connecting::failureText(name, QString()), QStringLiteral("Gmail didn't connect. Try again."));
    EXPECT_EQ(Connecting::failureText(name, std::nullopt), QStringLiteral("Gmail didn't connect. Try again."));
}

TEST(Connecting, AddedPluginIsUndoneOnlyAfterACancel)
{
    const ConnectStart added{QUrl(QStringLiteral("https://a.example")), QStringLiteral("p")};
    const ConnectStart plain{QUrl(QStringLiteral("https://a.example")), std::nullopt};
    EXPECT_TRUE(Connecting::undoesAddedPlugin(SignInEnd::cancelled, added));
    EXPECT_FALSE(Connecting::undoesAddedPlugin(SignInEnd::cancelled, plain));
    EXPECT_FALSE(Connecting::undoesAddedPlugin(SignInEnd::unconfirmed, added));
    EXPECT_FALSE(Connecting::undoesAddedPlugin(SignInEnd::connected, added));

    EXPECT_NE(ConnectOutcome::started(added), ConnectOutcome::started(plain));
    EXPECT_EQ(ConnectOutcome::started(added), ConnectOutcome::started(added));
    EXPECT_NE(ConnectOutcome::connected(), ConnectOutcome::refused());
}

} // namespace ConnectingTests
