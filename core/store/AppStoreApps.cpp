// Connected apps: the server rows, the catalogue and the coming-soon list,
// connecting an app and undoing an unfinished connection, the server and
// tool operations, listener integrations and app accounts.

#include "core/agents/PlainWords.h"
#include "core/backend/AgentBackend.h"
#include "core/base/Clock.h"
#include "core/cache/SavedChats.h"
#include "core/common/AppLanguage.h"
#include "core/common/L10n.h"
#include "core/connectors/Connecting.h"
#include "core/store/AppStorePrivate.h"
#include "core/wire/JSONRead.h"

namespace pelmar {

namespace {

// Keeps the connected apps, the catalogue and the coming-soon list in step with the service, and
// runs the steps that connect, sign in, rename or remove an app. Reads go through desktopMcp or
// the backend's API, are decoded into lists and stored by setters that signal only real changes.
// Connecting finds or installs a server, asks it for a sign-in page and takes back an install of
// its own when no page comes. Operations that change servers, accounts or tools are followed by a
// fresh load. Code that resumes after a wait checks that the store still exists before using it.
template <typename T>
QList<T> decodedElements(const JSON::Array& elements)
{
    // An element that cannot be decoded is left out and the others are kept, so the result may be
    // shorter than the input.
    QList<T> list;
    for (const JSON& element : elements)
        if (std::optional<T> decoded = T::decode(element))
            list.append(std::move(*decoded));
    return list;
}

// The list of an answer that is a list itself or holds one under `key`.
JSON::Array listIn(const JSON& answer, QStringView key)
{
    if (const JSON::Array* array = answer.arrayPtr())
        return *array;
    return JSONRead::elements(answer, key);
}

// Builds the envelope the desktopMcp method takes: the action's name and its arguments as a
// positional list, so the order of the arguments matters.
JSON mcpParams(const QString& action, JSON::Array args)
{
    return JSON::object({{QStringLiteral("action"), action}, {QStringLiteral("args"), JSON(std::move(args))}});
}

} // namespace

// --- State -------------------------------------------------------------------------

void AppStorePrivate::setApps(QList<ConnectedApp> list)
{
    // Refreshes often bring the same rows, and an equal list ends here without a signal or a
    // touch.
    if (apps == list)
        return;
    apps = std::move(list);
    Q_EMIT q->appsChanged();
    touch(StoreChange::Apps);
}

// Both lists come from the same answer and are replaced together before the one signal, so a
// listener does not see a new list beside an old one.
void AppStorePrivate::setCatalog(QList<CatalogApp> list, QList<PluginEntry> entries)
{
    if (catalog == list && catalogEntries == entries)
        return;
    catalog = std::move(list);
    catalogEntries = std::move(entries);
    Q_EMIT q->catalogChanged();
    touch(StoreChange::Apps);
}

void AppStorePrivate::setAppsComingSoon(QSet<QString> ids)
{
    if (appsComingSoon == ids)
        return;
    appsComingSoon = std::move(ids);
    Q_EMIT q->appsComingSoonChanged();
    touch(StoreChange::Apps);
}

// These return references to the store's own containers, which the setters above overwrite. A
// caller that waits between reading and using one should take a copy first.
const QList<ConnectedApp>& AppStore::apps() const { return d->apps; }
const QList<CatalogApp>& AppStore::catalog() const { return d->catalog; }
const QList<PluginEntry>& AppStore::catalogEntries() const { return d->catalogEntries; }
const QSet<QString>& AppStore::appsComingSoon() const { return d->appsComingSoon; }

// --- Reads ----------------------------------------------------------------------------

QCoro::Task<JSON> AppStorePrivate::desktopMcp(std::shared_ptr<AgentBackend> backend, QString action,
                                              JSON::Array args, bool plain)
{
    const JSON params = mcpParams(action, std::move(args));
    if (plain) {
        auto call = backend->rpc(QStringLiteral("desktopMcp"), params);
        JSON answer = co_await std::move(call);
        co_return answer;
    }
    auto call = backend->rpcIfAwake(QStringLiteral("desktopMcp"), params);
    JSON answer = co_await std::move(call);
    co_return answer;
}

// A failed call ends as an empty result without a problem message, and refreshApps then keeps the
// rows it has.
QCoro::Task<std::optional<JSON>> AppStorePrivate::listServersAnswer(QPointer<AppStore> store, bool force)
{
    const std::shared_ptr<AgentBackend> backend = store ? store->d->backend : nullptr;
    if (!backend)
        co_return std::nullopt;
    try {
        auto call = desktopMcp(backend, QStringLiteral("listServers"), {}, force);
        JSON answer = co_await std::move(call);
        co_return answer;
    } catch (...) {
    }
    co_return std::nullopt;
}

// Reads the server rows on each call, but the catalogue and the coming-soon list only while the
// catalogue is not fresh. Force does not override that: it chooses the kind of call, and whether a
// failed shared read is tried again.
QCoro::Task<> AppStore::refreshApps(bool force)
{
    QPointer<AppStore> self(this);
    if (!d->backend)
        co_return;
    // Taken before any read starts, because a catalogue read sets the flag when it succeeds.
    const bool wasFresh = d->catalogFresh;
    // The three reads run at once; the catalogue's may be joined by others.
    auto servers = AppStorePrivate::listServersAnswer(self, force);
    std::optional<QCoro::Task<std::optional<QList<PluginEntry>>>> catalogue;
    std::optional<QCoro::Task<>> comingSoon;
    if (!wasFresh) {
        catalogue.emplace(loadCatalog(force));
        comingSoon.emplace(loadComingSoon());
    }
    const std::optional<JSON> answer = co_await std::move(servers);
    // Without an answer neither the rows nor the load time change. connectApp relies on that time
    // being unset to know that no rows were loaded yet.
    if (self && answer) {
        d->setApps(decodedElements<ConnectedApp>(listIn(*answer, u"servers")));
        d->appsLoadedAt = d->clock->now();
    }
    if (catalogue)
        co_await std::move(*catalogue);
    if (comingSoon)
        co_await std::move(*comingSoon);
}

// Lets callers share one running catalogue read. A forced caller that joined a read which came
// back empty goes on to start its own, since the shared one may have been the weaker, unforced
// kind.
QCoro::Task<std::optional<QList<PluginEntry>>> AppStore::loadCatalog(bool force)
{
    QPointer<AppStore> self(this);
    if (d->catalogRead) {
        // A copy is awaited, as the member can be reset or replaced by another caller during the
        // wait.
        const auto running = *d->catalogRead;
        std::optional<QList<PluginEntry>> shared = co_await running;
        if (!self || shared || !force)
            co_return shared;
    }
    const SharedTask<std::optional<QList<PluginEntry>>> read(AppStorePrivate::readCatalog(self, force));
    // A read that ended before its first wait is not left as running.
    if (!read.isFinished()) {
        // The number tells whether this read is still the latest. Say read 1 fails and a forced
        // caller starts read 2 before read 1's owner resumes: the owner compares 2 with 1 and
        // leaves read 2 registered.
        const qint64 number = ++d->catalogReads;
        d->catalogRead = read;
        std::optional<QList<PluginEntry>> result = co_await read;
        if (self && d->catalogReads == number)
            d->catalogRead.reset();
        co_return result;
    }
    std::optional<QList<PluginEntry>> result = co_await read;
    co_return result;
}

// Gives an empty result on failure and leaves the stored catalogue and its fresh mark untouched,
// so the next refresh tries again.
QCoro::Task<std::optional<QList<PluginEntry>>> AppStorePrivate::readCatalog(QPointer<AppStore> store, bool force)
{
    const std::shared_ptr<AgentBackend> backend = store ? store->d->backend : nullptr;
    if (!backend)
        co_return std::nullopt;
    JSON answer;
    try {
        const JSON language = JSON::object({{QStringLiteral("language"), AppLanguage::currentCode()}});
        auto call = desktopMcp(backend, QStringLiteral("getCatalog"), {language}, force);
        answer = co_await std::move(call);
    } catch (...) {
        co_return std::nullopt;
    }
    if (!store)
        co_return std::nullopt;
    // The fresh mark is set only after the live answer has been applied and offered for saving.
    store->applyCatalog(answer, true);
    store->d->catalogFresh = true;
    QList<PluginEntry> entries = store->d->catalogEntries;
    co_return entries;
}

// Decodes the same elements twice, into two types. An element may fit one and not the other, so
// the two lists need not match in length or position.
void AppStore::applyCatalog(const JSON& answer, bool save)
{
    const JSON::Array list = listIn(answer, u"plugins");
    d->setCatalog(decodedElements<CatalogApp>(list), decodedElements<PluginEntry>(list));
    // The raw answer is saved, not the decoded lists, together with the language it was asked for
    // in. An empty catalogue is not written, so it cannot replace a useful saved one.
    if (save && !list.isEmpty() && d->saved)
        d->saved->saveCatalog(answer, AppLanguage::currentCode());
}

void AppStorePrivate::restoreSavedCatalog(const std::optional<JSON>& answer)
{
    // A catalogue already in memory wins: a saved copy that arrives late must not cover a live
    // one.
    if (!saved || !catalog.isEmpty() || !catalogEntries.isEmpty())
        return;
    // Painted from the cache only: the first refresh still reads the live
    // catalogue.
    if (answer)
        q->applyCatalog(*answer, false);
}

QCoro::Task<> AppStore::loadComingSoon()
{
    QPointer<AppStore> self(this);
    const std::shared_ptr<AgentBackend> backend = d->backend;
    if (!backend)
        co_return;
    std::optional<QSet<QString>> ids;
    // A failed request leaves the ids empty, and the list already in use stays.
    try {
        auto call = backend->callAPI(QStringLiteral("apps"), std::nullopt, std::nullopt);
        const JSON answer = co_await std::move(call);
        ids = AppsComingSoon::parse(answer);
    } catch (...) {
    }
    if (self && ids)
        d->setAppsComingSoon(std::move(*ids));
}

// --- Questions -------------------------------------------------------------------------

std::optional<CatalogApp> AppStore::catalogApp(const QString& key) const
{
    // Title, name and id are compared without regard to case, and the first match in catalogue
    // order is returned as a copy.
    const QString wanted = key.toLower();
    for (const CatalogApp& app : std::as_const(d->catalog))
        if (app.title.toLower() == wanted || app.name.toLower() == wanted || app.id.toLower() == wanted)
            return app;
    return std::nullopt;
}

// A row counts when its status is exactly "connected" and either its name or its plugin matches.
// The plugin route finds a row under another name: with key "Mail" and a catalogue app "Mail" of
// id "mail-1", a row named "Office" with plugin id "mail-1" is a match.
bool AppStore::isAppConnected(const QString& key) const
{
    const QString wanted = key.toLower();
    const std::optional<CatalogApp> app = catalogApp(key);
    return std::any_of(d->apps.cbegin(), d->apps.cend(), [&](const ConnectedApp& row) {
        return row.status == u"connected"
            && (row.name.toLower() == wanted || (row.pluginId && app && app->id == *row.pluginId));
    });
}

// Tries the key itself first, so an app outside the catalogue can still be found. Then the
// catalogue entry is asked for its own flag, its id and, if it has one, its toolkit name.
bool AppStore::isAppComingSoon(const QString& key) const
{
    if (AppsComingSoon::contains(d->appsComingSoon, key))
        return true;
    const std::optional<CatalogApp> app = catalogApp(key);
    if (!app)
        return false;
    if (app->comingSoon || AppsComingSoon::contains(d->appsComingSoon, app->id))
        return true;
    return app->composioToolkit && AppsComingSoon::contains(d->appsComingSoon, *app->composioToolkit);
}

// --- Connecting --------------------------------------------------------------------------

QCoro::Task<std::optional<QUrl>> AppStorePrivate::authorizationURL(QPointer<AppStore> store, JSON answer,
                                                                   QString name)
{
    // Only a secure page goes to the browser; any other address counts as
    // none.
    if (const std::optional<QString> text = JSONRead::text(answer, u"authorizationUrl"))
        if (std::optional<QUrl> url = serviceAddress(*text))
            co_return url;
    // Being signed in already also gives no address, after the rows have been read again. The
    // caller has to look at the status itself to tell this from a failure, as connectApp does.
    if (JSONRead::hasText(answer, u"status", u"already-authenticated")) {
        if (store) {
            auto refresh = store->refreshApps(true);
            co_await std::move(refresh);
        }
        co_return std::nullopt;
    }
    // The problem is reported here, so callers must not report a missing address a second time.
    if (store)
        store->setProblem(Connecting::failureText(name, JSONRead::text(answer, u"message")));
    co_return std::nullopt;
}

// Takes back an install made for a connection that was not finished. The rows are read first
// because the sign-in may have been completed in the browser meanwhile, and a connected app must
// stay. A failed uninstall is not reported; the second read shows what the service really has.
QCoro::Task<> AppStorePrivate::removeAddedPlugin(QPointer<AppStore> store, QString pluginId, QString key)
{
    if (!store || !store->d->backend)
        co_return;
    auto before = store->refreshApps(true);
    co_await std::move(before);
    if (!store || store->isAppConnected(key))
        co_return;
    // The backend is fetched again, since it may have changed during the refresh.
    if (const std::shared_ptr<AgentBackend> backend = store->d->backend) {
        try {
            auto call = desktopMcp(backend, QStringLiteral("uninstallPlugin"), {pluginId});
            co_await std::move(call);
        } catch (...) {
        }
    }
    if (!store)
        co_return;
    auto after = store->refreshApps(true);
    co_await std::move(after);
}

namespace {

// Takes the backend and the id by value and does not use the store, so connectApp can drop the
// task and let it finish alone. Failure and an empty id both come back as no id.
QCoro::Task<std::optional<QString>> vendorServerId(std::shared_ptr<AgentBackend> backend, QString pluginId)
{
    try {
        auto call = AppStorePrivate::desktopMcp(backend, QStringLiteral("vendorServerIdForPlugin"), {pluginId});
        const JSON answer = co_await std::move(call);
        co_return answer.nonEmptyString();
    } catch (...) {
    }
    co_return std::nullopt;
}

} // namespace

// Ends in one of three outcomes: already connected, started with a page to open, or refused. An
// app without a row is installed first if the catalogue offers it, and that install is remembered
// so that a refusal can undo it.
QCoro::Task<ConnectOutcome> AppStore::connectApp(QString key)
{
    QPointer<AppStore> self(this);
    if (!d->backend)
        co_return ConnectOutcome::refused();
    // The lookups below need both the catalogue and the rows, so whatever was never loaded is
    // loaded before them.
    if (d->catalog.isEmpty() || !d->appsLoadedAt) {
        auto load = loadApps(true);
        co_await std::move(load);
        if (!self)
            co_return ConnectOutcome::refused();
    }
    const QString wanted = key.toLower();
    const std::optional<CatalogApp> offered = catalogApp(key);
    // Finds the row by name or through the catalogue entry's id. A row without a plugin id cannot
    // match by the second way, as an empty optional is not equal to a value.
    auto findRow = [&]() -> std::optional<ConnectedApp> {
        for (const ConnectedApp& row : std::as_const(d->apps))
            if (row.name.toLower() == wanted || (offered && row.pluginId == offered->id))
                return row;
        return std::nullopt;
    };
    std::optional<ConnectedApp> row = findRow();
    std::optional<QString> addedPlugin;

    if (!row && offered) {
        const std::shared_ptr<AgentBackend> backend = d->backend;
        if (!backend)
            co_return ConnectOutcome::refused();
        // The install and the vendor's server id are asked for together.
        auto install = AppStorePrivate::desktopMcp(
            backend, QStringLiteral("installEntry"), {JSON::object({{QStringLiteral("entryId"), offered->id}})});
        auto vendor = vendorServerId(backend, offered->id);
        JSON installed;
        try {
            installed = co_await std::move(install);
        } catch (...) {
            // The vendor's answer is not waited for: dropping its task
            // leaves it to end on its own.
            const QString reason = AppStorePrivate::errorText(std::current_exception());
            if (self)
                setProblem(L10n::string("Couldn't add %1: %2").arg(key, reason));
            co_return ConnectOutcome::refused();
        }
        if (!self)
            co_return ConnectOutcome::refused();
        // The install's own answer carries the new server rows, which saves a separate read.
        d->setApps(decodedElements<ConnectedApp>(JSONRead::elements(installed, u"servers")));
        d->appsLoadedAt = d->clock->now();
        const std::optional<QString> serverId = co_await std::move(vendor);
        if (!self)
            co_return ConnectOutcome::refused();
        // With the vendor's id a row is made up on the spot for the sign-in call and is not added
        // to the stored list. Its status is "needs-auth", so the check for connected rows further
        // down does not end the method early.
        if (serverId) {
            ConnectedApp made;
            made.serverId = *serverId;
            made.name = offered->title;
            made.serverIdentifier = offered->title;
            made.pluginId = offered->id;
            made.status = QStringLiteral("needs-auth");
            row = made;
        } else {
            row.reset();
            // Without a vendor id, the first freshly listed row of this plugin is taken.
            for (const ConnectedApp& candidate : std::as_const(d->apps))
                if (candidate.pluginId == offered->id) {
                    row = candidate;
                    break;
                }
        }
        // Set only when this call did the install. A plugin that was there before leaves it empty
        // and is therefore not removed on a refusal.
        addedPlugin = offered->id;
    }

    // Reached with no row when the app is neither set up nor in the catalogue, or when the install
    // brought no row to use.
    if (!row) {
        setProblem(L10n::string("%1 isn't in Pelmar's apps yet.").arg(key));
        co_return ConnectOutcome::refused();
    }
    if (row->status == u"connected")
        co_return ConnectOutcome::connected();

    // Fetched again, because the waits above may have seen the backend change.
    const std::shared_ptr<AgentBackend> backend = d->backend;
    if (!backend)
        co_return ConnectOutcome::refused();
    JSON answer;
    std::exception_ptr failure;
    try {
        auto call = AppStorePrivate::desktopMcp(backend, QStringLiteral("authenticateServer"),
                                                {row->serverId, row->accountKey, QStringLiteral("connector_card")});
        answer = co_await std::move(call);
    } catch (...) {
        // Kept for after the handler, since the undo further down has to wait and co_await is not
        // allowed in a catch block.
        failure = std::current_exception();
    }
    if (!self)
        co_return ConnectOutcome::refused();
    if (failure) {
        const QString reason = PlainWords::orFallback(AppStorePrivate::errorText(failure));
        setProblem(Connecting::failureText(key, reason));
    } else {
        // Reports its own problem when the answer holds no usable address, so this branch adds
        // none.
        auto reading = AppStorePrivate::authorizationURL(self, answer, key);
        const std::optional<QUrl> url = co_await std::move(reading);
        // The added plugin travels with the address, which lets abandonConnect undo the install if
        // the user gives up in the browser.
        if (url)
            co_return ConnectOutcome::started(ConnectStart{*url, addedPlugin});
        if (JSONRead::hasText(answer, u"status", u"already-authenticated"))
            co_return ConnectOutcome::connected();
    }
    // Both a failed call and an answer without an address arrive here, and each takes back the
    // install made above.
    if (self && addedPlugin) {
        auto removing = AppStorePrivate::removeAddedPlugin(self, *addedPlugin, key);
        co_await std::move(removing);
    }
    co_return ConnectOutcome::refused();
}

// Keeps only the start. When it is empty the reason is lost, so a caller that must tell a
// connected app from a refusal should use connectApp.
QCoro::Task<std::optional<ConnectStart>> AppStore::connectStart(QString key)
{
    auto connecting = connectApp(key);
    const ConnectOutcome outcome = co_await std::move(connecting);
    co_return outcome.start;
}

// Passes on the address alone. A caller that may have to undo the connection needs connectStart,
// whose result abandonConnect takes.
QCoro::Task<std::optional<QUrl>> AppStore::connectURL(QString key)
{
    auto starting = connectStart(key);
    const std::optional<ConnectStart> start = co_await std::move(starting);
    if (!start)
        co_return std::nullopt;
    co_return start->url;
}

// Does nothing for an app that was installed before the attempt. For one the attempt added,
// removeAddedPlugin still checks that it has not been connected in the meantime.
QCoro::Task<> AppStore::abandonConnect(ConnectStart start, QString key)
{
    if (!start.addedPlugin)
        co_return;
    auto removing = AppStorePrivate::removeAddedPlugin(QPointer<AppStore>(this), *start.addedPlugin, key);
    co_await std::move(removing);
}

// --- Servers and tools -------------------------------------------------------------------

QCoro::Task<std::optional<QUrl>> AppStore::signInURL(ConnectedApp row)
{
    QPointer<AppStore> self(this);
    const std::shared_ptr<AgentBackend> backend = d->backend;
    if (!backend)
        co_return std::nullopt;
    JSON answer;
    try {
        // The same request connectApp makes, but for a row that already exists. Nothing is
        // installed here, so there is nothing to take back on failure.
        auto call = AppStorePrivate::desktopMcp(backend, QStringLiteral("authenticateServer"),
                                                {row.serverId, row.accountKey, QStringLiteral("connector_card")});
        answer = co_await std::move(call);
    } catch (...) {
        if (self)
            setProblem(L10n::string("Couldn't sign in to %1: %2")
                           .arg(row.name, AppStorePrivate::errorText(std::current_exception())));
        co_return std::nullopt;
    }
    // An empty address can also mean that the account is signed in already; the rows have then
    // been refreshed and no problem is set.
    auto reading = AppStorePrivate::authorizationURL(self, answer, row.name);
    std::optional<QUrl> url = co_await std::move(reading);
    co_return url;
}

// Loads the apps again whether the removal worked or not, so the list follows the service. A
// failure has already been reported by rpc.
QCoro::Task<> AppStore::removeServer(ConnectedApp row)
{
    QPointer<AppStore> self(this);
    auto call = rpc(QStringLiteral("desktopMcp"), mcpParams(QStringLiteral("removeServer"), {row.serverId}),
                    L10n::string("Couldn't remove %1").arg(row.name));
    co_await std::move(call);
    if (!self)
        co_return;
    auto load = loadApps(true);
    co_await std::move(load);
}

// No backend, a failed call and an answer that is not a list all give an empty list, which looks
// the same as a server without tools.
QCoro::Task<QList<AppTool>> AppStore::listServerTools(QString serverId)
{
    const std::shared_ptr<AgentBackend> backend = d->backend;
    if (!backend)
        co_return QList<AppTool>();
    try {
        auto call = AppStorePrivate::desktopMcp(backend, QStringLiteral("listServerTools"), {serverId});
        const JSON answer = co_await std::move(call);
        if (const JSON::Array* tools = answer.arrayPtr())
            co_return decodedElements<AppTool>(*tools);
    } catch (...) {
    }
    co_return QList<AppTool>();
}

// Returns the tools as the service lists them after the change. An empty optional means that the
// call failed and was reported; an empty list means that no list of tools came back.
QCoro::Task<std::optional<QList<AppTool>>> AppStore::toggleTool(QString serverId, QString toolName)
{
    QPointer<AppStore> self(this);
    // Starts as an empty list, so without a backend the method returns no tools instead of a
    // failure.
    JSON answer = JSON(JSON::Array());
    if (const std::shared_ptr<AgentBackend> backend = d->backend) {
        try {
            auto call = AppStorePrivate::desktopMcp(
                backend, QStringLiteral("toggleMcpToolDisabled"),
                {JSON::object({{QStringLiteral("serverId"), serverId}, {QStringLiteral("toolName"), toolName}})});
            answer = co_await std::move(call);
        } catch (...) {
            if (self)
                setProblem(L10n::string("Couldn't change %1: %2")
                               .arg(toolName, AppStorePrivate::errorText(std::current_exception())));
            co_return std::nullopt;
        }
    }
    // The reload is handed on, not awaited, so the caller gets the new tool list without waiting
    // for the rows.
    if (self)
        d->later([self] { return self->loadApps(true); });
    const JSON::Array* tools = answer.arrayPtr();
    co_return tools ? decodedElements<AppTool>(*tools) : QList<AppTool>();
}

// --- Listener integrations ------------------------------------------------------------------

QCoro::Task<std::optional<bool>> AppStore::listenerConnected(QString platform)
{
    const std::shared_ptr<AgentBackend> backend = d->backend;
    if (!backend)
        co_return std::nullopt;
    JSON answer;
    // A failed request gives an empty optional, meaning that the state is unknown, which differs
    // from the false returned below.
    try {
        auto call = backend->rpc(QStringLiteral("getListenerIntegrations"), JSON(JSON::Object()));
        answer = co_await std::move(call);
    } catch (...) {
        co_return std::nullopt;
    }
    // Only the first entry of the platform counts.
    for (const JSON& integration : JSONRead::elements(answer, u"integrations")) {
        // The platform name must match exactly, including case. An entry that lacks the connected
        // flag counts as not connected.
        const JSON::Object* object = integration.objectPtr();
        if (object && !object->isEmpty() && JSONRead::string(integration, u"platform")
            && *JSONRead::string(integration, u"platform") == platform)
            co_return JSONRead::boolean(integration, u"isConnected").value_or(false);
    }
    co_return false;
}

QCoro::Task<std::optional<QUrl>> AppStore::listenerConnectURL(QString platform)
{
    QPointer<AppStore> self(this);
    const std::shared_ptr<AgentBackend> backend = d->backend;
    if (!backend)
        co_return std::nullopt;
    JSON answer;
    try {
        auto call = backend->rpc(QStringLiteral("getListenerConnectUrl"),
                                 JSON::object({{QStringLiteral("platform"), platform}}));
        answer = co_await std::move(call);
    } catch (...) {
        if (self)
            setProblem(L10n::string("Couldn't open the link: %1")
                           .arg(AppStorePrivate::errorText(std::current_exception())));
        co_return std::nullopt;
    }
    // A missing address and one that serviceAddress turns down, such as a plain http link, both
    // end as no address.
    const std::optional<QString> url = JSONRead::text(answer, u"url");
    co_return url ? AppStorePrivate::serviceAddress(*url) : std::nullopt;
}

// --- App accounts ----------------------------------------------------------------------------

QList<ConnectedApp> AppStore::uniqueApps() const
{
    // One server can have several rows, one for each account. The first row of a server stands for
    // it and the order is kept: rows of servers A, B, A give A, B.
    QList<ConnectedApp> rows;
    QSet<QString> seen;
    for (const ConnectedApp& row : std::as_const(d->apps)) {
        if (seen.contains(row.serverId))
            continue;
        seen.insert(row.serverId);
        rows.append(row);
    }
    return rows;
}

// The counterpart of uniqueApps: all rows of one server in stored order, or an empty list for an
// unknown id.
QList<ConnectedApp> AppStore::appRows(const QString& serverId) const
{
    QList<ConnectedApp> rows;
    for (const ConnectedApp& row : std::as_const(d->apps))
        if (row.serverId == serverId)
            rows.append(row);
    return rows;
}

// A blank or unchanged name ends here without a call; for an account "work", the input " work " is
// trimmed to the same key. The old key is sent along with the new one, because server id and
// account key together name the account.
QCoro::Task<> AppStore::renameAccount(ConnectedApp row, QString newKey)
{
    QPointer<AppStore> self(this);
    const QString key = newKey.trimmed();
    if (key.isEmpty() || key == row.accountKey)
        co_return;
    auto call = rpc(QStringLiteral("desktopMcp"),
                    mcpParams(QStringLiteral("renameAccount"),
                              {JSON::object({{QStringLiteral("serverId"), row.serverId},
                                             {QStringLiteral("accountKey"), row.accountKey},
                                             {QStringLiteral("newAccountKey"), key}})}),
                    L10n::string("Couldn't rename the account"));
    co_await std::move(call);
    if (!self)
        co_return;
    // Loaded again after a failure too, so the row shows the key the service really holds.
    auto load = loadApps(true);
    co_await std::move(load);
}

// Sends the account key with the server id and so names one account, where removeServer names the
// whole server. As there, the apps are loaded again whatever the result.
QCoro::Task<> AppStore::removeAccount(ConnectedApp row)
{
    QPointer<AppStore> self(this);
    auto call = rpc(QStringLiteral("desktopMcp"),
                    mcpParams(QStringLiteral("removeAccount"),
                              {JSON::object({{QStringLiteral("serverId"), row.serverId},
                                             {QStringLiteral("accountKey"), row.accountKey}})}),
                    L10n::string("Couldn't remove the account"));
    co_await std::move(call);
    if (!self)
        co_return;
    auto load = loadApps(true);
    co_await std::move(load);
}

} // namespace pelmar
