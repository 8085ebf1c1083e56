#pragma once

#include "app/render/MessageLine.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace pelmar {

class AgentRoster;
class AppStore;
class WindowState;

// What a click on a mention pill does: opens that agent's chat when the
// agent is still in the roster (and counts the opening); an agent gone
// from the roster opens nothing. Whether it opened. The window selects
// the chat through the store the roster belongs to.
bool openMention(const QString& agentId, WindowState& window, const AgentRoster& roster, AppStore& store);
// The same where the chat is shown through a hook (a row's `RowOpens::chat`).
bool openMention(const QString& agentId, WindowState& window, const AgentRoster& roster,
                 const std::function<void(const QString& agentId)>& showChat);

// One accessibility action per mentioned agent that the line knows:
// "Open <name>".
struct MentionAction {
    QString label;
    QString agentId;
    bool operator==(const MentionAction&) const = default;
};
QList<MentionAction> mentionActions(const QStringList& agentIds, const MessageLine& line);

} // namespace pelmar
