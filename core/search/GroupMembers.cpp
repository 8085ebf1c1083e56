/*
 * Decides who may join or leave a group and words the notes around it. candidates, canAdd and
 * canRemove describe what is possible, while adding and removing check the limits themselves and
 * return none instead of a changed id list.
 */
#include "core/search/GroupMembers.h"

#include "core/common/L10n.h"

namespace pelmar {

namespace GroupMembers {

// Skipping every group keeps groups from being nested.
QList<Agent> candidates(const Agent& group, const QList<Agent>& agents)
{
    QList<Agent> result;
    for (const Agent& agent : agents) {
        if (!agent.isGroup && agent.id != group.id && !group.memberIds.contains(agent.id))
            result.append(agent);
    }
    Agent::sortByRecentActivity(result);
    return result;
}

bool canAdd(qsizetype memberCount, qsizetype candidateCount)
{
    return memberCount < maxMembers && candidateCount > 0;
}

bool canRemove(qsizetype memberCount, bool busy)
{
    return memberCount > 1 && !busy;
}

// A full group is reported first, even when there are no candidates either.
std::optional<QString> note(qsizetype memberCount, qsizetype candidateCount)
{
    if (memberCount >= maxMembers)
        return L10n::string("Groups can have up to %1 members.").arg(maxMembers);
    if (candidateCount == 0)
        return L10n::string("Create more Agents to add them here.");
    return std::nullopt;
}

QString removePrompt(const QString& name)
{
    return L10n::string("Remove %1 from this conversation?").arg(name);
}

QString removingLabel()
{
    static const QString text = L10n::string("Removing...");
    return text;
}

QString removeFailedText()
{
    static const QString text = L10n::string("Removing failed. Check your connection and try again.");
    return text;
}

std::optional<QStringList> adding(const QString& memberId, const QStringList& memberIds)
{
    if (memberIds.size() >= maxMembers || memberIds.contains(memberId))
        return std::nullopt;
    return memberIds + QStringList{memberId};
}

// The last member cannot be removed: taking b from a, b leaves a, while taking a from a alone
// gives none.
std::optional<QStringList> removing(const QString& memberId, const QStringList& memberIds)
{
    if (memberIds.size() < 2 || !memberIds.contains(memberId))
        return std::nullopt;
    QStringList result = memberIds;
    result.removeAll(memberId);
    return result;
}

} // namespace GroupMembers

namespace FlightPane {

// Forms the same text as offerKey, so keys from both compare equal.
QString key(const QString& rowId, qsizetype index)
{
    return rowId + u':' + QString::number(index);
}

} // namespace FlightPane

} // namespace pelmar
