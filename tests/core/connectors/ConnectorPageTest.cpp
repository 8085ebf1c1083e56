#include "core/connectors/ConnectorIcons.h"
#include "core/connectors/ConnectorPage.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace ConnectorPageTests {

using namespace pelmar;

TEST(ConnectorPage, LookupIsByExactId)
{
    const auto gmail = ConnectorPage::lookup(QStringLiteral("gmail"));
    ASSERT_TRUE(gmail);
    EXPECT_EQ(gmail->maker, QStringLiteral("Google"));
    EXPECT_EQ(gmail->about, QStringLiteral("Your agents search and read your email in Gmail, summarize long threads, "
                                           "and draft replies for you to check before anything is sent."));
    EXPECT_EQ(gmail->examples,
              (QStringList{"Summarize the last five emails from my accountant in Gmail and list what needs a reply.",
                           "Draft a polite reply in Gmail to the latest invoice email, asking for a new due date.",
                           "Find every Gmail thread about the lease this month and pull out the key dates."}));
    EXPECT_TRUE(gmail->website && gmail->privacy && gmail->terms);
    EXPECT_EQ(gmail->byline(), QStringLiteral("By Google"));
    EXPECT_EQ(ConnectorPage::lookup(QStringLiteral("gmail")), gmail);

    for (const char* id : {"Gmail", " gmail", "gmail ", "", "g-mail"})
        EXPECT_EQ(ConnectorPage::lookup(QString::fromUtf8(id)), std::nullopt) << id;
    ASSERT_TRUE(ConnectorPage::lookup(QStringLiteral("tripadvisor")));
    EXPECT_EQ(ConnectorPage::lookup(QStringLiteral("tripadvisor"))->examples.last(),
              QStringLiteral("Show me recent reviews of Caf\u00e9 Lumen on Tripadvisor."));
}

TEST(ConnectorPage, CardTextsAndLinkHosts)
{
    EXPECT_EQ(ConnectorPage::informationTitle(), QStringLiteral("Information"));
    EXPECT_EQ(ConnectorPage::categoryLabel(), QStringLiteral("Category"));
    EXPECT_EQ(ConnectorPage::developerLabel(), QStringLiteral("Developer"));
    EXPECT_EQ(ConnectorPage::websiteLabel(), QStringLiteral("Website"));
    EXPECT_EQ(ConnectorPage::privacyLabel(), QStringLiteral("Privacy Policy"));
    EXPECT_EQ(ConnectorPage::termsLabel(), QStringLiteral("Terms of Service"));

    const std::pair<const char*, const char*> hosts[] = {
        {"https://www.acme.com/privacy", "acme.com"},
        {"https://WWW.acme.com", "WWW.acme.com"},
        {"https://user@www.acme.com:8443/x?y#z", "acme.com"},
        {"https://[::1]:9/x", "::1"},
        {"https://docs.acme.com", "docs.acme.com"},
        {"mailto:legal@acme.com", "mailto:legal@acme.com"},
        {"www.acme.com/terms", "acme.com/terms"},
    };
    for (const auto& [address, text] : hosts)
        EXPECT_EQ(ConnectorPage::hostText(QString::fromUtf8(address)), QString::fromUtf8(text)) << address;
}

namespace {

// Every page of the catalogue, in its order.
const QList<std::pair<QString, ConnectorPage>>& pages()
{
    static const QList<std::pair<QString, ConnectorPage>> all = [] {
        QList<std::pair<QString, ConnectorPage>> list;
        for (const QString& id : ConnectorPage::ids())
            list.append({id, ConnectorPage::lookup(id).value()});
        return list;
    }();
    return all;
}

} // namespace

TEST(ConnectorCatalogue, IdsAreTheIconNames)
{
    const QRegularExpression idShape(QStringLiteral("^[a-z0-9-]{3,21}$"));
    QSet<QString> icons;
    for (const auto& pair : GeneratedAppIcons::list())
        icons.insert(pair.first);
    const QStringList& ids = ConnectorPage::ids();
    EXPECT_EQ(ids.size(), 232);
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()), icons);
    for (const QString& id : ids)
        EXPECT_TRUE(idShape.match(id).hasMatch()) << id.toStdString();
    EXPECT_EQ(ids.first(), QStringLiteral("gmail"));
    EXPECT_EQ(ids.last(), QStringLiteral("tripadvisor"));
    EXPECT_TRUE(ConnectorPage::lookup(QStringLiteral("google-search-console")));
}

