#include "desktop/Keychain.h"
#include "desktop/KeychainSavedGateway.h"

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
