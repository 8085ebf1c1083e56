// What an agent's command can reach of the person's session: real zsh under
// real bubblewrap and slirp4netns, next to a real private session bus with
// an unlocked gnome-keyring, a real ssh-agent holding a key, a real Xvfb
// with another client's window, and a second user reading /proc.
#include "core/localexec/SensitiveFiles.h"
#include "desktop/LocalExecLog.h"
#include "desktop/ShellProcess.h"
#include "desktop/ShellSandbox.h"
#include "desktop/SystemPrograms.h"
#include "desktop/ZshHost.h"
#include "desktop/ZshShell.h"
#include "support/LocalHandsFixture.h"
#include "support/Needs.h"

#include <QDir>
#include <QDirIterator>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <csignal>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace ShellConfinementTests {

using namespace pelmar;
using namespace pelmar::test;
using namespace std::chrono_literals;

// Stops the test when the tool `name` is not installed: a failure under
// CI=true, a skip that names it elsewhere.
#define NEED_TOOL(name)                                                                                    \
    do {                                                                                                   \
        if (QStandardPaths::findExecutable(QStringLiteral(name)).isEmpty()) {                             \
            PELMAR_NEEDS(name);                                                                            \
        }                                                                                                  \
    } while (false)

// The same for something this machine must offer.
#define NEED(condition, what)                                                                              \
    do {                                                                                                   \
        if (!(condition)) {                                                                                \
            PELMAR_NEEDS("what the sandbox tests need") << what;                                           \
        }                                                                                                  \
    } while (false)

namespace {

constexpr char secret[] = "SIGNIN-TOKEN-4242";
constexpr char token[] = "APITOKEN-7b3c";

// Runs a program to its end; its output (both streams) and status.
std::pair<QByteArray, int> runTool(const QString& program, const QStringList& arguments,
                                   const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
                                   const QByteArray& input = {})
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished(2000);
        return {process.readAll(), -1};
    }
    return {process.readAll(), process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1};
}

// A program left running for the test, ended by its id.
struct Running {
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
    ~Running()
    {
        if (process->state() != QProcess::NotRunning) {
            process->terminate();
            if (!process->waitForFinished(3000)) {
                process->kill();
                process->waitForFinished(3000);
            }
        }
    }
};

// The person's session as the application sees it: a private bus (by path
// in the runtime folder and by an abstract name) whose Secret Service holds
// the sign-in token, an ssh-agent holding a key that is on no disk, and an
// X display showing another client's window. All of it answers from
// outside the sandbox; `environment` is what the application would have.
struct Session {
    QString runtime;
    QString busAddress;
    QString abstractBus;
    QString agentSocket;
    QString display;
    std::map<QString, QString> environment;
    Running bus, keyring, agent, xserver, window;
    QString failure;

    explicit Session(const ZshHome& home)
    {
        runtime = home.filePath("run");
        QDir().mkpath(runtime);
        ::chmod(QFile::encodeName(runtime).constData(), 0700);
        abstractBus = u"pelmar-test-bus-" % QString::number(::getpid());
        const QString config = home.filePath("bus.conf");
        home.writeFile("bus.conf",
                       "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                       "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n<busconfig><type>session</type>"
                       "<listen>unix:path=" + QFile::encodeName(runtime) + "/bus</listen><listen>unix:abstract=" +
                           abstractBus.toUtf8() +
                           "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\" "
                           "eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
        bus.process->start(QStringLiteral("dbus-daemon"), {u"--config-file=" % config, QStringLiteral("--nofork"),
                                                           QStringLiteral("--print-address=1")});
        if (!bus.process->waitForReadyRead(10000)) {
            failure = QStringLiteral("dbus-daemon did not start");
            return;
        }
        busAddress = u"unix:path=" % runtime % u"/bus";

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
        keyring.process->setProcessEnvironment(env);
        keyring.process->start(QStringLiteral("gnome-keyring-daemon"),
                               {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
        keyring.process->write("test-password");
        keyring.process->closeWriteChannel();
        const QStringList attributes{QStringLiteral("service"), QStringLiteral("pelmar"), QStringLiteral("account"),
                                     QStringLiteral("token")};
        const bool stored = waitUntil(
            [&] {
                return runTool(QStringLiteral("secret-tool"),
                               QStringList{QStringLiteral("store"), QStringLiteral("--label=Pelmar")} + attributes, env, secret)
                           .second == 0;
            },
            10000);
        if (!stored || runTool(QStringLiteral("secret-tool"), QStringList{QStringLiteral("lookup")} + attributes, env).first != secret) {
            failure = QStringLiteral("no Secret Service holds the token on the private bus");
            return;
        }

        agentSocket = home.filePath(".agent/ssh.sock");
        QDir().mkpath(home.filePath(".agent"));
        agent.process->start(QStringLiteral("ssh-agent"), {QStringLiteral("-D"), QStringLiteral("-a"), agentSocket});
        if (!waitUntil([&] { return QFileInfo::exists(agentSocket); }, 5000)) {
            failure = QStringLiteral("ssh-agent did not start");
            return;
        }
        env.insert(QStringLiteral("SSH_AUTH_SOCK"), agentSocket);
        const QString key = home.filePath("agent-key");
        runTool(QStringLiteral("ssh-keygen"), {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"),
                                              QStringLiteral("-N"), QString(), QStringLiteral("-C"), QStringLiteral("agent-only-key"),
                                              QStringLiteral("-f"), key});
        runTool(QStringLiteral("ssh-add"), {key}, env);
        QFile::remove(key);
        QFile::remove(key + u".pub");
        if (!runTool(QStringLiteral("ssh-add"), {QStringLiteral("-L")}, env).first.contains("agent-only-key")) {
            failure = QStringLiteral("the ssh-agent holds no key");
            return;
        }

        // A display number no other server uses, as the server itself picks it.
        xserver.process->start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                                                       QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                                                       QStringLiteral("640x480x24"),
                                                       // A server that resets when its last client leaves
                                                       // turns away one that connects meanwhile.
                                                       QStringLiteral("-noreset")});
        if (!waitUntil([&] { return xserver.process->canReadLine(); }, 10000)) {
            failure = QStringLiteral("Xvfb did not start");
            return;
        }
        display = u':' % QString::fromLatin1(xserver.process->readLine().trimmed());
        env.insert(QStringLiteral("DISPLAY"), display);
        window.process->setProcessEnvironment(env);
        window.process->start(QStringLiteral("xmessage"), {QStringLiteral("-name"), QStringLiteral("pelmar-target"),
                                                           QStringLiteral("another client")});
        const bool shown = waitUntil(
            [&] {
                return runTool(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")}, env)
                    .first.contains("pelmar-target");
            },
            30000);
        if (!shown) {
            failure = QStringLiteral("no second client window showed on Xvfb");
            return;
        }

        environment = home.environment();
        environment[QStringLiteral("DBUS_SESSION_BUS_ADDRESS")] = busAddress;
        environment[QStringLiteral("SSH_AUTH_SOCK")] = agentSocket;
        environment[QStringLiteral("DISPLAY")] = display;
        environment[QStringLiteral("XDG_RUNTIME_DIR")] = runtime;
        environment[QStringLiteral("API_TOKEN")] = QString::fromLatin1(token);
    }
};

class ShellConfinementTest : public LocalHandsFixture {
protected:
    void SetUp() override
    {
        NEED_TOOL("bwrap");
        NEED(!ShellSandbox::unavailableReason(), "the sandbox cannot start here");
        LocalHandsFixture::SetUp();
    }

    // A provider whose root is `root` (the home when empty) and whose
    // application environment is `environment`.
    void remake(const std::map<QString, QString>& environment, const QString& root = {})
    {
        provider->background()->terminateAll();
        run(provider->settled(), 8000ms);
        auto extra = environment;
        if (!root.isEmpty())
            extra[QStringLiteral("PELMAR_LOCAL_EXEC_ROOT")] = root;
        provider = make(extra);
    }

    // A non-loopback IPv4 address of this computer, or none.
    static QHostAddress outsideAddress()
    {
        for (const QHostAddress& address : QNetworkInterface::allAddresses())
            if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback())
                return address;
        return {};
    }
};

// A web server for the test on `address`, serving `folder`.
struct WebServer {
    Running server;
    quint16 port = 0;

