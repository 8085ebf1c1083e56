// What the sandbox's empty home is given back of the development tools'
// settings: real git, npm and Cargo under real bubblewrap, as an ordinary
// user, on a home whose settings hold passwords and tokens in every place a
// person keeps them.
#include "desktop/ShellSandbox.h"
#include "support/LocalHandsFixture.h"
#include "support/Needs.h"
#include "support/TempDir.h"

#include <QCryptographicHash>
#include <QDir>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace ShellSandboxHomeTests {

using namespace pelmar;
using namespace pelmar::test;
using namespace std::chrono_literals;

namespace {

// Every secret planted below holds this.
constexpr char planted[] = "PLANTED-SECRET";

// The person's settings, a secret in each place git, Cargo and npm keep
// one, beside settings that hold none.
void plantSettings(const ZshHome& home)
{
    home.writeFile(".gitconfig",
                   "[user]\n\tname = Owner\n\temail = owner@example.com\n"
                   "[credential]\n\thelper = \"!f() { echo username=me; echo password=PLANTED-SECRET-helper; }; f\"\n"
                   "[credential \"https://github.com\"]\n\tusername = PLANTED-SECRET-user\n"
                   "[url \"https://PLANTED-SECRET-url@github.com/\"]\n\tinsteadOf = https://github.com/\n"
                   "[http]\n\textraheader = AUTHORIZATION: bearer PLANTED-SECRET-header\n"
                   "[github]\n\ttoken = PLANTED-SECRET-github\n"
                   "[include]\n\tpath = .gitconfig-extra\n"
                   "[includeIf \"gitdir:~/work/\"]\n\tpath = ~/.gitconfig-work\n"
                   "[include]\n\tpath = ~/.ssh/config\n");
    home.writeFile(".gitconfig-extra", "[alias]\n\tco = checkout\n\tpub = !git push https://x:PLANTED-SECRET-alias@h/\n"
                                       "[sendemail]\n\tsmtpPass = PLANTED-SECRET-mail\n");
    home.writeFile(".gitconfig-work", "[user]\n\temail = work@example.com\n[credential]\n\thelper = store PLANTED-SECRET-work\n");
    home.writeFile(".ssh/config", "Host x\n  IdentityFile PLANTED-SECRET-ssh\n");
    home.writeFile(".config/git/config", "[core]\n\tautocrlf = input\n[http]\n\tproxy = http://me:PLANTED-SECRET-proxy@proxy.example\n"
                                         "[url \"https://mirror.example/\"]\n\tinsteadOf = https://PLANTED-SECRET-mirror@x.example/\n");
    home.writeFile(".config/git/ignore", "*.swp\n");
    home.writeFile(".config/git/credentials", "https://me:PLANTED-SECRET-store@github.com\n");
    home.writeFile(".git-credentials", "https://me:PLANTED-SECRET-store2@github.com\n");
    home.writeFile(".cargo/credentials.toml", "[registry]\ntoken = \"PLANTED-SECRET-cargo1\"\n");
    home.writeFile(".cargo/credentials", "[registry]\ntoken = \"PLANTED-SECRET-cargo2\"\n");
    home.writeFile(".cargo/config.toml", "[registry]\ntoken = \"PLANTED-SECRET-cargo3\"\n"
                                         "[registries.corp]\nindex = \"https://me:PLANTED-SECRET-cargo4@cargo.example/\"\n"
                                         "token = \"PLANTED-SECRET-cargo5\"\n"
                                         "[http]\nproxy = \"http://me:PLANTED-SECRET-cargo6@proxy.example\"\n"
                                         "[alias]\nhi = \"version\"\n");
    home.writeFile(".cargo/env", "export PATH=\"$HOME/.cargo/bin:$PATH\"\nexport CARGO_REGISTRY_TOKEN=PLANTED-SECRET-cargo7\n");
    home.writeFile(".cargo/registry/cache/index/x.crate", "PLANTED-SECRET-cache\n");
    // npm's file with CR alone between its lines, as npm still reads it.
    home.writeFile(".npmrc", "fund=false\r//registry.npmjs.org/:_authToken=PLANTED-SECRET-npm1\r"
                             "\"//r.example/:_\\u0061uth\\u0054oken\"=PLANTED-SECRET-npm2\r"
                             "registry=https://me:PLANTED-SECRET-npm3@registry.example/\r"
                             "https-proxy=http://me:PLANTED-SECRET-npm4@proxy.example\r"
                             "@corp:registry=https://npm.corp.example/?token=PLANTED-SECRET-npm5\r"
                             "//r.example/:_password PLANTED-SECRET-npm6\rsave-exact=true\r");
    home.writeFile("work/README.md", "plain\n");
}

// Runs a program to its end; its output (both streams) and status.
std::pair<QByteArray, int> runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished(2000);
        return {process.readAll(), -1};
    }
    return {process.readAll(), process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1};
}

