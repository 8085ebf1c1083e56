// The model's state and its setters, notices, the backend guard and the busy
// counter. Loads, logos, sign-ins, adding and removing, and switches and
// skills have files of their own beside this one.

#include "app/state/PluginsModel.h"

#include "app/state/DesktopConnector.h"
#include "app/state/private/PluginsModelPrivate.h"
#include "core/base/Clock.h"
#include "core/base/Detach.h"
#include "core/base/Error.h"
#include "core/common/L10n.h"
#include "core/agents/PlainWords.h"
#include "core/gateway/GatewayError.h"
#include "core/plugins/PluginLists.h"
#include "core/plugins/PluginSearch.h"
#include "core/store/AppStore.h"

namespace pelmar {

using namespace std::chrono_literals;

PluginsModel::PluginsModel(const Clock& clock, Sleeper& sleeper, QObject* parent)
    : QObject(parent), m_clock(clock), m_sleeper(sleeper)
{
}

// The notice timer runs detached and can outlive the model. Cancelling it asks its wait to end
// early, and clearNoticeLater checks its own guard before it touches a member.
PluginsModel::~PluginsModel()
{
    if (m_noticeTask)
        m_noticeTask->cancel();
}

void PluginsModel::setConnector(DesktopConnector* connector)
{
    m_connector = connector;
}

AppStore* PluginsModel::store() const
{
    return m_store;
}

// Only the pointer changes here. Lists loaded through an earlier store stay until clearLoaded
// empties them.
void PluginsModel::setStore(AppStore* store)
{
    m_store = store;
}

// Null both without a store and when the store has no backend. Callers that cannot go on without
// one use requireBackend, which throws instead.
std::shared_ptr<AgentBackend> PluginsModel::currentBackend() const
{
    return m_store ? m_store->backend() : nullptr;
}

// --- Browsing ------------------------------------------------------------------------------

void PluginsModel::setTab(Tab tab)
{
    // Choosing the tab already shown must leave the expanded rows alone, so this returns before
    // the collapse below.
    if (m_tab == tab)
        return;
    m_tab = tab;
    Q_EMIT tabChanged();
    setExpanded({});
}

void PluginsModel::setQuery(const QString& query)
{
    assign(m_query, query, &PluginsModel::queryChanged);
}

void PluginsModel::setMarketplaceFilter(const PluginFilter& filter)
{
    assign(m_marketplaceFilter, filter, &PluginsModel::marketplaceFilterChanged);
}

void PluginsModel::setYoursFilter(const PluginFilter& filter)
{
    assign(m_yoursFilter, filter, &PluginsModel::yoursFilterChanged);
}

void PluginsModel::setCategory(const std::optional<QString>& category)
{
    assign(m_category, category, &PluginsModel::categoryChanged);
}

void PluginsModel::setPath(const QList<Page>& path)
{
    // Measured before m_path is overwritten. Going back from two pages to one collapses the
    // expanded rows; opening a further page, or swapping one for another at the same depth, keeps
    // them.
    const bool shorter = path.size() < m_path.size();
    if (m_path != path) {
        m_path = path;
        Q_EMIT pathChanged();
    }
    if (shorter)
        setExpanded({});
}

void PluginsModel::setSetup(const std::optional<Setup>& setup)
{
    assign(m_setup, setup, &PluginsModel::setupChanged);
}

void PluginsModel::setExpanded(const QSet<QString>& expanded)
{
    assign(m_expanded, expanded, &PluginsModel::expandedChanged);
}

// Leaves the timer alone. showNotice and clearNotice cancel it first, since a timer still running
// would clear whatever notice is shown when it fires.
void PluginsModel::setNotice(const std::optional<Plugins::Notice>& notice)
{
    assign(m_notice, notice, &PluginsModel::noticeChanged);
}

void PluginsModel::showNotice(const std::optional<Plugins::Notice>& notice)
{
    // Without this, an information notice shown at 0 s would, at 3.5 s, clear an error shown at 2
    // s, which is due to stay until 8 s.
    if (m_noticeTask)
        m_noticeTask->cancel();
    setNotice(notice);
    // An empty notice needs no timer. The cancelled token stays in m_noticeTask, so a later call
    // may cancel it a second time.
    if (!notice)
        return;
    // Each notice gets a timer of its own; a newer notice cancels the older.
    m_noticeTask = CancelToken();
    runDetached(clearNoticeLater(*m_noticeTask, notice->isError ? 6000ms : 3500ms));
}

void PluginsModel::clearNotice()
{
    if (m_noticeTask)
        m_noticeTask->cancel();
    setNotice(std::nullopt);
}

QCoro::Task<> PluginsModel::clearNoticeLater(CancelToken token, std::chrono::milliseconds after)
{
    // Taken before the wait, because the model may be destroyed while this coroutine is suspended.
    QPointer<PluginsModel> self(this);
    try {
        co_await m_sleeper.sleep(after, token);
    } catch (...) {
        // An interrupted wait still ends here; a cancelled timer clears nothing.
    }
    // The token is the coroutine's own copy, so it can be read even when the model is gone.
    // Members may be used only after this check.
    if (!self || token.isCancelled())
        co_return;
    setNotice(std::nullopt);
}

void PluginsModel::resetBrowsing()
{
    setTab(Tab::marketplace);
    setQuery(QString());
    setMarketplaceFilter({});
    setYoursFilter({});
    setCategory(std::nullopt);
    setPath({});
    setSetup(std::nullopt);
    // Needed although setTab and setPath also collapse rows: setTab returns early on the
    // marketplace tab, and setPath collapses only when the path gets shorter.
    setExpanded({});
    clearNotice();
    // A consent the window asked goes with it: with the window closed, its
    // Connect would go on with a setup page nobody sees.
    if (m_connector)
        m_connector->dismissAskedBy(this);
}

// The busy count is left out on purpose of balance: a whileBusy still running takes off its own
// step when it ends, so a reset here would push the count below zero.
void PluginsModel::clearLoaded()
{
    resetBrowsing();
    setCatalog({});
    setCatalogLoaded(false);
    setServers({});
    setPlugins({});
    setTools({});
    setToolFailures({});
    setSkills({});
    setAuthBlocked({});
    setFlows({});
}

// --- Loaded values -------------------------------------------------------------------------

void PluginsModel::setCatalog(const QList<PluginEntry>& catalog)
{
    assign(m_catalog, catalog, &PluginsModel::catalogChanged);
}

void PluginsModel::setCatalogLoaded(bool loaded)
{
    assign(m_catalogLoaded, loaded, &PluginsModel::catalogLoadedChanged);
}

void PluginsModel::setServers(const QList<PluginServer>& servers)
{
    assign(m_servers, servers, &PluginsModel::serversChanged);
}

void PluginsModel::setPlugins(const QList<EffectivePlugin>& plugins)
{
    assign(m_plugins, plugins, &PluginsModel::pluginsChanged);
}

void PluginsModel::setTools(const QHash<QString, QList<PluginTool>>& tools)
{
    assign(m_tools, tools, &PluginsModel::toolsChanged);
}

void PluginsModel::setToolFailures(const QHash<QString, QString>& failures)
{
    assign(m_toolFailures, failures, &PluginsModel::toolFailuresChanged);
}

void PluginsModel::setSkills(const QList<AgentSkill>& skills)
{
    assign(m_skills, skills, &PluginsModel::skillsChanged);
}

void PluginsModel::setAuthBlocked(const QStringList& names)
{
    assign(m_authBlocked, names, &PluginsModel::authBlockedChanged);
}

void PluginsModel::setFlows(const QHash<QString, Flow>& flows)
{
    assign(m_flows, flows, &PluginsModel::flowsChanged);
}

void PluginsModel::setAdding(const std::optional<QString>& id)
{
    assign(m_adding, id, &PluginsModel::addingChanged);
}

void PluginsModel::setLaunchingFix(bool launching)
{
    assign(m_launchingFix, launching, &PluginsModel::launchingFixChanged);
}

// A count rather than a flag, so overlapping work stays busy until the last piece ends. The signal
// goes out on each step, also from 1 to 2.
void PluginsModel::addBusy(int step)
{
    m_busy += step;
    Q_EMIT busyChanged();
}

QHash<QString, EffectivePlugin> PluginsModel::pluginsById() const
{
    QHash<QString, EffectivePlugin> byId;
    // When two plugins share an id, the later one in the list replaces the earlier.
    for (const EffectivePlugin& plugin : m_plugins)
        byId.insert(plugin.pluginId, plugin);
    return byId;
}

QList<PluginItem> PluginsModel::items() const
{
    return Plugins::items(Plugins::uniqueServers(m_servers), m_catalog, m_plugins);
}

QList<PluginEntry> PluginsModel::marketplaceEntries() const
{
    QList<PluginEntry> found = Plugins::searchEntries(m_catalog, m_query);
    found.removeIf([this](const PluginEntry& entry) { return !PluginFilter::matchesEntry(entry, m_marketplaceFilter); });
    if (!m_category)
        return found;
    // Sections are built from the whole catalog, not from the search result, so the search cannot
    // change which section an entry belongs to.
    for (const Plugins::Section& section : Plugins::sections(m_catalog)) {
        if (section.key != *m_category)
            continue;
        QSet<QString> ids;
        for (const PluginEntry& entry : section.items)
            ids.insert(entry.id);
        // Filtering by id keeps the search's order: results A, C, B with a section holding B and C
        // give C, B.
        found.removeIf([&ids](const PluginEntry& entry) { return !ids.contains(entry.id); });
        return found;
    }
    // Reached when no section has the chosen key; the list then stays narrowed by query and filter
    // alone.
    return found;
}

// --- The backend guard ---------------------------------------------------------------------

std::shared_ptr<AgentBackend> PluginsModel::requireBackend() const
{
    return requireBackend(currentBackend());
}

// Checks a backend the caller already holds, so one captured before a wait is not swapped for the
// store's present one.
std::shared_ptr<AgentBackend> PluginsModel::requireBackend(const std::shared_ptr<AgentBackend>& captured)
{
    if (!captured)
        throw GatewayError(L10n::string("Sign in to Pelmar first."), true);
    return captured;
}

bool PluginsModel::isCurrentBackend(const std::shared_ptr<AgentBackend>& captured) const
{
    const std::shared_ptr<AgentBackend> now = currentBackend();
    // Compares identity, and two nulls count as equal. Work that fails because nobody is signed in
    // therefore still gets its notice in whileBusy.
    return now == captured;
}

QString PluginsModel::failureWording(const std::exception_ptr& failure)
{
    return PlainWords::orFallback(describeFailure(failure).value_or(QString()), PlainWords::serviceUnavailable());
}

// Failures of the body end here as a notice and do not reach the caller. The body is held by
// reference, so the caller must keep it alive until the task finishes.
QCoro::Task<> PluginsModel::whileBusy(const std::function<QCoro::Task<>()>& body)
{
    QPointer<PluginsModel> self(this);
    addBusy(1);
    // Captured before the body runs, so a backend replaced meanwhile can be told apart afterwards.
    std::shared_ptr<AgentBackend> captured = currentBackend();
    std::exception_ptr failure;
    try {
        co_await body();
    } catch (...) {
        failure = std::current_exception();
    }
    // With the model gone there is no count left to lower and nowhere to show a notice.
    if (!self)
        co_return;
    // A failure from a backend no longer current is dropped, so it does not appear under the next
    // sign-in.
    if (failure && isCurrentBackend(captured))
        showNotice(pluginsModelError(failureWording(failure)));
    // Runs after success and failure alike, balancing the step added at the start.
    addBusy(-1);
}

} // namespace pelmar

#include "moc_PluginsModel.cpp"
