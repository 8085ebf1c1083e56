#include "core/common/CoreBundle.h"
#include "core/connectors/ConnectConsent.h"
#include "core/wire/JSON.h"
#include "core/wire/JSONRead.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace ConnectConsentTests {

using namespace pelmar;

namespace {

CatalogApp app(const QString& id, const QString& title, std::optional<QString> server = std::nullopt,
               std::optional<QString> toolkit = std::nullopt)
{
    CatalogApp entry;
    entry.id = id;
    entry.name = title;
    entry.title = title;
    entry.serverURL = std::move(server);
    entry.composioToolkit = std::move(toolkit);
    return entry;
}

} // namespace

TEST(ConnectConsent, WithoutACatalogueEntry)
{
    const ConnectConsent sheet = ConnectConsent::build(std::nullopt, QStringLiteral("Google Calendar"));
    EXPECT_EQ(sheet.id, QStringLiteral("google-calendar"));
    EXPECT_EQ(sheet.title, QStringLiteral("Google Calendar"));
    EXPECT_EQ(sheet.summary, QString());
    EXPECT_EQ(sheet.route, ConnectConsent::Route::unknown());
    ASSERT_EQ(sheet.points.size(), 3);
    EXPECT_EQ(sheet.points[0], (ConnectConsent::Point{
                                   "square.stack.3d.up", "Put Google Calendar to work",
                                   "Your agents can read and use your calendars, events and invitations in Google "
                                   "Calendar."}));
    EXPECT_EQ(sheet.points[1], (ConnectConsent::Point{
                                   "hand.raised", "You stay in charge",
                                   "Auto-review asks for your OK before steps it judges risky. Turn off any of Google "
                                   "Calendar's tools, or remove it, in Settings \u2192 Connect apps."}));
    EXPECT_EQ(sheet.points[2].title, QStringLiteral("Check their work"));
    EXPECT_EQ(sheet.smallPrint,
              (QStringList{"You'll sign in on Google Calendar's own page. Pelmar never sees your password.",
                           "What your agents read in Google Calendar becomes part of your chats with them and is sent "
                           "to the AI models that do the work.",
                           "Google Calendar's own terms and privacy policy apply to the information it shares with "
                           "Pelmar."}));
    EXPECT_EQ(sheet.note, std::nullopt);

    const std::pair<const char*, const char*> keys[] = {
        {"Microsoft To Do", "microsoft-to-do"}, {"Follow Up Boss", "follow-up-boss"}, {"7shifts", "7shifts"},
        {" -- ,. ", ""}, {"Caf\u00e9 \u00dcber_Net", "caf\u00e9-\u00fcber-net"}, {"tl;dv", "tl-dv"},
    };
    for (const auto& [name, key] : keys)
        EXPECT_EQ(ConnectConsent::connectorKey(QString::fromUtf8(name)), QString::fromUtf8(key)) << name;
    const ConnectConsent blank = ConnectConsent::build(std::nullopt, QStringLiteral(" -- "));
    EXPECT_EQ(blank.points[0].body, QStringLiteral("Your agents can read and use what's in your  --  account."));
}

TEST(ConnectConsent, TableWordingAndNotes)
{
    const ConnectConsent mercury = ConnectConsent::build(app("mercury", "Mercury"), "Mercury");
    EXPECT_EQ(mercury.points[0].body,
              QStringLiteral("Your agents can read your accounts, balances and transactions in Mercury."));
    EXPECT_EQ(mercury.note, QStringLiteral("Read only: your agents can see your accounts but can't move money."));

    const ConnectConsent stripe = ConnectConsent::build(app("stripe", "Stripe"), "Stripe");
    EXPECT_EQ(stripe.points[0].body,
              QStringLiteral("Your agents can read and use customers, payments, subscriptions and invoices in Stripe."));
    EXPECT_EQ(stripe.note, QStringLiteral("Anything that moves money in Stripe is real. Ask your agents to check with "
                                          "you before they move any."));

    const ConnectConsent coinbase = ConnectConsent::build(app("coinbase", "Coinbase"), "Coinbase");
    EXPECT_EQ(coinbase.note, ConnectConsent::cautions().value(QStringLiteral("coinbase")));
    EXPECT_TRUE(coinbase.note->startsWith(u"Anything that moves money or crypto in Coinbase is real."));

    const ConnectConsent shop = ConnectConsent::build(app("shop", "Shop"), "Shop");
    EXPECT_EQ(shop.smallPrint[0], QStringLiteral("You'll approve the connection on Shop's own page with your Shop "
                                                 "account; your cloud computer keeps it. Pelmar never sees your "
                                                 "password or your card numbers."));
    const ConnectConsent linkedin = ConnectConsent::build(app("linkedin", "LinkedIn"), "LinkedIn");
    EXPECT_EQ(linkedin.points[0].body, QStringLiteral("Your agents can read your profile and publish posts on LinkedIn."));

    // Hosts stand in their rows, never a placeholder.
    const ConnectConsent excalidraw = ConnectConsent::build(app("excalidraw", "Excalidraw"), "Excalidraw");
    EXPECT_EQ(excalidraw.smallPrint[0], QStringLiteral("There's nothing to sign in to: your agents draw on "
                                                       "Excalidraw's own server (mcp.excalidraw.com), and Pelmar holds "
                                                       "no account of yours there."));
    EXPECT_EQ(ConnectConsent::cautions().value(QStringLiteral("fal")),
              QStringLiteral("Running models uses your fal.ai credits."));

    // Keys are compared exactly.
    const ConnectConsent capital = ConnectConsent::build(app("Gmail", "Gmail"), "Gmail");
    EXPECT_EQ(capital.id, QStringLiteral("Gmail"));
    EXPECT_EQ(capital.points[0].body, QStringLiteral("Your agents can read and use what's in your Gmail account."));
    EXPECT_EQ(capital.note, std::nullopt);
}

