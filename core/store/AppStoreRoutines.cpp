// The routine calls: every answer that carries the agent's routines
// replaces its whole list. Failures are answered to the caller only.

#include "core/backend/AgentBackend.h"
#include "core/routines/RoutineDraft.h"
#include "core/store/AppStorePrivate.h"
#include "core/wire/JSONRead.h"

namespace pelmar {

namespace {

// The answer, or none when the call failed (its error is dropped).
QCoro::Task<std::optional<JSON>> tryRoutineCall(QCoro::Task<JSON> call)
{
    try {
        // The call is awaited inside the try, so whatever it throws ends here and falls through to
        // the empty answer below. A JSON null that arrives normally still counts as an answer.
        co_return co_await std::move(call);
    } catch (...) {
    }
    co_return std::nullopt;
}

// Builds the parameters for the calls below. With agent a1, routine r7 and a member isEnabled of
// false, the result holds id a1, automationId r7 and isEnabled false; without a routine the
// automationId member is left out altogether.
JSON routineParams(const QString& agentId, const std::optional<QString>& routineId, JSON::Object more = {})
{
    JSON::Object params{{QStringLiteral("id"), agentId}};
    if (routineId)
        params.insert(QStringLiteral("automationId"), *routineId);
    for (const auto& member : more)
        params.insert(member.key, member.value);
    return JSON(std::move(params));
}

} // namespace

// Takes an object with an "automations" array or a bare array. An answer with neither leaves the
// held list alone, while an empty array does replace it, which is how the last routine disappears.
void AppStore::applyAutomations(const QString& agentId, const JSON& answer)
{
    const JSON::Array* list = nullptr;
    if (answer.objectPtr())
        list = JSONRead::array(answer, u"automations");
    else
        list = answer.arrayPtr();
    if (!list)
        return;
    QList<Routine> routines;
    // An element that doesn't decode is skipped, so one odd routine doesn't cost the others.
    for (const JSON& element : *list)
        if (auto routine = Routine::decode(element))
            routines.append(*routine);
    // An equal list is not announced again. When no list is held yet, even an empty one is stored
    // and announced, since "none" differs from "not loaded".
    const auto held = d->routinesByAgent.constFind(agentId);
    if (held != d->routinesByAgent.cend() && *held == routines)
        return;
    d->routinesByAgent.insert(agentId, routines);
    Q_EMIT routinesChanged(agentId);
    d->touch(StoreChange::Routines);
}

// The parameters are taken by value because the coroutine goes on using them after it suspends,
// when the caller's own variables may be gone.
QCoro::Task<std::optional<Routine>> AppStore::createAgentAutomation(QString agentId, JSON spec)
{
    QPointer<AppStore> self(this);
    const std::shared_ptr<AgentBackend> backend = d->backend;
    if (!backend)
        co_return std::nullopt;
    // The ids must be noted before the call: once the answer is applied, the new routine stands in
    // the list among the old ones.
    QSet<QString> known;
    for (const Routine& routine : d->routinesByAgent.value(agentId))
        known.insert(routine.id);
    auto call = tryRoutineCall(backend->rpc(QStringLiteral("createAgentAutomation"),
                                     routineParams(agentId, std::nullopt, {{QStringLiteral("spec"), spec}})));
    const std::optional<JSON> answer = co_await std::move(call);
    // The store may have been destroyed during the wait, and d with it, so self is checked before
    // either is used.
    if (!self || !answer)
        co_return std::nullopt;
    applyAutomations(agentId, *answer);
    co_return RoutineDraft::createdRoutine(d->routinesByAgent.value(agentId), known,
                                           JSONRead::stringOr(spec, u"name"));
}

QCoro::Task<bool> AppStore::updateAgentAutomation(QString agentId, QString routineId, JSON spec)
{
    QPointer<AppStore> self(this);
    const std::shared_ptr<AgentBackend> backend = d->backend;
    if (!backend)
        co_return false;
    auto call = tryRoutineCall(backend->rpc(QStringLiteral("updateAgentAutomation"),
                                     routineParams(agentId, routineId, {{QStringLiteral("spec"), spec}})));
    const std::optional<JSON> answer = co_await std::move(call);
    if (!answer)
        co_return false;
    // The service has taken the change by now, so a store that is gone skips the list but the
    // caller still gets true.
    if (self)
        applyAutomations(agentId, *answer);
    co_return true;
}

QCoro::Task<> AppStore::deleteAgentAutomation(QString agentId, QString routineId)
{
    QPointer<AppStore> self(this);
    const std::shared_ptr<AgentBackend> backend = d->backend;
    if (!backend)
        co_return;
    // Nothing is removed ahead of the answer: a failed delete leaves the list as it was.
    auto call = tryRoutineCall(backend->rpc(QStringLiteral("deleteAgentAutomation"), routineParams(agentId, routineId)));
    const std::optional<JSON> answer = co_await std::move(call);
    if (self && answer)
        applyAutomations(agentId, *answer);
}

QCoro::Task<bool> AppStore::setAgentAutomationEnabled(QString agentId, QString routineId, bool isEnabled)
{
    QPointer<AppStore> self(this);
    const auto heldBefore = d->routinesByAgent.constFind(agentId);
    // No list held is kept apart from an empty list, so that putting back restores the exact
    // state.
    const std::optional<QList<Routine>> kept =
        heldBefore == d->routinesByAgent.cend() ? std::nullopt : std::optional(*heldBefore);
    // The switch shows at once.
    std::optional<QList<Routine>> shown = kept;
    if (kept) {
        // The switch is made on a copy, leaving kept untouched. If no routine has this id, shown
        // stays equal to kept and nothing is announced.
        QList<Routine> switched = *kept;
        for (Routine& routine : switched) {
            if (routine.id == routineId) {
                routine.isEnabled = isEnabled;
                d->routinesByAgent.insert(agentId, switched);
                Q_EMIT routinesChanged(agentId);
                d->touch(StoreChange::Routines);
                shown = switched;
                break;
            }
        }
    }
    // Put back only while the list is still the one this switch showed: a
    // newer list (an answer, an event) meanwhile is the service's and stays.
    const auto putBack = [this, agentId, kept, shown] {
        const auto now = d->routinesByAgent.constFind(agentId);
        const std::optional<QList<Routine>> current =
            now == d->routinesByAgent.cend() ? std::nullopt : std::optional(*now);
        // Say kept has r7 off and shown has it on. If the list still equals shown, r7 goes back to
        // off; if another list came in, it differs from shown and stays. Where the switch changed
        // nothing, there is nothing to undo.
        if (current != shown || current == kept)
            return;
        if (kept)
            d->routinesByAgent.insert(agentId, *kept);
        else
            d->routinesByAgent.remove(agentId);
        Q_EMIT routinesChanged(agentId);
        d->touch(StoreChange::Routines);
    };
    const std::shared_ptr<AgentBackend> backend = d->backend;
    // The switch is already showing at this point, so a missing backend has to undo it as a failed
    // call does.
    if (!backend) {
        putBack();
        co_return false;
    }
    auto call = tryRoutineCall(backend->rpc(QStringLiteral("setAgentAutomationEnabled"),
                                     routineParams(agentId, routineId, {{QStringLiteral("isEnabled"), isEnabled}})));
    const std::optional<JSON> answer = co_await std::move(call);
    // putBack works through this, so it must not be reached once the store is gone.
    if (!self)
        co_return answer.has_value();
    if (!answer) {
        putBack();
        co_return false;
    }
    // If the answer's list equals the switched one, this announces nothing; if it carries no list,
    // the switch stays as shown.
    applyAutomations(agentId, *answer);
    co_return true;
}

QCoro::Task<bool> AppStore::runAgentAutomationNow(QString agentId, QString routineId)
{
    QPointer<AppStore> self(this);
    const std::shared_ptr<AgentBackend> backend = d->backend;
    if (!backend)
        co_return false;
    auto call = tryRoutineCall(backend->rpc(QStringLiteral("runAgentAutomationNow"), routineParams(agentId, routineId)));
    const std::optional<JSON> answer = co_await std::move(call);
    if (!answer)
        co_return false;
    if (self) {
        // The run's own answer is not applied; the list is read anew instead. The result of that
        // read is ignored, so true means only that the run call was answered.
        auto reload = getAgentAutomations(agentId);
        co_await std::move(reload);
    }
    co_return true;
}

QCoro::Task<bool> AppStore::getAgentAutomations(QString agentId)
{
    QPointer<AppStore> self(this);
    const std::shared_ptr<AgentBackend> backend = d->backend;
    if (!backend)
        co_return false;
    auto call = tryRoutineCall(backend->rpc(QStringLiteral("getAgentAutomations"), routineParams(agentId, std::nullopt)));
    const std::optional<JSON> answer = co_await std::move(call);
    // False stands for a failed call only. An answer that changes nothing, or has no list in it,
    // still gives true.
    if (!answer)
        co_return false;
    if (self)
        applyAutomations(agentId, *answer);
    co_return true;
}

} // namespace pelmar
