#include "core/localexec/LocalExec.h"
#include "core/localexec/SensitiveFiles.h"
#include "core/localexec/SensitivePaths.h"
#include "support/LocalHandsFixture.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace LocalHandsFilesTests {

using namespace pelmar;
using namespace pelmar::test;

namespace {

class LocalHandsFilesTest : public LocalHandsFixture {
protected:
    JSON transfer(const QString& kind, const QString& requestId, const QString& path,
                  std::optional<QString> base64 = std::nullopt)
    {
        JSON frame = JSON::object({{"kind", kind}, {"requestId", requestId}, {"path", path}});
        if (base64)
            frame = frame.setting("bytesBase64", *base64);
        feed(frame);
        EXPECT_TRUE(waitUntil([&] { return !framesFor(requestId).isEmpty(); })) << requestId.toStdString();
        const QList<JSON> answers = framesFor(requestId);
        EXPECT_EQ(answers.size(), 1);
        return answers.value(0);
    }

    static JSON error(const QString& requestId, const QString& text)
    {
        return JSON::object({{"kind", "file-error"}, {"requestId", requestId}, {"error", text}});
    }

    QStringList partFiles(const QString& folder) const
    {
        return QDir(home.filePath(folder)).entryList({"*.part"}, QDir::Files | QDir::Hidden);
    }
};

} // namespace

TEST_F(LocalHandsFilesTest, UploadWritesIntoNewFoldersInOneStep)
{
    EXPECT_EQ(transfer("upload", "u1", "new/dir/x.bin", QStringLiteral("aGk=")),
              JSON::object({{"kind", "file"}, {"requestId", "u1"}}));
    EXPECT_EQ(home.readFile("new/dir/x.bin"), "hi");
    EXPECT_TRUE(partFiles("new/dir").isEmpty());
    // Replacing, and an upload without bytes.
    transfer("upload", "u2", "new/dir/x.bin", QStringLiteral("b2s="));
    EXPECT_EQ(home.readFile("new/dir/x.bin"), "ok");
    transfer("upload", "u3", "empty.txt");
    EXPECT_TRUE(QFile::exists(home.filePath("empty.txt")));
    EXPECT_EQ(home.readFile("empty.txt"), "");
}

TEST_F(LocalHandsFilesTest, UploadRefusals)
{
    EXPECT_EQ(transfer("upload", "u1", "a.txt", QStringLiteral("aGk=\naGk=")),
              error("u1", "The upload was not valid base64."));
    EXPECT_EQ(transfer("upload", "u2", ".ssh/authorized_keys", QStringLiteral("aGk=")),
              error("u2", *SensitivePaths::refusalText(".ssh")));
    EXPECT_EQ(transfer("upload", "u3", "../outside.txt", QStringLiteral("aGk=")),
              error("u3", LocalExec::outsideRootText("../outside.txt")));
    permission = LocalToolPermission::Never;
    EXPECT_EQ(transfer("upload", "u4", "never.txt", QStringLiteral("aGk=")), error("u4", LocalExec::neverText()));
    EXPECT_FALSE(QFile::exists(home.filePath("never.txt")));
    EXPECT_FALSE(QFile::exists(home.filePath("a.txt")));
    EXPECT_TRUE(partFiles(".").isEmpty());
}

// The home is the chosen folder here: startup files, autostart entries, user
// services and the person's own programs are refused whether they exist or
// not, by their name or through a link in the folder, while reading them
// stays allowed.
TEST_F(LocalHandsFilesTest, UploadsNeverPlantWhatRunsAtTheNextLogin)
{
    home.writeFile(".profile", "kept\n");
    ASSERT_TRUE(QFile::link(home.filePath(".profile"), home.filePath("innocent.txt")));
    const struct {
        const char* path;
        const char* entry;
    } cases[] = {
        {".bashrc", ".bashrc"},
        {".profile", ".profile"},
        {"innocent.txt", ".profile"},
        {".BASHRC", ".bashrc"},
        {".zshrc", ".zshrc"},
        {".config/autostart/x.desktop", ".config/autostart"},
        {".config/systemd/user/x.service", ".config/systemd"},
        {".local/bin/git", ".local/bin"},
    };
    int n = 0;
    for (const auto& c : cases) {
        const QString id = QStringLiteral("w%1").arg(++n);
        EXPECT_EQ(transfer("upload", id, c.path, QStringLiteral("aGk=")),
                  error(id, SensitiveFiles::startupRefusalText(c.entry)))
            << c.path;
    }
    EXPECT_EQ(home.readFile(".profile"), "kept\n");
    for (const char* planted : {".bashrc", ".config/autostart/x.desktop", ".local/bin/git"})
        EXPECT_FALSE(QFile::exists(home.filePath(planted))) << planted;
    EXPECT_EQ(transfer("download", "r1", ".profile"),
              JSON::object({{"kind", "file"}, {"requestId", "r1"}, {"bytesBase64", "a2VwdAo="}}));
    // A name that only starts like one is an ordinary file.
    EXPECT_EQ(transfer("upload", "ok", ".bashrc.d-notes.txt", QStringLiteral("aGk=")),
              JSON::object({{"kind", "file"}, {"requestId", "ok"}}));
}

