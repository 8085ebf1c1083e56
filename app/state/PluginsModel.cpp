#include "app/state/PluginsModel.h"

#include "app/state/DesktopConnector.h"
#include "app/state/Pictures.h"
#include "core/agents/Agent.h"
#include "core/base/Clock.h"
#include "core/base/Detach.h"
#include "core/base/Error.h"
#include "core/common/L10n.h"
#include "core/agents/PlainWords.h"
#include "core/gateway/GatewayError.h"
#include "core/plugins/AppsComingSoon.h"
#include "core/plugins/PluginCalls.h"
#include "core/plugins/PluginLists.h"
#include "core/plugins/PluginSearch.h"
#include "core/plugins/SetupAgentStore.h"
#include "core/store/AppStore.h"
#include "core/wire/JSON.h"

#include <QBuffer>
#include <QFuture>
#include <QImageReader>
#include <QPainter>
#include <QPromise>
#include <QStringDecoder>
#include <QSvgRenderer>
#include <QThreadPool>

#include <qcorofuture.h>

#include <cmath>

namespace pelmar {

namespace {

using namespace std::chrono_literals;

// The store as the set-up agent's start wants it.
class PluginsModelSetupStore final : public SetupAgentStore {
public:
    explicit PluginsModelSetupStore(AppStore& store) : m_store(&store) {}
    std::shared_ptr<AgentBackend> backend() const override { return m_store ? m_store->backend() : nullptr; }
    QCoro::Task<> refreshRoster() override
    {
        QPointer<AppStore> store = m_store;
        if (store)
            co_await store->refreshRoster();
    }

private:
    QPointer<AppStore> m_store;
};

Plugins::Notice pluginsModelNotice(const ConnectNotice& notice)
{
    return {notice.isError, notice.text};
}

Plugins::Notice pluginsModelError(const QString& text)
{
    return {true, text};
}

// The string under `key` of an answer object; none when absent or not text.
std::optional<QString> pluginsModelText(const JSON& answer, QStringView key)
{
    const JSON::Object* object = answer.objectPtr();
    const JSON* value = object ? object->find(key) : nullptr;
    return value ? value->stringValue() : std::nullopt;
}

QString pluginsModelFallbackName()
{
    return L10n::string("the plugin");
}

// Whether a percent-encoded text decodes cleanly: every "%" starts a pair
// of hex digits and the bytes are UTF-8.
std::optional<QByteArray> pluginsModelPercentDecoded(const QString& payload)
{
    const QByteArray raw = payload.toUtf8();
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw.at(i) != '%')
            continue;
        if (i + 2 >= raw.size() || !std::isxdigit(uchar(raw.at(i + 1))) || !std::isxdigit(uchar(raw.at(i + 2))))
            return std::nullopt;
        i += 2;
    }
    QByteArray decoded = QByteArray::fromPercentEncoding(raw);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    (void)QString(utf8(decoded));
    if (utf8.hasError())
        return std::nullopt;
    return decoded;
}

QFuture<QImage> pluginsModelDecodeOffThread(QByteArray bytes)
{
    auto promise = std::make_shared<QPromise<QImage>>();
    QFuture<QImage> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, bytes = std::move(bytes)] {
        promise->addResult(PluginsModel::decodeLogo(bytes));
        promise->finish();
    });
    return future;
}

} // namespace

PluginsModel::PluginsModel(const Clock& clock, Sleeper& sleeper, QObject* parent)
    : QObject(parent), m_clock(clock), m_sleeper(sleeper)
{
}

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

void PluginsModel::setStore(AppStore* store)
{
    m_store = store;
}

// --- Browsing ------------------------------------------------------------------------------

