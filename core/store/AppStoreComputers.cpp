// The agents' cloud computers: status reads and starts bounded by a
// deadline, hand-back, watching and catching up, pushed computer events,
// and the small steering calls (typing focus, control, stop).

#include "core/backend/AgentBackend.h"
#include "core/base/Clock.h"
#include "core/computer/ComputerHelper.h"
#include "core/store/AppStorePrivate.h"
#include "core/store/Deadline.h"
#include "core/wire/JSONRead.h"

namespace pelmar {

namespace {

// How long a status read or a start may keep its caller waiting.
constexpr std::chrono::seconds callDeadline{15};
// The least time between two refreshes on activation.
constexpr qint64 activationPauseSecs = 60;

JSON idParams(const QString& agentId)
{
    return JSON::object({{QStringLiteral("id"), agentId}});
}

} // namespace

// --- One change of the book -------------------------------------------------------------

void AppStorePrivate::changeComputer(const std::function<void(ComputerBook&)>& change)
{
    // Runs a change and reports what differs from the copy taken before it. The change runs before
    // this returns, which is why callers may pass lambdas that capture locals by reference and
    // read the token or generation afterwards.
    const ComputerBook previous = computer;
    change(computer);
    announceComputer(previous);
}

void AppStorePrivate::announceComputer(const ComputerBook& previous)
{
    // The general signal comes first, then one for each agent found changed. Ids are gathered from
    // both books, so an agent whose entry was removed is found in the old one and an added one in
    // the new.
    if (previous != computer) {
        Q_EMIT q->computerChanged();
        QSet<QString> ids;
        for (auto it = previous.entries.cbegin(); it != previous.entries.cend(); ++it)
            ids.insert(it.key());
        for (auto it = computer.entries.cbegin(); it != computer.entries.cend(); ++it)
            ids.insert(it.key());
        for (const QString& id : std::as_const(ids)) {
            const auto before = previous.entries.constFind(id);
            const auto now = computer.entries.constFind(id);
            const bool hadIt = before != previous.entries.cend();
            const bool hasIt = now != computer.entries.cend();
            // The entries are compared only when both exist: with hadIt true and hasIt false, the
            // first test already decides. An agent with an equal entry is still announced if it
            // became demanded or stopped being so.
            if (hadIt != hasIt || (hadIt && *before != *now)
                || previous.demanded.contains(id) != computer.demanded.contains(id))
                Q_EMIT q->computerChanged(id);
        }
    }
    // Called even when the book is unchanged, so a change that does nothing still gets this far.
    applyComputerBook(previous);
}

// For state kept beside the book, such as pointers and subagents, which a comparison of two books
// wouldn't notice.
void AppStorePrivate::announceComputerOf(const QString& agentId)
{
    Q_EMIT q->computerChanged(agentId);
    touch(StoreChange::Computer);
}

// --- Status reads and starts ------------------------------------------------------------

void AppStore::readComputerStatus(const QString& agentId)
{
    const std::shared_ptr<AgentBackend> backend = d->backend;
    if (!backend)
        return;
    // The book decides whether a read starts: without a token none is made. The token travels with
    // the call, so that the book can match the result to this read. ensureZezidudBox does the same
    // with a generation.
    std::optional<qint64> token;
    d->changeComputer([&](ComputerBook& book) { token = book.beginRead(agentId); });
    if (token)
        d->startStatusRead(agentId, *token, backend);
}

void AppStore::ensureZezidudBox(const QString& agentId)
{
    const std::shared_ptr<AgentBackend> backend = d->backend;
    if (!backend)
        return;
    std::optional<qint64> generation;
    d->changeComputer([&](ComputerBook& book) { generation = book.beginEnsure(agentId); });
    if (generation)
        d->startEnsure(agentId, *generation, backend);
}

void AppStore::retryComputer(const QString& agentId)
{
    // The status is read in any case; a start is asked for only if the agent is among the demanded
    // ones, so a retry doesn't start a computer that is merely being watched.
    readComputerStatus(agentId);
    if (d->computer.demanded.contains(agentId))
        ensureZezidudBox(agentId);
}

void AppStorePrivate::startStatusRead(const QString& agentId, qint64 token,
                                      const std::shared_ptr<AgentBackend>& backend)
{
    // Shared because followBoxCall may await it twice: once under the deadline and once more for a
    // late answer.
    SharedTask<JSON> call(backend->rpc(QStringLiteral("getZezidudBoxStatus"), idParams(agentId)));
    AppStorePrivate::detach(AppStorePrivate::followBoxCall(
        QPointer<AppStore>(q), backend, call,
        {.answered = [agentId, token](ComputerBook& book,
                                      const std::optional<BoxStatus>& status) { book.finishRead(agentId, token, status); },
         .missed = [agentId, token](ComputerBook& book) { book.failRead(agentId, token); },
         // Unless something newer has been read or pushed meanwhile.
         .late = [agentId, token](ComputerBook& book,
                                  const std::optional<BoxStatus>& status) { book.lateReadStatus(agentId, token, status); },
         .lateFailure = [agentId, token](ComputerBook& book) { book.failRead(agentId, token); }}));
}

void AppStorePrivate::startEnsure(const QString& agentId, qint64 generation,
                                  const std::shared_ptr<AgentBackend>& backend)
{
    SharedTask<JSON> call(backend->rpc(QStringLiteral("ensureZezidudBox"), idParams(agentId)));
    AppStorePrivate::detach(AppStorePrivate::followBoxCall(
        QPointer<AppStore>(q), backend, call,
        {.answered = [agentId, generation](ComputerBook& book, const std::optional<BoxStatus>& status) {
             // False goes with an answer; the missed end below passes true for a failed call or a
             // deadline that ran out. An answer that can't be decoded still counts as an answer,
             // with nullopt for its status.
             book.endEnsure(agentId, generation, status, false);
         },
         .missed = [agentId, generation](ComputerBook& book) { book.endEnsure(agentId, generation, std::nullopt, true); },
         .late = [agentId, generation](ComputerBook& book, const std::optional<BoxStatus>& status) {
             book.lateEnsureStatus(agentId, generation, status);
         },
         // A late failure changes nothing.
         .lateFailure = {}}));
}

// Brings one call's result into the book. An answer after 8 seconds runs answered; a failure runs
// missed and ends there. Silence for 15 seconds runs missed and goes on waiting, so an answer
// after 20 seconds runs late. The arguments are taken by value because the task is detached and
// can outlive its caller.
QCoro::Task<> AppStorePrivate::followBoxCall(QPointer<AppStore> store, std::shared_ptr<AgentBackend> backend,
                                             SharedTask<JSON> call, BoxCallEnds ends)
{
    if (!store)
        co_return;
    AppStorePrivate* d = store->d.get();
    auto wait = withDeadline(*d->sleeper, callDeadline, call, d->lifetime);
    const DeadlineOutcome<JSON> outcome = co_await std::move(wait);
    // During a wait the store may be destroyed or the backend replaced. A result from an earlier
    // backend must not enter the present book, so this is checked again after the second wait.
    if (!store || store->d->backend != backend)
        co_return;
    d = store->d.get();
    if (outcome.isAnswered()) {
        const std::optional<BoxStatus> status = BoxStatus::decode(*outcome.value);
        d->changeComputer([&](ComputerBook& book) { ends.answered(book, status); });
        co_return;
    }
    d->changeComputer(ends.missed);
    if (outcome.kind == DeadlineOutcome<JSON>::Kind::failed)
        co_return;
    std::optional<JSON> late;
    try {
        late = co_await call;
    } catch (...) {
    }
    if (!store || store->d->backend != backend)
        co_return;
    d = store->d.get();
    if (!late) {
        // lateFailure may be empty, as startEnsure leaves it, and calling an empty function would
        // throw.
        if (ends.lateFailure)
            d->changeComputer(ends.lateFailure);
        co_return;
    }
    const std::optional<BoxStatus> status = BoxStatus::decode(*late);
    d->changeComputer([&](ComputerBook& book) { ends.late(book, status); });
}

QCoro::Task<> AppStore::handBackZezidudBox(QString agentId, bool dismissed)
{
    const std::shared_ptr<AgentBackend> backend = d->backend;
    if (!backend)
        co_return;
    // A failure is dropped and no state changes here, so the caller can't tell from this task
    // whether the computer was handed back.
    try {
        auto call = backend->rpc(QStringLiteral("handBackZezidudBox"),
                                 JSON::object({{QStringLiteral("id"), agentId},
                                               {QStringLiteral("trigger"), dismissed ? QStringLiteral("dismissed")
                                                                                     : QStringLiteral("button")}}));
        co_await std::move(call);
    } catch (...) {
    }
}

QCoro::Task<std::optional<QUrl>> AppStore::screenURL(QString screenAddress)
{
    const std::shared_ptr<AgentBackend> backend = d->backend;
    if (!backend)
        co_return std::nullopt;
    auto call = backend->screenURL(screenAddress);
    co_return co_await std::move(call);
}

// --- Watching and catching up -----------------------------------------------------------

void AppStore::watchComputer(const QString& agentId)
{
    // Watching is recorded whether or not the store is live, but a status is read only when it is.
    // Subagents are loaded only if no list is held; an empty list counts as held.
    d->changeComputer([&](ComputerBook& book) { book.watch(agentId); });
    if (d->isLive)
        readComputerStatus(agentId);
    if (!d->subagentsByAgent.contains(agentId)) {
        QPointer<AppStore> self(this);
        d->later([self, agentId] { return self->loadSubagents(agentId); });
    }
}

void AppStore::unwatchComputer(const QString& agentId)
{
    d->changeComputer([&](ComputerBook& book) { book.unwatch(agentId); });
}

QCoro::Task<> AppStore::loadSubagents(QString agentId)
{
    QPointer<AppStore> self(this);
    const std::shared_ptr<AgentBackend> backend = d->backend;
    if (!backend)
        co_return;
    std::optional<JSON> answer;
    try {
        auto call = backend->rpc(QStringLiteral("getSubagents"), idParams(agentId));
        answer = co_await std::move(call);
    } catch (...) {
    }
    if (!self || !answer)
        co_return;
    // Takes a bare array or an object with a "subagents" array; another shape gives an empty list.
    // A first empty list is stored and announced too, so that "loaded, none there" differs from
    // "not loaded".
    QList<JSON> list;
    if (const JSON::Array* array = answer->arrayPtr())
        list = *array;
    else if (const JSON::Array* inner = JSONRead::array(*answer, u"subagents"))
        list = *inner;
    const auto held = d->subagentsByAgent.constFind(agentId);
    if (held != d->subagentsByAgent.cend() && *held == list)
        co_return;
    d->subagentsByAgent.insert(agentId, list);
    d->announceComputerOf(agentId);
}

void AppStorePrivate::catchUpComputers()
{
    // Noted before the reads start, so that an activation within the next minute doesn't repeat
    // them.
    lastComputerCatchUp = clock->now();
    std::pair<QStringList, QStringList> due;
    changeComputer([&](ComputerBook& book) { due = book.catchUp(); });
    QPointer<AppStore> self(q);
    for (const QString& agentId : std::as_const(due.first)) {
        q->readComputerStatus(agentId);
        later([self, agentId] { return self->loadSubagents(agentId); });
    }
    for (const QString& agentId : std::as_const(due.second)) {
        // Taken anew for each agent, because changeComputer emits signals, and what they set off
        // may change the backend.
        const std::shared_ptr<AgentBackend> current = backend;
        if (!current)
            break;
        std::optional<qint64> generation;
        changeComputer([&](ComputerBook& book) { generation = book.beginEnsure(agentId); });
        if (generation)
            startEnsure(agentId, *generation, current);
    }
}

void AppStore::refreshComputersOnActivation(bool hardLocked)
{
    if (!d->isLive)
        return;
    // Comes ahead of the lock and pause checks, so demanded computers are asked for on each live
    // activation, even a locked one.
    for (const QString& agentId : d->computer.watchedDemanded().second)
        ensureZezidudBox(agentId);
    if (hardLocked)
        return;
    const QDateTime now = d->clock->now();
    // An activation 59 seconds after the last round stops here; one after 60 seconds goes on. The
    // time is shared with catchUpComputers, so a catch-up holds back this round as well.
    if (d->lastComputerCatchUp.secsTo(now) < activationPauseSecs)
        return;
    d->lastComputerCatchUp = now;
    const auto [watched, demanded] = d->computer.watchedDemanded();
    for (const QString& agentId : watched) {
        const std::shared_ptr<AgentBackend> backend = d->backend;
        if (!backend)
            break;
        std::optional<qint64> token;
        d->changeComputer([&](ComputerBook& book) { token = book.beginRead(agentId); });
        if (token)
            d->startStatusRead(agentId, *token, backend);
    }
    for (const QString& agentId : demanded) {
        const std::shared_ptr<AgentBackend> backend = d->backend;
        if (!backend)
            break;
        // The first loop may already have begun a start for the same agent; whether another is due
        // is left to the book.
        std::optional<qint64> generation;
        d->changeComputer([&](ComputerBook& book) { generation = book.beginEnsure(agentId); });
        if (generation)
            d->startEnsure(agentId, *generation, backend);
    }
    QPointer<AppStore> self(this);
    d->later([self] { return AppStorePrivate::refreshFromServer(self, true); });
}

// --- Pushed events and the views' reads -------------------------------------------------

void AppStorePrivate::applyComputerEvent(const BackendEvent& event)
{
    if (const auto* computer = event.as<BackendEvent::Computer>()) {
        const std::optional<BoxStatus> status = BoxStatus::decode(computer->payload);
        // A status that names no agent is ignored, as there is no entry it could be put under.
        if (!status || !status->agentId)
            return;
        changeComputer([&](ComputerBook& book) { book.applyPushedStatus(*status, std::nullopt); });
    } else if (const auto* pressure = event.as<BackendEvent::DiskPressure>()) {
        // The book (the `computer` above is the pushed status).
        ComputerBook copy = this->computer;
        copy.setDiskPressure(pressure->payload);
        // Compared before storing, so a repeated reading emits no signals and doesn't apply the
        // book again; changeComputer would do the latter even without a difference.
        if (copy == this->computer)
            return;
        const ComputerBook previous = std::exchange(this->computer, std::move(copy));
        announceComputer(previous);
    } else if (const auto* action = event.as<BackendEvent::ComputerAction>()) {
        const JSON& payload = action->payload;
        const JSON::Object* object = payload.objectPtr();
        if (!object || object->isEmpty())
            return;
        const std::optional<QString> agentId = JSONRead::text(payload, u"agentId");
        if (!agentId)
            return;
        // An action that can't be decoded leaves the agent's last pointer in place; a good one
        // replaces it.
        const std::optional<AgentPointer> pointer = AgentPointer::decode(payload, clock->now());
        if (!pointer)
            return;
        pointers.insert(*agentId, *pointer);
        announceComputerOf(*agentId);
    } else if (const auto* subagents = event.as<BackendEvent::Subagents>()) {
        // A pushed list replaces the held one and is announced without a comparison, unlike in
        // loadSubagents.
        subagentsByAgent.insert(subagents->parentId, subagents->subagents);
        announceComputerOf(subagents->parentId);
    }
}

std::optional<BoxStatus> AppStore::latestComputerStatus() const
{
    return d->computer.latestStatus();
}

QList<ComputerHelper> AppStore::runningSubagents(const QString& agentId) const
{
    const std::optional<BoxStatus> status = d->computer.status(agentId);
    // A held list is given out only while the agent's status has a screen URL; without one the
    // result is empty, even though the list itself stays in subagentsByAgent.
    if (!status || !status->screenURL())
        return {};
    return ComputerHelper::list(d->subagentsByAgent.value(agentId));
}

std::optional<AgentPointer> AppStore::pointer(const QString& agentId) const
{
    const auto it = d->pointers.constFind(agentId);
    return it == d->pointers.cend() ? std::nullopt : std::optional(*it);
}

std::optional<QList<JSON>> AppStore::subagents(const QString& agentId) const
{
    // nullopt means that no list is held for the agent, while an empty list means that one came
    // with nothing in it.
    const auto it = d->subagentsByAgent.constFind(agentId);
    return it == d->subagentsByAgent.cend() ? std::nullopt : std::optional(*it);
}

// --- Typing focus, control and stop -----------------------------------------------------

QCoro::Task<std::optional<TypingField>> AppStore::typingFocus(QString agentId)
{
    const std::shared_ptr<AgentBackend> backend = d->backend;
    if (!backend)
        co_return std::nullopt;
    std::optional<JSON> answer;
    try {
        auto call = backend->rpc(QStringLiteral("typingFocus"), idParams(agentId));
        answer = co_await std::move(call);
    } catch (...) {
        co_return std::nullopt;
    }
    const QString* focus = JSONRead::string(*answer, u"focus");
    if (!focus)
        co_return std::nullopt;
    // A field the client has no keyboard for still takes text.
    co_return typingFieldFromRaw(*focus).value_or(TypingField::text);
}

QCoro::Task<> AppStore::prepareTyping(QString agentId)
{
    const std::shared_ptr<AgentBackend> backend = d->backend;
    if (!backend)
        co_return;
    try {
        // The same method as in typingFocus, with "prepare" set. The answer isn't used, and a
        // failure is dropped.
        auto call = backend->rpc(QStringLiteral("typingFocus"),
                                 JSON::object({{QStringLiteral("id"), agentId}, {QStringLiteral("prepare"), true}}));
        co_await std::move(call);
    } catch (...) {
    }
}

namespace {

// True only when the call answers the member as the JSON Boolean true.
QCoro::Task<bool> confirmed(std::shared_ptr<AgentBackend> backend, QString method, QString agentId, QString member)
{
    // Null is handled here, so the two callers can pass d->backend as it is. A failed call counts
    // as not confirmed.
    if (!backend)
        co_return false;
    try {
        auto call = backend->rpc(method, idParams(agentId));
        const JSON answer = co_await std::move(call);
        co_return JSONRead::flag(answer, member);
    } catch (...) {
    }
    co_return false;
}

} // namespace

QCoro::Task<bool> AppStore::takeComputerControl(QString agentId)
{
    // Not a coroutine itself: it hands back the task from confirmed, which holds its own copies of
    // the arguments.
    return confirmed(d->backend, QStringLiteral("takeComputerControl"), agentId, QStringLiteral("handoff"));
}

QCoro::Task<bool> AppStore::stopAgentTask(QString agentId)
{
    return confirmed(d->backend, QStringLiteral("stopAgentTask"), agentId, QStringLiteral("stopped"));
}

} // namespace pelmar
