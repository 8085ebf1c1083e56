#pragma once

// The demo backend's world, shared by its implementation files only.

#include "core/base/CancelToken.h"
#include "core/base/Channel.h"
#include "core/base/LockedBox.h"
#include "core/demo/DemoBackend.h"
#include "core/wire/JSONRead.h"

#include <QMap>
#include <QSet>

#include <map>
#include <utility>

namespace pelmar {

struct DemoBackend::State {
    // The roster, in the order `listAgents` answers it.
    QList<Agent> agents;
    // Each chat's entries in chat order; kept sorted by id so that walks
    // over every chat (search) come out the same every time.
    QMap<QString, QList<Entry>> transcripts;
    // One channel per open event stream.
    std::map<quint64, Channel<BackendEvent>> streams;
    quint64 nextStream = 0;
    QMap<QString, QList<JSON>> routines;
    QList<JSON> voiceOutbox;
    QList<JSON> voiceRecords;
    bool passwordSet = false;
    QList<JSON> credentials;
    std::optional<QString> profileLanguage;
    JSON hostSettings;
    QSet<QString> connected;
    // Changed entries whose announcement is still to go out.
    QList<std::pair<QString, Entry>> pendingEmits;
    std::optional<MigrationEvent> migration;
    QSet<QString> disabledTools;
    // The account's notice trays (the seed has none).
    QList<JSON> trays;
    // Each agent's outside-chat connections, as the service lists them.
    QMap<QString, JSON::Array> channels;

    Agent* agent(const QString& id)
    {
        for (Agent& agent : agents) {
            if (agent.id == id)
                return &agent;
        }
        return nullptr;
    }
    const Agent* agent(const QString& id) const { return const_cast<State*>(this)->agent(id); }

    // Rewrites the first entry with `entryId` in the agent's chat; the new
    // entry, or none when nothing changed.
    std::optional<Entry> updateEntry(const QString& agentId, const QString& entryId,
                                     const std::function<JSON(const JSON&)>& transform)
    {
        auto chat = transcripts.find(agentId);
        if (chat == transcripts.end())
            return std::nullopt;
        for (Entry& entry : *chat) {
            if (entry.id != entryId)
                continue;
            auto changed = Entry::fromJSON(transform(entry.raw));
            if (changed)
                entry = *changed;
            return changed;
        }
        return std::nullopt;
    }

    // The newest entry that asks the user to take over the computer and has
    // not been resolved.
    const Entry* openHandoff(const QString& agentId) const
    {
        auto chat = transcripts.constFind(agentId);
        if (chat == transcripts.cend())
            return nullptr;
        for (auto it = chat->crbegin(); it != chat->crend(); ++it) {
            if (it->raw.find(u"boxRequestId") && !it->raw.find(u"boxResolution"))
                return &*it;
        }
        return nullptr;
    }
};

struct DemoBackend::Private {
    mutable LockedBox<State> box;
    // Cancelled when the demo goes, so waiting steps end at once (and, the
    // demo being gone, do nothing).
    CancelToken life;

    template <typename Fn>
    decltype(auto) locked(Fn&& fn)
    {
        return box.withLock(std::forward<Fn>(fn));
    }
    template <typename Fn>
    decltype(auto) locked(Fn&& fn) const
    {
        return box.withLock(std::forward<Fn>(fn));
    }
};

// Shared by the dispatcher and the flows.
namespace DemoArgs {

// The agent a call names: "agentId" when it is a string, else "id" when it
// is a string, else none (the empty string).
inline QString agentId(const JSON& args)
{
    if (const QString* id = JSONRead::string(args, u"agentId"))
        return *id;
    return JSONRead::stringOr(args, u"id");
}

// The first characters of a new UUID, lower- or upper-case.
QString uuidPrefix(int length, bool upper = false);

} // namespace DemoArgs

} // namespace pelmar