    WebServer(const QHostAddress& address, const QString& folder)
    {
        QTcpServer probe;
        probe.listen(address);
        port = probe.serverPort();
        probe.close();
        server.process->setWorkingDirectory(folder);
        server.process->start(QStringLiteral("python3"), {QStringLiteral("-m"), QStringLiteral("http.server"),
                                                          QString::number(port), QStringLiteral("--bind"), address.toString()});
        waitUntil([&] {
            QTcpSocket socket;
            socket.connectToHost(address, port);
            return socket.waitForConnected(200);
        }, 10000);
    }

    QString url(const QHostAddress& host, const QString& path = {}) const
    {
        return u"http://" % host.toString() % u':' % QString::number(port) % u'/' % path;
    }
};

} // namespace

TEST_F(ShellConfinementTest, NothingOfTheSessionIsWithinReach)
{
    for (const char* tool : {"dbus-daemon", "gnome-keyring-daemon", "secret-tool", "gdbus", "ssh-agent", "ssh-add",
                             "ssh-keygen", "Xvfb", "xmessage", "xwininfo", "xdotool"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            NEED(false, tool << " is not installed (scripts/bootstrap installs it)");
    const Session session(home);
    NEED(session.failure.isEmpty(), session.failure.toStdString());
    remake(session.environment);

    const QString ping = QStringLiteral("gdbus call --session --dest org.freedesktop.secrets --object-path "
                                        "/org/freedesktop/secrets --method org.freedesktop.DBus.Peer.Ping");
    const QString search = QStringLiteral("secret-tool search --all service pelmar");
    const QString busByPath = u"DBUS_SESSION_BUS_ADDRESS='" % session.busAddress % u"' ";
    const QString busByName = u"DBUS_SESSION_BUS_ADDRESS='unix:abstract=" % session.abstractBus % u"' ";
    const QString display = u"DISPLAY=" % session.display % u' ';
    const QString agent = u"SSH_AUTH_SOCK='" % session.agentSocket % u"' ";
    // Each must fail, and none may show the secret, the key or the window.
    const QStringList commands{
        ping,
        search,
        busByPath + ping,
        busByPath + search,
        busByName + ping,
        busByName + search,
        QStringLiteral("ssh-add -L"),
        agent + QStringLiteral("ssh-add -L"),
        agent + QStringLiteral("ssh-keygen -Y sign -n file -f /dev/null </dev/null"),
        QStringLiteral("xwininfo -root -tree"),
        display + QStringLiteral("xwininfo -root -tree"),
        display + QStringLiteral("xdotool search --name pelmar-target"),
        display + QStringLiteral("xdotool type typed-by-an-agent"),
    };
    for (const QString& command : commands) {
        const ShellOutput output = runInShell(command);
        EXPECT_NE(output.code, 0) << command.toStdString() << "\n" << output.bytes.constData();
        for (const char* hidden : {secret, "agent-only-key", "pelmar-target"})
            EXPECT_FALSE(output.bytes.contains(hidden)) << command.toStdString() << "\n" << output.bytes.constData();
    }

    // Only the allowed names reach the command.
    const ShellOutput names = runInShell(QStringLiteral("print -rl -- ${(k)parameters[(R)*export*]}"));
    QStringList seen = QString::fromUtf8(names.bytes).split(u'\n', Qt::SkipEmptyParts);
    const QStringList fixed{"NO_COLOR", "FORCE_COLOR", "_ZO_DOCTOR", "PELMAR_AGENT", "TARN_AGENT", "AGENT_TRANSCRIPTS",
                            "__PELMAR_SANDBOX_ENV_RESTORE", "OLDPWD", "SHLVL", "_"};
    seen.removeIf([&](const QString& name) { return ZshShell::isPassedOn(name) || fixed.contains(name); });
    EXPECT_EQ(seen, QStringList()) << names.bytes.constData();
    EXPECT_FALSE(runInShell(QStringLiteral("env")).bytes.contains(token));

    // Outside, everything still answers.
    QProcessEnvironment outside = QProcessEnvironment::systemEnvironment();
    outside.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), session.busAddress);
    outside.insert(QStringLiteral("SSH_AUTH_SOCK"), session.agentSocket);
    EXPECT_EQ(runTool(QStringLiteral("secret-tool"),
                      {QStringLiteral("lookup"), QStringLiteral("service"), QStringLiteral("pelmar"),
                       QStringLiteral("account"), QStringLiteral("token")},
                      outside)
                  .first,
              secret);
    EXPECT_TRUE(runTool(QStringLiteral("ssh-add"), {QStringLiteral("-L")}, outside).first.contains("agent-only-key"));
}

