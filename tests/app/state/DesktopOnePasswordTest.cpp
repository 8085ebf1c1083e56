#include "app/state/DesktopOnePassword.h"
#include "core/wire/JSON.h"

#include "app/credentials/OnePasswordFakeTool.h"
#include "support/EventLoop.h"

#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

namespace DesktopOnePasswordTests {

using namespace pelmar;
using Failure = DesktopOnePassword::Failure;

// The failure a task ends with; fails the test when it succeeds.
template <typename T>
Failure onePasswordFailureOf(QCoro::Task<T>&& task)
{
    try {
        test::run(std::move(task));
    } catch (const Failure& failure) {
        return failure;
    }
    ADD_FAILURE() << "the call succeeded";
    return Failure::refused("succeeded");
}

QString onePasswordRead(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

const QString onePasswordNoAccounts = "1Password lists no accounts. Sign in to the 1Password app, then try again.";

TEST(DesktopOnePassword, WithoutAToolBothCallsFailBeforeAnyLaunchAsASetupProblem)
{
    test::OnePasswordFakeTool fake;
    // A file that is not executable is no tool.
    const QString inert = fake.write("op", "touch " + fake.dir.filePath("ran"), false);
    const DesktopOnePassword bridge = fake.bridge(inert);
    EXPECT_FALSE(bridge.toolPath().has_value());
    const Failure listing = onePasswordFailureOf(bridge.accounts());
    const Failure connecting = onePasswordFailureOf(bridge.connect("acc", "a@b.c"));
    EXPECT_EQ(listing.kind(), Failure::Kind::noTool);
    EXPECT_EQ(connecting.kind(), Failure::Kind::noTool);
    EXPECT_TRUE(DesktopOnePassword::isSetupProblem(listing));
    EXPECT_FALSE(QFile::exists(fake.dir.filePath("ran")));
    // Never the search path.
    EXPECT_EQ(DesktopOnePassword::defaultPaths(),
              QStringList({"/home/linuxbrew/.linuxbrew/bin/op", "/usr/local/bin/op", "/usr/bin/op"}));
}

TEST(DesktopOnePassword, TheFirstToolOfTheListRunsWithItsOwnSettingsOnly)
{
    test::OnePasswordFakeTool fake;
    const QString envFile = fake.dir.filePath("env");
    const QString second = fake.write("second", "env > '" + envFile + "'\necho '[{\"account_uuid\":\"a\"}]'");
    const QString third = fake.write("third", "echo '[{\"account_uuid\":\"b\"}]'");
    DesktopOnePassword::Setup setup;
    setup.paths = {fake.dir.filePath("none"), second, third};
    QProcessEnvironment environment;
    environment.insert("OP_FOO", "leak");
    environment.insert("OP_CACHE", "true");
    environment.insert("op_lower", "kept");
    environment.insert("HOME", fake.dir.path());
    setup.environment = environment;
    const DesktopOnePassword bridge(setup);

    const QList<DesktopOnePassword::Account> accounts = test::run(bridge.accounts());
    ASSERT_EQ(accounts.size(), 1);
    EXPECT_EQ(accounts[0].id, "a");
    const QStringList seen = onePasswordRead(envFile).split('\n', Qt::SkipEmptyParts);
    EXPECT_FALSE(seen.contains("OP_FOO=leak"));
    EXPECT_TRUE(seen.contains("OP_CACHE=false"));
    EXPECT_TRUE(seen.contains("OP_BIOMETRIC_UNLOCK_ENABLED=true"));
    EXPECT_TRUE(seen.contains("OP_LOAD_DESKTOP_APP_SETTINGS=false"));
    EXPECT_TRUE(seen.contains("op_lower=kept"));
}

TEST(DesktopOnePassword, ARunSucceedsOnStatusZeroAndOtherwiseReportsItsFirstCleanedErrorLine)
{
    test::OnePasswordFakeTool fake;
    const DesktopOnePassword bridge = fake.bridge(fake.dir.filePath("unused"));
    const QString warns = fake.write("warns", "echo 'warning: old' >&2\nprintf 'out'");
    EXPECT_EQ(test::run(bridge.run(warns, {})), "out");

    const QString refuses =
        fake.write("refuses", "printf '\\n[ERROR] 2024/01/01 12:00:00\\n[ERROR] 2024/01/01 12:00:00 real msg\\n' >&2\n"
                              "echo ignored\nexit 3");
    EXPECT_EQ(onePasswordFailureOf(bridge.run(refuses, {})).text(), "real msg");
    const QString silent = fake.write("silent", "exit 1");
    EXPECT_EQ(onePasswordFailureOf(bridge.run(silent, {})).text(), "1Password didn't answer.");
    // The arguments reach the tool one word each, never through a shell.
    const QString echoes = fake.write("echoes", "for a in \"$@\"; do echo \"<$a>\"; done");
    EXPECT_EQ(test::run(bridge.run(echoes, {"a b", "$(touch x)", ";"})), "<a b>\n<$(touch x)>\n<;>\n");
    const Failure missing = onePasswordFailureOf(bridge.run(fake.dir.filePath("gone"), {}));
    EXPECT_EQ(missing.kind(), Failure::Kind::refused);
    EXPECT_FALSE(missing.text().isEmpty());
}

TEST(DesktopOnePassword, FailureTextsAreCleanedAndCut)
{
    const QString longLine(500, u'x');
    const struct {
        QByteArray errors;
        QString text;
    } cases[] = {
        {"", "1Password didn't answer."},
        {"\n \t\n", "1Password didn't answer."},
        {"[ERROR] 2024/01/01 12:00:00 real msg\n", "real msg"},
        {"[ERROR] 2024/01/01 12:00:00   \n  second line \n", "second line"},
        {"plain [ERROR] a b c", "plain [ERROR] a b c"},
        {longLine.toUtf8(), longLine.left(300)},
        {"bad \xff byte", "bad \uFFFD byte"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DesktopOnePassword::failureText(c.errors), c.text) << c.errors.toStdString();
}

TEST(DesktopOnePassword, AccountListingsKeepTheToolsOrderAndRefuseWhenNoneIsUsable)
{
    test::OnePasswordFakeTool fake;
    const QString tool = fake.dir.filePath("op");
    const DesktopOnePassword bridge = fake.bridge(tool);
    fake.write("op", R"(echo '[{"account_uuid":"b","email":"b@x.io","url":"my.1password.com"},)"
                     R"({"account_uuid":""},{"account_uuid":"a","email":7}]')");
    const QList<DesktopOnePassword::Account> accounts = test::run(bridge.accounts());
    ASSERT_EQ(accounts.size(), 2);
    EXPECT_EQ(accounts[0].label(), "b@x.io \u00b7 my.1password.com");
    EXPECT_EQ(accounts[1].id, "a");
    EXPECT_EQ(accounts[1].label(), "");

    for (const QString& output : {QString("[]"), QString(R"({"account_uuid":"a"})"), QString("not json"),
                                  QString(R"([{"account_uuid":"a"},3])")}) {
        fake.write("op", "echo '" + output + "'");
        const Failure failure = onePasswordFailureOf(bridge.accounts());
        EXPECT_EQ(failure.text(), onePasswordNoAccounts) << output.toStdString();
        EXPECT_TRUE(DesktopOnePassword::isSetupProblem(failure));
    }
    for (const QString& text : {QString("1Password didn't answer."), QString("1Password didn't make the vault."),
                                QString("1Password didn't give a key.")})
        EXPECT_FALSE(DesktopOnePassword::isSetupProblem(Failure::refused(text)));
    EXPECT_TRUE(DesktopOnePassword::isSetupProblem(Failure::refused("You are NOT SIGNED IN")));
}

// A tool that logs each call's arguments and answers the vault listing,
// the vault creation and the service account as given.
QString onePasswordConnectTool(test::OnePasswordFakeTool& fake, const QString& vaults, const QString& created,
                               const QString& token)
{
    const QString log = fake.dir.filePath("calls");
    return fake.scripted("vault\\ list*) echo \"$*\" >> '" + log + "'; " + vaults + ";;\n"
                         "vault\\ create*) echo \"$*\" >> '" + log + "'; " + created + ";;\n"
                         "service-account*) echo \"$*\" >> '" + log + "'; " + token + ";;");
}

TEST(DesktopOnePassword, ConnectFindsTheExactVaultOrMakesItThenMakesAReadOnlyKey)
{
    test::OnePasswordFakeTool fake;
    const QString token = "ops_" + QString(40, u'k');
    const QString tool = onePasswordConnectTool(
        fake, R"(echo '[{"name":"shared with pelmar","id":"v0"}]')", R"(echo '{"id":"v1","name":"x"}')",
        "printf '" + token + "\\n'");
    const DesktopOnePassword bridge = fake.bridge(tool);
    const DesktopOnePassword::Connection made = test::run(bridge.connect("acc", "me@x.io"));
    EXPECT_EQ(made.token, token);
    EXPECT_EQ(made.vaultId, "v1");
    EXPECT_EQ(made.vaultName, "Shared with Pelmar");
    EXPECT_EQ(made.accountEmail, "me@x.io");
    EXPECT_EQ(onePasswordRead(fake.dir.filePath("calls")).split('\n', Qt::SkipEmptyParts),
              QStringList({"vault list --account acc --format=json",
                           "vault create Shared with Pelmar --account acc --format=json",
                           "service-account create Pelmar --vault v1:read_items --expires-in 52w --account acc --raw"}));

    // The first exact match is used and nothing is made.
    test::OnePasswordFakeTool found;
    const QString second = onePasswordConnectTool(
        found, R"(echo '[{"name":"Shared with Pelmar","id":"v7"},{"name":"Shared with Pelmar","id":"v8"}]')",
        "exit 9", "echo " + token);
    EXPECT_EQ(test::run(found.bridge(second).connect("acc", "")).vaultId, "v7");
    EXPECT_FALSE(onePasswordRead(found.dir.filePath("calls")).contains("vault create"));
}

TEST(DesktopOnePassword, ConnectRefusals)
{
    const QString token = "ops_" + QString(40, u'k');
    const struct {
        const char* name;
        QString vaults;
        QString created;
        QString key;
        QString text;
    } cases[] = {
        {"listing refused", "echo 'no session' >&2; exit 1", "", "", "no session"},
        {"creation refused", "echo '[]'", "echo '[ERROR] a b denied' >&2; exit 1", "echo " + token,
         "1Password didn't make the vault."},
        {"creation unreadable", "echo '[]'", "echo nope", "echo " + token, "1Password didn't make the vault."},
        {"found vault without id", R"(echo '[{"name":"Shared with Pelmar","id":""}]')", "echo '{\"id\":\"v\"}'",
         "echo " + token, "1Password didn't make the vault."},
        {"key refused", R"(echo '[{"name":"Shared with Pelmar","id":"v"}]')", "", "echo 'expired' >&2; exit 2",
         "expired"},
        {"no prefix", R"(echo '[{"name":"Shared with Pelmar","id":"v"}]')", "", "echo " + QString(30, u'x'),
         "1Password didn't give a key."},
        {"twenty characters", R"(echo '[{"name":"Shared with Pelmar","id":"v"}]')", "",
         QString("echo ' ops_") + QString(16, u'x') + " '", "1Password didn't give a key."},
    };
    for (const auto& c : cases) {
        test::OnePasswordFakeTool fake;
        const QString tool = onePasswordConnectTool(fake, c.vaults, c.created, c.key);
        const Failure failure = onePasswordFailureOf(fake.bridge(tool).connect("acc", "e"));
        EXPECT_EQ(failure.text(), c.text) << c.name;
    }
    // An account id that would read as an option never reaches the tool.
    for (const QString& id : {QString(), QString("--help"), QString("-x")}) {
        test::OnePasswordFakeTool fake;
        const QString tool = onePasswordConnectTool(fake, "echo '[]'", "", "");
        EXPECT_EQ(onePasswordFailureOf(fake.bridge(tool).connect(id, "e")).kind(), Failure::Kind::refused);
        EXPECT_FALSE(QFile::exists(fake.dir.filePath("calls"))) << id.toStdString();
    }
}

TEST(DesktopOnePassword, AToolThatIgnoresTheStopIsKilledAndTheCallFails)
{
    test::OnePasswordFakeTool fake;
    const QString stubborn = fake.write("op", "trap '' TERM\necho 'started' >&2\nwhile :; do sleep 1; done");
    const DesktopOnePassword bridge = fake.bridge(stubborn, std::chrono::milliseconds(300));
    QElapsedTimer clock;
    clock.start();
    const Failure failure = onePasswordFailureOf(bridge.accounts());
    EXPECT_EQ(failure.text(), "started");
    EXPECT_LT(clock.elapsed(), 5000);
}

TEST(DesktopOnePassword, ARunawayToolIsStoppedAtTheOutputCap)
{
    test::OnePasswordFakeTool fake;
    const QString flood = fake.write("op", "yes '[{\"account_uuid\":\"a\"}]'");
    DesktopOnePassword::Setup setup;
    setup.paths = fake.paths(flood);
    setup.outputCap = 64 * 1024;
    const Failure failure = onePasswordFailureOf(DesktopOnePassword(setup).accounts());
    EXPECT_EQ(failure.text(), "1Password didn't answer.");
}

} // namespace DesktopOnePasswordTests
