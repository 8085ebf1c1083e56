#include "core/common/AppLanguage.h"

#include "support/TempDir.h"

#include <QFile>
#include <QSettings>

#include <gtest/gtest.h>

namespace AppLanguageTests {

using namespace pelmar;

namespace {

// The application's settings file in a temporary folder, read back from
// disk by a fresh QSettings each time.
class StoredLanguage : public ::testing::Test {
protected:
    test::TempDir dir;
    const QString path = dir.filePath(QStringLiteral("Pelmar.conf"));

    QString read() const { return AppLanguage::storedChoice(QSettings(path, QSettings::IniFormat)); }
    void write(const QVariant& value) const
    {
        QSettings settings(path, QSettings::IniFormat);
        settings.setValue(QStringLiteral("AppleLanguages"), value);
    }
    QByteArray file() const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

} // namespace

TEST_F(StoredLanguage, ReadsTheFirstElementNormalised)
{
    EXPECT_EQ(read(), u"system");
    write(QStringList{"fr_CA", "de"});
    EXPECT_EQ(read(), u"fr-CA");
    write(QStringList{"Base"});
    EXPECT_EQ(read(), u"en");
    write(QStringList{});
    EXPECT_EQ(read(), u"system");

    QSettings settings(path, QSettings::IniFormat);
    settings.setValue(QStringLiteral("AppleLanguages"), 7);
    EXPECT_EQ(AppLanguage::storedChoice(settings), u"system");
}

TEST_F(StoredLanguage, StoresAChoiceOrRemovesIt)
{
    {
        QSettings settings(path, QSettings::IniFormat);
        AppLanguage::store(QStringLiteral("de"), settings);
    }
    EXPECT_TRUE(file().contains("AppleLanguages=de")) << file().constData();
    EXPECT_EQ(read(), u"de");
    {
        QSettings settings(path, QSettings::IniFormat);
        AppLanguage::store(QStringLiteral("system"), settings);
    }
    EXPECT_FALSE(file().contains("AppleLanguages"));
    EXPECT_EQ(read(), u"system");
}

TEST(AppLanguage, OffersEnglishFirstThenTheOthersByNativeName)
{
    EXPECT_EQ(AppLanguage::availableCodes({"Base", "en", "de", "fr", "pt_BR", "pt-BR", "en-GB"}),
              (QStringList{"en", "de", "fr", "pt-BR"}));
    EXPECT_EQ(AppLanguage::availableCodes({"tr", "ja", "sv", "ar", "es"}), (QStringList{"en", "es", "sv", "tr", "ar", "ja"}));
    EXPECT_EQ(AppLanguage::availableCodes({}), QStringList{"en"});

    const auto entries = AppLanguage::choices({});
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].first, u"system");
    EXPECT_EQ(entries[1], (std::pair<QString, QString>{"en", "English"}));
}

TEST(AppLanguage, NamesLanguagesFromTheTablesThenTheSystem)
{
    EXPECT_EQ(AppLanguage::nativeName("pt-PT"), u"Português");
    EXPECT_EQ(AppLanguage::nativeName("pt-BR"), u"Português (Brasil)");
    EXPECT_EQ(AppLanguage::nativeName("zh"), u"中文");
    EXPECT_EQ(AppLanguage::englishName("zh"), u"Chinese");
    EXPECT_EQ(AppLanguage::nativeName("qq"), u"Qq");
    EXPECT_EQ(AppLanguage::englishName("qq"), u"qq");
    EXPECT_EQ(AppLanguage::englishName("de-AT"), u"German");
    EXPECT_EQ(AppLanguage::nativeName("uk"), u"Українська");
}

TEST(AppLanguage, CodesAndTheirBase)
{
    EXPECT_EQ(AppLanguage::baseCode("-fr"), u"fr");
    EXPECT_EQ(AppLanguage::baseCode(""), u"");
    EXPECT_TRUE(AppLanguage::isEnglish("en-US"));
    EXPECT_TRUE(AppLanguage::isEnglish("EN"));
    EXPECT_FALSE(AppLanguage::isEnglish("de"));

    const std::optional<QString> saved = AppLanguage::override();
    AppLanguage::setOverride(QStringLiteral("zh_Hant"));
    EXPECT_EQ(AppLanguage::currentCode(), u"zh-Hant");
    AppLanguage::setOverride(QStringLiteral("Base"));
    EXPECT_EQ(AppLanguage::currentCode(), u"en");
    AppLanguage::setOverride(saved);
}

} // namespace AppLanguageTests