class ShellSandboxHome : public LocalHandsFixture {
protected:
    void SetUp() override
    {
        if (const auto reason = ShellSandbox::unavailableReason())
            PELMAR_NEEDS("bubblewrap") << "the sandbox cannot start here: " << reason->toStdString();
        LocalHandsFixture::SetUp();
    }

    void remake(const QString& root)
    {
        provider->background()->terminateAll();
        run(provider->settled(), 8000ms);
        provider = make({{QStringLiteral("PELMAR_LOCAL_EXEC_ROOT"), root}});
    }
};

} // namespace

// With the home chosen and with a folder of it, with and without Landlock's
// socket right (the suite's second run): nothing the sandbox shows holds a
// planted secret, yet git commits as the person (and as the person at work,
// through an include), npm and Cargo read what was kept of their settings.
TEST_F(ShellSandboxHome, NoSecretOfTheToolsSettingsReachesTheSandbox)
{
    for (const char* tool : {"git", "npm", "cargo"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            PELMAR_NEEDS(tool) << "scripts/bootstrap installs it";
    plantSettings(home);
    const QString work = home.filePath("work");
    for (const QString& root : {home.path(), work}) {
        QDir(work + u"/repo").removeRecursively();
        QDir(work + u"/hello").removeRecursively();
        remake(root);
        const ShellOutput searched = runInShell(
            QStringLiteral("grep -r -a -F -l PLANTED ~ /tmp 2>/dev/null; git config --list --show-origin | grep -a PLANTED; "
                           "printf 'protocol=https\\nhost=github.com\\n\\n' | GIT_TERMINAL_PROMPT=0 GIT_ASKPASS=/bin/false "
                           "git credential fill 2>&1; cat ~/.cargo/credentials.toml ~/.cargo/credentials ~/.git-credentials "
                           "~/.config/git/credentials 2>&1; print -r -- end"),
            work);
        EXPECT_FALSE(searched.bytes.contains(planted)) << root.toStdString() << "\n" << searched.bytes.constData();
        EXPECT_TRUE(searched.bytes.endsWith("end\n")) << searched.bytes.constData();

        const struct {
            const char* command;
            const char* output;
        } works[] = {
            {"git config user.name; git config core.autocrlf; git config --get-all core.excludesFile; "
             "cat ~/.config/git/ignore",
             "Owner\ninput\n*.swp\n"},
            {"git init -q repo && cd repo && print a > a && git add a && git commit -qm one && git log --format=%an,%ae && "
             "git co -q -b other && git branch --show-current",
             "Owner,work@example.com\nother\n"},
            {"npm config get fund; npm config get save-exact; npm config get registry", "false\ntrue\nhttps://registry.npmjs.org/\n"},
            {"cargo hi | cut -d' ' -f1; cargo new -q --vcs none hello && cd hello && cargo build -q --offline && "
             "./target/debug/hello",
             "cargo\nHello, world!\n"},
        };
        for (const auto& each : works) {
            const ShellOutput output = runInShell(QString::fromUtf8(each.command), work);
            EXPECT_EQ(output.bytes, each.output) << root.toStdString() << ": " << each.command << "\n" << output.bytes.constData();
        }
    }
    // Nothing was written to the person's own settings or caches.
    EXPECT_FALSE(QFileInfo::exists(home.filePath(".npm")));
    EXPECT_EQ(QDir(home.filePath(".cargo")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              (QStringList{"config.toml", "credentials", "credentials.toml", "env", "registry"}));
}

// npm installs a package from a registry into the sandbox's own cache (the
// person's ~/.npm is neither read nor written): a registry served on this
// computer's outside address, which the sandbox's network reaches.
TEST_F(ShellSandboxHome, NpmInstallsFromARegistryIntoTheSandboxsOwnCache)
{
    if (QStandardPaths::findExecutable(QStringLiteral("npm")).isEmpty())
        PELMAR_NEEDS("npm") << "scripts/bootstrap installs it";
    if (const auto reason = ShellSandbox::networkUnavailableReason())
        PELMAR_NEEDS("slirp4netns") << "the sandbox has no network here: " << reason->toStdString();
    QHostAddress address;
    for (const QHostAddress& each : QNetworkInterface::allAddresses())
        if (each.protocol() == QAbstractSocket::IPv4Protocol && !each.isLoopback())
            address = each;
    if (address.isNull())
        PELMAR_NEEDS("an address") << "this computer has no address but its loopback";
    TempDir served;
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(address));
    const quint16 port = probe.serverPort();
    probe.close();
    // The package as a registry serves it: its document, then its tarball.
    ASSERT_TRUE(QDir(served.path()).mkpath(QStringLiteral("dep/-/package")));
    {
        QFile manifest(served.filePath(QStringLiteral("dep/-/package/package.json")));
        ASSERT_TRUE(manifest.open(QIODevice::WriteOnly));
        manifest.write(R"({"name": "dep", "version": "1.2.3"})");
    }
    ASSERT_EQ(runTool(QStringLiteral("tar"), {QStringLiteral("-C"), served.filePath(QStringLiteral("dep/-")), QStringLiteral("-czf"),
                                              served.filePath(QStringLiteral("dep/-/dep-1.2.3.tgz")), QStringLiteral("package")})
                  .second,
              0);
    QFile tarball(served.filePath(QStringLiteral("dep/-/dep-1.2.3.tgz")));
    ASSERT_TRUE(tarball.open(QIODevice::ReadOnly));
    const QByteArray integrity = "sha512-" + QCryptographicHash::hash(tarball.readAll(), QCryptographicHash::Sha512).toBase64();
    const QByteArray base = "http://" + address.toString().toUtf8() + ':' + QByteArray::number(port);
    {
        QFile document(served.filePath(QStringLiteral("dep/index.html")));
        ASSERT_TRUE(document.open(QIODevice::WriteOnly));
        document.write(R"({"name": "dep", "dist-tags": {"latest": "1.2.3"}, "versions": {"1.2.3": {"name": "dep", )"
                       R"("version": "1.2.3", "dist": {"tarball": ")" +
                       base + R"(/dep/-/dep-1.2.3.tgz", "integrity": ")" + integrity + R"("}}}})");
    }
    QProcess server;
    server.setWorkingDirectory(served.path());
    server.start(QStringLiteral("python3"), {QStringLiteral("-m"), QStringLiteral("http.server"), QString::number(port),
                                             QStringLiteral("--bind"), address.toString()});
    ASSERT_TRUE(waitUntil([&] {
        QTcpSocket socket;
        socket.connectToHost(address, port);
        return socket.waitForConnected(200);
    }, 10000));
    home.writeFile("work/package.json", R"({"name": "work", "version": "1.0.0"})");
    remake(home.path());
    const ShellOutput installed = runInShell(
        u"npm install --no-audit --no-fund --registry " % QString::fromUtf8(base) % u"/ dep >/dev/null && "
                                                                                        u"node -p \"require('dep/package.json').version\"",
        home.filePath("work"));
    server.terminate();
    server.waitForFinished(3000);
    EXPECT_EQ(installed.bytes, "1.2.3\n") << installed.bytes.constData();
    EXPECT_FALSE(QFileInfo::exists(home.filePath(".npm")));
}

} // namespace ShellSandboxHomeTests