TEST(ConnectConsent, Routes)
{
    using Route = ConnectConsent::Route;
    const QString vendor = QStringLiteral("https://mcp.vendor.example/sse");
    const QString service = QStringLiteral("https://api.example/desktop/api/apps/mcp/gmail");
    EXPECT_EQ(Route::forApp(app("x", "X", vendor)), Route::vendor(QStringLiteral("mcp.vendor.example")));
    EXPECT_EQ(Route::forApp(app("x", "X", vendor, QString())), Route::composio());
    EXPECT_EQ(Route::forApp(app("x", "X", service)), Route::composio());
    EXPECT_EQ(Route::forApp(app("x", "X")), Route::unknown());
    EXPECT_EQ(Route::forApp(app("x", "X", QStringLiteral("not a url"))), Route::unknown());
    EXPECT_EQ(Route::forApp(app("x", "X", QStringLiteral("mailto:a@b.example"))), Route::unknown());
    EXPECT_EQ(Route::forApp(std::nullopt), Route::unknown());

    CatalogApp withSummary = app("x", "X", vendor);
    withSummary.summary = QStringLiteral("\n\n  Reads mail.  \n");
    const ConnectConsent sheet = ConnectConsent::build(withSummary, "ignored");
    EXPECT_EQ(sheet.summary, QStringLiteral("Reads mail."));
    EXPECT_EQ(sheet.smallPrint[0], QStringLiteral("You'll sign in on X's own page, and X runs this connection from its "
                                                  "own server (mcp.vendor.example). Pelmar never sees your password."));
    EXPECT_EQ(Route::signInText(Route::composio(), QStringLiteral("X")),
              QStringLiteral("Pelmar connects X through a secure sign-in partner, who keeps its access for your "
                             "agents. X's page may show the partner's name. Pelmar never sees your password."));
    EXPECT_NE(sheet, ConnectConsent::build(app("x", "X", QStringLiteral("https://other.example/sse")), "ignored"));

    EXPECT_EQ(ConnectWords::connect(), QStringLiteral("Connect"));
    EXPECT_EQ(ConnectWords::connected(), QStringLiteral("Connected"));
    EXPECT_EQ(ConnectWords::retry(), QStringLiteral("Retry"));
}

TEST(ConnectConsentTables, SizesAndNoDuplicateRows)
{
    const auto data = CoreBundle::shared().data(QStringLiteral("connectors/consent.json"));
    ASSERT_TRUE(data);
    const JSON file = JSON::parseData(*data);
    const std::tuple<const char16_t*, qsizetype, qsizetype> tables[] = {
        {u"accessSentences", 34, ConnectConsent::accessSentences().size()},
        {u"accessPhrases", 189, ConnectConsent::accessPhrases().size()},
        {u"readOnlyConnectors", 6, ConnectConsent::readOnlyConnectors().size()},
        {u"signInSentences", 4, ConnectConsent::signInSentences().size()},
        {u"cautions", 95, ConnectConsent::cautions().size()},
        {u"moneyConnectors", 14, ConnectConsent::moneyConnectors().size()},
    };
    for (const auto& [name, rows, loaded] : tables) {
        // A repeated key would load as fewer entries than the file has rows.
        EXPECT_EQ(JSONRead::array(file, name)->size(), rows) << QString::fromUtf16(name).toStdString();
        EXPECT_EQ(loaded, rows) << QString::fromUtf16(name).toStdString();
    }
}

