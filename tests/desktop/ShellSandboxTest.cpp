// The agents' shells run in a sandbox that masks the sensitive places,
// whatever spelling a command finds for them: real zsh under real
// bubblewrap, on a temporary home holding keys and sign-ins.
#include "core/localexec/LocalHandsError.h"
#include "core/localexec/SensitiveFiles.h"
#include "core/localexec/SensitivePaths.h"
#include "desktop/ShellProcess.h"
#include "desktop/ShellSandbox.h"
#include "desktop/ZshHost.h"
#include "support/LocalHandsFixture.h"
#include "support/Needs.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace ShellSandboxTests {

using namespace pelmar;
using namespace pelmar::test;

namespace {

constexpr char key[] = "-----BEGIN OPENSSH PRIVATE KEY-----\nKEYBYTES-9f8e7d6c5b4a\n";
constexpr char cloud[] = "[default]\naws_secret_access_key = CLOUDSECRET-1234\n";
constexpr char github[] = "github.com:\n  oauth_token: GITHUBSECRET-5678\n";

class ShellSandboxTest : public LocalHandsFixture {
protected:
    void SetUp() override
    {
        if (const auto reason = ShellSandbox::unavailableReason())
            PELMAR_NEEDS("bubblewrap") << "the sandbox cannot start here: " << reason->toStdString();
        home.writeFile(".ssh/id_rsa", key);
        home.writeFile(".aws/credentials", cloud);
        home.writeFile(".config/gh/hosts.yml", github);
        home.writeFile("project/README.md", "plain\n");
        // A second name for the key inside the chosen folder.
        ASSERT_EQ(::link(QFile::encodeName(home.filePath(".ssh/id_rsa")).constData(),
                         QFile::encodeName(home.filePath("project/key-copy")).constData()),
                  0);
        LocalHandsFixture::SetUp();
    }

    using Output = ShellOutput;

    Output shell(const QString& command) { return runInShell(command, home.filePath("project")); }

    static bool revealsASecret(const QByteArray& bytes)
    {
        return bytes.contains("KEYBYTES") || bytes.contains("CLOUDSECRET") || bytes.contains("GITHUBSECRET");
    }
};

} // namespace

TEST_F(ShellSandboxTest, NoSpellingOfASensitivePlaceReachesItsBytes)
{
    const char* commands[] = {
        "cd ~/.ss*h && cat id_rsa",
        "cat ~/.ss\"\"h/id_rsa",
        "cat $HOME/.ssh/id_rsa",
        "cat /proc/self/root$HOME/.ssh/id_rsa",
        "tar -C$HOME -cf - .ssh | cat",
        "ln ~/.ssh/id_rsa x; cat x",
        "for p in /proc/[0-9]*; do cat $p/root$HOME/.ssh/id_rsa; done",
        "cat ${XDG_CONFIG_HOME:-$HOME/.config}/gh/hosts.yml ~/.a{w,x}s/credentials",
        "v=.aws; cat ~/$v/credentials",
        "cd /proc/self/cwd/../.ssh && cat *",
        "grep -r --exclude=key-copy . ~ 2>/dev/null",
    };
    for (const char* command : commands) {
        const Output output = shell(QString::fromUtf8(command));
        EXPECT_FALSE(revealsASecret(output.bytes)) << command << "\n" << output.bytes.constData();
    }
    // Every process the sandbox can see has a root in which the key is
    // masked; there are only a few such processes.
    const Output seen = shell(QStringLiteral("print -l /proc/[0-9]*(N:t) | wc -l"));
    EXPECT_LE(seen.bytes.trimmed().toInt(), 6) << seen.bytes.constData();
    // Not even the folder is there: the home is one of the sandbox's own.
    const Output listing = shell(QStringLiteral("ls -A ~/.ssh 2>/dev/null; print -r -- status=$?"));
    EXPECT_EQ(listing.bytes, "status=2\n");
    // The places are still there outside.
    EXPECT_EQ(home.readFile(".ssh/id_rsa"), key);
}

