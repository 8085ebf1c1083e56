#include "desktop/Keychain.h"
#include "desktop/KeychainSavedGateway.h"
#include "desktop/KeychainTokenVault.h"

#include "core/gateway/Gateway.h"
#include "core/gateway/SavedGateway.h"
#include "core/wire/NetworkHTTPClient.h"
#include "support/ChildTest.h"
#include "support/EventLoop.h"
#include "support/GatewayFixture.h"
#include "support/Needs.h"
#include "support/QtMessageCheck.h"
#include "support/ScriptedAccountClient.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusVirtualObject>
#include <QDir>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>

namespace KeychainTests {

using namespace pelmar;

namespace {

// The child's exit code when no Secret Service could be reached.
constexpr int noSecretService = 77;

// A Secret Service that hangs (answers no message at all) or refuses
// (answers every message with an error).
class FakeSecretService : public QDBusVirtualObject {
public:
    explicit FakeSecretService(bool answers) : m_answers(answers) {}
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage&, const QDBusConnection&) override { return !m_answers; }

private:
    bool m_answers;
};

// Owns the Secret Service's name on a connection of its own while it lives.
struct FakeSecretServiceOwner {
    explicit FakeSecretServiceOwner(bool answers)
        : object(answers),
          connection(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("pelmar-fake-secrets")))
    {
        owned = connection.isConnected() &&
                connection.registerVirtualObject(QStringLiteral("/"), &object, QDBusConnection::SubPath) &&
                connection.registerService(QStringLiteral("org.freedesktop.secrets"));
    }
    ~FakeSecretServiceOwner()
    {
        connection.unregisterService(QStringLiteral("org.freedesktop.secrets"));
        connection.unregisterObject(QStringLiteral("/"));
        QDBusConnection::disconnectFromBus(QStringLiteral("pelmar-fake-secrets"));
    }
    FakeSecretService object;
    QDBusConnection connection;
    bool owned = false;
};

