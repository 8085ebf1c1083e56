#pragma once

#include "core/base/CancelToken.h"
#include "core/connectors/Connecting.h"
#include "core/plugins/AgentSkill.h"
#include "core/plugins/EffectivePlugin.h"
#include "core/plugins/PluginEntry.h"
#include "core/plugins/PluginFilter.h"
#include "core/plugins/PluginItem.h"
#include "core/plugins/PluginNotices.h"
#include "core/plugins/PluginServer.h"
#include "core/plugins/PluginTool.h"

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUrl>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include <qcorotask.h>

namespace pelmar {

class AgentBackend;
class AppStore;
class Clock;
class DesktopConnector;
class JSON;
class PluginCalls;
class Sleeper;

// The connectors window's model: what the user browses (tab, search,
// filters, the stack of detail pages, the setup form, a passing notice),
// what was loaded for the selected agent (catalogue, server rows, plugins,
// tools, skills, sign-ins waiting in the browser, logos) and the counters of
// running actions. GUI thread only; every property signals only on a real
// change.
//
// Every load and action captures the store's backend when it starts and,
// after each wait, writes only while that same backend is still the store's
// (a sign-out or another account drops the late answer). Setup values,
// secret or not, are passed straight to the service and never kept here.
class PluginsModel final : public QObject {
    Q_OBJECT

public:
    enum class Tab : quint8 { marketplace, yours };

    // One detail page above the list, with the id or key it shows.
    struct Page {
        enum class Kind : quint8 { plugin, installed, setup, skill, category };
        Kind kind = Kind::plugin;
        QString id;
        bool operator==(const Page&) const = default;
    };
    // The setup form open: first values, or new values for an installed entry.
    struct Setup {
        QString entryId;
        bool editing = false;
        bool operator==(const Setup&) const = default;
    };
    // An account sign-in opened in the browser.
    struct Flow {
        QUrl url;
        QDateTime openedAt;
        bool timedOut = false;
        bool operator==(const Flow&) const = default;
    };
    enum class SignInState : quint8 { none, waiting, timedOut };

    static constexpr std::chrono::seconds flowTimeout{600};
    static constexpr std::chrono::milliseconds openingSpacing{900};
    // Logos are small: anything bigger is refused before it is decoded.
    static constexpr qsizetype maxLogoBytes = 2 * 1024 * 1024;
    static constexpr qint64 maxLogoPixels = 24'000'000;

    PluginsModel(const Clock& clock, Sleeper& sleeper, QObject* parent = nullptr);
    ~PluginsModel() override;

    // Where account and entry sign-ins go; none leaves them unstarted.
    void setConnector(DesktopConnector* connector);
    AppStore* store() const;
    void setStore(AppStore* store);

    // Browsing.
    Tab tab() const { return m_tab; }
    void setTab(Tab tab);
    const QString& query() const { return m_query; }
    void setQuery(const QString& query);
    const PluginFilter& marketplaceFilter() const { return m_marketplaceFilter; }
    void setMarketplaceFilter(const PluginFilter& filter);
    const PluginFilter& yoursFilter() const { return m_yoursFilter; }
    void setYoursFilter(const PluginFilter& filter);
    const std::optional<QString>& category() const { return m_category; }
    void setCategory(const std::optional<QString>& category);
    const QList<Page>& path() const { return m_path; }
    // A shorter path folds every unfolded section.
    void setPath(const QList<Page>& path);
    const std::optional<Setup>& setup() const { return m_setup; }
    void setSetup(const std::optional<Setup>& setup);
    const QSet<QString>& expanded() const { return m_expanded; }
    void setExpanded(const QSet<QString>& expanded);
    const std::optional<Plugins::Notice>& notice() const { return m_notice; }
    // Shows a notice until its time runs out (3.5 s, errors 6 s) or a newer
    // one comes; none clears it at once.
    void showNotice(const std::optional<Plugins::Notice>& notice);

    // What was loaded.
    const QList<PluginEntry>& catalog() const { return m_catalog; }
    // Shows a catalogue as if it had just been read (the loads use it too).
    void setCatalog(const QList<PluginEntry>& catalog);
    void setCatalogLoaded(bool loaded);
    bool catalogLoaded() const { return m_catalogLoaded; }
    const QList<PluginServer>& servers() const { return m_servers; }
    const QList<EffectivePlugin>& plugins() const { return m_plugins; }
    const QHash<QString, QList<PluginTool>>& tools() const { return m_tools; }
    const QHash<QString, QString>& toolFailures() const { return m_toolFailures; }
    const QList<AgentSkill>& skills() const { return m_skills; }
    const QStringList& authBlocked() const { return m_authBlocked; }
    const QHash<QString, Flow>& flows() const { return m_flows; }
    const QHash<QString, QImage>& logos() const { return m_logos; }
    int busy() const { return m_busy; }
    const std::optional<QString>& adding() const { return m_adding; }
    bool launchingFix() const { return m_launchingFix; }