void PluginsModel::setTab(Tab tab)
{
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

void PluginsModel::setNotice(const std::optional<Plugins::Notice>& notice)
{
    assign(m_notice, notice, &PluginsModel::noticeChanged);
}

void PluginsModel::showNotice(const std::optional<Plugins::Notice>& notice)
{
    if (m_noticeTask)
        m_noticeTask->cancel();
    setNotice(notice);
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
    QPointer<PluginsModel> self(this);
    try {
        co_await m_sleeper.sleep(after, token);
    } catch (...) {
        // An interrupted wait still ends here; a cancelled timer clears nothing.
    }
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
    setExpanded({});
    clearNotice();
}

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

void PluginsModel::addBusy(int step)
{
    m_busy += step;
    Q_EMIT busyChanged();
}

QHash<QString, EffectivePlugin> PluginsModel::pluginsById() const
{
    QHash<QString, EffectivePlugin> byId;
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
    for (const Plugins::Section& section : Plugins::sections(m_catalog)) {
        if (section.key != *m_category)
            continue;
        QSet<QString> ids;
        for (const PluginEntry& entry : section.items)
            ids.insert(entry.id);
        found.removeIf([&ids](const PluginEntry& entry) { return !ids.contains(entry.id); });
        return found;
    }
    return found;
}

// --- The backend guard ---------------------------------------------------------------------

std::shared_ptr<AgentBackend> PluginsModel::requireBackend() const
{
    return requireBackend(m_store ? m_store->backend() : nullptr);
}

std::shared_ptr<AgentBackend> PluginsModel::requireBackend(const std::shared_ptr<AgentBackend>& captured)
{
    if (!captured)
        throw GatewayError(L10n::string("Sign in to Pelmar first."), true);
    return captured;
}

bool PluginsModel::isCurrentBackend(const std::shared_ptr<AgentBackend>& captured) const
{
    const std::shared_ptr<AgentBackend> now = m_store ? m_store->backend() : nullptr;
    return now == captured;
}

QString PluginsModel::failureWording(const std::exception_ptr& failure)
{
    return PlainWords::orFallback(describeFailure(failure).value_or(QString()), PlainWords::serviceUnavailable());
}

// --- Loads ---------------------------------------------------------------------------------

QCoro::Task<> PluginsModel::refresh(std::optional<QString> agentId)
{
    QPointer<PluginsModel> self(this);
    if (m_store && !m_store->catalogEntries().isEmpty()) {
        setCatalog(m_store->catalogEntries());
        setCatalogLoaded(true);
    } else {
        setCatalogLoaded(false);
    }
    std::shared_ptr<AgentBackend> captured;
    try {
        captured = requireBackend();
    } catch (...) {
    }

    // The catalogue and the plugins are read beside the server rows.
    auto catalogRead = readCatalogFor(m_store);
    auto pluginsRead = readPluginsFor(captured);

    co_await reloadServers();
    // Each answer shows as it comes: a slow plugins call must not keep the
    // list loading once the catalogue is known.
    const std::optional<QList<PluginEntry>> catalog = co_await std::move(catalogRead);
    if (!self || !isCurrentBackend(captured)) {
        co_await std::move(pluginsRead);
        co_return;
    }
    if (catalog)
        setCatalog(*catalog);
    setCatalogLoaded(true);
    const std::optional<QList<EffectivePlugin>> plugins = co_await std::move(pluginsRead);
    if (!self || !isCurrentBackend(captured))
        co_return;
    if (plugins)
        setPlugins(*plugins);

    co_await loadSkills(agentId);
    if (!self || !isCurrentBackend(captured))
        co_return;
    co_await loadAuthBlocked();
    if (!self || !isCurrentBackend(captured))
        co_return;
    runDetached(syncAllSkills(captured));
}

QCoro::Task<std::optional<QList<PluginEntry>>> PluginsModel::readCatalogFor(QPointer<AppStore> store)
{
    if (!store)
        co_return std::nullopt;
    try {
        co_return co_await store->loadCatalog(true);
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<QList<EffectivePlugin>>> PluginsModel::readPluginsFor(std::shared_ptr<AgentBackend> backend)
{
    if (!backend)
        co_return std::nullopt;
    try {
        co_return co_await PluginCalls(backend).listEffectivePlugins();
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<> PluginsModel::reloadServers()
{
    QPointer<PluginsModel> self(this);
    std::shared_ptr<AgentBackend> captured;
    try {
        captured = requireBackend();
    } catch (...) {
        co_return;
    }
    std::optional<QList<PluginServer>> rows;
    try {
        rows = co_await PluginCalls(captured).listServers();
    } catch (...) {
        co_return;
    }
    if (self && isCurrentBackend(captured))
        applyServers(rows);
}

void PluginsModel::applyServers(const std::optional<QList<PluginServer>>& rows)
{
    if (!rows)
        return;
    setServers(*rows);
    // A sign-in waiting in the browser is over once one account of its
    // server shows connected.
    QHash<QString, Flow> flows = m_flows;
    for (auto it = m_flows.cbegin(); it != m_flows.cend(); ++it) {
        for (const PluginServer& row : m_servers) {
            if (row.status == u"connected" && Plugins::compactKey(row.serverIdentifier) == it.key()) {
                flows.remove(it.key());
                break;
            }
        }
    }
    setFlows(flows);
}

QCoro::Task<> PluginsModel::reloadPlugins()
{
    QPointer<PluginsModel> self(this);
    std::shared_ptr<AgentBackend> captured;
    try {
        captured = requireBackend();
    } catch (...) {
        co_return;
    }
    QList<EffectivePlugin> plugins;
    try {
        plugins = co_await PluginCalls(captured).listEffectivePlugins();
    } catch (...) {
        co_return;
    }
    if (self && isCurrentBackend(captured))
        setPlugins(plugins);
}

QCoro::Task<> PluginsModel::loadSkills(std::optional<QString> agentId)
{
    if (!agentId) {
        setSkills({});
        co_return;
    }
    QPointer<PluginsModel> self(this);
    std::shared_ptr<AgentBackend> captured;
    try {
        captured = requireBackend();
    } catch (...) {
        co_return;
    }
    QList<AgentSkill> skills;
    try {
        skills = co_await PluginCalls(captured).getAgentWorkflows(*agentId);
    } catch (...) {
        co_return;
    }
    if (self && isCurrentBackend(captured))
        setSkills(skills);
}

QCoro::Task<> PluginsModel::loadAuthBlocked()
{
    QPointer<PluginsModel> self(this);
    std::shared_ptr<AgentBackend> captured;
    try {
        captured = requireBackend();
    } catch (...) {
        co_return;
    }
    QStringList names;
    try {
        names = co_await PluginCalls(captured).getPluginSyncStatus();
    } catch (...) {
        co_return;
    }
    if (self && isCurrentBackend(captured))
        setAuthBlocked(names);
}

QCoro::Task<> PluginsModel::syncAllSkills(std::shared_ptr<AgentBackend> captured)
{
    QPointer<PluginsModel> self(this);
    if (captured) {
        try {
            co_await PluginCalls(captured).syncPluginSkills();
        } catch (...) {
        }
    }
    if (self && isCurrentBackend(captured))
        co_await loadAuthBlocked();
}

QCoro::Task<> PluginsModel::listServerTools(QString serverId)
{
    QPointer<PluginsModel> self(this);
    std::shared_ptr<AgentBackend> captured;
    try {
        captured = requireBackend();
    } catch (...) {
        co_return;
    }
    QList<PluginTool> tools;
    try {
        tools = co_await PluginCalls(captured).listServerTools(serverId);
    } catch (...) {
        co_return;
    }
    if (!self || !isCurrentBackend(captured))
        co_return;
    QHash<QString, QList<PluginTool>> all = m_tools;
    all.insert(serverId, tools);
    setTools(all);
}

std::optional<QByteArray> PluginsModel::dataBytes(const QString& address)
{
    if (!address.startsWith(u"data:"))
        return std::nullopt;
    const qsizetype comma = address.indexOf(u',');
    if (comma < 0)
        return std::nullopt;
    const QString header = address.left(comma);
    const QString payload = address.mid(comma + 1);
    if (header.contains(u";base64")) {
        QByteArray::FromBase64Result decoded =
            QByteArray::fromBase64Encoding(payload.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded || payload.size() % 4 != 0)
            return std::nullopt;
        return std::move(decoded.decoded);
    }
    return pluginsModelPercentDecoded(payload).value_or(payload.toUtf8());
}

QImage PluginsModel::decodeLogo(const QByteArray& bytes)
{
    if (bytes.isEmpty() || bytes.size() > maxLogoBytes)
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    const QByteArray format = QImageReader::imageFormat(&buffer);
    // A raster picture goes through the pictures' one decoder; a logo drawn
    // as an SVG is drawn here.
    if (!format.isEmpty() && format != "svg" && format != "svgz")
        return Pictures::decode(bytes).value_or(QImage());
    QSvgRenderer svg(bytes);
    if (!svg.isValid())
        return {};
    QSize size = svg.defaultSize();
    if (size.isEmpty())
        size = QSize(64, 64);
    if (qint64(size.width()) * size.height() > maxLogoPixels)
        return {};
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    svg.render(&painter);
    return image;
}

QCoro::Task<> PluginsModel::loadLogo(QString source)
{
    if (m_logos.contains(source) || m_logoReads.contains(source))
        co_return;
    // Asked for once for the model's life, whatever comes of it.
    m_logoReads.insert(source);
    QPointer<PluginsModel> self(this);
    std::shared_ptr<AgentBackend> captured;
    try {
        captured = requireBackend();
    } catch (...) {
        co_return;
    }
    std::optional<QString> text;
    try {
        text = co_await PluginCalls(captured).resolvePluginLogo(source);
    } catch (...) {
        co_return;
    }
    if (!text)
        co_return;
    std::optional<QByteArray> bytes = dataBytes(*text);
    if (!bytes || bytes->size() > maxLogoBytes)
        co_return;
    const QImage image = co_await pluginsModelDecodeOffThread(std::move(*bytes));
    if (!self || image.isNull())
        co_return;
    m_logos.insert(source, image);
    Q_EMIT logosChanged();
}

// --- Sign-ins ------------------------------------------------------------------------------

QString PluginsModel::flowKey(const PluginServer& server, const QString& accountKey) const
{
    for (const PluginServer& row : Plugins::serverAccounts(m_servers, server.id)) {
        if (row.accountKey == accountKey)
            return Plugins::compactKey(row.serverIdentifier);
    }
    if (accountKey == PluginServer::defaultAccountKey())
        return Plugins::compactKey(server.rowServerIdentifier);
    return Plugins::compactKey(server.rowServerIdentifier + QStringLiteral("--") + accountKey);
}

PluginsModel::SignInState PluginsModel::flowState(const PluginServer& server, const QString& accountKey) const
{
    const auto it = m_flows.constFind(flowKey(server, accountKey));
    if (it == m_flows.cend())
        return SignInState::none;
    return it->timedOut ? SignInState::timedOut : SignInState::waiting;
}

std::optional<PluginServer> PluginsModel::installedServer(const PluginEntry& entry) const
{
    const QList<PluginServer> unique = Plugins::uniqueServers(m_servers);
    const Plugins::Installed state =
        Plugins::installed(entry, unique, Plugins::teamServersByName(unique), pluginsById());
    if (state.server)
        return state.server;
    for (const PluginServer& row : m_servers) {
        if (row.pluginId && *row.pluginId == entry.id)
            return row;
    }
    return std::nullopt;
}

QCoro::Task<> PluginsModel::spaceOpenings()
{
    // Two pages handed to the browser at once confuse it; the second waits.
    if (m_lastOpen.isValid()) {
        const qint64 wait = openingSpacing.count() - m_lastOpen.msecsTo(m_clock.now());
        if (wait > 0) {
            QPointer<PluginsModel> self(this);
            try {
                co_await m_sleeper.sleep(std::chrono::milliseconds(wait));
            } catch (...) {
            }
            if (!self)
                co_return;
        }
    }
    m_lastOpen = m_clock.now();
}

void PluginsModel::scheduleFlowTimeout(const QString& key, const QDateTime& openedAt)
{
    runDetached(flowTimeoutFor(this, &m_sleeper, key, openedAt));
}

QCoro::Task<> PluginsModel::flowTimeoutFor(QPointer<PluginsModel> self, Sleeper* sleeper, QString key,
                                           QDateTime openedAt)
{
    try {
        co_await sleeper->sleep(flowTimeout);
    } catch (...) {
    }
    // Only the latest opening's time-out counts.
    if (!self || !self->m_flows.contains(key) || self->m_flows.value(key).openedAt != openedAt)
        co_return;
    QHash<QString, Flow> flows = self->m_flows;
    flows[key].timedOut = true;
    self->setFlows(flows);
}

QCoro::Task<> PluginsModel::signInAccountFor(QPointer<PluginsModel> self, PluginServer server, QString accountKey)
{
    if (self)
        co_await self->signInAccount(std::move(server), std::move(accountKey));
}

QCoro::Task<> PluginsModel::startAccountSignInFor(QPointer<PluginsModel> self, PluginServer server,
                                                  QString accountKey, QString key)
{
    if (self)
        co_await self->startAccountSignIn(std::move(server), std::move(accountKey), std::move(key));
}

QCoro::Task<> PluginsModel::reopenFor(QPointer<PluginsModel> self, QUrl url, PluginServer server, QString accountKey)
{
    if (self)
        co_await self->runSignIn(std::move(url), server.name, server.id, std::move(accountKey));
}

QCoro::Task<> PluginsModel::addEntryFor(QPointer<PluginsModel> self, PluginEntry entry,
                                        std::optional<QString> agentId)
{
    if (self)
        co_await self->addEntry(std::move(entry), std::move(agentId));
}

QCoro::Task<> PluginsModel::removeServerRowsFor(QPointer<PluginsModel> self, QString serverId, PluginServer row,
                                                std::optional<QString> agentId)
{
    if (self)
        co_await self->removeServerRows(std::move(serverId), std::move(row), std::move(agentId));
}

void PluginsModel::connectAccount(const PluginServer& server, const QString& accountKey)
{
    const QString key = flowKey(server, accountKey);
    if (const auto it = m_flows.constFind(key); it != m_flows.cend() && !it->timedOut) {
        // A sign-in still waiting is reopened, without asking again.
        runDetached(signInAccount(server, accountKey));
        return;
    }
    if (!m_connector)
        return;
    QPointer<PluginsModel> self(this);
    m_connector->askConsent(server.name, m_store,
                            [self, server, accountKey] { return signInAccountFor(self, server, accountKey); });
}

QCoro::Task<> PluginsModel::signInAccount(PluginServer server, QString accountKey)
{
    const QString key = flowKey(server, accountKey);
    if (const auto it = m_flows.constFind(key); it != m_flows.cend() && !it->timedOut) {
        QHash<QString, Flow> flows = m_flows;
        flows[key].openedAt = m_clock.now();
        setFlows(flows);
        const QDateTime openedAt = m_flows.contains(key) ? m_flows.value(key).openedAt : m_clock.now();
        scheduleFlowTimeout(key, openedAt);
        const QUrl url = m_flows.value(key).url;
        QPointer<PluginsModel> self(this);
        co_await spaceOpenings();
        if (!self)
            co_return;
        // Nobody reads how a reopened sign-in ends.
        runDetached(reopenFor(self, url, server, accountKey));
        co_return;
    }
    clearNotice();
    QPointer<PluginsModel> self(this);
    const std::function<QCoro::Task<>()> body = [self, server, accountKey, key] {
        return startAccountSignInFor(self, server, accountKey, key);
    };
    co_await whileBusy(body);
}

QCoro::Task<> PluginsModel::startAccountSignIn(PluginServer server, QString accountKey, QString key)
{
    QPointer<PluginsModel> self(this);
    const std::shared_ptr<AgentBackend> captured = requireBackend();
    const JSON answer = co_await PluginCalls(captured).authenticateServer(server.id, accountKey);
    if (!self || !isCurrentBackend(captured))
        co_return;
    const QString status = pluginsModelText(answer, u"status").value_or(QString());
    const std::optional<QUrl> url = PluginCalls::authorizationUrl(answer);
    if (status == u"started" && url) {
        QHash<QString, Flow> flows = m_flows;
        const QDateTime openedAt = m_clock.now();
        flows.insert(key, Flow{*url, openedAt, false});
        setFlows(flows);
        scheduleFlowTimeout(key, openedAt);
        runDetached(openAccountFlow(*url, server, accountKey, captured));
    } else if (status == u"already-authenticated") {
        showConnectNotice(Connecting::connectedNotice(server.name, 0, std::nullopt));
    } else {
        // A "started" answer whose address may not reach the browser opens
        // nothing and says so.
        showNotice(Plugins::authNotice(status, pluginsModelText(answer, u"message")));
    }
    co_await reloadServers();
}

QCoro::Task<> PluginsModel::openAccountFlow(QUrl url, PluginServer server, QString accountKey,
                                            std::shared_ptr<AgentBackend> captured)
{
    QPointer<PluginsModel> self(this);
    co_await spaceOpenings();
    if (!self)
        co_return;
    const SignInEnd end = co_await runSignIn(url, server.name, server.id, accountKey);
    if (!self || !isCurrentBackend(captured))
        co_return;
    switch (end) {
    case SignInEnd::connected:
        showConnectNotice(Connecting::connectedNotice(server.name, 0, std::nullopt));
        break;
    case SignInEnd::cancelled:
        showConnectNotice(Connecting::notConnectedText(server.name));
        break;
    case SignInEnd::unconfirmed:
        showConnectNotice(Connecting::finishingText(server.name));
        break;
    case SignInEnd::replaced:
        break;
    }
}

QCoro::Task<SignInEnd> PluginsModel::runSignIn(QUrl url, QString, QString serverId, QString accountKey)
{
    QPointer<DesktopConnector> connector = m_connector;
    if (!connector)
        co_return SignInEnd::unconfirmed;
    QPointer<PluginsModel> self(this);
    DesktopConnector::Check check = [self, serverId, accountKey]() -> QCoro::Task<bool> {
        return checkConnected(self, serverId, accountKey);
    };
    co_return co_await connector->openSignIn(url, serverId, m_store, std::move(check));
}

QCoro::Task<bool> PluginsModel::checkConnected(QPointer<PluginsModel> model, QString serverId, QString accountKey)
{
    if (!model)
        co_return true;
    co_await model->reloadServers();
    if (!model)
        co_return true;
    for (const PluginServer& row : Plugins::serverAccounts(model->m_servers, serverId)) {
        if (row.accountKey == accountKey)
            co_return row.status == u"connected";
    }
    co_return false;
}

QCoro::Task<> PluginsModel::signInEntry(PluginEntry entry, bool removeOnCancel, std::optional<QString> agentId)
{
    QPointer<PluginsModel> self(this);
    const QString name = entry.displayName;
    const QString account = PluginServer::defaultAccountKey();
    const std::shared_ptr<AgentBackend> captured = requireBackend();
    std::optional<QString> vendorId;
    try {
        vendorId = co_await PluginCalls(captured).vendorServerIdForPlugin(entry.id);
    } catch (...) {
    }
    if (!self || !isCurrentBackend(captured))
        co_return;

    std::optional<PluginServer> found;
    if (vendorId) {
        for (const PluginServer& row : m_servers) {
            if (row.id == *vendorId) {
                found = row;
                break;
            }
        }
    }
    if (!found) {
        for (const PluginServer& row : m_servers) {
            if (row.pluginId && *row.pluginId == entry.id) {
                found = row;
                break;
            }
        }
    }
    std::optional<QString> target;
    if (vendorId) {
        if (!found || found->status != u"connected")
            target = vendorId;
    } else if (found && found->status == u"needsAuth") {
        target = found->id;
    }

    if (!target) {
        // Nothing to sign in: the skills come along and the add is told.
        const Resync resync = co_await resyncPluginSkills(entry, agentId);
        if (!self || !isCurrentBackend(captured))
            co_return;
        if (found && found->status == u"connected")
            showConnectNotice(Connecting::connectedNotice(name, resync.count.value_or(0), resync.failure));
        else
            showNotice(Plugins::addedNotice(name, resync.count.value_or(0), {}, resync.failure));
        co_return;
    }

    JSON answer;
    std::exception_ptr failure;
    try {
        answer = co_await PluginCalls(captured).authenticateServer(*target, account);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !isCurrentBackend(captured))
        co_return;
    if (failure) {
        if (removeOnCancel) {
            co_await dropUnconnectedPlugin(entry, *target);
            if (!self || !isCurrentBackend(captured))
                co_return;
        }
        showNotice(pluginsModelError(Connecting::failureText(name, failureWording(failure))));
        co_return;
    }
    if (pluginsModelText(answer, u"status") == QStringLiteral("already-authenticated")) {
        co_await reloadServers();
        if (!self || !isCurrentBackend(captured))
            co_return;
        const Resync resync = co_await resyncPluginSkills(entry, agentId);
        if (!self || !isCurrentBackend(captured))
            co_return;
        showConnectNotice(Connecting::connectedNotice(name, resync.count.value_or(0), resync.failure));
        co_return;
    }
    const std::optional<QUrl> url = PluginCalls::authorizationUrl(answer);
    if (!url) {
        if (removeOnCancel) {
            co_await dropUnconnectedPlugin(entry, *target);
            if (!self || !isCurrentBackend(captured))
                co_return;
        }
        showNotice(pluginsModelError(Connecting::failureText(name, pluginsModelText(answer, u"message"))));
        co_return;
    }
    co_await spaceOpenings();
    if (!self)
        co_return;
    const SignInEnd end = co_await runSignIn(*url, name, *target, account);
    if (!self || !isCurrentBackend(captured))
        co_return;
    switch (end) {
    case SignInEnd::connected: {
        const Resync resync = co_await resyncPluginSkills(entry, agentId);
        if (self && isCurrentBackend(captured))
            showConnectNotice(Connecting::connectedNotice(name, resync.count.value_or(0), resync.failure));
        break;
    }
    case SignInEnd::cancelled:
        if (removeOnCancel)
            co_await dropUnconnectedPlugin(entry, *target);
        if (self && isCurrentBackend(captured))
            showConnectNotice(Connecting::notConnectedText(name));
        break;
    case SignInEnd::unconfirmed:
        showConnectNotice(Connecting::finishingText(name));
        break;
    case SignInEnd::replaced:
        break;
    }
}

QCoro::Task<> PluginsModel::dropUnconnectedPlugin(PluginEntry entry, QString serverId)
{
    QPointer<PluginsModel> self(this);
    std::shared_ptr<AgentBackend> captured;
    try {
        captured = requireBackend();
    } catch (...) {
        co_return;
    }
    co_await reloadServers();
    if (!self || !isCurrentBackend(captured))
        co_return;
    // An account connected after all: the plugin stays.
    for (const PluginServer& row : Plugins::serverAccounts(m_servers, serverId)) {
        if (row.status == u"connected")
            co_return;
    }
    PluginCalls::Removal removal;
    try {
        removal = co_await PluginCalls(captured).uninstallPlugin(entry.id);
    } catch (...) {
        co_return;
    }
    if (!self || !isCurrentBackend(captured))
        co_return;
    applyServers(removal.servers);
    co_await reloadPlugins();
    if (!self || !isCurrentBackend(captured))
        co_return;
    if (QPointer<AppStore> store = m_store)
        co_await store->loadApps(true);
}

void PluginsModel::showConnectNotice(const ConnectNotice& notice)
{
    showNotice(pluginsModelNotice(notice));
}

// --- Adding, setting up, removing ----------------------------------------------------------

void PluginsModel::connectEntry(const PluginEntry& entry, const std::optional<QString>& agentId)
{
    if (m_store ? m_store->isAppComingSoon(entry.id) : AppsComingSoon::contains(AppsComingSoon::ids(), entry.id))
        return;
    QPointer<PluginsModel> self(this);
    if (!entry.connectorList().isEmpty() && m_connector) {
        m_connector->askConsent(entry.displayName, m_store,
                                [self, entry, agentId] { return addEntryFor(self, entry, agentId); });
        return;
    }
    if (entry.connectorList().isEmpty())
        runDetached(addEntry(entry, agentId));
}

QCoro::Task<> PluginsModel::addEntry(PluginEntry entry, std::optional<QString> agentId)
{
    QPointer<PluginsModel> self(this);
    clearNotice();
    const QHash<QString, EffectivePlugin> byId = pluginsById();
    const bool teamVariables = byId.contains(entry.id) && byId.value(entry.id).hasTeamConfiguredVariables;
    std::shared_ptr<AgentBackend> captured;
    try {
        captured = requireBackend();
    } catch (...) {
    }

    if (!entry.connectorList().isEmpty()) {
        if (Plugins::needsSetup(entry, teamVariables)) {
            // The form comes first; saving it goes on with the add.
            setSetup(Setup{entry.id, false});
            QList<Page> path = m_path;
            path.append(Page{Page::Kind::setup, entry.id});
            setPath(path);
            co_return;
        }
        setAdding(entry.id);
        const QList<PluginServer> unique = Plugins::uniqueServers(m_servers);
        const bool wasInstalled =
            Plugins::installed(entry, unique, Plugins::teamServersByName(unique), byId).isInstalled;
        const bool installed = co_await install(entry.id, {}, teamVariables);
        if (!self)
            co_return;
        if (installed && isCurrentBackend(captured)) {
            try {
                co_await signInEntry(entry, !wasInstalled, agentId);
            } catch (...) {
            }
            if (!self)
                co_return;
        }
        setAdding(std::nullopt);
        co_return;
    }

    // A plugin of skills alone: the skills belong to an agent.
    if (!agentId) {
        showNotice(Plugins::noAgentNotice());
        co_return;
    }
    setAdding(entry.id);
    const bool installed = co_await install(entry.id, {}, teamVariables);
    if (!self)
        co_return;
    if (installed && isCurrentBackend(captured)) {
        const Resync resync = co_await resyncPluginSkills(entry, agentId);
        if (!self)
            co_return;
        if (isCurrentBackend(captured)) {
            if (resync.failure)
                showNotice(Plugins::skillsSyncFailedNotice(entry.displayName, *resync.failure));
            else
                showNotice(Plugins::skillsAddedNotice(entry.displayName, resync.count.value_or(0)));
        }
    }
    setAdding(std::nullopt);
}

QCoro::Task<bool> PluginsModel::install(QString entryId, QHash<QString, QString> values, bool teamConfiguredVariables)
{
    QPointer<PluginsModel> self(this);
    addBusy(1);
    std::shared_ptr<AgentBackend> captured = m_store ? m_store->backend() : nullptr;
    std::optional<QList<PluginServer>> rows;
    std::exception_ptr failure;
    try {
        rows = co_await PluginCalls(requireBackend(captured)).installEntry(entryId, values, teamConfiguredVariables);
    } catch (...) {
        failure = std::current_exception();
    }
    // The values (secrets among them) went with the call and are kept nowhere.
    values.clear();
    if (!self)
        co_return false;
    if (failure) {
        if (isCurrentBackend(captured))
            showNotice(pluginsModelError(failureWording(failure)));
        addBusy(-1);
        co_return false;
    }
    if (!isCurrentBackend(captured)) {
        addBusy(-1);
        co_return false;
    }
    applyServers(rows);
    co_await reloadPlugins();
    if (!self)
        co_return false;
    addBusy(-1);
    co_return true;
}

void PluginsModel::editSetup(const PluginEntry& entry)
{
    if (!entry.hasSetupFields())
        return;
    clearNotice();
    setSetup(Setup{entry.id, true});
    QList<Page> path = m_path;
    path.append(Page{Page::Kind::setup, entry.id});
    setPath(path);
}

void PluginsModel::dropSetupPage(const QString& entryId)
{
    setSetup(std::nullopt);
    if (!m_path.isEmpty() && m_path.constLast() == Page{Page::Kind::setup, entryId}) {
        QList<Page> path = m_path;
        path.removeLast();
        setPath(path);
    }
}

QCoro::Task<> PluginsModel::saveSetup(QHash<QString, QString> values, std::optional<QString> agentId)
{
    if (!m_setup)
        co_return;
    QPointer<PluginsModel> self(this);
    const Setup setup = *m_setup;
    std::optional<PluginEntry> entry;
    for (const PluginEntry& candidate : m_catalog) {
        if (candidate.id == setup.entryId) {
            entry = candidate;
            break;
        }
    }
    const QString name = entry ? entry->displayName : pluginsModelFallbackName();
    clearNotice();
    std::shared_ptr<AgentBackend> captured = m_store ? m_store->backend() : nullptr;
    addBusy(1);
    bool installed = false;
    std::exception_ptr failure;
    try {
        co_await submitSetup(std::move(values), setup.editing, setup.entryId, name, captured, &installed);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure && isCurrentBackend(captured))
        showNotice(pluginsModelError(failureWording(failure)));
    addBusy(-1);
    if (!installed || !isCurrentBackend(captured))
        co_return;
    if (entry) {
        try {
            co_await signInEntry(*entry, false, agentId);
        } catch (...) {
        }
    } else {
        showNotice(Plugins::Notice{false, L10n::string("Added %1").arg(name)});
    }
}

QCoro::Task<> PluginsModel::submitSetup(QHash<QString, QString> values, bool editing, QString entryId, QString name,
                                        std::shared_ptr<AgentBackend> captured, bool* installed)
{
    QPointer<PluginsModel> self(this);
    if (editing) {
        co_await PluginCalls(requireBackend(captured)).updatePluginInstall(entryId, std::move(values));
        if (!self || !isCurrentBackend(captured))
            co_return;
        showNotice(Plugins::setupSavedNotice(name));
        dropSetupPage(entryId);
        co_return;
    }
    const bool done = co_await install(entryId, std::move(values), false);
    if (!self || !done || !isCurrentBackend(captured))
        co_return;
    *installed = true;
    dropSetupPage(entryId);
}

QCoro::Task<> PluginsModel::removeServer(QString serverId, std::optional<QString> agentId)
{
    std::optional<PluginServer> row;
    for (const PluginServer& candidate : Plugins::uniqueServers(m_servers)) {
        if (candidate.id == serverId) {
            row = candidate;
            break;
        }
    }
    if (!row)
        co_return;
    clearNotice();
    QPointer<PluginsModel> self(this);
    const std::function<QCoro::Task<>()> body = [self, serverId, row = *row, agentId] {
        return removeServerRowsFor(self, serverId, row, agentId);
    };
    co_await whileBusy(body);
}

QCoro::Task<> PluginsModel::removeServerRows(QString serverId, PluginServer row, std::optional<QString> agentId)
{
    QPointer<PluginsModel> self(this);
    const std::shared_ptr<AgentBackend> captured = requireBackend();
    const PluginCalls::Removal removal = co_await PluginCalls(captured).removeServer(serverId);
    if (!self || !isCurrentBackend(captured))
        co_return;
    applyServers(removal.servers);
    showNotice(Plugins::removalNotice(row.name, removal.removed, removal.reason));
    const std::optional<PluginEntry> entry = Plugins::catalogEntry(row, m_catalog);
    const bool teamServer = removal.reason == QStringLiteral("team-server");
    if (entry && (removal.removed || teamServer)) {
        // The team keeps the server, but the agent's copies of its skills go.
        co_await cleanUpSkills(*entry, agentId, captured);
        co_return;
    }
    if (removal.removed && !entry && !m_path.isEmpty()
        && m_path.constLast() == Page{Page::Kind::installed, serverId}) {
        QList<Page> path = m_path;
        path.removeLast();
        setPath(path);
    }
}

QCoro::Task<> PluginsModel::uninstallPlugin(QString pluginId, std::optional<QString> agentId)
{
    QPointer<PluginsModel> self(this);
    std::optional<PluginEntry> entry;
    for (const PluginEntry& candidate : m_catalog) {
        if (candidate.id == pluginId) {
            entry = candidate;
            break;
        }
    }
    QString name = pluginsModelFallbackName();
    if (entry)
        name = entry->displayName;
    else if (const QHash<QString, EffectivePlugin> byId = pluginsById(); byId.contains(pluginId))
        name = byId.value(pluginId).displayName.value_or(name);
    clearNotice();
    addBusy(1);
    std::shared_ptr<AgentBackend> captured = m_store ? m_store->backend() : nullptr;
    std::exception_ptr failure;
    try {
        co_await uninstallPluginNow(pluginId, name, entry, agentId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure && isCurrentBackend(captured))
        showNotice(pluginsModelError(failureWording(failure)));
    addBusy(-1);
}

QCoro::Task<> PluginsModel::uninstallPluginNow(QString pluginId, QString name, std::optional<PluginEntry> entry,
                                               std::optional<QString> agentId)
{
    QPointer<PluginsModel> self(this);
    const std::shared_ptr<AgentBackend> captured = requireBackend();
    const PluginCalls::Removal removal = co_await PluginCalls(captured).uninstallPlugin(pluginId);
    if (!self || !isCurrentBackend(captured))
        co_return;
    applyServers(removal.servers);
    co_await reloadPlugins();
    if (!self || !isCurrentBackend(captured))
        co_return;
    showNotice(Plugins::removalNotice(name, removal.removed, removal.reason));
    if (entry && (removal.removed || removal.reason == QStringLiteral("team-server")))
        co_await cleanUpSkills(*entry, agentId, captured);
}

QCoro::Task<> PluginsModel::cleanUpSkills(PluginEntry entry, std::optional<QString> agentId,
                                          std::shared_ptr<AgentBackend> captured)
{
    QPointer<PluginsModel> self(this);
    if (const std::shared_ptr<AgentBackend> now = m_store ? m_store->backend() : nullptr) {
        try {
            co_await PluginCalls(now).deletePluginWorkflows(entry, m_skills, agentId);
        } catch (...) {
        }
    }
    if (!self || !isCurrentBackend(captured) || !captured)
        co_return;
    try {
        co_await PluginCalls(captured).syncPluginSkills();
    } catch (...) {
    }
    if (self && isCurrentBackend(captured))
        co_await loadSkills(agentId);
}

// --- Switches and skills -------------------------------------------------------------------

QCoro::Task<> PluginsModel::toggleTool(PluginTool tool, QString serverId)
{
    QPointer<PluginsModel> self(this);
    if (m_tools.contains(serverId)) {
        QHash<QString, QList<PluginTool>> all = m_tools;
        QList<PluginTool>& list = all[serverId];
        for (PluginTool& candidate : list) {
            if (candidate.name == tool.name) {
                // The switch moves at once; a refusal moves it back.
                candidate.isDisabled = !candidate.isDisabled;
                setTools(all);
                break;
            }
        }
    }
    std::shared_ptr<AgentBackend> captured = m_store ? m_store->backend() : nullptr;
    QList<PluginTool> answer;
    std::exception_ptr failure;
    try {
        answer = co_await PluginCalls(requireBackend(captured)).toggleMcpToolDisabled(tool.name, serverId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !isCurrentBackend(captured))
        co_return;
    if (failure) {
        QHash<QString, QString> failures = m_toolFailures;
        failures.insert(serverId, failureWording(failure));
        setToolFailures(failures);
        co_await listServerTools(serverId);
        co_return;
    }
    QHash<QString, QList<PluginTool>> all = m_tools;
    all.insert(serverId, answer);
    setTools(all);
    QHash<QString, QString> failures = m_toolFailures;
    failures.remove(serverId);
    setToolFailures(failures);
    co_await reloadServers();
}

QCoro::Task<> PluginsModel::setSkillEnabled(AgentSkill skill, std::optional<QString> agentId)
{
    if (!agentId)
        co_return;
    QPointer<PluginsModel> self(this);
    std::shared_ptr<AgentBackend> captured;
    try {
        captured = requireBackend();
    } catch (...) {
        co_return;
    }
    QList<AgentSkill> skills;
    try {
        skills = co_await PluginCalls(captured).setAgentWorkflowEnabled(skill, !skill.isEnabledForAgent, *agentId);
    } catch (...) {
        co_return;
    }
    if (self && isCurrentBackend(captured))
        setSkills(skills);
}

QCoro::Task<> PluginsModel::deleteSkill(AgentSkill skill, QString agentId)
{
    QPointer<PluginsModel> self(this);
    clearNotice();
    std::shared_ptr<AgentBackend> captured = m_store ? m_store->backend() : nullptr;
    if (!captured) {
        try {
            requireBackend(captured);
        } catch (...) {
            showNotice(pluginsModelError(failureWording(std::current_exception())));
        }
        co_return;
    }
    std::optional<QList<AgentSkill>> skills;
    std::exception_ptr failure;
    try {
        skills = co_await PluginCalls(captured).deleteAgentWorkflow(skill.id, agentId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !isCurrentBackend(captured))
        co_return;
    if (failure) {
        showNotice(pluginsModelError(failureWording(failure)));
        co_return;
    }
    if (skills)
        setSkills(*skills);
    showNotice(Plugins::skillDeletedNotice(skill.name));
    if (!m_path.isEmpty() && m_path.constLast() == Page{Page::Kind::skill, skill.id}) {
        QList<Page> path = m_path;
        path.removeLast();
        setPath(path);
    }
}

QCoro::Task<> PluginsModel::saveSkill(AgentSkill skill, QString name, QString description, QString body,
                                      QString agentId)
{
    QPointer<PluginsModel> self(this);
    clearNotice();
    const QString trimmed = name.trimmed();
    std::shared_ptr<AgentBackend> captured = m_store ? m_store->backend() : nullptr;
    if (!captured) {
        try {
            requireBackend(captured);
        } catch (...) {
            showNotice(pluginsModelError(failureWording(std::current_exception())));
        }
        co_return;
    }
    std::optional<QList<AgentSkill>> skills;
    std::exception_ptr failure;
    try {
        skills = co_await PluginCalls(captured).updateAgentWorkflow(skill, trimmed, description.trimmed(), body,
                                                                    agentId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !isCurrentBackend(captured))
        co_return;
    if (failure) {
        showNotice(pluginsModelError(failureWording(failure)));
        co_return;
    }
    if (skills)
        setSkills(*skills);
    showNotice(Plugins::skillSavedNotice(trimmed));
}

QCoro::Task<std::optional<QString>> PluginsModel::fixWithAgent()
{
    QPointer<AppStore> store = m_store;
    if (m_launchingFix || !store)
        co_return std::nullopt;
    if (const std::optional<Agent> agent = PluginCalls::findSetupAgent(store->agents()))
        co_return agent->id;
    if (store->isLoading())
        co_return std::nullopt;
    QPointer<PluginsModel> self(this);
    setLaunchingFix(true);
    PluginsModelSetupStore setupStore(*store);
    const PluginCalls::SetupStart start = co_await PluginCalls::startSetupAgent(setupStore);
    if (!self)
        co_return start.agentId;
    if (start.problem)
        showNotice(Plugins::agentStartFailedNotice(*start.problem));
    setLaunchingFix(false);
    co_return start.agentId;
}

QCoro::Task<> PluginsModel::whileBusy(const std::function<QCoro::Task<>()>& body)
{
    QPointer<PluginsModel> self(this);
    addBusy(1);
    std::shared_ptr<AgentBackend> captured = m_store ? m_store->backend() : nullptr;
    std::exception_ptr failure;
    try {
        co_await body();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure && isCurrentBackend(captured))
        showNotice(pluginsModelError(failureWording(failure)));
    addBusy(-1);
}

QCoro::Task<PluginsModel::Resync> PluginsModel::resyncPluginSkills(PluginEntry entry, std::optional<QString> agentId)
{
    QPointer<PluginsModel> self(this);
    std::shared_ptr<AgentBackend> captured = m_store ? m_store->backend() : nullptr;
    if (captured) {
        try {
            co_await PluginCalls(captured).deletePluginWorkflows(entry, m_skills, agentId);
        } catch (...) {
        }
    }
    if (!self || !isCurrentBackend(captured))
        co_return Resync{};
    addBusy(1);
    qint64 count = 0;
    std::exception_ptr failure;
    try {
        count = co_await PluginCalls(requireBackend(captured)).syncPluginSkills(entry.id);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return Resync{};
    if (failure) {
        addBusy(-1);
        co_return Resync{std::nullopt, failureWording(failure)};
    }
    if (isCurrentBackend(captured)) {
        co_await loadAuthBlocked();
        if (self && isCurrentBackend(captured))
            co_await loadSkills(agentId);
    }
    if (self)
        addBusy(-1);
    co_return Resync{count, std::nullopt};
}

} // namespace pelmar