TEST(ConnectConsentTables, KeysMeetAcrossTables)
{
    const auto& sentences = ConnectConsent::accessSentences();
    const auto& phrases = ConnectConsent::accessPhrases();
    const auto inAccess = [&](const QString& key) { return sentences.contains(key) || phrases.contains(key); };
    for (const QString& key : sentences.keys())
        EXPECT_FALSE(phrases.contains(key)) << key.toStdString();
    for (const QString& key : ConnectConsent::readOnlyConnectors())
        EXPECT_TRUE(phrases.contains(key)) << key.toStdString();
    for (const QString& key : ConnectConsent::signInSentences().keys())
        EXPECT_TRUE(inAccess(key)) << key.toStdString();
    for (const QString& key : ConnectConsent::cautions().keys())
        EXPECT_TRUE(inAccess(key)) << key.toStdString();
    EXPECT_TRUE(ConnectConsent::moneyConnectors().contains(QStringLiteral("coinbase")));
    EXPECT_TRUE(ConnectConsent::cautions().contains(QStringLiteral("coinbase")));
    EXPECT_EQ(sentences.value(QStringLiteral("exa")), sentences.value(QStringLiteral("tavily")));
}

TEST(ConnectConsentTables, PlaceholdersOnlyInTheSentenceTables)
{
    const QRegularExpression key(QStringLiteral("^[a-z0-9-]+$"));
    const QRegularExpression braces(QStringLiteral("[{}]"));
    for (const auto* table : {&ConnectConsent::accessSentences(), &ConnectConsent::signInSentences()}) {
        for (auto it = table->cbegin(); it != table->cend(); ++it) {
            EXPECT_TRUE(key.match(it.key()).hasMatch()) << it.key().toStdString();
            EXPECT_TRUE(it.value().contains(QStringLiteral("{App}"))) << it.key().toStdString();
            EXPECT_FALSE(QString(it.value()).remove(QStringLiteral("{App}")).contains(braces)) << it.key().toStdString();
        }
    }
    EXPECT_EQ(ConnectConsent::signInSentences().value(QStringLiteral("shop")).count(QStringLiteral("{App}")), 2);
    for (const auto* table : {&ConnectConsent::accessPhrases(), &ConnectConsent::cautions()}) {
        for (auto it = table->cbegin(); it != table->cend(); ++it) {
            EXPECT_TRUE(key.match(it.key()).hasMatch()) << it.key().toStdString();
            EXPECT_FALSE(it.value().contains(braces)) << it.key().toStdString();
            EXPECT_FALSE(it.value().trimmed().isEmpty()) << it.key().toStdString();
        }
    }
    // A caution is one to four sentences that stand alone.
    for (const QString& caution : ConnectConsent::cautions()) {
        EXPECT_TRUE(caution.endsWith(u'.') || caution.endsWith(u')')) << caution.toStdString();
        EXPECT_LE(caution.count(QRegularExpression(QStringLiteral("[.?!](\\s|$)"))), 4) << caution.toStdString();
    }
}

TEST(CatalogApp, DecodesCatalogueElements)
{
    const auto decode = [](const char* text) { return CatalogApp::decode(JSON::parseText(QString::fromUtf8(text))); };
    const auto byPlugin = decode(R"({"pluginId":"p"})");
    ASSERT_TRUE(byPlugin);
    EXPECT_EQ(byPlugin->id, QStringLiteral("p"));
    EXPECT_EQ(byPlugin->name, QStringLiteral("p"));
    EXPECT_EQ(byPlugin->title, QStringLiteral("p"));

    const auto full = decode(R"({"id":"a","name":"","description":" d ","composioToolkit":"",
        "vendorMcpUrl":"https://mcp.example/sse","comingSoon":true,"category":"Mail"})");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->name, QString());
    EXPECT_EQ(full->title, QStringLiteral("a"));
    EXPECT_EQ(full->summary, QStringLiteral(" d "));
    EXPECT_EQ(full->serverURL, QStringLiteral("https://mcp.example/sse"));
    EXPECT_EQ(full->composioToolkit, std::nullopt);
    EXPECT_TRUE(full->comingSoon);
    EXPECT_EQ(decode(R"({"id":"","name":"x"})"), std::nullopt);
    EXPECT_EQ(decode("[]"), std::nullopt);
}

} // namespace ConnectConsentTests