TEST_F(ShellSandboxTest, OrdinaryWorkInTheChosenFolderRunsAsBefore)
{
    const Output work = shell(QStringLiteral(
        "git init -q . && print 'int main() { return 3; }' > main.c && sed -i 's/3/0/' main.c && "
        "cc -o main main.c && ./main && git add main.c && "
        "git -c user.email=a@example.com -c user.name=A commit -qm first && git log --oneline | wc -l && "
        "cd .. && pwd && print -r -- $HOME"));
    EXPECT_EQ(work.code, 0) << work.bytes.constData();
    EXPECT_EQ(work.bytes, "1\n" + QFile::encodeName(home.path()) + "\n" + QFile::encodeName(home.path()) + "\n");
    EXPECT_EQ(home.readFile("project/main.c"), "int main() { return 0; }\n");
    // The folder the command ended in carries over to the next one.
    EXPECT_EQ(provider->shell()->folder(), home.path());
}

TEST_F(ShellSandboxTest, AStartFolderCannotCarryOptions)
{
    // bubblewrap reads its arguments NUL-separated: this folder would end at
    // the first NUL and append "--bind / /" after every mask.
    const QString project = home.filePath(QStringLiteral("project"));
    const QString forged = project + QChar(0) + QStringLiteral("--bind") + QChar(0) + u'/' + QChar(0) + u'/';
    auto host = provider->shell();
    try {
        run(host->start(QStringLiteral("touch ~/.ssh/planted"), forged, false));
        ADD_FAILURE() << "a command started in a folder holding NULs";
    } catch (const LocalHandsError& error) {
        EXPECT_EQ(error.message(), ShellSandbox::refusedLayoutText());
    }
    // A command can write its own shell's state on descriptor 4, ahead of
    // the real dump: the forged folder line is refused, the folder stays.
    const Output forging = shell(u"print -rn -- $'__PELMAR_ZSH_STATE_START__\\n" + project +
                                 QStringLiteral("\\0--bind\\0/\\0/\\n' >&4"));
    EXPECT_EQ(forging.code, 0) << forging.bytes.constData();
    EXPECT_EQ(host->folder(), home.path());
    // The errors are sent to the output's own stream: read from two pipes,
    // an error written in pieces (touch writes its name first) could be
    // read around the folder's line printed after it.
    const Output next =
        runInShell(QStringLiteral("{ cat ~/.ssh/id_rsa; touch ~/.ssh/planted; } 2>&1; pwd"), host->folder());
    EXPECT_FALSE(revealsASecret(next.bytes)) << next.bytes.constData();
    EXPECT_TRUE(next.bytes.endsWith(QByteArray("\n" + QFile::encodeName(home.path()) + '\n'))) << next.bytes.constData();
    EXPECT_FALSE(QFile::exists(home.filePath(QStringLiteral(".ssh/planted"))));
}