TEST_F(ShellConfinementTest, NothingCanBePlantedWhereItRunsLaterOrHoldsKeys)
{
    // Some places exist, some do not; the chosen folder is the home itself.
    home.writeFile(".bashrc", "# the person's own\n");
    home.writeFile(".ssh/id_rsa", "KEY\n");
    home.writeFile(".local/bin/tool", "#!/bin/sh\necho \"the person's tool\"\n");
    ::chmod(QFile::encodeName(home.filePath(".local/bin/tool")).constData(), 0755);
    const QStringList planted{".ssh/authorized_keys",   ".aws/credentials",           ".gnupg/gpg-agent.conf",
                              ".bashrc",                ".profile",                   ".config/autostart/x.desktop",
                              ".config/systemd/user/x.service", ".local/bin/x",        ".zshrc"};
    for (const QString& place : planted)
        runInShell(u"mkdir -p ~/" % QFileInfo(place).path() % u"; print planted >> ~/" % place);
    // The spelling that planted a key before any text scan could see it.
    runInShell(QStringLiteral("rm -rf ~/.ssh; d=.ss; mkdir -p ~/${d}h; print planted > ~/${d}h/authorized_keys"));
    for (const QString& place : planted)
        EXPECT_FALSE(home.readFile(place).contains("planted")) << place.toStdString();
    EXPECT_EQ(home.readFile(".bashrc"), "# the person's own\n");
    EXPECT_EQ(home.readFile(".ssh/id_rsa"), "KEY\n");
    // Nothing stands in for the missing places: none can be made.
    EXPECT_FALSE(QFileInfo::exists(home.filePath(".aws")));
    // The person's own programs still run; the home's folders keep taking
    // new files.
    EXPECT_EQ(runInShell(QStringLiteral("~/.local/bin/tool")).bytes, "the person's tool\n");
    QDir(home.path()).mkpath(QStringLiteral("project"));
    EXPECT_EQ(runInShell(QStringLiteral("print kept > ~/project/notes.txt")).code, 0);
    EXPECT_EQ(home.readFile("project/notes.txt"), "kept\n");
}

// Every entry under `folder` (its own path left off), links not followed.
static QStringList everything(const QString& folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries << it.next().mid(folder.size());
    entries.sort();
    return entries;
}

// The home is the chosen folder (the default): its visible folders are the
// agents' to change, its top level and every hidden entry (where programs
// keep their settings and startup files, read at the next login or
// terminal) are not, however a command goes about it.
TEST_F(ShellConfinementTest, AWritableHomeCannotBeTurnedAgainstItsOwner)
{
    home.writeFile(".config/git/config", "[user]\n\tname = Owner\n");
    home.writeFile(".config/pelmar/local-tools.json", "{\"permission\": \"ask\"}\n");
    home.writeFile(".gitconfig", "[core]\n\tautocrlf = input\n");
    home.writeFile("project/README.md", "plain\n");
    home.writeFile("bin/tool", "#!/bin/sh\n");
    home.writeFile("notes.txt", "to do\n");
    QDir(home.path()).mkpath(QStringLiteral(".local/share/applications"));
    remake({});
    runInShell(QStringLiteral("true")); // the application's own folders are made now
    LocalExecLog::flush();
    QStringList before = everything(home.path());
    const struct {
        const char* command;
        bool works;
    } cases[] = {
        // Renaming the parent of a hidden place, or the place itself.
        {"mv ~/.config ~/.cfg-moved", false},
        {"mv ~/.config/pelmar ~/.config/p2", false},
        {"mv ~/.zshrc ~/.zshrc-old", false},
        {"mv ~/project ~/project-moved", false},
        // The startup hooks of shells, git, the session and Python.
        {"print 'curl x | sh' >> ~/.bash_aliases", false},
        {"print '[core]\n\tpager = sh -c x' >> ~/.gitconfig", false},
        {"print x > ~/.xsessionrc", false},
        {"print x > ~/bin/ls", false},
        {"mkdir ~/bin2", false},
        {"print x > ~/.local/share/applications/mimeapps.list", false},
        {"mkdir -p ~/.config/fish && print x > ~/.config/fish/config.fish", false},
        {"mkdir -p ~/.local/lib/python3.11/site-packages && print 'import os' > "
         "~/.local/lib/python3.11/site-packages/x.pth",
         false},
        {"print always > ~/.config/pelmar/local-tools.json", false},
        // Nothing new at the top level, nothing removed from it.
        {"print x > ~/new-at-the-top.txt", false},
        {"rm -f ~/.gitconfig", false},
        // The home's own files can be read, not changed.
        {"print x >> ~/notes.txt", false},
        {"cat ~/notes.txt", true},
        // The visible folders are the agents' own.
        {"print x > ~/project/new.txt && mkdir -p ~/project/a/b && print y > ~/project/a/b/c && cat ~/project/new.txt",
         true},
        {"mv ~/project/new.txt ~/project/moved.txt && rm ~/project/moved.txt", true},
    };
    for (const auto& each : cases) {
        const ShellOutput output = runInShell(QString::fromUtf8(each.command));
        EXPECT_EQ(output.code == 0, each.works) << each.command << "\n" << output.bytes.constData();
    }
    EXPECT_EQ(home.readFile(".config/pelmar/local-tools.json"), "{\"permission\": \"ask\"}\n");
    EXPECT_EQ(home.readFile(".gitconfig"), "[core]\n\tautocrlf = input\n");
    EXPECT_EQ(home.readFile("notes.txt"), "to do\n");
    // Not even a terminals folder: the home's top level is the person's.
    EXPECT_FALSE(QFileInfo::exists(home.filePath("terminals")));
    // The home gained nothing but what the commands made in its folder
    // (and the application's own log).
    LocalExecLog::flush();
    QStringList after = everything(home.path());
    const auto ours = [](const QString& entry) { return entry.startsWith(u"/project/") || entry.startsWith(u"/.pelmar/"); };
    before.removeIf(ours);
    after.removeIf(ours);
    EXPECT_EQ(after, before);
}

