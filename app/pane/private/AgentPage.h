#pragma once

#include "app/computer/ComputerModels.h"
#include "app/pane/PanePage.h"
#include "app/state/PaneState.h"
#include "core/agents/Agent.h"

#include <QWidget>

class QVBoxLayout;

namespace pelmar {

class AgentEditing;
class AgentRoster;
class AppCatalog;
class PaneHead;
class PaneTabs;

// One agent's or group's page: its head, the section tabs and the
// section's body, `contentWidth` points wide. The body is made again when
// the section changes; the head follows the roster.
class AgentPage final : public QWidget {
    Q_OBJECT

public:
    AgentPage(const PaneModels& models, const QString& agentId, QWidget* parent = nullptr);

    const QString& agentId() const { return m_agentId; }
    PaneHead* head() const { return m_head; }
    PaneTabs* tabs() const { return m_tabs; }
    QWidget* body() const { return m_body; }

private:
    void followAgent();
    void rebuildBody();
    void restyle();

    ComputerModels m_models;
    PaneState& m_pane;
    const AgentRoster& m_roster;
    AgentEditing& m_edits;
    AppCatalog& m_apps;
    QString m_agentId;
    PaneHead* m_head = nullptr;
    PaneTabs* m_tabs = nullptr;
    QWidget* m_body = nullptr;
    QVBoxLayout* m_column = nullptr;
    PaneState::Section m_bodySection = PaneState::Section::profile;
    bool m_bodyIsGroup = false;
};

} // namespace pelmar
