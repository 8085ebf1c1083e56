#include "core/localexec/PrivateFiles.h"
#include "support/TempDir.h"

#include <QFile>
#include <QSettings>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace PrivateFilesTests {

using namespace pelmar;

namespace {

int modeOf(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

} // namespace

// A settings file made ready before its first write stays the user's alone
// through the writes, and an existing one is narrowed.
TEST(PrivateFiles, ASettingsFileIsTheUsersAloneFromItsFirstWrite)
{
    const mode_t previous = ::umask(022);
    test::TempDir dir;
    const QString file = dir.filePath("config/Pelmar/Pelmar.conf");
    ASSERT_TRUE(PrivateFiles::ensureFile(file));
    {
        QSettings settings(file, QSettings::IniFormat);
        settings.setValue("account", "someone@example.com");
        settings.sync();
        ASSERT_EQ(settings.status(), QSettings::NoError);
    }
    EXPECT_EQ(modeOf(file), 0600);
    EXPECT_EQ(modeOf(dir.filePath("config/Pelmar")), 0700);
    EXPECT_EQ(QSettings(file, QSettings::IniFormat).value("account"), "someone@example.com");

    const QString old = dir.filePath("old.conf");
    QFile(old).open(QIODevice::WriteOnly);
    ::chmod(QFile::encodeName(old).constData(), 0644);
    EXPECT_TRUE(PrivateFiles::ensureFile(old));
    EXPECT_EQ(modeOf(old), 0600);
    // A folder is no file to narrow.
    EXPECT_FALSE(PrivateFiles::ensureFile(dir.filePath("config")));
    ::umask(previous);
}

} // namespace PrivateFilesTests