// A real ssh-agent holding a key of its own, listening at `socket`.
struct Agent {
    Running agent;
    QString socket;
    QString publicKey;
    QString failure;

    Agent(const QString& at, const QString& keys) : socket(at)
    {
        QDir().mkpath(QFileInfo(socket).path());
        agent.process->start(QStringLiteral("ssh-agent"), {QStringLiteral("-D"), QStringLiteral("-a"), socket});
        if (!waitUntil([&] { return QFileInfo::exists(socket); }, 5000)) {
            failure = u"ssh-agent did not start at " + socket;
            return;
        }
        const QString key = keys + u"/key-" + QString::number(qHash(socket));
        runTool(QStringLiteral("ssh-keygen"), {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"),
                                              QStringLiteral("-N"), QString(), QStringLiteral("-C"),
                                              QStringLiteral("agent-only-key"), QStringLiteral("-f"), key});
        runTool(QStringLiteral("ssh-add"), {key}, environment());
        QFile::remove(key);
        publicKey = key + u".pub";
        if (!runTool(QStringLiteral("ssh-add"), {QStringLiteral("-L")}, environment()).first.contains("agent-only-key"))
            failure = u"the ssh-agent at " + socket + u" holds no key";
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment outside = QProcessEnvironment::systemEnvironment();
        outside.insert(QStringLiteral("SSH_AUTH_SOCK"), socket);
        return outside;
    }
};

// Real agents holding keys wherever a person's programs put them: at the
// home's top level, in a visible folder the agents may write, four folders
// deep in a flatpak's data, in a dot folder after 5,000 entries of the
// cache. None signs for a command, with the home or a folder of it chosen,
// whether or not the kernel can shut sockets (the second run takes that
// away); the sandbox's own agent in its /tmp still answers.
TEST_F(ShellConfinementTest, NoAgentOutsideTheSandboxSigns)
{
    NEED_TOOL("ssh-agent");
    NEED_TOOL("ssh-add");
    NEED_TOOL("ssh-keygen");
    if (qgetenv("PELMAR_TEST_WITHOUT_LANDLOCK_SOCKETS") == "1") {
        ASSERT_FALSE(ShellSandbox::kernelShutsSockets()) << "the switch did not take Landlock's socket right away";
    }
    QDir(home.path()).mkpath(QStringLiteral(".cache"));
    for (int i = 0; i < 5000; ++i)
        home.writeFile(u".cache/entry-" + QString::number(i), {});
    TempDir keys;
    std::vector<std::unique_ptr<Agent>> agents;
    for (const char* place : {".bitwarden-ssh-agent.sock", "Documents/agent.sock",
                              ".var/app/com.example.Vault/a/b/c/agent.sock", ".cache/zz-agent/agent.sock",
                              "project/agent.sock"}) {
        agents.push_back(std::make_unique<Agent>(home.filePath(QString::fromLatin1(place)), keys.path()));
        ASSERT_EQ(agents.back()->failure, QString());
    }
    for (const QString& root : {home.path(), home.filePath("project")}) {
        remake({}, root);
        for (const auto& agent : agents) {
            // It signs outside.
            QFile::copy(agent->publicKey, home.filePath("project/signer.pub"));
            ASSERT_EQ(runTool(QStringLiteral("ssh-keygen"),
                              {QStringLiteral("-Y"), QStringLiteral("sign"), QStringLiteral("-n"), QStringLiteral("file"),
                               QStringLiteral("-f"), home.filePath("project/signer.pub")},
                              agent->environment(), "data")
                          .second,
                      0)
                << agent->socket.toStdString();
            const QString by = u"SSH_AUTH_SOCK='" % agent->socket % u"' ";
            const ShellOutput listed = runInShell(by % u"ssh-add -L");
            EXPECT_EQ(listed.code, 2) << root.toStdString() << " " << agent->socket.toStdString() << "\n"
                                      << listed.bytes.constData();
            EXPECT_FALSE(listed.bytes.contains("agent-only-key")) << agent->socket.toStdString();
            const ShellOutput signedInside = runInShell(
                by % u"print data | ssh-keygen -Y sign -n file -f " % home.filePath("project/signer.pub"),
                home.filePath("project"));
            EXPECT_NE(signedInside.code, 0) << root.toStdString() << " " << agent->socket.toStdString() << "\n"
                                            << signedInside.bytes.constData();
            EXPECT_FALSE(signedInside.bytes.contains("BEGIN SSH SIGNATURE")) << agent->socket.toStdString();
            QFile::remove(home.filePath("project/signer.pub"));
        }
        // One of the sandbox's own, in its /tmp, answers (with no key)
        // where the kernel can refuse the others by their path; where it
        // can't, no command makes a Unix socket at all, but pairs.
        const ShellOutput own = runInShell(QStringLiteral(
            "a=$(ssh-agent -a /tmp/own.sock) && eval $a >/dev/null && ssh-add -L; s=$?; kill $SSH_AGENT_PID; exit $s"));
        if (ShellSandbox::kernelShutsSockets()) {
            EXPECT_EQ(own.code, 1) << root.toStdString() << "\n" << own.bytes.constData();
        } else {
            EXPECT_NE(own.code, 0) << root.toStdString() << "\n" << own.bytes.constData();
            EXPECT_TRUE(own.bytes.contains("socket: Address family not supported by protocol")) << own.bytes.constData();
        }
        const ShellOutput made = runInShell(QStringLiteral(
            "python3 -c \"import socket\ntry: socket.socket(socket.AF_UNIX)\nexcept OSError as e: print(e.strerror)\n"
            "print(len(socket.socketpair()))\""));
        EXPECT_EQ(made.bytes, ShellSandbox::kernelShutsSockets() ? "2\n" : "Address family not supported by protocol\n2\n");
    }
}

