/*
 * Checks that ensurePrivateFolder makes a nested folder that only its owner can use, and reports
 * failure for a path that can't be one.
 */
#include "desktop/DesktopPaths.h"

#include "support/TempDir.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace DesktopPathsTests {

using namespace pelmar;

TEST(DesktopPaths, PrivateFoldersAreMadeForTheUserOnly)
{
    test::TempDir dir;
    const QString nested = dir.filePath(QStringLiteral("a/b"));
    ASSERT_TRUE(DesktopPaths::ensurePrivateFolder(nested));
    const auto perms = QFileInfo(nested).permissions();
    EXPECT_TRUE(perms.testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    // The mask is non-zero if even one group or other bit is set, so a single stray permission
    // fails this.
    EXPECT_FALSE(perms & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                          | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther));

    QFile file(dir.filePath(QStringLiteral("plain")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // A path already taken by a plain file is refused, and so is an empty one.
    EXPECT_FALSE(DesktopPaths::ensurePrivateFolder(file.fileName()));
    EXPECT_FALSE(DesktopPaths::ensurePrivateFolder(QString()));
}

} // namespace DesktopPathsTests
