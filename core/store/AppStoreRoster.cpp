// Roster synchronisation: the full read, its failures and the roster held
// back during a computer rebuild.

#include "core/account/PelmarAPIError.h"
#include "core/backend/AgentBackend.h"
#include "core/common/L10n.h"
#include "core/gateway/GatewayError.h"
#include "core/store/AppStorePrivate.h"

namespace pelmar {

QCoro::Task<> AppStore::refreshRoster()
{
    QPointer<AppStore> self(this);
    const std::shared_ptr<AgentBackend> backend = d->backend;
    if (!backend)
        co_return;
    // Overlapping reads may answer in any order: only the newest read's
    // answer (or failure) is taken, so an older roster never replaces a
    // newer one.
    const qint64 read = ++d->rosterReads;
    std::optional<QList<Agent>> answer;
    std::exception_ptr failure;
    try {
        auto call = backend->listAgents();
        answer = co_await std::move(call);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || read != d->rosterReads || d->backend != backend)
        co_return;

    if (answer) {
        if (rosterNews)
            rosterNews(RosterNews{RosterNews::Kind::seed, *answer});
        if (!self)
            co_return;
        d->setShowingSaved(false);
        QList<Agent> list = Agent::sortedByRecentActivity(std::move(*answer));
        d->setAgents(d->applyPendingFaces(d->clearOpenChatUnread(std::move(list))));
        d->setRosterFailed(false);
        d->setAccessBlocked(false);
        d->setHasReachedBox(true);
        co_return;
    }

    bool blocked = false;
    try {
        std::rethrow_exception(failure);
    } catch (const GatewayError& error) {
        if (error.resting())
            co_return; // the computer rests: not a failure worth showing
    } catch (const PelmarAPIError& error) {
        blocked = error.status() == 403;
    } catch (...) {
    }
    d->setRosterFailed(true);
    d->setAccessBlocked(blocked);
    if (d->reportsRosterFailure && !blocked)
        setProblem(L10n::string("Couldn't reach your agents: ") + describeFailure(failure).value_or(QString()));
}

void AppStore::hardLockChanged(bool locked)
{
    if (locked || !d->rosterHeld)
        return;
    d->rosterHeld = false;
    d->catchUpComputers();
    QPointer<AppStore> self(this);
    d->later([self] { return AppStorePrivate::refreshFromServer(self, true); });
}

} // namespace pelmar