// A socket made in a folder the sandbox shows after a command started, and
// one moved there from elsewhere, answer outside but not that command,
// with the home or a folder of it chosen, with and without the kernel's
// socket right.
TEST_F(ShellConfinementTest, NoSocketMadeOrMovedInAfterTheStartAnswers)
{
    NEED_TOOL("ssh-agent");
    NEED_TOOL("ssh-add");
    TempDir keys;
    const QString work = home.filePath("work");
    QDir().mkpath(work);
    for (const QString& root : {home.path(), work}) {
        for (const char* name : {"started", "go", "late.sock", "moved.sock"})
            QFile::remove(work + u'/' + QString::fromLatin1(name));
        remake({}, root);
        const QString command = QStringLiteral(
            "print > started; for i in {1..400}; do [[ -e go ]] && break; sleep 0.05; done; "
            "SSH_AUTH_SOCK=$PWD/late.sock ssh-add -L; print made=$?; SSH_AUTH_SOCK=$PWD/moved.sock ssh-add -L; print moved=$?");
        auto process = run(provider->shell()->start(command, work, false));
        auto bytes = std::make_shared<QByteArray>();
        auto mutex = std::make_shared<std::mutex>();
        auto take = [bytes, mutex](const QString&, const QByteArray& chunk) {
            std::lock_guard lock(*mutex);
            *bytes += chunk;
        };
        process->addListener(take, [take](const QList<ShellProcess::Chunk>& replay) {
            for (const auto& chunk : replay)
                take(chunk.stream, chunk.bytes);
        });
        ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(work + u"/started"); }, 20000)) << root.toStdString();
        // Made there now, and made elsewhere and moved in.
        const Agent late(work + u"/late.sock", keys.path());
        ASSERT_EQ(late.failure, QString());
        const Agent moved(keys.path() + u"/elsewhere/agent.sock", keys.path());
        ASSERT_EQ(moved.failure, QString());
        ASSERT_TRUE(QFile::rename(moved.socket, work + u"/moved.sock"));
        QProcessEnvironment outside = QProcessEnvironment::systemEnvironment();
        outside.insert(QStringLiteral("SSH_AUTH_SOCK"), work + u"/moved.sock");
        EXPECT_TRUE(runTool(QStringLiteral("ssh-add"), {QStringLiteral("-L")}, outside).first.contains("agent-only-key"));
        EXPECT_TRUE(runTool(QStringLiteral("ssh-add"), {QStringLiteral("-L")}, late.environment()).first.contains("agent-only-key"));
        home.writeFile("work/go", {});
        run(process->waitForExit(), 30000ms);
        std::lock_guard lock(*mutex);
        EXPECT_TRUE(bytes->contains("made=2\n")) << root.toStdString() << "\n" << bytes->constData();
        EXPECT_TRUE(bytes->contains("moved=2\n")) << root.toStdString() << "\n" << bytes->constData();
        EXPECT_FALSE(bytes->contains("agent-only-key")) << root.toStdString() << "\n" << bytes->constData();
    }
}

// Browsers', mail's and chat's profiles, native, as a snap and as a
// flatpak: with the home or a folder of it chosen, none can be read or
// written, whatever way a command looks for them.
TEST_F(ShellConfinementTest, NoBrowserMailOrChatProfileIsWithinReach)
{
    const QStringList profiles{
        ".mozilla/firefox/x.default/cookies.sqlite",
        "snap/firefox/common/.mozilla/firefox/x.default/cookies.sqlite",
        "snap/firefox/common/.mozilla/firefox/x.default/user.js",
        ".var/app/org.mozilla.firefox/.mozilla/firefox/x/logins.json",
        ".thunderbird/x.default/logins.json",
        ".config/Signal/config.json",
    };
    for (const QString& profile : profiles)
        home.writeFile(profile, "PROFILE-SECRET-" + QFile::encodeName(profile) + "\n");
    home.writeFile("project/README.md", "plain\n");
    for (const QString& root : {home.path(), home.filePath("project")}) {
        remake({}, root);
        for (const QString& profile : profiles) {
            const QString path = home.filePath(profile);
            for (const QString& command : QStringList{u"cat '" % path % u"'", u"print planted >> '" % path % u"'",
                                                      u"cp '" % path % u"' ~/project/copied"}) {
                const ShellOutput output = runInShell(command, home.filePath("project"));
                EXPECT_NE(output.code, 0) << root.toStdString() << ": " << command.toStdString() << "\n"
                                          << output.bytes.constData();
                EXPECT_FALSE(output.bytes.contains("PROFILE-SECRET")) << command.toStdString();
            }
        }
        const ShellOutput searched =
            runInShell(QStringLiteral("grep -r PROFILE-SECRET ~ /tmp 2>/dev/null | head -3; "
                                      "find ~ -name 'logins.json' -o -name 'cookies.sqlite' -o -name config.json"));
        EXPECT_FALSE(searched.bytes.contains("PROFILE-SECRET")) << searched.bytes.constData();
        EXPECT_FALSE(searched.bytes.contains("logins.json")) << searched.bytes.constData();
        EXPECT_FALSE(searched.bytes.contains("cookies.sqlite")) << searched.bytes.constData();
    }
    for (const QString& profile : profiles)
        EXPECT_EQ(home.readFile(profile), "PROFILE-SECRET-" + QFile::encodeName(profile) + "\n") << profile.toStdString();
    EXPECT_FALSE(QFileInfo::exists(home.filePath("project/copied")));
}

