// What the network chart says: captions, titles, the summary, fixed texts,
// and the lines two agents exchanged.
#include "core/agents/AgentNetwork.h"

#include "core/agents/Agent.h"
#include "core/agents/Entry.h"
#include "core/common/L10n.h"

namespace pelmar::AgentNetwork {

// The static local is filled on the first call and the same reference is returned from then on, so
// a translation once looked up stays for the rest of the run and callers may hold on to the
// reference.
#define PELMAR_NETWORK_TEXT(function, english) \
    const QString& function() \
    { \
        static const QString text = L10n::string(english); \
        return text; \
    }

PELMAR_NETWORK_TEXT(titleText, "Org chart")
PELMAR_NETWORK_TEXT(legendText,
                    "Solid links are real agent-to-agent message history; dashed links are group membership. A link "
                    "lights up while both agents are mid-turn. Scroll to zoom, drag to pan, double-click to reset.")
PELMAR_NETWORK_TEXT(touchLegendText,
                    "Solid links are real agent-to-agent message history; dashed links are group membership. A link "
                    "lights up while both agents are mid-turn. Pinch to zoom, drag to pan, double-tap to reset.")
PELMAR_NETWORK_TEXT(emptyText, "No agents yet. Create a few teammates and the network draws itself.")
PELMAR_NETWORK_TEXT(readOnlyText, "Read-only — a conversation between two agents")
PELMAR_NETWORK_TEXT(noMessagesText, "No messages between these two yet.")
PELMAR_NETWORK_TEXT(loadingText, "Loading conversation…")
PELMAR_NETWORK_TEXT(loadFailedText, "Couldn't load this conversation.")
PELMAR_NETWORK_TEXT(talkingNowText, "Agents are talking now")

#undef PELMAR_NETWORK_TEXT

Label stateLabel(const Agent& agent)
{
    // The flag is true only for typing and working. Waiting gets false like idle, because the
    // agent is then held up by the user. Idle leaves the switch for the closing return, so each
    // path returns a label, and with no default case a compiler can still warn about an enumerator
    // left out.
    switch (state(agent)) {
    case State::waiting:
        return {L10n::string("Waiting for you"), false};
    case State::typing:
        return {L10n::string("Typing…"), true};
    case State::working:
        return {L10n::string("Working…"), true};
    case State::idle:
        break;
    }
    return {L10n::string("Idle"), false};
}

Label nodeCaption(const Agent& agent)
{
    // Activity wins over the member count: a group that is working shows "Working…", and its count
    // comes back once it is idle.
    if (state(agent) != State::idle)
        return stateLabel(agent);
    if (agent.isGroup)
        return {memberCount(agent.memberIds.size()), false};
    // An idle individual gets an empty caption here, not the "Idle" that stateLabel() would give.
    return {QString(), false};
}

QString memberCount(qint64 count)
{
    // Only exactly one takes the singular text; an empty group reads "0 members".
    if (count == 1)
        return L10n::string("1 member");
    return L10n::string("%1 members").arg(count);
}

QString summary(const QList<Agent>& agents, const QList<Edge>& edgeList)
{
    qint64 groups = 0;
    // The flag adds 0 or 1, so five agents with two groups among them leave three individuals.
    for (const Agent& agent : agents)
        groups += agent.isGroup;
    const qint64 individuals = agents.size() - groups;
    qint64 messageLinks = 0;
    // Membership edges are left out; the summary speaks of message history only.
    for (const Edge& edge : edgeList)
        messageLinks += edge.kind == EdgeKind::message;
    const QString agentsPart = individuals == 1 ? L10n::string("1 agent") : L10n::string("%1 agents").arg(individuals);
    const QString groupsPart = groups == 1 ? L10n::string("1 group") : L10n::string("%1 groups").arg(groups);
    const QString linksPart =
        messageLinks == 1 ? L10n::string("1 message link") : L10n::string("%1 message links").arg(messageLinks);
    // In English, three individuals, two groups and one message edge read "3 agents · 2 groups · 1
    // message link".
    return agentsPart + QStringLiteral(" · ") + groupsPart + QStringLiteral(" · ") + linksPart;
}

QString edgeTitle(EdgeKind kind, const QString& sourceName, const QString& targetName)
{
    // Both names go into one arg() call, which fills the two places in a single pass, so a name
    // that itself contains "%2" is not replaced again.
    if (kind == EdgeKind::message)
        return L10n::string("Conversation between %1 and %2").arg(sourceName, targetName);
    // The names swap places because a membership edge runs from the group to the member: source
    // "Design" and target "Ana" give "Ana is a member of Design".
    return L10n::string("%1 is a member of %2").arg(targetName, sourceName);
}

QString pairTitle(const QString& first, const QString& second)
{
    return first + QStringLiteral(" \u21C4 ") + second;
}

Label activityCaption(Activity activity)
{
    switch (activity) {
    case Activity::talking:
        return {L10n::string("Talking now"), true};
    case Activity::recent:
        return {L10n::string("Active recently"), false};
    case Activity::idle:
        break;
    }
    return {L10n::string("Agent-to-agent conversation"), false};
}

std::optional<QString> overflowLabel(qint64 count)
{
    // A count equal to the limit gives no label, so the number shown is at least 1: three agents
    // above the limit give "+3".
    if (count <= maxListed)
        return std::nullopt;
    return u'+' + QString::number(count - maxListed);
}

QList<ExchangeLine> exchangeLines(const QList<Entry>& entries, const QString& ownId, const QString& ownName,
                                  const QString& peerId)
{
    constexpr qsizetype kept = 30;
    QList<ExchangeLine> lines;
    for (const Entry& entry : entries) {
        const JSON::Object* payload = entry.raw.objectPtr();
        // The raw payload is only tested, not read: a message whose raw value is no object, or an
        // empty one, gives no line.
        if (!entry.is(EntryKind::Message) || !payload || payload->isEmpty())
            continue;
        const std::optional<Party> to = entry.toAgent();
        const std::optional<Party> from = entry.fromAgent();
        const bool toPeer = to && to->id == peerId;
        const bool fromPeer = from && from->id == peerId;
        // Missing content becomes an empty text and the line is still made. The author starts
        // unset, and both branches that keep the line fill it in.
        ExchangeLine line{entry.id, entry.content().value_or(QString()), std::nullopt, std::nullopt,
                          entry.timestampMs()};
        // The peer is the author only when the entry is not also addressed to it. An entry that
        // names the peer on both sides goes to the second branch and counts as this agent's own.
        // One that names the peer on neither side belongs to another conversation and is dropped.
        if (fromPeer && !toPeer) {
            line.authorId = from->id;
            line.authorName = from->name;
        } else if (toPeer) {
            line.authorId = ownId;
            line.authorName = ownName;
        } else {
            continue;
        }
        lines.append(std::move(line));
    }
    // The cut comes after the filter, so the limit counts lines of this pair and not transcript
    // entries. With 45 matching lines the first 15 go and the last 30 stay in order.
    if (lines.size() > kept)
        lines.remove(0, lines.size() - kept);
    return lines;
}

} // namespace pelmar::AgentNetwork
