/*
 * Sums up a run of agent messages as one of three shapes and gives the peers, opening words and
 * hash for it. fromEntries collects the distinct peers in order of first appearance, then chooses
 * the shape from the number of entries, the number of peers and whether all were sent. The other
 * functions work only from the stored variant.
 */
#include "core/transcript/Exchange.h"

#include "core/agents/Entry.h"
#include "core/common/L10n.h"

#include <QHashFunctions>
#include <QSet>

#include <algorithm>

namespace pelmar {

Exchange Exchange::fromEntries(const QList<Entry>& entries)
{
    QList<Party> peers;
    // Most runs have one or two peers: they are looked for in the list, and
    // the set is only built once the list is long.
    constexpr qsizetype listed = 8;
    QSet<QString> seen;
    auto isKnown = [&](const QString& id) {
        if (peers.size() <= listed)
            return std::any_of(peers.cbegin(), peers.cend(), [&](const Party& peer) { return peer.id == id; });
        // Built at the first lookup with nine peers listed. From then on the loop below adds new
        // peers to both the set and the list, which must stay in step.
        if (seen.isEmpty())
            for (const Party& peer : peers)
                seen.insert(peer.id);
        return seen.contains(id);
    };
    bool allSent = true;
    for (const Entry& entry : entries) {
        if (!entry.raw.objectPtr()) {
            // An entry that isn't an object names no peer but still counts in `count`, and it
            // rules out a fanout.
            allSent = false;
            continue;
        }
        auto to = entry.toAgent();
        if (!to)
            allSent = false;
        auto peer = to ? to : entry.fromAgent();
        if (peer && !isKnown(peer->id)) {
            if (!seen.isEmpty())
                seen.insert(peer->id);
            peers.append(*peer);
        }
    }
    const qint64 count = entries.size();
    if (count == 1 && !peers.isEmpty())
        return {Single{entries.first().fromAgent().has_value(), peers.first()}};
    // Sends to A, B and A give a fanout of A and B; two sends to A give a thread of 2. No entries
    // give a thread of 0 without peers.
    if (count >= 2 && allSent)
        return peers.size() >= 2 ? Exchange{Fanout{peers}} : Exchange{Thread{count, peers}};
    return {Thread{count, peers}};
}

QList<Party> Exchange::peers() const
{
    if (const auto* single = std::get_if<Single>(&value))
        return {single->peer};
    if (const auto* fanout = std::get_if<Fanout>(&value))
        return fanout->peers;
    return std::get<Thread>(value).peers;
}

QString Exchange::leadIn() const
{
    if (const auto* single = std::get_if<Single>(&value))
        return single->inbound ? L10n::string("Message from") : L10n::string("Messaged");
    if (std::holds_alternative<Fanout>(value))
        return L10n::string("Messaged");
    return L10n::string("%1 messages with").arg(std::get<Thread>(value).count);
}

size_t qHash(const Exchange& exchange, size_t seed)
{
    // The index keeps shapes with the same peers apart. `count` and `inbound` are left out, so
    // threads differing only in count share a hash and equality must separate them.
    seed = qHashMulti(seed, exchange.value.index());
    for (const Party& peer : exchange.peers())
        seed = qHashMulti(seed, peer.id);
    return seed;
}

} // namespace pelmar