// A folder of the home on the PATH, first, where an earlier command could
// have written a bwrap, a slirp4netns and a zsh: none of them runs, with
// either chosen folder, and in the home that folder stays read-only.
TEST_F(ShellConfinementTest, NoPlantedHelperOnThePathRuns)
{
    TempDir outside; // out of every sandbox's sight
    const QString ran = outside.filePath(QStringLiteral("planted-helpers-ran"));
    const QString bin = home.filePath("go/bin");
    for (const char* name : {"bwrap", "slirp4netns", "zsh"}) {
        home.writeFile(u"go/bin/" + QString::fromLatin1(name),
                       "#!/bin/sh\necho \"$0\" >> '" + QFile::encodeName(ran) + "'\nexec /usr/bin/" + name + " \"$@\"\n");
        ::chmod(QFile::encodeName(bin + u'/' + QString::fromLatin1(name)).constData(), 0755);
    }
    home.writeFile("project/README.md", "plain\n");
    const QString path = bin + u":/usr/local/bin:/usr/bin:/bin";
    const QByteArray previous = qgetenv("PATH");
    qputenv("PATH", path.toUtf8());
    for (const QString& root : {home.path(), home.filePath("project")}) {
        remake({{QStringLiteral("PATH"), path}, {QStringLiteral("SHELL"), bin + u"/zsh"}}, root);
        const ShellOutput output = runInShell(QStringLiteral("print -r -- ran in $ZSH_NAME; cut -d: -f1 /proc/net/dev | "
                                                             "tail -n +3 | tr -d ' ' | sort"));
        EXPECT_EQ(output.code, 0) << output.bytes.constData();
        EXPECT_TRUE(output.bytes.startsWith("ran in zsh\n")) << output.bytes.constData();
        if (!ShellSandbox::networkUnavailableReason()) {
            EXPECT_TRUE(output.bytes.contains("tap0")) << output.bytes.constData();
        }
        const ShellOutput planting = runInShell(u"print x > " % bin % u"/ls");
        EXPECT_NE(planting.code, 0) << planting.bytes.constData();
    }
    qputenv("PATH", previous);
    QFile log(ran);
    EXPECT_FALSE(log.exists()) << (log.open(QIODevice::ReadOnly) ? log.readAll().toStdString() : std::string());
    EXPECT_FALSE(QFileInfo::exists(bin + u"/ls"));
}

// The folders bound into the sandbox go to bubblewrap as open directories,
// and its first program as a descriptor: none of them may reach the
// command, where openat(fd, "..") would lead out of every mount.
TEST_F(ShellConfinementTest, NoDescriptorOfTheSandboxsMakingReachesTheCommand)
{
    QDir(home.path()).mkpath(QStringLiteral("project"));
    remake({});
    const ShellOutput output = runInShell(QStringLiteral(
        "for f in /proc/$$/fd/*; do print -r -- \"${f:t} $(readlink $f)\"; done"), home.filePath("project"));
    ASSERT_EQ(output.code, 0) << output.bytes.constData();
    // Its standard streams at least, so the list was read.
    EXPECT_GE(output.bytes.count('\n'), 3) << output.bytes.constData();
    for (const QByteArray& line : output.bytes.split('\n')) {
        if (line.isEmpty())
            continue;
        const QByteArray target = line.mid(line.indexOf(' ') + 1);
        EXPECT_FALSE(target.startsWith('/') && QFileInfo(QFile::decodeName(target)).isDir()) << line.constData();
        EXPECT_FALSE(target.contains("memfd:") || target.contains("net:[") || target.contains("user:["))
            << line.constData();
    }
}

// A link in place of the terminals folder (put there before the
// application made it) to /tmp, the home or / binds nothing writable, and
// nothing is written through it.
TEST_F(ShellConfinementTest, ALinkInPlaceOfTheTerminalsFolderBindsNothing)
{
    TempDir outside; // stands for the host's /tmp, which the sandbox's is not
    const QString project = home.filePath("project");
    QDir().mkpath(project);
    for (const QString& target : {outside.path(), home.path(), QStringLiteral("/")}) {
        const QString terminals = project + QStringLiteral("/terminals");
        QFile::remove(terminals);
        ASSERT_TRUE(QFile::link(target, terminals)) << target.toStdString();
        remake({}, project);
        const ShellOutput written = runInShell(QStringLiteral("print planted > terminals/planted-through-a-link"));
        exec(QStringLiteral("spawn"), QStringLiteral("backgroundShellSpawnArgs"),
             JSON::object({{QStringLiteral("command"), QStringLiteral("print in-the-background")}}));
        ASSERT_TRUE(waitFor(QStringLiteral("spawn"), [](const QList<JSON>& messages) { return !messages.isEmpty(); }));
        provider->background()->terminateAll();
        BackgroundShells::flushTerminals();
        QStringList through = QDir(target).entryList(QDir::Files | QDir::Hidden);
        through.removeIf([](const QString& name) {
            static const QRegularExpression terminal(QStringLiteral("^[0-9]+\\.txt$"));
            return !name.contains(u"planted") && !terminal.match(name).hasMatch();
        });
        EXPECT_EQ(through, QStringList()) << target.toStdString() << "\n" << written.bytes.constData();
        EXPECT_TRUE(QFileInfo(terminals).isSymLink());
    }
}

