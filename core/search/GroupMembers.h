#pragma once

#include "core/agents/Agent.h"

#include <QList>
#include <QString>

#include <optional>

namespace pelmar {

// The rules of a group chat's member list in the side pane.
namespace GroupMembers {

inline constexpr qsizetype maxMembers = 6;

// Agents that may join: not groups, not the group itself, not members;
// most recently active first, ties in roster order.
QList<Agent> candidates(const Agent& group, const QList<Agent>& agents);
bool canAdd(qsizetype memberCount, qsizetype candidateCount);
bool canRemove(qsizetype memberCount, bool busy);
std::optional<QString> note(qsizetype memberCount, qsizetype candidateCount);
QString removePrompt(const QString& name);
QString removingLabel();
QString removeFailedText();
std::optional<QStringList> adding(const QString& memberId, const QStringList& memberIds);
std::optional<QStringList> removing(const QString& memberId, const QStringList& memberIds);

} // namespace GroupMembers

// The key tying one flight offer of a card to the side pane.
namespace FlightPane {
QString key(const QString& rowId, qsizetype index);
} // namespace FlightPane

} // namespace pelmar
