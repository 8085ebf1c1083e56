#pragma once

#include "app/state/AppPackStore.h"
#include "core/onboarding/StarterPack.h"
#include "core/account/LoopbackSignIn.h"
#include "desktop/AgentNotifications.h"
#include "desktop/DeepLink.h"
#include "desktop/DockBadge.h"
#include "desktop/NotificationFeed.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

#include <qcorotask.h>

class QSettings;

namespace pelmar {

class AgentBackend;
class AppStore;
class BadgeSink;
class BrowserSignIns;
class Clock;
class ConnectorStore;
class DesktopSession;
class DesktopLocalHands;
class DesktopLocalPermission;
class Notifier;
class PluginsState;
class WindowState;
struct RosterNews;

// The one open starter-team request: loading (no pack, no failure),
// loaded, adding, or failed.
struct PackAsk {
    QString id;
    std::optional<StarterPack> pack;
    std::optional<QString> failure;
    bool adding = false;
    bool operator==(const PackAsk&) const = default;
};

// Ties the signed-in session to the desktop: starts and stops local
// execution for the live gateway, tells the service this computer's host
// settings on every connection, turns roster news into notifications and
// the unread badge, reports window focus in order, routes opened links
// (connector sign-in returns, deep links with their help dialog and the
// starter-team dialog), brings the window forward on request and quits in
// order. Main thread only.
class DesktopServices final : public QObject {
    Q_OBJECT

public:
    // What it ties together: the session (signed in or not) and its store,
    // the window it selects an opened agent in, the connectors window a link
    // opens, the sign-ins waiting in the browser, the settings it tells the
    // service about, and the clock.
    struct Models {
        DesktopSession& session;
        AppStore& store;
        WindowState& window;
        PluginsState& plugins;
        BrowserSignIns& signIns;
        QSettings& settings;
        Clock& clock;
    };

    struct Setup {
        // The local tool permission and the provider; the application's
        // shared ones when none.
        DesktopLocalPermission* permission = nullptr;
        DesktopLocalHands* hands = nullptr;
        // Where notifications and the unread count go; nowhere when none.
        Notifier* notifier = nullptr;
        BadgeSink* badge = nullptr;
        // Whether the application is active with its main window in front;
        // the platform's answer when unset.
        std::function<bool()> focused;
    };

    static inline const QString scheme = QStringLiteral("pelmar");
    // A repeat of the same link within this long is ignored.
    static constexpr qint64 repeatWindowMs = 2000;

    DesktopServices(const Models& models, Setup setup, QObject* parent = nullptr);
    ~DesktopServices() override;

    // Follows the session and its store from now on; repeating it changes
    // nothing.
    void configure();
    // Acts on what changed in the session and its store since last time.
    void sync();
    // A link opened from outside, as its raw text.
    void handleURL(const QString& link);
    // Brings the window forward and, given an agent, selects its chat (once
    // the roster is known).
    void show(const std::optional<QString>& agentId = std::nullopt);
    void applyPendingAgent();
    QCoro::Task<> sendHostSettings(std::shared_ptr<AgentBackend> backend);
    // At quit: the chat cache written out, the provider stopped (waiting at
    // most a second).
    void willTerminate();

    // The deep-link help dialog's link form; none while it is closed.
    const std::optional<DeepLink::Source>& deepLinkInfo() const { return m_deepLinkInfo; }
    void closeDeepLinkInfo();

    // The starter-team request shown; none while the dialog is closed.
    const std::optional<PackAsk>& packAsk() const { return m_packAsk; }
    void setPackAsk(const std::optional<PackAsk>& ask);
    void askForPack(const QString& packId);
    void addPack();
    // The dialog's close action for the request it showed: nothing while
    // that one was adding.
    void closePack(const PackAsk& shown);
    // The team's agents are in the sidebar already.
    bool packAdded(const StarterPack& pack) const;
    PackStore& packStore() { return m_packStore; }

    // The window the services bring forward and whose focus they follow.
    void setMainWindow(QWidget* window);
    QWidget* mainWindow() const;
    // The application is active and its main window is the active window.
    bool isFocused() const;
    void focusChanged();
    // Queues one "setWindowFocused" report behind the ones before it.
    void reportFocus();

    void handleRosterNews(const RosterNews& news);
    void postNotifications(const QList<AgentNotifications::Transition>& transitions);
    // The unread total last applied.
    qint64 badgeCount() const { return m_badgeCount; }
    // Identifiers of the notifications posted since the last reset.
    const QStringList& posted() const { return m_posted; }

    // The setting "pelmar.webauthnProxyEnabled": true unless it holds false.
    static bool webauthnProxyEnabled(const QSettings& settings);

Q_SIGNALS:
    void deepLinkInfoChanged();
    void packAskChanged();
    void badgeCountChanged(qint64 count);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

public:
    // The local tool permission the services run with (the settings pages
    // edit it).
    DesktopLocalPermission& permission();

private:
    DesktopLocalHands& hands();
    void activate();
    void applyPendingAgentSoon();
    void resetNotifications();
    void applyBadge(std::optional<qint64> count);
    void setDeepLinkInfo(const std::optional<DeepLink::Source>& source);
    void selectIfKnown(const QString& agentId);
    QCoro::Task<> loadPack(QString packId);
    QCoro::Task<> runAdd(StarterPack pack, QString askedId);
    QCoro::Task<> drainFocusReports();
    QCoro::Task<> completeSignIn(std::shared_ptr<ConnectorStore> connectors, LoopbackSignIn::Answer answer,
                                 QDateTime now);

    Models m_models;
    Setup m_setup;
    AppPackStore m_packStore;
    bool m_configured = false;
    std::optional<DeepLink::Source> m_deepLinkInfo;
    std::optional<PackAsk> m_packAsk;
    QPointer<QWidget> m_mainWindow;
    NotificationFeed m_feed;
    DockBadge m_badge;
    qint64 m_badgeCount = 0;
    QStringList m_posted;
    std::optional<QString> m_account;
    const void* m_backendId = nullptr;
    bool m_wasLive = false;
    int m_focusQueued = 0;
    bool m_focusDraining = false;
    std::optional<QString> m_pendingPlugin;
    std::optional<QString> m_pendingPack;
    std::optional<QString> m_pendingAgent;
    std::optional<std::pair<QString, qint64>> m_lastLink;
    bool m_syncQueued = false;
};

} // namespace pelmar