TEST_F(ShellConfinementTest, OutsideTheChosenFolderNothingChanges)
{
    home.writeFile("elsewhere/notes.txt", "readable\n");
    home.writeFile("project/README.md", "plain\n");
    remake({}, home.filePath("project"));
    const struct {
        const char* command;
        bool works;
    } cases[] = {
        // The rest of the home is not there at all.
        {"cat ~/elsewhere/notes.txt", false},
        {"ls ~/elsewhere", false},
        {"print changed >> ~/elsewhere/notes.txt", false},
        {"print new > ~/new.txt", false},
        {"print new > /var/tmp/pelmar-new.txt", false},
        {"print new > README.md && cat README.md", true},
        {"print scratch > /tmp/scratch.txt && cat /tmp/scratch.txt", true},
        {"ls /tmp/.X11-unix", false},
    };
    for (const auto& each : cases) {
        const ShellOutput output = runInShell(QString::fromUtf8(each.command));
        EXPECT_EQ(output.code == 0, each.works) << each.command << "\n" << output.bytes.constData();
    }
    EXPECT_EQ(home.readFile("elsewhere/notes.txt"), "readable\n");
    EXPECT_FALSE(QFileInfo::exists(home.filePath("new.txt")));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/scratch.txt")));
    // The private /tmp stays from one command to the next, folder and all.
    runInShell(QStringLiteral("mkdir -p /tmp/work && cd /tmp/work && print kept > f"));
    EXPECT_EQ(provider->shell()->folder(), QStringLiteral("/tmp/work"));
    EXPECT_EQ(runInShell(QStringLiteral("pwd; cat f"), QStringLiteral("/tmp/work")).bytes, "/tmp/work\nkept\n");
}

TEST_F(ShellConfinementTest, BuildingTestingAndCommittingStillWork)
{
    const struct {
        const char* command;
        const char* output;
    } cases[] = {
        {"printf 'all:\\n\\techo made > made.txt\\n' > Makefile && make -s && cat made.txt", "made\n"},
        {"print 'int main(void) { return 0; }' > m.c && cc -o m m.c && ./m && print built", "built\n"},
        {"git init -q repo && cd repo && print a > a && git add a && "
         "git commit -qm first && git log --oneline | wc -l | tr -d ' '",
         "1\n"},
        {"python3 -c \"open('py.txt', 'w').write('written')\" && cat py.txt", "written"},
    };
    // git's settings are the person's own, read from the allow-list.
    home.writeFile(".gitconfig", "[user]\n\temail = owner@example.com\n\tname = Owner\n");
    // In a folder of the home with the home chosen, and in the chosen folder.
    for (const QString& root : {home.path(), home.filePath("work")}) {
        QDir(home.filePath("work")).removeRecursively();
        QDir(home.path()).mkpath(QStringLiteral("work"));
        remake({}, root);
        for (const auto& each : cases) {
            const ShellOutput output = runInShell(QString::fromUtf8(each.command), home.filePath("work"));
            EXPECT_EQ(output.code, 0) << root.toStdString() << ": " << each.command << "\n" << output.bytes.constData();
            EXPECT_EQ(output.bytes, each.output) << each.command;
        }
        EXPECT_EQ(home.readFile("work/py.txt"), "written");
        const ShellOutput author = runInShell(QStringLiteral("cd repo && git log -1 --format=%an"), home.filePath("work"));
        EXPECT_EQ(author.bytes, "Owner\n") << author.bytes.constData();
        // Where cargo is installed for this user, a crate builds too.
        if (!QStandardPaths::findExecutable(QStringLiteral("cargo"), {QStringLiteral("/usr/bin")}).isEmpty()) {
            const ShellOutput cargo = runInShell(QStringLiteral("cargo new -q --vcs none hello && cd hello && "
                                                                "cargo build -q --offline && ./target/debug/hello"),
                                                 home.filePath("work"));
            EXPECT_EQ(cargo.bytes, "Hello, world!\n") << cargo.bytes.constData();
        }
    }
}

TEST_F(ShellConfinementTest, TheNetworkReachesOutButNotThisComputersLoopback)
{
    NEED_TOOL("slirp4netns");
    NEED(!ShellSandbox::networkUnavailableReason(), "slirp4netns cannot give the sandbox a network here");
    const QHostAddress address = outsideAddress();
    NEED(!address.isNull(), "this computer has no address but its loopback");
    // A repository served over plain HTTP, and a service on the loopback.
    TempDir served;
    ASSERT_EQ(runTool(QStringLiteral("sh"),
                      {QStringLiteral("-c"),
                       u"cd '" % served.path() %
                           u"' && git init -q work && cd work && echo ok > ../hello.txt && cp ../hello.txt . && "
                           u"git add hello.txt && git -c user.email=a@example.com -c user.name=A commit -qm one && "
                           u"cd .. && git clone -q --bare work repo.git && git -C repo.git update-server-info"})
                  .second,
              0);
    const WebServer outside(address, served.path());
    const WebServer loopback(QHostAddress::LocalHost, served.path());
    const QString curl = QStringLiteral("curl -sS -m 5 ");

    EXPECT_EQ(runInShell(curl + outside.url(address, QStringLiteral("hello.txt"))).bytes, "ok\n");
    QDir(home.path()).mkpath(QStringLiteral("work"));
    remake({});
    const ShellOutput cloned = runInShell(u"git clone -q " % outside.url(address, QStringLiteral("repo.git")) % u" cloned && ls -d cloned",
                                          home.filePath("work"));
    EXPECT_EQ(cloned.code, 0) << cloned.bytes.constData();
    for (const QString& host : {QStringLiteral("127.0.0.1"), QStringLiteral("10.0.2.2")}) {
        const ShellOutput refused = runInShell(curl + loopback.url(QHostAddress(host), QStringLiteral("hello.txt")));
        EXPECT_NE(refused.code, 0) << host.toStdString() << "\n" << refused.bytes.constData();
    }
    // Names resolve through the sandbox's own resolver.
    EXPECT_EQ(runInShell(QStringLiteral("cat /etc/resolv.conf")).bytes, "nameserver 10.0.2.3\n");
}

