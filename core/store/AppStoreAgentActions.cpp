// The store's gateway-call wrapper, the sidebar's actions on agents and the
// in-place roster patches.

#include "core/backend/AgentBackend.h"
#include "core/base/Clock.h"
#include "core/common/L10n.h"
#include "core/store/AppStorePrivate.h"
#include "core/wire/JSONRead.h"

namespace pelmar {

// Wraps gateway calls for the store, changes agents in the sidebar's roster and patches single
// roster rows. The wrapper turns a thrown failure into a problem message and an empty result, so
// an empty result means the call did not succeed; without a backend it is empty with no message.
// Unread and hidden marks change the roster first and call the service after, while deletion waits
// for the service's consent. The patch methods at the end make no call: they change one row
// through a copy and leave the roster alone when nothing differs.
QCoro::Task<std::optional<JSON>> AppStore::rpc(QString method, JSON params, std::optional<QString> failureText)
{
    // The store can be destroyed while the call is waiting, so after the wait its members are
    // reached only behind this pointer's check.
    QPointer<AppStore> self(this);
    // The local shared pointer keeps this backend alive until the call ends, even if the store's
    // own pointer is replaced meanwhile.
    const std::shared_ptr<AgentBackend> backend = d->backend;
    if (!backend)
        co_return std::nullopt;
    std::exception_ptr failure;
    try {
        auto call = backend->rpc(method, params);
        JSON answer = co_await std::move(call);
        co_return answer;
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) {
        const QString text = failureText ? *failureText : L10n::string("That didn't work");
        setProblem(text + QStringLiteral(": ") + describeFailure(failure).value_or(QString()));
    }
    co_return std::nullopt;
}

// The roster shows the new mark before the service hears of it. An agent missing from the roster
// is still sent. The wrapper's result is dropped, because it has already reported a failure.
QCoro::Task<> AppStore::setAgentUnread(QString agentId, bool isUnread)
{
    if (const qsizetype index = agentIndex(agentId); index >= 0) {
        // Two writes, each with the roster's effects.
        Agent agent = std::as_const(d->agents)[index];
        agent.hasUnread = isUnread;
        d->replaceAgent(index, std::move(agent));
        // Read again from the roster, since the first copy was moved away and the second write
        // must build on the row as the first one left it.
        agent = std::as_const(d->agents)[index];
        // Marking as unread needs a count of at least one: 0 becomes 1, while 3 stays 3. Marking
        // as read sets it to 0.
        agent.unreadCount = isUnread ? std::max<qint64>(agent.unreadCount, 1) : 0;
        d->replaceAgent(index, std::move(agent));
    }
    const JSON params = JSON::object({
        {QStringLiteral("id"), agentId},
        {QStringLiteral("isUnread"), isUnread},
        {QStringLiteral("atMs"), d->clock->nowMs()},
    });
    auto call = rpc(QStringLiteral("setAgentUnread"), params, L10n::string("Couldn't change it"));
    co_await std::move(call);
}

// Hides or shows the row at once. If the call gives no answer, the old value is not put back from
// memory; the roster is read again instead.
QCoro::Task<> AppStore::setAgentHiddenFromSidebar(QString agentId, bool hidden)
{
    QPointer<AppStore> self(this);
    if (const qsizetype index = agentIndex(agentId); index >= 0) {
        Agent agent = std::as_const(d->agents)[index];
        agent.isHidden = hidden;
        d->replaceAgent(index, std::move(agent));
    }
    const JSON params = JSON::object({{QStringLiteral("id"), agentId}, {QStringLiteral("isHidden"), hidden}});
    auto call = rpc(QStringLiteral("setAgentHiddenFromSidebar"), params,
                    hidden ? L10n::string("Couldn't hide it") : L10n::string("Couldn't show it again"));
    const std::optional<JSON> answer = co_await std::move(call);
    if (!self || answer)
        co_return;
    // The service's own state comes back.
    auto roster = refreshRoster();
    co_await std::move(roster);
}

// Nothing leaves the roster until the service has accepted the deletion. The result is true only
// when the local state was cleared too, so it is false as well if the store went away during the
// wait.
QCoro::Task<bool> AppStore::deleteAgents(QStringList ids)
{
    QPointer<AppStore> self(this);
    const std::shared_ptr<AgentBackend> backend = d->backend;
    if (!backend)
        co_return false;
    bool failed = false;
    try {
        auto call = backend->rpc(QStringLiteral("deleteAgents"), JSON::object({{QStringLiteral("ids"), JSON::fromStrings(ids)}}));
        co_await std::move(call);
    } catch (...) {
        failed = true;
    }
    if (!self)
        co_return false;
    if (failed) {
        setProblem(L10n::string("Deleting failed. Check your connection and try again."));
        co_return false;
    }
    forgetAgents(ids);
    co_return true;
}

// Clears local state only and makes no gateway call, so it must follow a deletion the service has
// confirmed.
void AppStore::forgetAgents(const QStringList& ids)
{
    const QSet<QString> gone(ids.begin(), ids.end());
    QList<Agent> kept;
    for (const Agent& agent : std::as_const(d->agents))
        if (!gone.contains(agent.id))
            kept.append(agent);
    // The roster shrinks before the signals below go out, so a listener that looks up the agent no
    // longer finds it there.
    d->setAgents(std::move(kept));
    // Pins are written and the layout saved only if a deleted agent was pinned.
    if (std::any_of(d->pinnedIds.begin(), d->pinnedIds.end(), [&](const QString& id) { return gone.contains(id); })) {
        QStringList pins = d->pinnedIds;
        pins.removeIf([&](const QString& id) { return gone.contains(id); });
        d->setPinnedIds(pins);
        d->saveLayoutSoon();
    }
    for (const QString& id : ids) {
        d->transcripts.remove(id);
        d->heldMerges.remove(id);
        // The transcript version rises and its signal goes out for each id, whether or not a
        // transcript was held. The signals for threads, routines and asks depend on something
        // having been removed.
        ++d->transcriptsVersion;
        Q_EMIT transcriptChanged(id);
        d->dropRows(id);
        if (d->openThreads.remove(id))
            Q_EMIT openThreadChanged(id);
        if (d->threadRows.remove(id))
            Q_EMIT threadRowsChanged(id);
        if (d->routinesByAgent.remove(id))
            Q_EMIT routinesChanged(id);
        if (d->localAsks.remove(id))
            Q_EMIT localAskChanged(id);
    }
    // One touch after the loop covers the whole batch.
    d->touch(StoreChange::Transcripts | StoreChange::Routines | StoreChange::Cards);
}

// Gives the id of the copy. It is empty when the call failed, but also when the answer names no id
// in the places looked at, so empty does not prove that no copy was made.
QCoro::Task<std::optional<QString>> AppStore::duplicateAgent(QString agentId)
{
    QPointer<AppStore> self(this);
    auto call = rpc(QStringLiteral("duplicateAgent"), JSON::object({{QStringLiteral("id"), agentId}}),
                    L10n::string("Couldn't duplicate it"));
    const std::optional<JSON> answer = co_await std::move(call);
    if (!self || !answer)
        co_return std::nullopt;
    // The copy is in the roster before the caller looks for it.
    auto roster = refreshRoster();
    co_await std::move(roster);
    // The id is looked for in the nested agent object first, then at the top level as "id", and
    // last as "agentId".
    if (const JSON* agent = JSONRead::object(*answer, u"agent"))
        if (auto id = JSONRead::text(*agent, u"id"))
            co_return id;
    if (auto id = JSONRead::text(*answer, u"id"))
        co_return id;
    co_return JSONRead::text(*answer, u"agentId");
}

// --- Roster patches ---------------------------------------------------------------------------

namespace {

// Applies the change to a copy and compares it with the row, so a patch that alters nothing does
// not set off the effects of replaceAgent.
template <typename Change>
void patchAgent(AppStorePrivate* d, qsizetype index, Change change)
{
    // Callers may pass the result of agentIndex unchecked: the -1 of an agent that has left the
    // roster ends here.
    if (index < 0 || index >= d->agents.size())
        return;
    Agent patched = std::as_const(d->agents)[index];
    change(patched);
    if (patched == std::as_const(d->agents)[index])
        return;
    d->replaceAgent(index, std::move(patched));
}

} // namespace

// An absent title leaves the row's title as it is, while an empty string given as the title
// overwrites it.
void AppStore::setAgentProfileAt(qsizetype index, const QString& name, const QString& description,
                                 const std::optional<QString>& title)
{
    patchAgent(d.get(), index, [&](Agent& agent) {
        agent.name = name;
        agent.description = description;
        if (title)
            agent.title = *title;
    });
}

void AppStore::setAgentMembersAt(qsizetype index, const QStringList& memberIds)
{
    patchAgent(d.get(), index, [&](Agent& agent) { agent.memberIds = memberIds; });
}

// An empty optional clears the voice here, which lets a refused change go back to having none.
void AppStore::setAgentVoiceAt(qsizetype index, const std::optional<QString>& voiceId)
{
    patchAgent(d.get(), index, [&](Agent& agent) { agent.voiceId = voiceId; });
}

// A face takes the place of an own picture, so the picture's data is cleared along with setting
// the shape and version. Unlike setAgentVoiceAt, an absent voice means no change.
void AppStore::setAgentFaceAt(qsizetype index, const AgentFace& face, const std::optional<QString>& voiceId)
{
    patchAgent(d.get(), index, [&](Agent& agent) {
        agent.avatarDataURL.reset();
        agent.avatarVersion = face.version;
        agent.avatarShape = face.id;
        if (voiceId)
            agent.voiceId = voiceId;
    });
}

} // namespace pelmar
