#include "desktop/DesktopEntry.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>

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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.binary.toStdString());
        EXPECT_EQ(DesktopEntry::execWord(c.binary), c.word);
        // What a reader takes back out is the binary.
        EXPECT_EQ(DesktopEntry::execProgram(DesktopEntry::text(c.binary)), c.binary);
    }
    EXPECT_TRUE(DesktopEntry::text("/p").contains("MimeType=x-scheme-handler/pelmar;\n"));
    EXPECT_TRUE(DesktopEntry::text("/p").contains("Exec=/p %u\n"));
}

TEST(DesktopEntry, TheDefaultHandlerIsSetAndEveryOtherLineKept)
{
    const QString type = "x-scheme-handler/pelmar";
    struct Case {
        const char* name;
        QString before;
        QString after;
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

} // namespace DesktopEntryTests