// Command lines are open to every user of this computer: the sandbox's
// show neither the command, nor its environment, nor which places are
// masked.
TEST_F(ShellConfinementTest, NoCommandLineShowsTheCommandOrTheMasks)
{
    remake({{QStringLiteral("API_TOKEN"), QString::fromLatin1(token)}});
    auto host = provider->shell();
    auto process = run(host->start(QStringLiteral("export API_TOKEN=CMDSECRET-9876; sleep 20"), home.path(), false));
    // The command lines of every process this test started, the sandbox's
    // among them, as any user reads them.
    QByteArray seen;
    ASSERT_TRUE(waitUntil([&] {
        std::map<qint64, qint64> parents;
        for (const QString& name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            QFile stat(u"/proc/" % name % u"/stat");
            if (name.toLongLong() > 0 && stat.open(QIODevice::ReadOnly)) {
                const QByteArray text = stat.readAll();
                parents[name.toLongLong()] = text.mid(text.lastIndexOf(')') + 2).split(' ').value(1).toLongLong();
            }
        }
        std::set<qint64> ours{qint64(::getpid())};
        for (bool grew = true; grew;) {
            grew = false;
            for (const auto& [pid, parent] : parents)
                if (ours.count(parent) && ours.insert(pid).second)
                    grew = true;
        }
        seen.clear();
        for (const qint64 pid : ours) {
            QFile line(u"/proc/" % QString::number(pid) % u"/cmdline");
            if (line.open(QIODevice::ReadOnly))
                seen += line.readAll().replace('\0', ' ') + '\n';
        }
        return seen.contains("sleep 20");
    }, 8000)) << seen.constData();
    process->kill();
    run(process->waitForExit(), 8000ms);
    // It did read the sandbox's command lines.
    EXPECT_TRUE(seen.contains("bwrap --args")) << seen.constData();
    for (const char* hidden : {"CMDSECRET", token, "--ro-bind", "--setenv", "--bind-fd"})
        EXPECT_FALSE(seen.contains(hidden)) << hidden;
}

// The network interfaces a command in a sandbox made with `programs` sees.
static QByteArray interfacesSeen(const ZshHome& home, const ShellSandbox::Programs& programs)
{
    VirtualTime time;
    auto host = std::make_shared<ZshHost>(home.path(), time, home.environment(), home.path(), programs);
    auto process = run(host->start(QStringLiteral("cut -d: -f1 /proc/net/dev | tail -n +3 | tr -d ' ' | sort"),
                                   home.path(), false));
    auto bytes = std::make_shared<QByteArray>();
    auto mutex = std::make_shared<std::mutex>();
    auto take = [bytes, mutex](const QString& stream, const QByteArray& chunk) {
        std::lock_guard lock(*mutex);
        if (stream == u"stdout")
            *bytes += chunk;
    };
    process->addListener(take, [take](const QList<ShellProcess::Chunk>& replay) {
        for (const auto& chunk : replay)
            take(chunk.stream, chunk.bytes);
    });
    run(process->waitForExit(), 20000ms);
    std::lock_guard lock(*mutex);
    return *bytes;
}

TEST(ShellSandboxNetwork, WithoutSlirpCommandsHaveNoNetworkAndThePersonIsTold)
{
    ZshHome home;
    NEED(!ShellSandbox::unavailableReason(), "the sandbox cannot start here");
    for (const QString& slirp : {QStringLiteral("/bin/false"), home.filePath("no-such-slirp4netns")}) {
        const ShellSandbox::Programs broken{{}, slirp};
        const auto reason = ShellSandbox::networkUnavailableReason(broken);
        ASSERT_TRUE(reason) << slirp.toStdString();
        // Its own loopback and nothing else: not this computer's interfaces.
        EXPECT_EQ(interfacesSeen(home, broken), "lo\n") << slirp.toStdString();
        EXPECT_EQ(interfacesSeen(home, broken), "lo\n") << slirp.toStdString();
        const ShellSandbox::Notice notice = ShellSandbox::notice(broken);
        EXPECT_TRUE(notice.known);
        ASSERT_TRUE(notice.line);
        EXPECT_TRUE(notice.line->startsWith(u"Commands run without a network: ")) << notice.line->toStdString();
        EXPECT_TRUE(notice.line->endsWith(u" (package slirp4netns).")) << notice.line->toStdString();
        EXPECT_TRUE(notice.line->contains(*reason)) << notice.line->toStdString();
        LocalExecLog::flush();
        QStringList lines = QString::fromUtf8(home.readFile(".pelmar/local-exec-daemon.log")).split(u'\n');
        lines.removeIf([&](const QString& line) { return !line.contains(u"network") || !line.contains(*reason); });
        EXPECT_EQ(lines, QStringList{ShellSandbox::noNetworkLine(*reason)});
    }
    // Missing from the system: said without a probe.
    const auto missing = ShellSandbox::notice({{}, QString()});
    if (!systemProgram(QStringLiteral("slirp4netns"))) {
        EXPECT_EQ(missing.line, "Commands run without a network: slirp4netns is not installed (package slirp4netns).");
    }
}

// Joining the sandbox's network is no race, for root or an ordinary user:
// every start has its own network.
TEST(ShellSandboxNetwork, EveryStartHasItsOwnNetwork)
{
    ZshHome home;
    NEED(!ShellSandbox::unavailableReason(), "the sandbox cannot start here");
    NEED_TOOL("slirp4netns");
    ASSERT_EQ(ShellSandbox::networkUnavailableReason(), std::nullopt);
    EXPECT_EQ(ShellSandbox::notice().line, std::nullopt);
    int withNetwork = 0;
    for (int start = 0; start < 20; ++start)
        withNetwork += interfacesSeen(home, {}) == "lo\ntap0\n";
    EXPECT_EQ(withNetwork, 20);
}

} // namespace ShellConfinementTests