TEST_F(LocalHandsFilesTest, UploadSizeIsJudgedBeforeDecoding)
{
    // 139,810,135 characters could decode to more than 100 MiB.
    EXPECT_EQ(transfer("upload", "big", "big.bin", QString(139810135, u'A')),
              error("big", LocalExec::fileTooLargeText(104857601)));
    // One fewer passes the size test (and this one is not valid Base64).
    EXPECT_EQ(transfer("upload", "fits", "big.bin", QString(139810134, u'A')),
              error("fits", "The upload was not valid base64."));
    EXPECT_FALSE(QFile::exists(home.filePath("big.bin")));
    EXPECT_TRUE(partFiles(".").isEmpty());
}

TEST_F(LocalHandsFilesTest, ALargeUploadIsDecodedFromTheBytesTheReaderKept)
{
    // Frames of a megabyte and more reach the provider with their bytes
    // kept out of the value; they are judged and decoded the same.
    QByteArray data(3 << 19, Qt::Uninitialized);
    for (qsizetype i = 0; i < data.size(); ++i)
        data[i] = char(i * 7 + i / 251);
    auto upload = [&](const QString& requestId, const QByteArray& base64) {
        const QByteArray frame = "data: {\"kind\":\"upload\",\"requestId\":\"" + requestId.toUtf8() +
                                 "\",\"path\":\"big.bin\",\"bytesBase64\":\"" + base64 + "\"}\n\n";
        LocalExecEventParser parser;
        const QList<LocalExecEventParser::Event> events = parser.feed(frame);
        EXPECT_EQ(events.size(), 1);
        EXPECT_TRUE(events.value(0).bytesBase64.has_value());
        for (const auto& event : events)
            provider->handle(event);
        EXPECT_TRUE(waitUntil([&] { return !framesFor(requestId).isEmpty(); })) << requestId.toStdString();
        return framesFor(requestId).value(0);
    };
    EXPECT_EQ(upload("ok", data.toBase64()), JSON::object({{"kind", "file"}, {"requestId", "ok"}}));
    EXPECT_EQ(home.readFile("big.bin"), data);
    QByteArray bad = data.toBase64();
    bad[bad.size() / 2] = '-';
    EXPECT_EQ(upload("bad", bad), error("bad", "The upload was not valid base64."));
    EXPECT_EQ(upload("padding", data.toBase64() + "A==="), error("padding", "The upload was not valid base64."));
    EXPECT_EQ(home.readFile("big.bin"), data);
}

TEST_F(LocalHandsFilesTest, Downloads)
{
    home.writeFile("data.bin", QByteArray("\x00\x01hi", 4));
    home.writeFile("zero.txt", "");
    QDir(home.path()).mkpath("folder");
    EXPECT_EQ(transfer("download", "d1", "data.bin"),
              JSON::object({{"kind", "file"}, {"requestId", "d1"}, {"bytesBase64", "AAFoaQ=="}}));
    EXPECT_EQ(transfer("download", "d2", "zero.txt"),
              JSON::object({{"kind", "file"}, {"requestId", "d2"}, {"bytesBase64", ""}}));
    EXPECT_EQ(transfer("download", "d3", "folder"), error("d3", QStringLiteral("Is a directory")));
    EXPECT_EQ(transfer("download", "d4", "gone.txt"),
              error("d4", "ENOENT: no such file or directory, open '" + home.filePath("gone.txt") + "'"));
    home.writeFile(".netrc", "machine x password y");
    EXPECT_EQ(transfer("download", "d5", ".netrc"), error("d5", *SensitivePaths::refusalText(".netrc")));
}

} // namespace LocalHandsFilesTests
