#include "desktop/Keychain.h"
#include "desktop/KeychainSavedGateway.h"
#include "desktop/KeychainTokenVault.h"

#include "support/TempDir.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace pelmar;

namespace {

// The child's exit code when no Secret Service could be reached.
constexpr int noSecretService = 77;

} // namespace

// Runs inside a private D-Bus session with its own unlocked keyring,
// started by the test below.
TEST(Keychain, DISABLED_InPrivateSession)
{
    if (!qEnvironmentVariableIsSet("PELMAR_PRIVATE_KEYRING"))
        GTEST_SKIP() << "run by Keychain.StoresReplacesAndDeletesInARealSecretService";
    auto* bus = QDBusConnection::sessionBus().interface();
    if (!bus || !bus->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")))
        std::exit(noSecretService);

    const QString service = QStringLiteral("pelmar.test");
    keychainWrite(std::nullopt, service, QStringLiteral("gateway")); // nothing to delete: no failure
    EXPECT_FALSE(keychainRead(service, QStringLiteral("gateway")));

    keychainWrite(QByteArray("first"), service, QStringLiteral("gateway"));
    keychainWrite(QByteArray("second\0bytes", 12), service, QStringLiteral("gateway"));
    EXPECT_EQ(keychainRead(service, QStringLiteral("gateway")), QByteArray("second\0bytes", 12));
    EXPECT_FALSE(keychainRead(service, QStringLiteral("other")));

    keychainWrite(std::nullopt, service, QStringLiteral("gateway"));
    EXPECT_FALSE(keychainRead(service, QStringLiteral("gateway")));

    // The store reads the keychain once, then answers from memory.
    keychainWrite(QByteArray("record"), service, QStringLiteral("gateway"));
    KeychainSavedGateway store(service);
    EXPECT_EQ(store.account(), u"gateway");
    EXPECT_EQ(store.load(), QByteArray("record"));
    keychainWrite(QByteArray("changed elsewhere"), service, QStringLiteral("gateway"));
    EXPECT_EQ(store.load(), QByteArray("record"));
    store.save(QByteArray("saved"));
    EXPECT_EQ(store.load(), QByteArray("saved"));
    EXPECT_EQ(keychainRead(service, QStringLiteral("gateway")), QByteArray("saved"));
    store.save(std::nullopt);
    EXPECT_FALSE(store.load());
    EXPECT_FALSE(keychainRead(service, QStringLiteral("gateway")));

    // The session's vault: read once, then answered from memory; saves
    // change the memory at once and reach the keychain in their order.
    const QString session = QStringLiteral("session");
    const SessionTokens first{"access-1", "refresh-1", 1700000000000.0};
    const SessionTokens second{"access-2", "refresh-2", 1700003600000.0};
    keychainWrite(first.toJSON().encodedData(), service, session);
    EXPECT_TRUE(KeychainTokenVault::secretServiceAvailable());
    EXPECT_FALSE(KeychainTokenVault::open(service)->isMemoryOnly());
    {
        KeychainTokenVault vault(service);
        EXPECT_FALSE(vault.isMemoryOnly());
        EXPECT_EQ(vault.load(), first);
        keychainWrite(second.toJSON().encodedData(), service, session);
        EXPECT_EQ(vault.load(), first);
        vault.save(std::nullopt);
        EXPECT_FALSE(vault.load());
        vault.save(first);
        vault.save(std::nullopt);
        vault.save(second);
        EXPECT_EQ(vault.load(), second);
    } // waits for the queued writes
    EXPECT_EQ(keychainRead(service, session), second.toJSON().encodedData());
    EXPECT_EQ(KeychainTokenVault(service).load(), second);
    {
        KeychainTokenVault vault(service);
        vault.save(std::nullopt);
    }
    EXPECT_FALSE(keychainRead(service, session));
    // A record that does not read back counts as signed out.
    keychainWrite(QByteArray("{\"accessToken\":"), service, session);
    EXPECT_FALSE(KeychainTokenVault(service).load());
    keychainWrite(std::nullopt, service, session);
}

// Runs inside a private D-Bus session that offers no Secret Service.
TEST(Keychain, DISABLED_WithoutSecretService)
{
    if (!qEnvironmentVariableIsSet("PELMAR_PRIVATE_KEYRING"))
        GTEST_SKIP() << "run by Keychain.KeepsTheSessionInMemoryWithoutASecretService";
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
    EXPECT_FALSE(KeychainTokenVault::secretServiceAvailable());
    const std::shared_ptr<TokenVault> vault = KeychainTokenVault::open(QStringLiteral("pelmar.test"));
    EXPECT_TRUE(vault->isMemoryOnly());
    vault->save(SessionTokens{"a", "r", 1});
    EXPECT_EQ(vault->load(), (SessionTokens{"a", "r", 1}));
}

TEST(Keychain, StoresReplacesAndDeletesInARealSecretService)
{
    const QString dbus = QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
    const QString keyring = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
    if (dbus.isEmpty() || keyring.isEmpty())
        GTEST_SKIP() << "dbus-run-session or gnome-keyring-daemon is not installed (scripts/bootstrap installs them)";

    // A throwaway home, so the test never touches the user's own keyring.
    test::TempDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    const QString runtime = home.filePath(QStringLiteral("run"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("PELMAR_PRIVATE_KEYRING"), QStringLiteral("1"));

    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The keyring daemon detaches itself; it is ended by its process id
    // (asked of the bus) once the test has run, so none outlives the test.
    const QString script =
        QStringLiteral("printf test-password | \"$0\" --unlock --components=secrets >/dev/null 2>&1 || exit %1\n"
                       "pid=$(dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus "
                       "org.freedesktop.DBus.GetConnectionUnixProcessID string:org.freedesktop.secrets 2>/dev/null "
                       "| awk '/uint32/ {print $2}')\n"
                       "\"$@\"; rc=$?\n"
                       "if [ -n \"$pid\" ]; then kill \"$pid\" 2>/dev/null; fi\n"
                       "exit $rc\n")
            .arg(noSecretService);
    child.start(dbus, {QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"), script, keyring,
                       QCoreApplication::applicationFilePath(), QStringLiteral("--gtest_also_run_disabled_tests"),
                       QStringLiteral("--gtest_filter=Keychain.DISABLED_InPrivateSession")});
    ASSERT_TRUE(child.waitForStarted());
    ASSERT_TRUE(child.waitForFinished(120'000));
    const QString output = QString::fromUtf8(child.readAll());
    if (child.exitStatus() == QProcess::NormalExit && child.exitCode() == noSecretService)
        GTEST_SKIP() << "no Secret Service could be started here (gnome-keyring-daemon in a private D-Bus session)";
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(u"[  PASSED  ] 1 test")) << output.toStdString();
}

TEST(Keychain, KeepsTheSessionInMemoryWithoutASecretService)
{
    const QString dbus = QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
    if (dbus.isEmpty())
        GTEST_SKIP() << "dbus-run-session is not installed (scripts/bootstrap installs it)";

    // A session bus that knows no services to start, so no Secret Service
    // can appear on it.
    test::TempDir home;
    const QString config = home.filePath(QStringLiteral("bus.conf"));
    QFile file(config);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen><auth>EXTERNAL</auth>"
               "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
               "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
    file.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("PELMAR_PRIVATE_KEYRING"), QStringLiteral("1"));
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(dbus, {QStringLiteral("--config-file=") + config, QStringLiteral("--"),
                       QCoreApplication::applicationFilePath(), QStringLiteral("--gtest_also_run_disabled_tests"),
                       QStringLiteral("--gtest_filter=Keychain.DISABLED_WithoutSecretService")});
    ASSERT_TRUE(child.waitForStarted());
    ASSERT_TRUE(child.waitForFinished(120'000));
    const QString output = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(u"[  PASSED  ] 1 test")) << output.toStdString();
}