    QHash<QString, EffectivePlugin> pluginsById() const;
    QList<PluginItem> items() const;
    // What the "Available" tab lists: the catalogue searched with the query,
    // through the marketplace filter, narrowed to the chosen category's
    // section while that section exists.
    QList<PluginEntry> marketplaceEntries() const;

    // Back to the list's start, with no consent of the window's asked;
    // loaded data stays.
    void resetBrowsing();
    // Browsing reset and everything loaded forgotten but the logos.
    void clearLoaded();

    // The store's current backend, or the refused "Sign in to Pelmar first."
    std::shared_ptr<AgentBackend> requireBackend() const;
    static std::shared_ptr<AgentBackend> requireBackend(const std::shared_ptr<AgentBackend>& captured);
    // Whether a load or action begun with `captured` may still write.
    bool isCurrentBackend(const std::shared_ptr<AgentBackend>& captured) const;

    // Loads.
    QCoro::Task<> refresh(std::optional<QString> agentId);
    QCoro::Task<> reloadServers();
    void applyServers(const std::optional<QList<PluginServer>>& rows);
    QCoro::Task<> reloadPlugins();
    QCoro::Task<> loadSkills(std::optional<QString> agentId);
    QCoro::Task<> loadAuthBlocked();
    QCoro::Task<> syncAllSkills(std::shared_ptr<AgentBackend> captured);
    QCoro::Task<> listServerTools(QString serverId);
    QCoro::Task<> loadLogo(QString source);
    // A "data:" address to the bytes it carries; none for anything else.
    static std::optional<QByteArray> dataBytes(const QString& address);
    // Decodes logo bytes (SVG too) within the size limits; null when refused.
    static QImage decodeLogo(const QByteArray& bytes);

    // Sign-ins.
    QString flowKey(const PluginServer& server, const QString& accountKey) const;
    SignInState flowState(const PluginServer& server, const QString& accountKey) const;
    std::optional<PluginServer> installedServer(const PluginEntry& entry) const;
    void connectAccount(const PluginServer& server, const QString& accountKey);
    QCoro::Task<> signInAccount(PluginServer server, QString accountKey);
    QCoro::Task<> signInEntry(PluginEntry entry, bool removeOnCancel, std::optional<QString> agentId);
    // Whether the server's account shows connected after a fresh read; true
    // once the model is gone, so a waiting sign-in stops.
    static QCoro::Task<bool> checkConnected(QPointer<PluginsModel> model, QString serverId, QString accountKey);

    // Adding, setting up, removing.
    void connectEntry(const PluginEntry& entry, const std::optional<QString>& agentId);
    QCoro::Task<> addEntry(PluginEntry entry, std::optional<QString> agentId);
    QCoro::Task<bool> install(QString entryId, QHash<QString, QString> values, bool teamConfiguredVariables);
    void editSetup(const PluginEntry& entry);
    QCoro::Task<> saveSetup(QHash<QString, QString> values, std::optional<QString> agentId);
    QCoro::Task<> removeServer(QString serverId, std::optional<QString> agentId);
    QCoro::Task<> uninstallPlugin(QString pluginId, std::optional<QString> agentId);

    // Switches and skills.
    QCoro::Task<> toggleTool(PluginTool tool, QString serverId);
    QCoro::Task<> setSkillEnabled(AgentSkill skill, std::optional<QString> agentId);
    QCoro::Task<> deleteSkill(AgentSkill skill, QString agentId);
    // Saves a skill's name, description (both trimmed) and instructions (as
    // typed) for the agent; stores the answered list and tells "Saved <name>".
    QCoro::Task<> saveSkill(AgentSkill skill, QString name, QString description, QString body, QString agentId);
    // The agent that helps sign the computer into GitHub: found, or started.
    QCoro::Task<std::optional<QString>> fixWithAgent();

    // Raises `busy` around `body`; a failure it throws becomes an error
    // notice while the backend is still current. `body` lives until the
    // step ends.
    QCoro::Task<> whileBusy(const std::function<QCoro::Task<>()>& body);
    struct Resync {
        std::optional<qint64> count;
        std::optional<QString> failure;
    };
    QCoro::Task<Resync> resyncPluginSkills(PluginEntry entry, std::optional<QString> agentId);

