#include "desktop/DesktopEntry.h"
#include "support/TempDir.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace DesktopEntryTests {

using namespace pelmar;
using namespace pelmar::test;

void writeFile(const QString& path, const QString& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
}

class DesktopEntryTest : public ::testing::Test {
protected:
    TempDir dir;
    QString binary = dir.filePath("bin/pelmar");
    QProcessEnvironment environment;

    void SetUp() override
    {
        writeFile(binary, "#!/bin/sh\n");
        QFile::setPermissions(binary, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        environment.insert("XDG_DATA_HOME", dir.filePath("data"));
        environment.insert("XDG_DATA_DIRS", dir.filePath("system"));
        environment.insert("XDG_CONFIG_HOME", dir.filePath("config"));
        environment.insert("XDG_CONFIG_DIRS", dir.filePath("xdg"));
        environment.insert("PATH", dir.filePath("bin"));
    }
};

TEST_F(DesktopEntryTest, OfferedUntilAnEntryStartsThisBinaryAndHoldsTheLinks)
{
    EXPECT_TRUE(DesktopEntry::needsOffer(binary, environment));
    ASSERT_EQ(DesktopEntry::write(binary, environment), std::nullopt);
    const QString written = dir.filePath("data/applications/pelmar.desktop");
    ASSERT_TRUE(QFile::exists(written));
    EXPECT_TRUE(DesktopEntry::runsBinary(written, binary, environment));
    EXPECT_FALSE(DesktopEntry::needsOffer(binary, environment));

    // Another program holds the links.
    writeFile(dir.filePath("system/applications/other.desktop"), "[Desktop Entry]\nExec=/usr/bin/other %u\n");
    writeFile(dir.filePath("config/mimeapps.list"),
              "[Added Associations]\nx-scheme-handler/pelmar=pelmar.desktop;\n"
              "[Default Applications]\nx-scheme-handler/pelmar=other.desktop;\n");
    EXPECT_EQ(DesktopEntry::defaultHandler(DesktopEntry::defaultsFiles(environment), DesktopEntry::linkType),
              "other.desktop");
    EXPECT_TRUE(DesktopEntry::needsOffer(binary, environment));
    writeFile(dir.filePath("config/mimeapps.list"), "[Default Applications]\nx-scheme-handler/pelmar=pelmar.desktop\n");
    EXPECT_FALSE(DesktopEntry::needsOffer(binary, environment));
}

TEST_F(DesktopEntryTest, AnEntryThroughALinkOrOnThePathCounts)
{
    QFile::link(binary, dir.filePath("bin/pelmar-link"));
    writeFile(dir.filePath("system/applications/a.desktop"),
              "[Desktop Entry]\nName=A\nExec=\"" + dir.filePath("bin/pelmar-link") + "\" %u\n");
    EXPECT_FALSE(DesktopEntry::needsOffer(binary, environment));
    writeFile(dir.filePath("system/applications/a.desktop"), "[Desktop Entry]\nExec=pelmar %u\n");
    EXPECT_FALSE(DesktopEntry::needsOffer(binary, environment));
    // An Exec in another group does not count.
    writeFile(dir.filePath("system/applications/a.desktop"), "[Desktop Action x]\nExec=pelmar\n");
    EXPECT_TRUE(DesktopEntry::needsOffer(binary, environment));
}

TEST(DesktopEntry, ExecWordsQuoteWhatTheFormatReserves)
{
    struct Case {
        QString binary;
        QString word;
    };
    const Case cases[] = {
        {"/opt/pelmar/pelmar", "/opt/pelmar/pelmar"},
        {"/home/a b/pelmar", "\"/home/a b/pelmar\""},
        {"/x/50%/pelmar", "\"/x/50%%/pelmar\""},
        {"/x/$HOME\"/p", "\"/x/\\\\$HOME\\\\\"/p\""},
        {"/x/a\\b`c'd;e/p", "\"/x/a\\\\\\\\b\\\\`c'd;e/p\""},
        {QString::fromUtf8("/home/zoë/ünïcode\u2028/p"), QString::fromUtf8("/home/zoë/ünïcode\u2028/p")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.binary.toStdString());
        EXPECT_EQ(DesktopEntry::execWord(c.binary), c.word);
        // What a reader takes back out is the binary.
        const std::optional<QString> entry = DesktopEntry::text(c.binary);
        ASSERT_TRUE(entry);
        EXPECT_EQ(DesktopEntry::execProgram(*entry), c.binary);
    }
    EXPECT_TRUE(DesktopEntry::text("/p")->contains("MimeType=x-scheme-handler/pelmar;\n"));
    EXPECT_TRUE(DesktopEntry::text("/p")->contains("Exec=/p %u\n"));
}

// A path no entry can carry as it is (a line feed would end the Exec line
// and start a key of its own; a carriage return, vertical tab or form feed
// reads back as another path, so the offer would never end) is refused:
// no entry is written, and there is nothing to offer.
TEST_F(DesktopEntryTest, APathAnEntryCannotCarryIsRefusedAndNeverOffered)
{
    const QString folder = dir.filePath("bin");
    const QStringList refused{folder + "/pel\nTerminal=true\nX=/pelmar", folder + "/pelmar\r", folder + "/pel\vmar",
                              folder + "/pel\fmar", folder + "/pel\tmar", folder + "/pel\x7fmar",
                              folder + QString::fromUtf8("/pel\u0085mar"), QStringLiteral("relative/pelmar")};
    for (const QString& bad : refused) {
        SCOPED_TRACE(bad.toStdString());
        EXPECT_FALSE(DesktopEntry::carries(bad));
        EXPECT_EQ(DesktopEntry::execWord(bad), std::nullopt);
        EXPECT_EQ(DesktopEntry::text(bad), std::nullopt);
        if (bad.startsWith(u'/')) {
            writeFile(bad, "#!/bin/sh\n");
            QFile::setPermissions(bad, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        EXPECT_FALSE(DesktopEntry::needsOffer(bad, environment));
        EXPECT_TRUE(DesktopEntry::write(bad, environment));
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("data/applications/pelmar.desktop")));
    }
}

// What stands at the entry's name is replaced, a link too: the file the
// link points to is never written through.
TEST_F(DesktopEntryTest, TheEntryReplacesALinkAtItsNameNeverWritingThroughIt)
{
    const QString elsewhere = dir.filePath("elsewhere/notes.txt");
    writeFile(elsewhere, "mine\n");
    QDir().mkpath(dir.filePath("data/applications"));
    const QString entry = dir.filePath("data/applications/pelmar.desktop");
    ASSERT_TRUE(QFile::link(elsewhere, entry));
    ASSERT_EQ(DesktopEntry::write(binary, environment), std::nullopt);
    EXPECT_FALSE(QFileInfo(entry).isSymLink());
    EXPECT_TRUE(DesktopEntry::runsBinary(entry, binary, environment));
    QFile kept(elsewhere);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "mine\n");
    // A link where an entry of the home stands is no entry of it: read, it
    // would be whatever it points to.
    const QString linked = dir.filePath("data/applications/linked.desktop");
    ASSERT_TRUE(QFile::link(entry, linked));
    EXPECT_FALSE(DesktopEntry::runsBinary(linked, binary, environment));
}

