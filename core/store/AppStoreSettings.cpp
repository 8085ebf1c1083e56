// Host settings (pins, sidebar sections, language), the pin actions and
// the trays.

#include "core/backend/AgentBackend.h"
#include "core/common/L10n.h"
#include "core/store/AppStorePrivate.h"

namespace pelmar {

namespace {

// Carries pins, the user's language and trays between the store and the backend as JSON calls,
// most of them through a wrapper that turns any exception into an empty optional. A pin edit first
// brings in the service's list if the one held is marked kept, then changes the shown list at once
// and sends the whole list, one write at a time. Reads remember the backend, and for pins the edit
// count, before they suspend, so that loadPins and loadTrays can drop an answer that no longer
// fits. Coroutines that touch the store after an await check a QPointer first, since the store may
// be destroyed while they are suspended.
QCoro::Task<std::optional<JSON>> trySettingsCall(QCoro::Task<JSON> call)
{
    try {
        co_return co_await std::move(call);
    } catch (...) {
    }
    co_return std::nullopt;
}

} // namespace

// --- Pins --------------------------------------------------------------------------------

QCoro::Task<> AppStore::loadPins()
{
    QPointer<AppStore> self(this);
    const std::shared_ptr<AgentBackend> backend = d->backend;
    // With a write still out, the service may answer with the list from before it, so no read is
    // started.
    if (d->pinWritesInFlight > 0 || !backend)
        co_return;
    const qint64 writes = d->pinWrites;
    auto call = trySettingsCall(backend->rpcIfAwake(QStringLiteral("getHostSettings"), JSON(JSON::Object())));
    const std::optional<JSON> answer = co_await std::move(call);
    // A pin edit made while the read was out decides; so does a new backend.
    if (!self || !answer || d->backend != backend || d->pinWrites != writes || d->pinWritesInFlight > 0)
        co_return;
    applyPinnedSetting(*answer);
}

// A missing or non-array value gives an empty pin list; elements that are not strings, or are
// empty, are skipped and the order of the rest is kept.
void AppStore::applyPinnedSetting(const JSON& hostSettings)
{
    QStringList pins;
    if (const JSON* list = hostSettings.find(u"pinnedAgentIds"); list && list->arrayPtr())
        for (const JSON& element : *list->arrayPtr())
            if (const QString* id = element.stringPtr(); id && !id->isEmpty())
                pins.append(*id);
    d->pinsKept = false;
    d->setPinnedIds(pins);
    d->saveLayoutSoon();
}

// If the read fails, pinsKept stays set and the caller edits the list as held, so a later edit
// tries the read again.
QCoro::Task<> AppStore::refreshPinsIfKept()
{
    QPointer<AppStore> self(this);
    const std::shared_ptr<AgentBackend> backend = d->backend;
    if (!d->pinsKept || !backend)
        co_return;
    auto call = trySettingsCall(backend->rpc(QStringLiteral("getHostSettings"), JSON(JSON::Object())));
    const std::optional<JSON> answer = co_await std::move(call);
    if (self && answer)
        applyPinnedSetting(*answer);
}

QCoro::Task<> AppStore::setPinned(QString agentId, bool pinned)
{
    QPointer<AppStore> self(this);
    auto refresh = refreshPinsIfKept();
    co_await std::move(refresh);
    if (!self)
        co_return;
    // Taken only after the refresh, which may have replaced the list: with [a] kept, [b] at the
    // service and c pinned, the result is [b, c].
    QStringList pins = d->pinnedIds;
    pins.removeAll(agentId);
    if (pinned)
        pins.append(agentId); // a pinned agent pinned again moves last
    auto write = writePins(pins, pinned ? L10n::string("Couldn't pin it") : L10n::string("Couldn't unpin it"));
    co_await std::move(write);
}

QCoro::Task<> AppStore::movePin(QString agentId, qsizetype position)
{
    QPointer<AppStore> self(this);
    auto refresh = refreshPinsIfKept();
    co_await std::move(refresh);
    if (!self)
        co_return;
    QStringList pins = d->pinnedIds;
    const qsizetype at = pins.indexOf(agentId);
    if (at < 0)
        co_return;
    pins.removeAt(at);
    // The position counts in the list without the agent: in [a, b, c], moving a to 1 gives [b, a,
    // c], and a position of 9 is clamped to 2, the end.
    pins.insert(std::clamp<qsizetype>(position, 0, pins.size()), agentId);
    auto write = writePins(pins, L10n::string("Couldn't move the pin"));
    co_await std::move(write);
}

QCoro::Task<> AppStore::writePins(QStringList pins, QString failureText)
{
    QPointer<AppStore> self(this);
    if (pins == d->pinnedIds)
        co_return;
    // Raised before anything is sent, so a loadPins already waiting sees a different count and
    // drops its answer.
    ++d->pinWrites;
    d->setPinnedIds(pins);
    d->saveLayoutSoon();
    // One write at a time: writes that answer out of order could leave the
    // service with an older list than the one shown. An edit made while a
    // write is out only replaces the list to send next.
    if (d->pinWriteRunning) {
        // With [a] out, edits to [a, b] and then [a, b, c] send only [a, b, c] next.
        d->pinsToWrite = std::make_pair(pins, failureText);
        co_return;
    }
    d->pinWriteRunning = true;
    std::pair<QStringList, QString> current{pins, failureText};
    std::optional<JSON> answer;
    for (;;) {
        ++d->pinWritesInFlight;
        auto call = rpc(QStringLiteral("setHostSettings"),
                        JSON::object({{QStringLiteral("pinnedAgentIds"), JSON::fromStrings(current.first)}}),
                        current.second);
        answer = co_await std::move(call);
        if (!self)
            co_return;
        // Must come down before the reload below, because loadPins returns at once while the count
        // is above zero.
        --d->pinWritesInFlight;
        if (!d->pinsToWrite)
            break;
        // Emptying the slot as it is read lets the loop end once no newer edit has filled it.
        current = *std::exchange(d->pinsToWrite, std::nullopt);
    }
    d->pinWriteRunning = false;
    // Only the last write's answer counts: each write carries the whole list, so a later success
    // makes up for an earlier failure.
    if (!answer) {
        // The banner is up; the service's list comes back unless another
        // edit started meanwhile.
        auto reload = loadPins();
        co_await std::move(reload);
    }
}

// --- Other host settings ------------------------------------------------------------------

QCoro::Task<> AppStore::sendUserLanguage(QString code)
{
    const std::shared_ptr<AgentBackend> backend = d->backend;
    if (!backend)
        co_return;
    auto setting = trySettingsCall(backend->rpcIfAwake(QStringLiteral("setHostSettings"),
                                               JSON::object({{QStringLiteral("userLanguage"), code}})));
    // The outcome is ignored, so the profile call goes out even if this one failed; neither step
    // touches the store after suspending.
    co_await std::move(setting);
    auto profile = trySettingsCall(backend->callAPI(QStringLiteral("user/profile"), QStringLiteral("POST"),
                                            JSON::object({{QStringLiteral("language"), code}})));
    co_await std::move(profile);
}

// --- Trays ---------------------------------------------------------------------------------

QCoro::Task<> AppStore::loadTrays()
{
    QPointer<AppStore> self(this);
    const std::shared_ptr<AgentBackend> backend = d->backend;
    if (!backend)
        co_return;
    TrayList list = d->trayList;
    const qint64 read = list.beginRead();
    d->setTrayList(list);
    auto call = trySettingsCall(backend->rpcIfAwake(QStringLiteral("getTrays"), JSON(JSON::Object())));
    const std::optional<JSON> answer = co_await std::move(call);
    if (!self || d->backend != backend)
        co_return;
    // Fetched again because a tray may have been dismissed during the wait; writing back the
    // earlier copy would undo that.
    list = d->trayList;
    list.finishRead(read, answer);
    d->setTrayList(list);
}

// With removeNow the tray leaves the shown list before the call, and a failed call does not bring
// it back here.
QCoro::Task<> AppStore::dismissTray(QString trayId, bool removeNow)
{
    if (removeNow) {
        TrayList list = d->trayList;
        list.dismiss(trayId);
        d->setTrayList(list);
    }
    if (const std::shared_ptr<AgentBackend> backend = d->backend) {
        auto call = trySettingsCall(backend->rpc(QStringLiteral("dismissTray"), JSON::object({{QStringLiteral("id"), trayId}})));
        co_await std::move(call);
    }
}

// The held list is not changed here, whatever the call returns.
QCoro::Task<> AppStore::clearTrays()
{
    if (const std::shared_ptr<AgentBackend> backend = d->backend) {
        auto call = trySettingsCall(backend->rpc(QStringLiteral("clearTrays"), JSON(JSON::Object())));
        co_await std::move(call);
    }
}

} // namespace pelmar
