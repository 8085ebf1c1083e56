/*
 * Checks how local pictures are read: which addresses name a local path, which files are accepted
 * within a size limit, and how a load started as a task ends. The files are made in a temporary
 * directory, and test::run waits for the result of each load.
 */
#include "support/EventLoop.h"
#include "support/TempDir.h"

#include "core/transcript/LocalPicture.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace LocalPictureTests {

using namespace pelmar;

TEST(LocalPicture, OnlyRegularFilesUnderTheCap)
{
    test::TempDir dir;
    const QString picture = dir.filePath("p.png");
    QFile file(picture);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(100, 'x'));
    file.close();
    // The limit is inclusive: 100 bytes pass a limit of 100 and fail one of 99.
    EXPECT_EQ(LocalPicture::read(picture, 100), QByteArray(100, 'x'));
    EXPECT_FALSE(LocalPicture::read(picture, 99));

    const QString fifo = dir.filePath("pipe.png");
    // Opening a FIFO for reading normally blocks until a writer comes, so a reader that opened it
    // plainly would hang this test instead of failing it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_FALSE(LocalPicture::read(fifo)); // returns at once, without a writer
    EXPECT_FALSE(LocalPicture::read("/dev/zero"));
    EXPECT_FALSE(LocalPicture::read(dir.path()));
    EXPECT_FALSE(LocalPicture::read(dir.filePath("missing.png")));
}

TEST(LocalPicture, AddressesAndLoadingOffTheGuiThread)
{
    // The escape %20 in a file address is decoded to a space. A file address that names a host is
    // not local.
    EXPECT_EQ(LocalPicture::localPath("file:///tmp/a%20b.png"), QString("/tmp/a b.png"));
    EXPECT_EQ(LocalPicture::localPath("/tmp/a.png"), QString("/tmp/a.png"));
    for (const char* other : {"https://x.io/a.png", "relative/a.png", "file://host/a.png", ""})
        EXPECT_FALSE(LocalPicture::localPath(other)) << other;

    test::TempDir dir;
    QFile file(dir.filePath("p.png"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("png");
    file.close();
    EXPECT_EQ(test::run(LocalPicture::load("file://" + dir.filePath("p.png"))), QByteArray("png"));
    EXPECT_FALSE(test::run(LocalPicture::load("https://x.io/p.png")));
    EXPECT_FALSE(test::run(LocalPicture::load("/dev/zero")));
}

} // namespace LocalPictureTests