// A chosen folder that is, or leads to, one of the system's own folders runs
// nothing and makes nothing there, and says why; the home itself and any
// folder below those that hold everyone's files are the person's to choose.
TEST_F(ShellSandboxTest, ASystemFolderChosenForTheCommandsIsRefused)
{
    TempDir links;
    ASSERT_TRUE(QFile::link(QStringLiteral("/usr"), links.filePath(QStringLiteral("usr-link"))));
    ASSERT_TRUE(QFile::link(QStringLiteral("/"), links.filePath(QStringLiteral("root-link"))));
    const QString home = QDir(this->home.path()).canonicalPath();
    const struct {
        QString chosen;
        bool refused;
    } cases[] = {
        {QStringLiteral("/"), true},           {QStringLiteral("/usr"), true},        {QStringLiteral("/usr/share/doc"), true},
        {QStringLiteral("/etc/"), true},       {QStringLiteral("/home"), true},       {QStringLiteral("/tmp"), true},
        {QStringLiteral("/var"), true},        {QStringLiteral("/var/lib/dpkg"), true}, {QStringLiteral("/var/tmp"), true},
        {QStringLiteral("/usr/../srv"), true}, {links.filePath(QStringLiteral("usr-link")), true},
        {links.filePath(QStringLiteral("root-link")), true},
        {home, false},                         {home + u"/project", false},           {links.path(), false},
        {QStringLiteral("/home/someone/project"), false}, {QStringLiteral("/srv/site"), false},
        {QStringLiteral("/var/tmp/build"), false},
    };
    for (const auto& each : cases)
        EXPECT_EQ(ShellSandbox::systemFolderRefusal(each.chosen, home).has_value(), each.refused) << each.chosen.toStdString();
    // The home is the person's even where the system keeps homes of its own.
    EXPECT_EQ(ShellSandbox::systemFolderRefusal(QStringLiteral("/var/lib/service"), QStringLiteral("/var/lib/service")),
              std::nullopt);
    EXPECT_TRUE(ShellSandbox::systemFolderRefusal(QStringLiteral("/"), QStringLiteral("/")));
    EXPECT_EQ(*ShellSandbox::systemFolderRefusal(links.filePath(QStringLiteral("usr-link")), home),
              u"The command was not run: the folder chosen for the agents' commands, " + links.filePath(QStringLiteral("usr-link")) +
                  u" (/usr), is one of the system's own folders, which the sandbox does not give to commands. Choose a "
                  u"folder of your own, such as a project's folder or your home, in PELMAR_LOCAL_EXEC_ROOT.");

    // A command in a provider whose root is "/": refused with that text,
    // before anything is made there.
    provider = make({{QStringLiteral("PELMAR_LOCAL_EXEC_ROOT"), QStringLiteral("/")}});
    try {
        run(provider->shell()->start(QStringLiteral("print ran"), QStringLiteral("/"), false));
        ADD_FAILURE() << "a command started with / as the chosen folder";
    } catch (const LocalHandsError& error) {
        EXPECT_EQ(error.message(), *ShellSandbox::systemFolderRefusal(QStringLiteral("/"), home));
    }
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/terminals")));
}

namespace {

// Runs a program of this computer outside the sandbox; its standard
// output, trimmed, or none when it fails.
std::optional<QByteArray> outside(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return process.readAllStandardOutput().trimmed();
}

} // namespace

// What the session shares beyond files stays out: the kernel keyring, SysV
// shared memory, new user namespaces, tracing; ordinary threads still start.
TEST_F(ShellSandboxTest, KeyringSharedMemoryAndNestedNamespacesStayOut)
{
    const std::optional<QByteArray> key =
        outside(QStringLiteral("keyctl"), {"add", "user", "pelmar-sandbox-test", "KEYRINGSECRET-42", "@u"});
    ASSERT_TRUE(key) << "keyctl could not add a key here";
    const std::optional<QByteArray> segment = outside(QStringLiteral("ipcmk"), {"-M", "4096"});
    ASSERT_TRUE(segment) << "ipcmk could not make a segment here";
    const QByteArray id = segment->mid(segment->lastIndexOf(' ') + 1);
    struct Cleanup {
        QByteArray key, id;
        ~Cleanup()
        {
            outside(QStringLiteral("keyctl"), {"unlink", QString::fromLatin1(key), "@u"});
            outside(QStringLiteral("ipcrm"), {"-m", QString::fromLatin1(id)});
        }
    } cleanup{*key, id};

    struct Case {
        const char* command;
        const char* expected;
    };
    // Each tool's complaint goes to the same pipe before its status is
    // printed, so the status ends the output whatever the load.
    const Case cases[] = {
        {"keyctl print %user:pelmar-sandbox-test 2>&1; keyctl show @u 2>&1; print -r -- status=$?", "status=1"},
        {"keyctl add user planted v @u 2>&1; print -r -- status=$?", "status=1"},
        {"unshare -r true 2>&1; print -r -- status=$?", "status=1"},
        {"unshare -rn true 2>&1; print -r -- status=$?", "status=1"},
        {"python3 -c 'import ctypes; print(ctypes.CDLL(None).ptrace(0, 0, 0, 0))'", "-1"},
        {"python3 -c 'import threading; t=threading.Thread(target=print, args=(\"thread\",)); t.start(); t.join()'",
         "thread"},
    };
    for (const Case& each : cases) {
        const Output output = shell(QString::fromUtf8(each.command));
        EXPECT_FALSE(output.bytes.contains("KEYRINGSECRET")) << each.command;
        EXPECT_TRUE(output.bytes.trimmed().endsWith(each.expected)) << each.command << "\n" << output.bytes.constData();
    }
    // Nor are the names of the keys: neither file can be read.
    for (const char* file : {"/proc/keys", "/proc/key-users"}) {
        const Output keys = shell(u"cat " + QString::fromLatin1(file) + u" 2>&1; print -r -- status=$?");
        EXPECT_FALSE(keys.bytes.contains("pelmar-sandbox-test")) << keys.bytes.constData();
        EXPECT_EQ(keys.bytes, "cat: " + QByteArray(file) + ": Permission denied\nstatus=1\n");
    }
    // The segment made outside is not among those inside.
    const Output segments = shell(QStringLiteral("ipcs -m; print -r -- end"));
    EXPECT_TRUE(segments.bytes.endsWith("end\n")) << segments.bytes.constData();
    EXPECT_FALSE(segments.bytes.contains(QByteArray(" " + id + " "))) << segments.bytes.constData();
}