TEST(DesktopEntry, TheDefaultHandlerIsSetAndEveryOtherLineKept)
{
    const QByteArray type = "x-scheme-handler/pelmar";
    struct Case {
        const char* name;
        QByteArray before;
        QByteArray after;
    };
    const Case cases[] = {
        {"no file", "", "[Default Applications]\nx-scheme-handler/pelmar=pelmar.desktop;\n"},
        {"no group, no final newline", "[Added Associations]\nimage/png=eog.desktop;",
         "[Added Associations]\nimage/png=eog.desktop;\n\n[Default Applications]\n"
         "x-scheme-handler/pelmar=pelmar.desktop;\n"},
        {"another handler stays behind", "# mine\n[Default Applications]\nx-scheme-handler/pelmar = old.desktop;pelmar.desktop\n",
         "# mine\n[Default Applications]\nx-scheme-handler/pelmar=pelmar.desktop;old.desktop;\n"},
        {"the same type in another group untouched",
         "[Added Associations]\nx-scheme-handler/pelmar=old.desktop;\n[Default Applications]\ntext/html=ff.desktop;\n",
         "[Added Associations]\nx-scheme-handler/pelmar=old.desktop;\n[Default Applications]\ntext/html=ff.desktop;\n"
         "x-scheme-handler/pelmar=pelmar.desktop;\n"},
        {"already so: untouched, however written", "[Default Applications]\r\n x-scheme-handler/pelmar = pelmar.desktop\r\n",
         "[Default Applications]\r\n x-scheme-handler/pelmar = pelmar.desktop\r\n"},
        // Bytes that are no UTF-8, a byte order mark and carriage returns
        // stay as they were.
        {"a byte order mark and bytes that are no UTF-8",
         "\xEF\xBB\xBF[Default Applications]\r\ntext/plain=caf\xE9.desktop;\r\n\r\n[Added Associations]\r\nx=\xFF\xFE;\r\n",
         "\xEF\xBB\xBF[Default Applications]\r\ntext/plain=caf\xE9.desktop;\r\nx-scheme-handler/pelmar=pelmar.desktop;\r\n"
         "\r\n[Added Associations]\r\nx=\xFF\xFE;\r\n"},
        {"the group last, no final newline", "[Default Applications]\ntext/html=ff.desktop;",
         "[Default Applications]\ntext/html=ff.desktop;\nx-scheme-handler/pelmar=pelmar.desktop;\n"},
        {"a group in the middle, no final newline", "[Default Applications]\na=b;\n[Other]\nc=\xE9",
         "[Default Applications]\na=b;\nx-scheme-handler/pelmar=pelmar.desktop;\n[Other]\nc=\xE9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DesktopEntry::withDefault(c.before, type, "pelmar.desktop"), c.after);
    }
}

TEST_F(DesktopEntryTest, MakingItTheDefaultEndsTheOffer)
{
    ASSERT_EQ(DesktopEntry::write(binary, environment), std::nullopt);
    writeFile(dir.filePath("data/applications/other.desktop"), "[Desktop Entry]\nExec=/usr/bin/other %u\n");
    writeFile(dir.filePath("config/mimeapps.list"), "[Default Applications]\nx-scheme-handler/pelmar=other.desktop;\n");
    EXPECT_TRUE(DesktopEntry::needsOffer(binary, environment));
    ASSERT_EQ(DesktopEntry::makeDefault(environment), std::nullopt);
    EXPECT_FALSE(DesktopEntry::needsOffer(binary, environment));
}

// What may stand at ~/.config/mimeapps.list, read at every start: a FIFO no
// writer opens (read, it would wait for ever), a link to a device that
// never ends, a file of 300 MB (sparse), a folder. Each is passed over as no
// defaults at all, at once, and "Add" leaves it as it is, saying it can't
// write it (xdg-mime then takes over); the entry itself is still found.
TEST_F(DesktopEntryTest, ADefaultsFileThatIsNoSmallRegularFileIsLeftAlone)
{
    ASSERT_EQ(DesktopEntry::write(binary, environment), std::nullopt);
    const QString defaults = dir.filePath("config/mimeapps.list");
    QDir().mkpath(dir.filePath("config"));
    const QString larger = dir.filePath("large.list");
    {
        QFile large(larger);
        ASSERT_TRUE(large.open(QIODevice::WriteOnly));
        large.write("[Default Applications]\nx-scheme-handler/pelmar=other.desktop;\n");
        ASSERT_TRUE(large.resize(300LL * 1024 * 1024));
    }
    // Another program's entry, which a defaults file read would make the
    // links' handler.
    writeFile(dir.filePath("data/applications/other.desktop"), "[Desktop Entry]\nExec=/usr/bin/other %u\n");
    const struct {
        const char* name;
        std::function<void()> make;
    } cases[] = {
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(defaults).constData(), 0600), 0); }},
        {"a link to /dev/zero", [&] { ASSERT_TRUE(QFile::link("/dev/zero", defaults)); }},
        {"a link to a file of 300 MB", [&] { ASSERT_TRUE(QFile::link(larger, defaults)); }},
        {"a file of 300 MB", [&] { ASSERT_TRUE(QFile::rename(larger, defaults)); }},
        {"a folder", [&] { ASSERT_TRUE(QDir().mkpath(defaults)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        const QFileInfo before(defaults);
        EXPECT_EQ(DesktopEntry::defaultHandler({defaults}, DesktopEntry::linkType), std::nullopt);
        EXPECT_FALSE(DesktopEntry::needsOffer(binary, environment));
        EXPECT_TRUE(DesktopEntry::makeDefault(environment));
        const QFileInfo after(defaults);
        EXPECT_EQ(after.isSymLink(), before.isSymLink());
        EXPECT_EQ(after.size(), before.size());
        EXPECT_EQ(after.lastModified(), before.lastModified());
        if (after.isDir())
            QDir(defaults).removeRecursively();
        else
            QFile::remove(defaults);
    }
    // What a file names as the handler is a desktop file's name, never a
    // path to something else to read.
    writeFile(defaults, "[Default Applications]\nx-scheme-handler/pelmar=../../../../../../dev/zero\n");
    EXPECT_TRUE(DesktopEntry::needsOffer(binary, environment));
}

// "Add" rewrites the home's defaults keeping every other byte: a byte order
// mark, bytes that are no UTF-8, its line endings and its permissions.
TEST_F(DesktopEntryTest, MakingItTheDefaultKeepsTheFilesOtherBytes)
{
    const QByteArray before = "\xEF\xBB\xBF# r\xE9glages\r\n[Default Applications]\r\ntext/html=firefox.desktop;\r\n";
    const QString defaults = dir.filePath("config/mimeapps.list");
    QDir().mkpath(dir.filePath("config"));
    {
        QFile file(defaults);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(before);
    }
    ASSERT_EQ(::chmod(QFile::encodeName(defaults).constData(), 0600), 0);
    ASSERT_EQ(DesktopEntry::makeDefault(environment), std::nullopt);
    QFile file(defaults);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before + "x-scheme-handler/pelmar=pelmar.desktop;\r\n");
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(defaults).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(DesktopEntry::defaultHandler({defaults}, DesktopEntry::linkType), "pelmar.desktop");
}

} // namespace DesktopEntryTests
