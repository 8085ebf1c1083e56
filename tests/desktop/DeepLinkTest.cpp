#include "desktop/DeepLink.h"

#include <gtest/gtest.h>

namespace DeepLinkTests {

using namespace pelmar;
using Route = DeepLink::Route;
using Source = DeepLink::Source;

std::optional<DeepLink> parse(const QString& link)
{
    return DeepLink::parse(link, {QStringLiteral("pelmar")});
}

QString web(const QString& rest)
{
    return QStringLiteral("https://") + DeepLink::webHost() + rest;
}

TEST(DeepLink, AcceptedLinks)
{
    struct Case {
        QString link;
        DeepLink expected;
    };
    const Case cases[] = {
        {"pelmar://app/v1/open", {Route::open(), Source::scheme}},
        {"PELMAR://app/v1/open", {Route::open(), Source::scheme}},
        {"pelmar://app/v1/open?", {Route::open(), Source::scheme}},
        {"pelmar://app/v1/open?&", {Route::open(), Source::scheme}},
        {"pelmar://app/v1/plugin/add?id=42", {Route::pluginAdd("42"), Source::scheme}},
        {"pelmar://app/v1/plugin/add?id=%34%32", {Route::pluginAdd("42"), Source::scheme}},
        {"pelmar://app/v1/plugin/add?id=1234567890123456789", {Route::pluginAdd("1234567890123456789"), Source::scheme}},
        {"pelmar://app/v1/pack/add?id=sales-team", {Route::packAdd("sales-team"), Source::scheme}},
        {"pelmar://app/v1/pack/add?id=" + QString(64, u'a'), {Route::packAdd(QString(64, u'a')), Source::scheme}},
        {"pelmar://app/v1/info?topic=deep-links", {Route::info("deep-links"), Source::scheme}},
        {web("/tarn/link/v1/open"), {Route::open(), Source::https}},
        {"HTTPS://" + DeepLink::webHost().toUpper() + "/tarn/link/v1/open", {Route::open(), Source::https}},
        {web("/tarn/link/v1/pack/add?id=sales-team"), {Route::packAdd("sales-team"), Source::https}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link.toStdString());
        EXPECT_EQ(parse(c.link), c.expected);
    }
}

TEST(DeepLink, RefusedLinks)
{
    const QString refused[] = {
        "",
        "pelmar://APP/v1/open",
        "pelmar://app/v1/open/",
        "pelmar://app//v1/open",
        "pelmar://app/V1/open",
        "pelmar://app",
        "pelmar:app/v1/open",
        "pelmar://app/v1/open?x=1",
        "pelmar://app/v1/open?=",
        "pelmar://app/v1/plugin/add?id=12345678901234567890",
        "pelmar://app/v1/plugin/add?id=",
        "pelmar://app/v1/plugin/add?id",
        "pelmar://app/v1/plugin/add?id=4a",
        "pelmar://app/v1/plugin/add?ID=42",
        "pelmar://app/v1/plugin/add?id=42&id=43",
        "pelmar://app/v1/plugin/add?id=42&x=1",
        "pelmar://app/v1/plugin/add?id=%4",
        "pelmar://app/v1/plugin/add?id=4%2",
        "pelmar://app/v1/pack/add?id=Sales",
        "pelmar://app/v1/pack/add?id=sales_team",
        "pelmar://app/v1/pack/add?id=" + QString(65, u'a'),
        "pelmar://app/v1/info?topic=other",
        "pelmar://app/v1/info",
        "pelmar://app/v1/info?topic=deep-links&topic=deep-links",
        "pelmar://app/v1/info?topic=deep-links&x=1",
        "pelmar://app/v1/x/../open",
        "pelmar://app/./v1/open",
        "pelmar://app/v1/%6Fpen",
        "pelmar://app/v1/open#x",
        "pelmar://app/v1/open?\\",
        "pelmar://app/v1/open ",
        "pelmar://app/v1/öpen",
        "pelmar://user:pass@app/v1/open",
        "pelmar://user@app/v1/open",
        "pelmar://app:80/v1/open",
        "other://app/v1/open",
        web("/tarn/link"),
        web("/tarn/link/"),
        web("/TARN/link/v1/open"),
        web("/tarn/linkx/v1/open"),
        web("/tarn/link/v1/open#"),
        "http://" + DeepLink::webHost() + "/tarn/link/v1/open",
        "https://" + DeepLink::webHost() + ":443/tarn/link/v1/open",
        "https://user:pass@" + DeepLink::webHost() + "/tarn/link/v1/open",
        "https://evil.example/tarn/link/v1/open",
        "https://" + DeepLink::webHost() + ".evil.example/tarn/link/v1/open",
        "pelmar://app/v1/open?" + QString(2048, u'a'),
    };
    for (const QString& link : refused) {
        SCOPED_TRACE(link.left(80).toStdString());
        EXPECT_FALSE(parse(link));
    }
}

TEST(DeepLink, CanonicalLinkIsTheSameForBothForms)
{
    const auto scheme = parse("pelmar://app/v1/pack/add?id=sales-team");
    const auto https = parse(web("/tarn/link/v1/pack/add?id=sales-team"));
    ASSERT_TRUE(scheme && https);
    EXPECT_EQ(DeepLink::link("pelmar", scheme->route), DeepLink::link("pelmar", https->route));
    EXPECT_EQ(DeepLink::link("pelmar", scheme->route), "pelmar://app/v1/pack/add?id=sales-team");
    EXPECT_EQ(DeepLink::link("pelmar", Route::open()), "pelmar://app/v1/open");
    EXPECT_EQ(DeepLink::link("pelmar", Route::info("deep-links")), "pelmar://app/v1/info?topic=deep-links");
    EXPECT_EQ(DeepLink::link("pelmar", Route::pluginAdd("42")), "pelmar://app/v1/plugin/add?id=42");
    // Every canonical link reads back as its own route.
    for (const Route& route : {Route::open(), Route::info("deep-links"), Route::pluginAdd("7"), Route::packAdd("a-1")})
        EXPECT_EQ(parse(DeepLink::link("pelmar", route)), (DeepLink{route, Source::scheme}));
}

TEST(DeepLink, Helpers)
{
    EXPECT_FALSE(DeepLink::escapesAreValid("%"));
    EXPECT_FALSE(DeepLink::escapesAreValid("a%a"));
    EXPECT_TRUE(DeepLink::escapesAreValid("%aF%00"));
    EXPECT_TRUE(DeepLink::pathIsSafe("pelmar://app/v1/open?x=%2e%2e"));
    EXPECT_FALSE(DeepLink::pathIsSafe("pelmar://app/.."));
    EXPECT_FALSE(DeepLink::hasForbiddenCharacter(""));
    EXPECT_TRUE(DeepLink::hasForbiddenCharacter(QString(QChar(0x7F))));
    EXPECT_TRUE(DeepLink::isDigitId("0"));
    EXPECT_FALSE(DeepLink::isDigitId(QString::fromUtf8("٤٢")));
    const QMap<QString, QStringList> allowed{{"topic", {"deep-links"}}};
    EXPECT_TRUE(DeepLink::queryMatches({{"topic", QString("deep-links")}}, allowed));
    EXPECT_FALSE(DeepLink::queryMatches({{"topic", std::nullopt}}, allowed));
    EXPECT_FALSE(DeepLink::queryMatches({}, allowed));
}

} // namespace DeepLinkTests