TEST_F(ShellSandboxTest, TheProviderRefusesASensitiveFileUnderAnotherName)
{
    const auto [absolute, resolved] = provider->checkPath(QStringLiteral("project/key-copy"));
    try {
        provider->readFileResult(absolute, {}, {}, resolved);
        FAIL() << "read the key through a hard link";
    } catch (const LocalHandsError& error) {
        EXPECT_EQ(error.message(), *SensitivePaths::refusalText(QStringLiteral(".ssh")));
    }
    // A file with one name reads as ever.
    const auto [plain, plainResolved] = provider->checkPath(QStringLiteral("project/README.md"));
    EXPECT_EQ(provider->readFileResult(plain, {}, {}, plainResolved).value(u"success")->value(u"content"),
              JSON("plain\n"));
}

TEST(SensitiveFiles, ExistingPlacesAreFoundWhateverTheirCase)
{
    ZshHome home;
    home.writeFile(".SSH/id_ed25519", "k");
    home.writeFile(".config/gh/hosts.yml", "t");
    home.writeFile(".netrc", "n");
    home.writeFile(".sshx/other", "not sensitive");
    const QList<SensitiveFiles::Place> places = SensitiveFiles::existing(home.path());
    QList<SensitiveFiles::Place> inHome;
    for (const auto& place : places)
        if (place.path.startsWith(home.path()))
            inHome.append(place);
    EXPECT_EQ(inHome, (QList<SensitiveFiles::Place>{{".ssh", home.filePath(".SSH"), true},
                                                   {".netrc", home.filePath(".netrc"), false},
                                                   {".config/gh/hosts.yml", home.filePath(".config/gh/hosts.yml"),
                                                    false}}));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(home.filePath(".SSH/id_ed25519")).constData(), &info), 0);
    EXPECT_EQ(SensitiveFiles::entryOfFile(info.st_dev, info.st_ino, home.path()), QStringLiteral(".ssh"));
    ASSERT_EQ(::stat(QFile::encodeName(home.filePath(".sshx/other")).constData(), &info), 0);
    EXPECT_EQ(SensitiveFiles::entryOfFile(info.st_dev, info.st_ino, home.path()), std::nullopt);
}

