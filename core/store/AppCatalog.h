#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

#include <qcorotask.h>

namespace pelmar {

struct AppAccounts;
struct AppTool;
struct CatalogApp;
struct ConnectOutcome;
struct ConnectStart;
struct ConnectedApp;
class ConnectorStore;
struct PluginEntry;

// Connected apps, the catalogue and listener integrations. A key is a
// connector's name or id as a view holds it. Failures show in the banner,
// never as thrown errors. Main thread only.
class AppCatalog {
public:
    // The server rows of the last list read.
    virtual const QList<ConnectedApp>& apps() const = 0;
    virtual const QList<CatalogApp>& catalog() const = 0;
    // The same catalogue as plugin entries.
    virtual const QList<PluginEntry>& catalogEntries() const = 0;
    // Apps listed but not yet connectable: the built-in ids until the
    // service sends its own list.
    virtual const QSet<QString>& appsComingSoon() const = 0;
    // One connected-apps load shared by every caller while it runs.
    virtual QCoro::Task<> loadApps(bool force) = 0;
    // Concurrent callers share one read; a forced caller whose shared read
    // gave nothing reads once more.
    virtual QCoro::Task<std::optional<QList<PluginEntry>>> loadCatalog(bool force) = 0;
    virtual QCoro::Task<> loadComingSoon() = 0;
    // The first catalogue app whose title, name or id is the key, any case.
    virtual std::optional<CatalogApp> catalogApp(const QString& key) const = 0;
    virtual bool isAppConnected(const QString& key) const = 0;
    virtual bool isAppComingSoon(const QString& key) const = 0;
    // Installs an offered app that has no row yet, then asks for its
    // sign-in page (https only). A refused attempt removes what it
    // installed unless the app shows connected by then.
    virtual QCoro::Task<ConnectOutcome> connectApp(QString key) = 0;
    virtual QCoro::Task<std::optional<ConnectStart>> connectStart(QString key) = 0;
    virtual QCoro::Task<std::optional<QUrl>> connectURL(QString key) = 0;
    // The browser sign-in of a started attempt ended without the app.
    virtual QCoro::Task<> abandonConnect(ConnectStart start, QString key) = 0;
    virtual QCoro::Task<std::optional<QUrl>> signInURL(ConnectedApp row) = 0;
    virtual QCoro::Task<> removeServer(ConnectedApp row) = 0;
    virtual QCoro::Task<QList<AppTool>> listServerTools(QString serverId) = 0;
    // The server's tools after the switch; none after a failure.
    virtual QCoro::Task<std::optional<QList<AppTool>>> toggleTool(QString serverId, QString toolName) = 0;
    // Whether the platform is connected; none when it can't be told.
    virtual QCoro::Task<std::optional<bool>> listenerConnected(QString platform) = 0;
    // The platform's connect page (https only).
    virtual QCoro::Task<std::optional<QUrl>> listenerConnectURL(QString platform) = 0;
    // The first row of each server.
    virtual QList<ConnectedApp> uniqueApps() const = 0;
    // The rows (accounts) of one server.
    virtual QList<ConnectedApp> appRows(const QString& serverId) const = 0;
    // Nothing for a blank or unchanged key; the apps are read again after.
    virtual QCoro::Task<> renameAccount(ConnectedApp row, QString newKey) = 0;
    virtual QCoro::Task<> removeAccount(ConnectedApp row) = 0;
    // What the connect flow's operations take: safe to keep and call after
    // the store is gone (it then has no backend and ignores writes).
    virtual std::shared_ptr<ConnectorStore> connectors() = 0;
    virtual std::optional<AppAccounts> appAccounts(const QString& slug) const = 0;

    virtual QMetaObject::Connection onAppsChanged(QObject* context, std::function<void()> slot) const = 0;
    virtual QMetaObject::Connection onCatalogChanged(QObject* context, std::function<void()> slot) const = 0;
    virtual QMetaObject::Connection onAppsComingSoonChanged(QObject* context, std::function<void()> slot) const = 0;

protected:
    ~AppCatalog() = default;
};

} // namespace pelmar
