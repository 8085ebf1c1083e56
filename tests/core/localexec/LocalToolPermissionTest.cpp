#include "core/localexec/LocalToolPermission.h"
#include "core/localexec/LocalToolSettings.h"
#include "support/TempDir.h"

#include <QFile>
#include <QSettings>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace LocalToolPermissionTests {

using namespace pelmar;
using pelmar::test::TempDir;
namespace P = LocalToolPermissions;
using enum LocalToolPermission;

TEST(LocalToolPermission, EffectiveCapsAndNotices)
{
    EXPECT_EQ(P::fromRaw("Always"), std::nullopt);
    EXPECT_EQ(P::storedOrAsk(QStringLiteral("Always")), Ask);
    EXPECT_EQ(P::effective(Always, Ask), Ask);
    EXPECT_EQ(P::effective(Ask, Always), Ask);
    EXPECT_EQ(P::effective(Always, Never), Never);
    EXPECT_EQ(P::effective(Never, std::nullopt), Never);
    EXPECT_TRUE(P::isCapped(Always, Ask));
    EXPECT_FALSE(P::isCapped(Ask, Ask));
    EXPECT_EQ(P::ceilingNotice(Always), QStringLiteral("Your team's admin allows at most \"Always allow\""));
}

TEST(LocalToolPermission, TeamCeilingFromTheAdminSettings)
{
    struct Case {
        JSON ceiling;
        std::optional<LocalToolPermission> expected;
    };
    const Case cases[] = {{0, std::nullopt}, {4, std::nullopt},  {-1, std::nullopt}, {"2", std::nullopt},
                          {2.4, Ask},        {1, Never},         {3, Always},        {JSON(), std::nullopt}};
    for (const Case& c : cases) {
        const JSON settings =
            JSON::object({{"localToolControls", JSON::object({{"permissionCeiling", c.ceiling}})}});
        EXPECT_EQ(P::teamCeiling(settings), c.expected) << c.ceiling.encodedData().constData();
    }
    EXPECT_EQ(P::teamCeiling(JSON::object({})), std::nullopt);
    EXPECT_EQ(P::teamCeiling(std::nullopt), std::nullopt);
}

class LocalToolSettingsTest : public ::testing::Test {
protected:
    TempDir dir;
    QString file = dir.filePath("Pelmar.conf");
    LocalToolSettings settings{file};

    JSON team(int ceiling) const
    {
        return JSON::object({{"localToolControls", JSON::object({{"permissionCeiling", ceiling}})}});
    }
};

TEST_F(LocalToolSettingsTest, NothingStoredAsksAndKeysAreTheApplicationsOwn)
{
    EXPECT_EQ(settings.choice(), Ask);
    EXPECT_EQ(settings.ceiling(), std::nullopt);
    EXPECT_EQ(settings.effective(), Ask);
    settings.setChoice(Never);
    settings.setCeiling(Ask);
    EXPECT_EQ(QSettings(file, QSettings::IniFormat).value("pelmar.localToolPermission.choice"), QStringLiteral("never"));
    settings.setCeiling(std::nullopt);
    EXPECT_FALSE(QSettings(file, QSettings::IniFormat).contains("pelmar.localToolPermission.ceiling"));
    QSettings(file, QSettings::IniFormat).setValue("pelmar.localToolPermission.choice", "Always");
    EXPECT_EQ(settings.choice(), Ask);
}

TEST_F(LocalToolSettingsTest, AlwaysNeedsASuccessfulTeamReadForTheBoundAccount)
{
    settings.bindAccount("a@x.io");
    settings.setChoice(Always);
    // No read yet, or a failed one: at most ask.
    EXPECT_EQ(settings.effective(), Ask);
    settings.applyTeamSettings(std::nullopt);
    EXPECT_EQ(settings.effective(), Ask);
    EXPECT_FALSE(settings.ceilingSettled());
    // A good read without a ceiling opens always.
    settings.applyTeamSettings(JSON::object({}));
    EXPECT_TRUE(settings.ceilingSettled());
    EXPECT_EQ(settings.effective(), Always);
    // The same account again keeps everything.
    settings.bindAccount("a@x.io");
    EXPECT_EQ(settings.effective(), Always);
    // A ceiling caps, and a later good read without one lifts it.
    settings.applyTeamSettings(team(2));
    EXPECT_EQ(settings.ceiling(), Ask);
    EXPECT_EQ(settings.effective(), Ask);
    settings.applyTeamSettings(JSON::object({}));
    EXPECT_EQ(settings.ceiling(), std::nullopt);
    // Another account starts over: choice, ceiling and the read are gone.
    settings.applyTeamSettings(team(3));
    settings.bindAccount("b@x.io");
    EXPECT_EQ(settings.choice(), Ask);
    EXPECT_EQ(settings.ceiling(), std::nullopt);
    EXPECT_FALSE(settings.ceilingSettled());
    settings.setChoice(Always);
    EXPECT_EQ(settings.effective(), Ask);
    settings.reset();
    EXPECT_EQ(settings.account(), std::nullopt);
    EXPECT_FALSE(QSettings(file, QSettings::IniFormat).contains("pelmar.localToolPermission.ceilingRead"));
}

TEST_F(LocalToolSettingsTest, WhatIsStoredAlreadyIsNotWrittenAgain)
{
    // Each write replaces the file by a new one: its inode tells.
    const auto inode = [this] {
        struct stat info {};
        return ::stat(QFile::encodeName(file).constData(), &info) == 0 ? info.st_ino : ino_t(0);
    };
    settings.bindAccount("a@x.io");
    settings.applyTeamSettings(team(2));
    const ino_t first = inode();
    ASSERT_NE(first, ino_t(0));
    settings.bindAccount("a@x.io");
    settings.applyTeamSettings(team(2));
    settings.setCeiling(Ask);
    EXPECT_EQ(inode(), first);
    EXPECT_EQ(settings.effective(), Ask);
    // A change is written.
    settings.applyTeamSettings(JSON::object({}));
    EXPECT_NE(inode(), first);
    EXPECT_EQ(settings.ceiling(), std::nullopt);
}

} // namespace LocalToolPermissionTests
