#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

#include <qcorotask.h>

class QSettings;

namespace pelmar {

class AppStore;
class Clock;
class DemoSession;
class Sleeper;

// The sign-in session: which phase the account is in and the store the
// windows show. It owns the store for the whole run.
class DesktopSession final : public QObject {
    Q_OBJECT

public:
    enum class Phase { signedOut, starting, waitingForBrowser, settingUp, firstRun, signedIn };

    struct Setup {
        // Run on the scripted offline world.
        bool demo = false;
        // Where the store keeps its drafts (the demo uses a file of its own
        // when none is given).
        QSettings* settings = nullptr;
        Clock* clock = nullptr;
        Sleeper* sleeper = nullptr;
    };

    explicit DesktopSession(Setup setup, QObject* parent = nullptr);
    ~DesktopSession() override;

    Phase phase() const { return m_phase; }
    // The failure text shown under the sign-in pills (signed out only).
    const std::optional<QString>& message() const { return m_message; }
    AppStore& store() const;
    // The browser sign-in address opened last; none outside a sign-in.
    const std::optional<QUrl>& loginURL() const { return m_loginURL; }

    // Finds the saved sign-in and goes on from there; once.
    QCoro::Task<> start();
    void signIn(bool signUp);
    void cancelSignIn();
    // Connects the store again to the same backend, when signed in.
    void reload();

    // Moves to a phase; observers hear of a real change only.
    void setPhase(Phase phase, std::optional<QString> message = std::nullopt);

Q_SIGNALS:
    void phaseChanged();

private:
    Setup m_setup;
    Phase m_phase = Phase::starting;
    std::optional<QString> m_message;
    std::optional<QUrl> m_loginURL;
    bool m_started = false;
    std::unique_ptr<DemoSession> m_demo;
    std::unique_ptr<AppStore> m_store;
};

} // namespace pelmar
