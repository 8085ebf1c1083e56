// The helpers are the system's own: a copy a command could have put in a
// folder the user can write is never taken, on the PATH or elsewhere.
#include "desktop/SystemPrograms.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace SystemProgramsTests {

using namespace pelmar;
using namespace pelmar::test;

TEST(SystemPrograms, TheHelpersAreTheSystemsOwnWhateverThePathSays)
{
    // A folder of the home first on the PATH, holding a program of each
    // name: never looked at.
    TempDir home;
    const QString bin = home.filePath(QStringLiteral("go/bin"));
    ASSERT_TRUE(QDir().mkpath(bin));
    for (const char* name : {"bwrap", "slirp4netns", "zsh", "soffice"}) {
        QFile planted(bin + u'/' + QString::fromLatin1(name));
        ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
        planted.write("#!/bin/sh\nexit 0\n");
        planted.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin) + ':' + path);
    const struct {
        const char* name;
        const char* found;
    } cases[] = {
        {"bwrap", "/usr/bin/bwrap"},
        {"slirp4netns", "/usr/bin/slirp4netns"},
        {"zsh", "/usr/bin/zsh"},
        // Through /usr/bin's link to the office's own folder.
        {"soffice", "/usr/lib/libreoffice/program/soffice"},
    };
    for (const auto& each : cases) {
        QString why;
        EXPECT_EQ(systemProgram(QString::fromLatin1(each.name), &why), QString::fromLatin1(each.found))
            << each.name << ": " << why.toStdString();
        EXPECT_EQ(systemProgramBelow(QStringLiteral("/"), QString::fromLatin1(each.name)),
                  QString::fromLatin1(each.found));
    }
    qputenv("PATH", path);
    QString why;
    EXPECT_EQ(systemProgram(QStringLiteral("../go/bin/bwrap"), &why), std::nullopt);
    EXPECT_EQ(systemProgram(QStringLiteral("no-such-helper-4242"), &why), std::nullopt);
    EXPECT_EQ(why, "no-such-helper-4242 is not installed (looked for in /usr/bin and /bin)");
}

// A system of the test's own: a program in a folder anyone but root could
// change, or reached through such a link, is refused, and the reason says
// which program and why.
TEST(SystemPrograms, AProgramSomeoneButRootCouldChangeIsRefused)
{
    TempDir outer;
    const QString root = QDir(outer.filePath(QStringLiteral("root"))).absolutePath();
    const QString elsewhere = outer.filePath(QStringLiteral("home/go/bin"));
    ASSERT_TRUE(QDir().mkpath(root + u"/usr/bin"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    const auto plant = [](const QString& file) {
        QFile program(file);
        ASSERT_TRUE(program.open(QIODevice::WriteOnly));
        program.write("#!/bin/sh\n");
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0755), 0);
    };
    plant(root + u"/usr/bin/bwrap");
    plant(elsewhere + u"/zsh");
    ASSERT_TRUE(QFile::link(elsewhere + u"/zsh", root + u"/usr/bin/zsh"));
    for (const QString& folder : QStringList{outer.path(), root, root + u"/usr", root + u"/usr/bin"})
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);

    const auto why = [&](const QString& name) {
        QString reason;
        EXPECT_EQ(systemProgramBelow(root, name, &reason), std::nullopt) << name.toStdString();
        return reason;
    };
    // As an ordinary user, nothing the user made is root's; as root, a
    // folder handed to another user is not either.
    if (::getuid() != 0) {
        EXPECT_EQ(why(QStringLiteral("bwrap")), root + u"/usr/bin/bwrap is not used: " + root + u" is not owned by root");
    } else {
        ASSERT_EQ(::chown(QFile::encodeName(root + u"/usr").constData(), 65534, 65534), 0);
        EXPECT_EQ(why(QStringLiteral("bwrap")),
                  root + u"/usr/bin/bwrap is not used: " + root + u"/usr is not owned by root");
        ASSERT_EQ(::chown(QFile::encodeName(root + u"/usr").constData(), 0, 0), 0);
        // A folder anyone may write, on the way to it.
        ASSERT_EQ(::chmod(QFile::encodeName(root + u"/usr/bin").constData(), 0777), 0);
        EXPECT_EQ(why(QStringLiteral("bwrap")),
                  root + u"/usr/bin/bwrap is not used: " + root + u"/usr/bin can be written by users other than root");
        ASSERT_EQ(::chmod(QFile::encodeName(root + u"/usr/bin").constData(), 0755), 0);
        // The program itself writable by its group.
        ASSERT_EQ(::chmod(QFile::encodeName(root + u"/usr/bin/bwrap").constData(), 0775), 0);
        EXPECT_EQ(why(QStringLiteral("bwrap")), root + u"/usr/bin/bwrap is not used: " + root +
                                                    u"/usr/bin/bwrap can be written by users other than root");
        ASSERT_EQ(::chmod(QFile::encodeName(root + u"/usr/bin/bwrap").constData(), 0755), 0);
        // Root's own copy in root's own folders is taken.
        EXPECT_EQ(systemProgramBelow(root, QStringLiteral("bwrap")), root + u"/usr/bin/bwrap");
        // A link out of the system's folders, to a copy in the home.
        EXPECT_EQ(why(QStringLiteral("zsh")), root + u"/usr/bin/zsh is not used: it leads to " +
                                                  QFileInfo(elsewhere + u"/zsh").canonicalFilePath() +
                                                  u", outside the system's folders");
    }
    // The first copy decides: with /usr/bin's refused, /bin's is not tried.
    ASSERT_TRUE(QDir().mkpath(root + u"/bin"));
    plant(root + u"/bin/slirp4netns");
    ASSERT_TRUE(QFile::link(elsewhere + u"/zsh", root + u"/usr/bin/slirp4netns"));
    EXPECT_TRUE(why(QStringLiteral("slirp4netns")).startsWith(root + u"/usr/bin/slirp4netns is not used: "));
    EXPECT_EQ(why(QStringLiteral("soffice")),
              "soffice is not installed (looked for in /usr/bin and /usr/lib/libreoffice/program)");
}

} // namespace SystemProgramsTests