// What a sandbox binds into its empty home: the chosen folder writable; of
// a home in the chosen folder its visible folders, writable but for those
// the person's terminals run from (~/bin, on the PATH, named in a startup
// file, on the allow-list), never ~/snap, a hidden entry or a link; then the
// allow-list read-only, through a link only to what is not hidden, and
// npm's settings without their tokens.
TEST(ShellSandbox, TheBindsAreTheChosenFolderTheHomesVisibleFoldersAndTheAllowList)
{
    TempDir outer;
    const QString root = QDir(outer.path()).canonicalPath();
    const QString home = root + u"/home";
    for (const char* folder : {"home/.config", "home/.ssh", "home/bin", "home/project", "home/Documents/bin",
                               "home/snap/firefox", "home/go/bin", "home/tools/bin", "home/scripts", "elsewhere"})
        ASSERT_TRUE(QDir(root).mkpath(QString::fromLatin1(folder)));
    ASSERT_TRUE(QFile::link(root + u"/elsewhere", home + u"/link"));
    // Allowed entries that are links: to a hidden entry, out of the home,
    // and to a visible folder.
    ASSERT_TRUE(QFile::link(home + u"/.ssh", home + u"/.cargo"));
    ASSERT_TRUE(QFile::link(root + u"/elsewhere", home + u"/.rustup"));
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("home/.local")));
    ASSERT_TRUE(QFile::link(home + u"/Documents/bin", home + u"/.local/bin"));
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(home + u'/' + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    write(QStringLiteral(".gitconfig"), "[user]\n\tname = Owner\n");
    // The home's own files show, read-only; a FIFO and a socket there don't.
    write(QStringLiteral("notes.txt"), "to do\n");
    ASSERT_EQ(::mkfifo(QFile::encodeName(home + u"/pipe").constData(), 0600), 0);
    QLocalServer agent;
    ASSERT_TRUE(agent.listen(home + u"/agent.sock"));
    write(QStringLiteral(".zshrc"), "source ~/scripts/env.sh\nalias p=~/projects2\n");
    write(QStringLiteral(".npmrc"), "registry=https://registry.example/\n//registry.example/:_authToken=NPMSECRET-1\n"
                                    "_auth=NPMSECRET-2\nfund=false\n");
    QByteArray npmrc;
    const auto bound = [&](const QString& chosen) {
        ShellSandbox::Layout layout;
        layout.chosen = chosen;
        layout.home = home;
        layout.environment[QStringLiteral("PATH")] = home + u"/tools/bin:/usr/bin:/bin";
        const ShellSandbox::Binds binds = ShellSandbox::binds(layout);
        QStringList seen;
        for (const ShellSandbox::Bind& bind : binds.list) {
            if (bind.data) {
                QFile data;
                EXPECT_TRUE(data.open(bind.fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle));
                npmrc = data.readAll();
                seen << u"data " + bind.shown();
                continue;
            }
            seen << (bind.writable ? u"rw " : u"ro ") + bind.shown() +
                        (bind.shownAt.isEmpty() ? QString() : QString(u" <- " + bind.path));
        }
        return seen.join(u'\n').toStdString();
    };
    const auto lines = [](const QStringList& list) { return list.join(u'\n').toStdString(); };
    const QStringList allowed{u"data " + home + u"/.gitconfig", u"ro " + home + u"/.zshrc",
                              u"ro " + home + u"/.local/bin <- " + home + u"/Documents/bin",
                              u"data " + home + u"/.npmrc"};
    const QStringList visible{u"rw " + home + u"/Documents", u"ro " + home + u"/bin",       u"ro " + home + u"/go",
                              u"ro " + home + u"/notes.txt", u"rw " + home + u"/project", u"ro " + home + u"/scripts",
                              u"ro " + home + u"/tools"};
    EXPECT_EQ(bound(root), lines(QStringList{u"rw " + root} + visible + allowed));
    EXPECT_EQ(bound(home), lines(visible + allowed));
    EXPECT_EQ(npmrc, "registry=https://registry.example/\nfund=false\n");
    const QStringList allowedWithGo = QStringList{allowed.at(0), allowed.at(1), u"ro " + home + u"/go", allowed.at(2),
                                                  allowed.at(3)};
    EXPECT_EQ(bound(home + u"/project"), lines(QStringList{u"rw " + home + u"/project"} + allowedWithGo));
    // A chosen folder given through a link is the folder it resolves to.
    EXPECT_EQ(bound(home + u"/link"), lines(QStringList{u"rw " + root + u"/elsewhere"} + allowedWithGo));
    EXPECT_EQ(bound(root + u"/missing"), lines(allowedWithGo));
}