    // A failure in the window's plain words.
    static QString failureWording(const std::exception_ptr& failure);

Q_SIGNALS:
    void tabChanged();
    void queryChanged();
    void marketplaceFilterChanged();
    void yoursFilterChanged();
    void categoryChanged();
    void pathChanged();
    void setupChanged();
    void expandedChanged();
    void noticeChanged();
    void catalogChanged();
    void catalogLoadedChanged();
    void serversChanged();
    void pluginsChanged();
    void toolsChanged();
    void toolFailuresChanged();
    void skillsChanged();
    void authBlockedChanged();
    void flowsChanged();
    void logosChanged();
    void busyChanged();
    void addingChanged();
    void launchingFixChanged();

private:
    void setNotice(const std::optional<Plugins::Notice>& notice);
    void setServers(const QList<PluginServer>& servers);
    void setPlugins(const QList<EffectivePlugin>& plugins);
    void setTools(const QHash<QString, QList<PluginTool>>& tools);
    void setToolFailures(const QHash<QString, QString>& failures);
    void setSkills(const QList<AgentSkill>& skills);
    void setAuthBlocked(const QStringList& names);
    void setFlows(const QHash<QString, Flow>& flows);
    void setAdding(const std::optional<QString>& id);
    void setLaunchingFix(bool launching);
    void addBusy(int step);
    // Stores `value` and signals, unless it is what `member` holds already.
    template <typename T>
    void assign(T& member, const T& value, void (PluginsModel::*changed)())
    {
        if (member == value)
            return;
        member = value;
        Q_EMIT(this->*changed)();
    }
    // The store's backend now; none when signed out.
    std::shared_ptr<AgentBackend> currentBackend() const;
    // One quiet read or change on the store's current backend: none when
    // signed out, when the call fails, or when the model has gone or the
    // backend changed while it ran.
    template <typename T, typename... Params, typename... Args>
    QCoro::Task<std::optional<T>> call(QCoro::Task<T> (PluginCalls::*method)(Params...) const, Args... args);
    void clearNotice();
    void showConnectNotice(const ConnectNotice& notice);
    void dropSetupPage(const QString& entryId);

    QCoro::Task<> clearNoticeLater(CancelToken token, std::chrono::milliseconds after);
    QCoro::Task<> spaceOpenings();
    void scheduleFlowTimeout(const QString& key, const QDateTime& openedAt);
    QCoro::Task<> startAccountSignIn(PluginServer server, QString accountKey, QString key);
    QCoro::Task<> openAccountFlow(QUrl url, PluginServer server, QString accountKey,
                                  std::shared_ptr<AgentBackend> captured);
    QCoro::Task<SignInEnd> runSignIn(QUrl url, QString name, QString serverId, QString accountKey);
    QCoro::Task<> dropUnconnectedPlugin(PluginEntry entry, QString serverId);
    QCoro::Task<> submitSetup(QHash<QString, QString> values, bool editing, QString entryId, QString name,
                              std::shared_ptr<AgentBackend> captured, bool* installed);
    QCoro::Task<> removeServerRows(QString serverId, PluginServer row, std::optional<QString> agentId);
    QCoro::Task<> uninstallPluginNow(QString pluginId, QString name, std::optional<PluginEntry> entry,
                                     std::optional<QString> agentId);
    QCoro::Task<> cleanUpSkills(PluginEntry entry, std::optional<QString> agentId,
                                std::shared_ptr<AgentBackend> captured);

    // Coroutines that may outlive the model hold it weakly; free functions
    // rather than lambdas, so their arguments live in their own frames.
    static QCoro::Task<> flowTimeoutFor(QPointer<PluginsModel> self, Sleeper* sleeper, QString key,
                                        QDateTime openedAt);
    static QCoro::Task<> signInAccountFor(QPointer<PluginsModel> self, PluginServer server, QString accountKey);
    static QCoro::Task<> startAccountSignInFor(QPointer<PluginsModel> self, PluginServer server,
                                               QString accountKey, QString key);
    static QCoro::Task<> reopenFor(QPointer<PluginsModel> self, QUrl url, PluginServer server, QString accountKey);
    static QCoro::Task<> addEntryFor(QPointer<PluginsModel> self, PluginEntry entry,
                                     std::optional<QString> agentId);
    static QCoro::Task<> removeServerRowsFor(QPointer<PluginsModel> self, QString serverId, PluginServer row,
                                             std::optional<QString> agentId);
    static QCoro::Task<std::optional<QList<PluginEntry>>> readCatalogFor(QPointer<AppStore> store);
    static QCoro::Task<std::optional<QList<EffectivePlugin>>> readPluginsFor(std::shared_ptr<AgentBackend> backend);

    const Clock& m_clock;
    Sleeper& m_sleeper;
    QPointer<AppStore> m_store;
    QPointer<DesktopConnector> m_connector;

    Tab m_tab = Tab::marketplace;
    QString m_query;
    PluginFilter m_marketplaceFilter;
    PluginFilter m_yoursFilter;
    std::optional<QString> m_category;
    QList<Page> m_path;
    std::optional<Setup> m_setup;
    QSet<QString> m_expanded;
    std::optional<Plugins::Notice> m_notice;
    QList<PluginEntry> m_catalog;
    bool m_catalogLoaded = false;
    QList<PluginServer> m_servers;
    QList<EffectivePlugin> m_plugins;
    QHash<QString, QList<PluginTool>> m_tools;
    QHash<QString, QString> m_toolFailures;
    QList<AgentSkill> m_skills;
    QStringList m_authBlocked;
    QHash<QString, Flow> m_flows;
    QHash<QString, QImage> m_logos;
    int m_busy = 0;
    std::optional<QString> m_adding;
    bool m_launchingFix = false;

    std::optional<CancelToken> m_noticeTask;
    QDateTime m_lastOpen;
    QSet<QString> m_logoReads;
};

} // namespace pelmar
