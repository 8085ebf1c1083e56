#pragma once


#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

#include <qcorotask.h>

class QNetworkAccessManager;
class QSettings;

namespace pelmar {

class AgentBackend;
class AppStore;
class Clock;
class DemoSession;
class NetworkHTTPClient;
class PelmarAPI;
class PersonNameBox;
class SavedChats;
class SavedGatewayStore;
class Sleeper;
class TokenVault;
struct SessionTokens;

namespace SignIn {
struct Metadata;
}

// The sign-in session: which phase the account is in (what the window
// shows) and the store the windows show, which it owns for the whole run.
// On every sign-in it builds the account client, the gateway, the live
// backend and the call engine anew, connects the store to them and decides
// between the first run and the window; it also runs the browser sign-in,
// its cancel, the sign-out, the end of a session the service ended, and
// "Reload".
//
// Main thread only. Each sign-in is marked by its account client: every step
// that resumes after an await changes nothing unless `api` is still the
// client its set-up made, so a sign-out or a newer sign-in always wins.
class DesktopSession final : public QObject {
    Q_OBJECT

public:
    enum class Phase { signedOut, starting, waitingForBrowser, settingUp, firstRun, signedIn };

    struct Setup {
        // Run on the scripted offline world: no vault, no live services.
        bool demo = false;
        // Where the store keeps its drafts (the demo uses a file of its own
        // when none is given).
        QSettings* settings = nullptr;
        Clock* clock = nullptr;
        Sleeper* sleeper = nullptr;

        // The account API's base address (`PelmarConfig::chooseBase`); the
        // built-in one when empty.
        QUrl base;
        // "--first-run", or PELMAR_FIRST_RUN exactly "1".
        bool firstRunForced = false;
        // Voice calls; `voiceCallsEnabled()` of the environment when unset.
        std::optional<bool> voiceCalls;

        // Seams, each the real one when empty: the token vault (the keychain
        // under `keychainService`, or memory only without a Secret Service),
        // the gateway record store, the chat cache made at each set-up, the
        // HTTP client, and what opens the login page.
        std::shared_ptr<TokenVault> vault;
        std::function<std::shared_ptr<SavedGatewayStore>()> gatewayRecord;
        std::function<std::shared_ptr<SavedChats>()> savedChats;
        std::shared_ptr<NetworkHTTPClient> http;
        std::function<void(const QUrl&)> openBrowser;
    };

    // The keychain service of every item of the application: "session" for
    // the tokens, "gateway" for the gateway record.
    static const QString keychainService;

    // The three texts the sign-in screen shows.
    static QString gaveUpMessage();
    static QString refusedMessage();
    static QString expiredMessage();

    explicit DesktopSession(Setup setup, QObject* parent = nullptr);
    ~DesktopSession() override;

    Phase phase() const { return m_phase; }
    // The failure text shown under the sign-in pills (signed out only).
    const std::optional<QString>& message() const { return m_message; }
    AppStore& store() const;
    // The browser sign-in address opened last; none outside a sign-in.
    const std::optional<QUrl>& loginURL() const { return m_loginURL; }
    // The account client of the current sign-in; none while signed out.
    const std::shared_ptr<PelmarAPI>& api() const { return m_api; }
    QUrl server() const { return m_server; }
    bool firstRunForced() const { return m_setup.firstRunForced; }
    // False when no keychain keeps the session, so the user must sign in
    // again at the next launch.
    bool remembersSignIn() const;
    // The signed-in person's name, for readers on any thread.
    std::optional<QString> personName() const;
    bool isSigningIn() const { return m_signing.has_value(); }
    // The demo world while the session runs on it; none otherwise.
    DemoSession* demo() const { return m_demo.get(); }

    // Reads the saved sign-in and goes on from there; acts once, while
    // `starting`.
    QCoro::Task<> start();
    // Opens the login page in the browser and waits for its tokens; nothing
    // while a sign-in runs.
    void signIn(bool signUp);
    void cancelSignIn();
    // Empties the store, its cache and the gateway record, ends the session
    // with the service and goes back to the sign-in screen.
    QCoro::Task<> signOut();
    // Connects the store again to the same backend, when signed in.
    void reload();

    // Moves to a phase; observers hear of a real change only.
    void setPhase(Phase phase, std::optional<QString> message = std::nullopt);

Q_SIGNALS:
    void phaseChanged();

private:
    struct Attempt;

    QCoro::Task<> startDemo();
    QCoro::Task<> setUp();
    QCoro::Task<> awaitBrowser(std::shared_ptr<Attempt> attempt);
    QCoro::Task<> loadAccount(std::shared_ptr<PelmarAPI> api);
    QCoro::Task<> chooseFirstRun(std::shared_ptr<PelmarAPI> api);
    QCoro::Task<> reconnect(std::shared_ptr<AgentBackend> backend);
    void sessionEnded();
    void clearAccountData();
    void followPersonName();
    bool isCurrent(const std::shared_ptr<PelmarAPI>& api) const { return api && m_api == api; }

    Setup m_setup;
    Phase m_phase = Phase::starting;
    std::optional<QString> m_message;
    std::optional<QUrl> m_loginURL;
    QUrl m_server;
    bool m_started = false;
    std::unique_ptr<DemoSession> m_demo;
    std::unique_ptr<AppStore> m_store;
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::shared_ptr<NetworkHTTPClient> m_http;
    std::shared_ptr<TokenVault> m_vault;
    std::shared_ptr<PelmarAPI> m_api;
    std::optional<std::shared_ptr<Attempt>> m_signing;
    // Kept from the store's account; the call engine reads it from its own
    // threads.
    std::shared_ptr<PersonNameBox> m_personName;
};

} // namespace pelmar