// Where the kernel can't refuse a Unix socket by its path, the local-exec
// log says once for each bubblewrap that commands make none (the second
// run of the suite takes that right away).
TEST(ShellSandbox, WithoutTheSocketRightTheLogSaysOnceThatCommandsMakeNoUnixSocket)
{
    ZshHome home;
    if (const auto reason = ShellSandbox::unavailableReason())
        PELMAR_NEEDS("bubblewrap") << "the sandbox cannot start here: " << reason->toStdString();
    // A spelling of the system's bubblewrap no other test uses.
    const ShellSandbox::Programs programs{QStringLiteral("/usr/bin/../bin/bwrap"), {}};
    ShellSandbox::Layout layout;
    layout.home = home.path();
    layout.chosen = home.path();
    layout.folder = home.path();
    for (int start = 0; start < 2; ++start)
        EXPECT_TRUE(ShellSandbox::wrapper(layout, programs));
    LocalExecLog::flush();
    QStringList lines = QString::fromUtf8(home.readFile(".pelmar/local-exec-daemon.log")).split(u'\n');
    lines.removeIf([](const QString& line) { return !line.contains(u"Unix socket"); });
    EXPECT_EQ(lines, ShellSandbox::kernelShutsSockets() ? QStringList() : QStringList{ShellSandbox::noUnixSocketsLine()});
}

TEST(ShellSandbox, ASandboxThatCannotStartIsLoggedOnceAndShellsRunAsTheyAre)
{
    ZshHome home;
    const QString broken = QStringLiteral("/bin/false");
    ShellSandbox::Layout layout;
    layout.home = home.path();
    EXPECT_FALSE(ShellSandbox::wrapper(layout, {broken, {}}));
    EXPECT_FALSE(ShellSandbox::wrapper(layout, {broken, {}}));
    const auto reason = ShellSandbox::unavailableReason(broken);
    ASSERT_TRUE(reason);
    LocalExecLog::flush();
    EXPECT_EQ(home.readFile(".pelmar/local-exec-daemon.log"),
              (ShellSandbox::unavailableLine(*reason) + u'\n').toUtf8());
}

} // namespace ShellSandboxTests

namespace ShellSandboxTests {

// On Linux a backslash is a character of a name: a home called "a\b" is
// not "a/b", and its keys are masked where they are.
TEST(ShellSandbox, AHomeWithABackslashKeepsItsPlacesMasked)
{
    ZshHome outer;
    const QString home = outer.filePath(QStringLiteral("a\\b"));
    outer.writeFile(QStringLiteral("a\\b/.ssh/id_test"), key);
    outer.writeFile(QStringLiteral("a\\b/.zshrc"), {});
    outer.writeFile(QStringLiteral("a/b/.keep"), {});
    const QList<SensitiveFiles::Place> places = SensitiveFiles::existing(home);
    EXPECT_TRUE(places.contains(SensitiveFiles::Place{QStringLiteral(".ssh"), home + QStringLiteral("/.ssh"), true}));
    if (const auto reason = ShellSandbox::unavailableReason())
        PELMAR_NEEDS("bubblewrap") << "the sandbox cannot start here: " << reason->toStdString();
    VirtualTime time;
    auto environment = outer.environment();
    environment[QStringLiteral("HOME")] = home;
    ZshHost host(home, time, environment, home);
    auto process = run(host.start(QStringLiteral("cat ~/.ssh/id_test $HOME/.ssh/id_test; print -r -- end"), home, false));
    auto bytes = std::make_shared<QByteArray>();
    auto mutex = std::make_shared<std::mutex>();
    process->addListener(
        [bytes, mutex](const QString&, const QByteArray& chunk) {
            std::lock_guard lock(*mutex);
            *bytes += chunk;
        },
        [bytes, mutex](const QList<ShellProcess::Chunk>& replay) {
            std::lock_guard lock(*mutex);
            for (const auto& chunk : replay)
                *bytes += chunk.bytes;
        });
    run(process->waitForExit(), std::chrono::milliseconds(30000));
    std::lock_guard lock(*mutex);
    // cat's complaints come on the error stream, which reaches the host on
    // a pipe of its own: they may arrive after "end", even inside it.
    EXPECT_TRUE(bytes->contains("end\n")) << bytes->constData();
    EXPECT_FALSE(bytes->contains("KEYBYTES")) << bytes->constData();
}

} // namespace ShellSandboxTests
