#include "core/common/AppLanguage.h"
#include "core/common/CoreBundle.h"
#include "core/wire/InitialValues.h"
#include "core/common/L10n.h"

#include "support/TempDir.h"

#include <QSettings>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace CoreResourcesTests {

using namespace pelmar;

TEST(CoreBundle, MissingResourceGivesNothingInsteadOfFailing)
{
    const CoreBundle& bundle = CoreBundle::shared();
    EXPECT_EQ(bundle.root(), u":/core");
    EXPECT_FALSE(bundle.contains(QStringLiteral("no/such/catalogue.json")));
    EXPECT_FALSE(bundle.data(QStringLiteral("no/such/catalogue.json")).has_value());
    EXPECT_TRUE(bundle.localizations().contains(u"en"_qs));
    EXPECT_EQ(&bundle, &CoreBundle::shared());
}

TEST(InitialValues, StoredDraftsLoadOnlyWhenEveryValueIsText)
{
    test::TempDir dir;
    QSettings settings(dir.filePath(QStringLiteral("p.conf")), QSettings::IniFormat);
    EXPECT_TRUE(InitialValues::drafts(settings).isEmpty()); // missing key

    settings.setValue(InitialValues::draftsKey, QVariantMap{{"a", "hello"}, {"b", ""}});
    settings.sync();
    QSettings reread(dir.filePath(QStringLiteral("p.conf")), QSettings::IniFormat);
    const auto drafts = InitialValues::drafts(reread);
    EXPECT_EQ(drafts.size(), 2);
    EXPECT_EQ(drafts.value(u"a"_qs), u"hello");

    settings.setValue(InitialValues::draftsKey, QVariantMap{{"a", "hello"}, {"b", 5}});
    const auto kept = InitialValues::drafts(settings); // one bad value loses only itself
    EXPECT_EQ(kept.size(), 1);
    EXPECT_EQ(kept.value(u"a"_qs), u"hello");
    settings.setValue(InitialValues::draftsKey, QStringList{"a", "b"});
    EXPECT_TRUE(InitialValues::drafts(settings).isEmpty());
}

TEST(InitialValues, HostSettingsCarryTheCurrentTimeZone)
{
    const JSON settings = InitialValues::hostSettings();
    EXPECT_EQ(settings.value(u"userTimeZone")->stringValue(), QString::fromUtf8(QTimeZone::systemTimeZoneId()));
    EXPECT_TRUE(settings.value(u"userTimeZoneOverride")->isNull());
    EXPECT_EQ(settings.value(u"pinnedAgentIds"), JSON::array({}));
    EXPECT_EQ(settings.value(u"autoReviewInstructions")->value(u"isEnabled")->boolValue(), true);
}

TEST(AppLanguage, NormalizesAndTakesTheLanguagePart)
{
    EXPECT_EQ(AppLanguage::normalize(u"  pt_BR "_qs), u"pt-BR");
    EXPECT_EQ(AppLanguage::normalize(u"Base"_qs), u"en");
    EXPECT_EQ(AppLanguage::normalize(u""_qs), u"en");
    EXPECT_EQ(AppLanguage::baseCode(u"en-US"_qs), u"en");
    EXPECT_EQ(AppLanguage::baseCode(u"zh-Hant"_qs), u"zh");
    EXPECT_EQ(AppLanguage::baseCode(u"EN"_qs), u"en");
}

TEST(AppLanguage, OverrideWinsThenThePreferredShippedLanguage)
{
    const QStringList shipped{"en", "fr", "pt-BR"};
    EXPECT_EQ(AppLanguage::preferredLocalization(shipped, {"de-DE", "fr-CA", "en-US"}), u"fr");
    EXPECT_EQ(AppLanguage::preferredLocalization(shipped, {"pt_BR"}), u"pt-BR");
    EXPECT_EQ(AppLanguage::preferredLocalization(shipped, {"ja"}), u"en");
    AppLanguage::setOverride(u" de_AT"_qs);
    EXPECT_EQ(AppLanguage::currentCode(shipped), u"de-AT");
    AppLanguage::setOverride(std::nullopt);
}

TEST(L10n, MissingSentenceComesBackInEnglishWithItsArguments)
{
    EXPECT_EQ(L10n::string("Couldn't reset the computer (%1). It is unchanged.").arg(u"busy"),
              u"Couldn't reset the computer (busy). It is unchanged.");
    EXPECT_EQ(localizedCoreString(u"Unassigned"_qs), u"Unassigned");
}

TEST(L10n, FormattingLocaleFollowsTheApplicationLanguage)
{
    struct Case {
        const char* code;
        const char* region;
        const char* identifier;
    };
    const Case cases[] = {
        {"en-GB", "FR", ""}, // English in any variant keeps the given English locale
        {"pt-BR", "PT", "pt_BR"},
        {"zh-Hans", "TW", "zh_Hans_TW"}, // a script is not a region
        {"fr", "CA", "fr_CA"},
        {"de", "", "de"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(L10n::localeIdentifier(QString::fromUtf8(c.code), QString::fromUtf8(c.region)),
                  QString::fromUtf8(c.identifier))
            << c.code;

    const QLocale english(u"en_US"_qs);
    EXPECT_EQ(L10n::locale(english, u"en-GB"_qs, u"FR"_qs), english);
    EXPECT_EQ(L10n::locale(english, u"pt-BR"_qs, u"PT"_qs).territory(), QLocale::Brazil);
    EXPECT_EQ(L10n::locale(english, u"de"_qs, QString()), QLocale(u"de"_qs));
}

} // namespace CoreResourcesTests