TEST(ConnectorCatalogue, ThreePromptsOfRequestLength)
{
    for (const auto& [id, page] : pages()) {
        ASSERT_EQ(page.examples.size(), 3) << id.toStdString();
        for (const QString& prompt : page.examples) {
            EXPECT_TRUE(prompt.size() >= 29 && prompt.size() <= 89) << prompt.toStdString();
            EXPECT_TRUE(prompt.endsWith(u'.') || prompt.endsWith(u'?')) << prompt.toStdString();
        }
    }
}

TEST(ConnectorCatalogue, AboutTextsSayWhatTheAgentsDo)
{
    int agentsFirst = 0;
    for (const auto& [id, page] : pages()) {
        EXPECT_TRUE(page.about.size() >= 48 && page.about.size() <= 153) << id.toStdString();
        EXPECT_TRUE(page.about.endsWith(u'.')) << id.toStdString();
        if (page.about.startsWith(u"Your agents "))
            ++agentsFirst;
    }
    EXPECT_EQ(agentsFirst, 231);
}

TEST(ConnectorCatalogue, TextsAreDistinctTypographicAndHoldNoPlaceholders)
{
    const QRegularExpression straightOrPlaceholder(QStringLiteral("['\"{}]|%\\d|%@|%lld"));
    QSet<QString> texts;
    for (const auto& [id, page] : pages()) {
        const QStringList pageTexts = QStringList(page.examples) << page.about;
        for (const QString& text : pageTexts) {
            texts.insert(text);
            EXPECT_FALSE(straightOrPlaceholder.match(text).hasMatch()) << text.toStdString();
        }
    }
    EXPECT_EQ(texts.size(), 928);
}

TEST(ConnectorCatalogue, EveryRowLinksToItsVendorOverHttps)
{
    for (const auto& [id, page] : pages()) {
        for (const auto& link : {page.website, page.privacy, page.terms}) {
            ASSERT_TRUE(link) << id.toStdString();
            EXPECT_EQ(link->scheme(), QStringLiteral("https")) << id.toStdString();
            EXPECT_FALSE(link->host().isEmpty()) << id.toStdString();
        }
    }
    // A maker's rows share its policy pages.
    for (const QString& maker : {QStringLiteral("Microsoft"), QStringLiteral("Atlassian")}) {
        QSet<QUrl> privacy;
        QSet<QUrl> terms;
        int rows = 0;
        for (const auto& [id, page] : pages()) {
            if (page.maker != maker)
                continue;
            ++rows;
            privacy.insert(*page.privacy);
            terms.insert(*page.terms);
        }
        EXPECT_EQ(rows, maker == u"Microsoft" ? 8 : 4);
        EXPECT_EQ(privacy.size(), 1) << maker.toStdString();
        EXPECT_EQ(terms.size(), 1) << maker.toStdString();
    }
    const auto courtlistener = ConnectorPage::lookup(QStringLiteral("courtlistener"));
    EXPECT_EQ(courtlistener->privacy, courtlistener->terms);
}

TEST(ConnectorCatalogue, MostMakersAreTheIdCapitalised)
{
    int capitalised = 0;
    for (const auto& [id, page] : pages()) {
        EXPECT_FALSE(page.maker.isEmpty()) << id.toStdString();
        if (page.maker == id.left(1).toUpper() + id.mid(1))
            ++capitalised;
    }
    EXPECT_EQ(capitalised, 135);
    const std::pair<const char*, const char*> makers[] = {
        {"link", "Stripe"}, {"shop", "Shopify"}, {"tldv", "tl;dv"}, {"monday", "monday.com"},
        {"black-forest-labs", "Black Forest Labs"}, {"courtlistener", "Free Law Project"},
    };
    for (const auto& [id, maker] : makers)
        EXPECT_EQ(ConnectorPage::lookup(QString::fromUtf8(id))->maker, QString::fromUtf8(maker)) << id;
}

} // namespace ConnectorPageTests
