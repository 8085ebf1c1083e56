#pragma once

#include "core/connectors/ConnectConsent.h"
#include "core/connectors/Connecting.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

#include <qcorotask.h>

namespace pelmar {

class AppStore;
class BrowserSignIn;
class BrowserSignIns;
class Clock;
class LoopbackCatcher;
class Sleeper;

namespace LoopbackSignIn {
struct Answer;
}

// The window's presenter of connector connections: the consent question on
// screen (`asking`), and the browser sign-in of one connect attempt at a
// time, checked every 2 s until the connection shows, the user gives up,
// the time runs out or a newer attempt takes over. Main thread only.
class DesktopConnector final : public QObject {
    Q_OBJECT

public:
    // The question the consent card shows, and what Connect runs.
    struct Ask {
        ConnectConsent consent;
        std::function<QCoro::Task<>()> go;
        // Who asked, when the question belongs to a view that can go away
        // under it (the connectors window); none for a chat's card.
        QPointer<const QObject> asker;
    };
    // Whether the connection exists now.
    using Check = std::function<QCoro::Task<bool>()>;

    static constexpr std::chrono::milliseconds checkPause{2000};
    static constexpr int checkLimit = 150;

    DesktopConnector(BrowserSignIns& browsers, const Clock& clock, Sleeper& sleeper, QObject* parent = nullptr);
    ~DesktopConnector() override;

    // Where sign-ins open; the default browser through `browsers` unless a
    // test gives another.
    void setBrowserMaker(std::function<std::unique_ptr<BrowserSignIn>()> maker) { m_makeBrowser = std::move(maker); }

    const std::optional<Ask>& asking() const { return m_asking; }
    const std::optional<QString>& connecting() const { return m_connecting; }

    // A chat's connector card: asks for consent, then connects `id`.
    void confirmAndConnect(const QString& id, AppStore& store, std::function<void(bool refused)> onRefused);
    // Asks for consent with the caller's own action (the connectors window,
    // as `asker`).
    void askConsent(const QString& id, AppStore* store, std::function<QCoro::Task<>()> go,
                    const QObject* asker = nullptr);
    // Connect: clears the question and runs its action.
    void confirm();
    // Close, Escape, the backdrop: clears the question; nothing runs.
    void dismiss();
    // Clears the question `asker` asked, if it is the one on screen: the
    // window that asked has closed, and nobody is left to go on with it.
    void dismissAskedBy(const QObject* asker);
    // Another account of a connected app.
    void connect(const QString& slug, const QString& name, AppStore& store);

    // One attempt's browser sign-in. When `owner` is given and goes away
    // (its window was closed), the attempt ends as `replaced`: nobody is
    // left to report to.
    QCoro::Task<SignInEnd> openSignIn(QUrl url, QString id, AppStore* store, Check check,
                                      QPointer<QObject> owner = {});
    // An app-return link that reached the application outside a sign-in.
    QCoro::Task<bool> deliverAppReturn(LoopbackSignIn::Answer callback, AppStore* store);

Q_SIGNALS:
    void askingChanged();
    void connectingChanged();

private:
    struct Sheet;

    void setAsking(std::optional<Ask> ask);
    void setConnecting(std::optional<QString> id);
    void endAttempt(quint64 attempt);
    static void sheetEnded(const std::optional<QUrl>& callback, Sheet& sheet);
    QCoro::Task<> consentRoad(QString id, QPointer<AppStore> store, std::function<void(bool)> onRefused);
    QCoro::Task<> addAccount(QString slug, QString name, QPointer<AppStore> store);
    QCoro::Task<> awaitLoopback(std::shared_ptr<LoopbackCatcher> catcher, QString id, QPointer<AppStore> store);
    QCoro::Task<> pause();

    BrowserSignIns& m_browsers;
    const Clock& m_clock;
    Sleeper& m_sleeper;
    std::function<std::unique_ptr<BrowserSignIn>()> m_makeBrowser;
    std::optional<Ask> m_asking;
    std::optional<QString> m_connecting;
    std::unique_ptr<BrowserSignIn> m_session;
    std::shared_ptr<LoopbackCatcher> m_catcher;
    quint64 m_current = 0;
};

} // namespace pelmar