// Runs the child test `inside` of this executable inside a private D-Bus session whose
// home is a throwaway folder, so the test never touches the user's own
// keyring. With `keyring`, an unlocked gnome-keyring serves the Secret
// Service there; without, the child stands in for it itself.
//
// The session runs in a process-id space of its own: keyring daemons detach
// themselves, and the bus starts one whenever a message reaches the Secret
// Service's name while nobody owns it (as when the child's stand-in lets go
// of it on the way out), so processes of the session can outlive the child
// and go on writing into the home. When the session's first process ends,
// the kernel ends every other one in that space before the wait below
// returns, so nothing writes into the home while it is removed.
void runInPrivateSession(const QString& inside, bool keyring)
{
    const QString bwrap = QStandardPaths::findExecutable(QStringLiteral("bwrap"));
    const QString dbus = QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
    if (bwrap.isEmpty())
        PELMAR_NEEDS("bwrap (bubblewrap)");
    if (dbus.isEmpty())
        PELMAR_NEEDS("dbus-run-session (dbus)");
    if (keyring && daemon.isEmpty())
        PELMAR_NEEDS("gnome-keyring-daemon (gnome-keyring)");

    test::TempDir home;
    QProcessEnvironment env = test::childTestEnvironment(inside);
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    const QString runtime = home.filePath(QStringLiteral("run"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);

    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    const QString script =
        keyring ? QStringLiteral("printf test-password | \"$0\" --unlock --components=secrets >/dev/null 2>&1 || exit %1\n"
                                 "exec \"$@\"\n")
                      .arg(noSecretService)
                : QStringLiteral("exec \"$@\"\n");
    child.start(bwrap, QStringList{QStringLiteral("--dev-bind"), QStringLiteral("/"), QStringLiteral("/"),
                                   QStringLiteral("--proc"), QStringLiteral("/proc"), QStringLiteral("--unshare-pid"),
                                   QStringLiteral("--die-with-parent"), QStringLiteral("--"), dbus,
                                   QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"), script, daemon,
                                   QCoreApplication::applicationFilePath()}
                           + test::childTestArguments(inside));
    ASSERT_TRUE(child.waitForStarted());
    ASSERT_TRUE(child.waitForFinished(120'000));
    const QString output = QString::fromUtf8(child.readAll());
    if (child.exitStatus() == QProcess::NormalExit && child.exitCode() == noSecretService)
        PELMAR_NEEDS("a Secret Service (gnome-keyring-daemon in a private D-Bus session)") << output.toStdString();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(u"[  PASSED  ] 1 test")) << output.toStdString();
}

} // namespace

// Runs inside a private D-Bus session with its own unlocked keyring,
// started by the test below.
PELMAR_CHILD_TEST(KeychainChild, InPrivateSession)
{
    auto* bus = QDBusConnection::sessionBus().interface();
    if (!bus || !bus->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")))
        std::exit(noSecretService);

    const QString service = QStringLiteral("pelmar.test");
    keychainWrite(std::nullopt, service, QStringLiteral("gateway")); // nothing to delete: no failure
    EXPECT_FALSE(keychainRead(service, QStringLiteral("gateway")));

    keychainWrite(QByteArray("first"), service, QStringLiteral("gateway"));
    keychainWrite(QByteArray("second\0bytes", 12), service, QStringLiteral("gateway"));
    EXPECT_EQ(keychainRead(service, QStringLiteral("gateway")), QByteArray("second\0bytes", 12));
    EXPECT_EQ(test::run(keychainFind(service, QStringLiteral("gateway"))), QByteArray("second\0bytes", 12));
    EXPECT_FALSE(keychainRead(service, QStringLiteral("other")));

    keychainWrite(std::nullopt, service, QStringLiteral("gateway"));
    EXPECT_FALSE(keychainRead(service, QStringLiteral("gateway")));

    // The store reads the keychain once, then answers from memory.
    keychainWrite(QByteArray("record"), service, QStringLiteral("gateway"));
    KeychainSavedGateway store(service);
    EXPECT_EQ(store.account(), u"gateway");
    EXPECT_EQ(test::run(store.load()), QByteArray("record"));
    keychainWrite(QByteArray("changed elsewhere"), service, QStringLiteral("gateway"));
    EXPECT_EQ(test::run(store.load()), QByteArray("record"));
    // Saves return at once and land in the keychain in order.
    store.save(QByteArray("saved"));
    store.save(QByteArray("saved again"));
    EXPECT_EQ(test::run(store.load()), QByteArray("saved again"));
    EXPECT_EQ(keychainRead(service, QStringLiteral("gateway")), QByteArray("saved again"));
    store.save(std::nullopt);
    EXPECT_FALSE(test::run(store.load()));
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
    // A record that does not read back counts as signed out, and so does
    // one without its expiry.
    keychainWrite(QByteArray("{\"accessToken\":"), service, session);
    EXPECT_FALSE(KeychainTokenVault(service).load());
    keychainWrite(QByteArray(R"({"accessToken":"a","refreshToken":"r"})"), service, session);
    EXPECT_FALSE(KeychainTokenVault(service).load());
    // A fractional expiry reads back as the same number.
    const SessionTokens fractional{"access-3", "refresh-3", 1.5e12 + 0.25};
    {
        KeychainTokenVault vault(service);
        vault.save(fractional);
    }
    EXPECT_EQ(KeychainTokenVault(service).load(), fractional);
    // The gateway record beside it is left alone.
    keychainWrite(QByteArray("record"), service, QStringLiteral("gateway"));
    {
        KeychainTokenVault vault(service);
        vault.save(std::nullopt);
    }
    EXPECT_EQ(keychainRead(service, QStringLiteral("gateway")), QByteArray("record"));
    keychainWrite(std::nullopt, service, QStringLiteral("gateway"));
    keychainWrite(std::nullopt, service, session);
}

// Runs inside a private D-Bus session that offers no Secret Service.
PELMAR_CHILD_TEST(KeychainChild, WithoutSecretService)
{
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
    EXPECT_FALSE(KeychainTokenVault::secretServiceAvailable());
    const std::shared_ptr<TokenVault> vault = KeychainTokenVault::open(QStringLiteral("pelmar.test"));
    EXPECT_TRUE(vault->isMemoryOnly());
    vault->save(SessionTokens{"a", "r", 1});
    EXPECT_EQ(vault->load(), (SessionTokens{"a", "r", 1}));
}

TEST(Keychain, StoresReplacesAndDeletesInARealSecretService)
{
    runInPrivateSession(QStringLiteral("KeychainChild.InPrivateSession"), true);
}

// Runs inside a private D-Bus session where this process itself owns the
// Secret Service's name and never answers, started by the test below.
PELMAR_CHILD_TEST(KeychainChild, WithASilentSecretService)
{
    FakeSecretServiceOwner silent(false);
    ASSERT_TRUE(silent.owned);

    VirtualTime time;
    QNetworkAccessManager manager;
    auto http = std::make_shared<NetworkHTTPClient>(&manager);
    auto api = std::make_shared<test::ScriptedAccountClient>(&time);
    auto store = std::make_shared<KeychainSavedGateway>(QStringLiteral("pelmar.test"));
    auto gateway = Gateway::create(api, http, http, store, time, time);

    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(10);
    auto resolved = test::launch(gateway->resolveConnection(true));
    // The gateway waits for its record without the GUI thread waiting.
    ASSERT_TRUE(test::waitUntil([&] { return ticks >= 20; }, 10'000));
    EXPECT_FALSE(resolved->done);
    EXPECT_EQ(api->callCount(QStringLiteral("EnsureTarnBox")), 0) << "the gateway did not wait for its record";

    // A save does not wait for the hung keychain either, and later loads
    // answer it.
    store->save(QByteArray("record"));
    EXPECT_EQ(test::run(store->load()), QByteArray("record"));
    // What still waits for the keychain is abandoned with the process.
}

TEST(Keychain, AHungSecretServiceNeverHoldsUpTheGUIThread)
{
    runInPrivateSession(QStringLiteral("KeychainChild.WithASilentSecretService"), false);
}

// Runs inside a private D-Bus session where the Secret Service first refuses
// (this process stands in for it), then a real one takes its place, started
// by the test below.
PELMAR_CHILD_TEST(KeychainChild, WithARefusingThenWorkingSecretService)
{
    const QString service = QStringLiteral("pelmar.test");
    KeychainSavedGateway store(service);
    {
        FakeSecretServiceOwner refusing(true);
        ASSERT_TRUE(refusing.owned);
        test::ExpectedQtMessage refused(QStringLiteral("^reading failed: "));
        EXPECT_THROW(test::run(store.load()), KeychainUnavailable);
        EXPECT_GE(refused.seen(), 1) << "the refusal is logged";
    }

    // A real keyring with the record in it.
    QProcess daemon;
    daemon.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("printf test-password | "
                                                                             "gnome-keyring-daemon --unlock "
                                                                             "--components=secrets >/dev/null 2>&1")});
    ASSERT_TRUE(daemon.waitForFinished(30'000));
    auto* bus = QDBusConnection::sessionBus().interface();
    ASSERT_TRUE(test::waitUntil(
        [&] { return bus->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")).value(); }, 10'000));
    const uint pid = bus->servicePid(QStringLiteral("org.freedesktop.secrets")).value();
    keychainWrite(QByteArray("record"), service, QStringLiteral("gateway"));

    // The failed read was not remembered as "no record".
    EXPECT_EQ(test::run(store.load()), QByteArray("record"));
    if (pid > 0)
        ::kill(pid_t(pid), SIGTERM);
}

TEST(Keychain, AFailedReadIsNotRememberedAsNoRecord)
{
    if (QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon")).isEmpty())
        PELMAR_NEEDS("gnome-keyring-daemon (gnome-keyring)");
    runInPrivateSession(QStringLiteral("KeychainChild.WithARefusingThenWorkingSecretService"), false);
}

TEST(Keychain, KeepsTheSessionInMemoryWithoutASecretService)
{
    const QString dbus = QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
    if (dbus.isEmpty())
        PELMAR_NEEDS("dbus-run-session (dbus)");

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

    const QString inside = QStringLiteral("KeychainChild.WithoutSecretService");
    QProcessEnvironment env = test::childTestEnvironment(inside);
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    env.insert(QStringLiteral("HOME"), home.path());
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(dbus, QStringList{QStringLiteral("--config-file=") + config, QStringLiteral("--"),
                                  QCoreApplication::applicationFilePath()}
                          + test::childTestArguments(inside));
    ASSERT_TRUE(child.waitForStarted());
    ASSERT_TRUE(child.waitForFinished(120'000));
    const QString output = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(u"[  PASSED  ] 1 test")) << output.toStdString();
}

} // namespace KeychainTests
