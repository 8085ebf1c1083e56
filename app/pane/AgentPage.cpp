#include "app/pane/private/AgentPage.h"

#include "app/computer/ComputerPreview.h"
#include "app/pane/private/ChannelsBody.h"
#include "app/pane/private/GroupMembersBody.h"
#include "app/pane/private/PaneHead.h"
#include "app/pane/private/PaneTabs.h"
#include "app/pane/private/ProfileBody.h"
#include "app/routines/RoutinesBody.h"
#include "app/ui/Theme.h"
#include "core/store/AgentRoster.h"

#include <QVBoxLayout>

namespace pelmar {

AgentPage::AgentPage(const PaneModels& models, const QString& agentId, QWidget* parent)
    : QWidget(parent), m_models(models.computer), m_pane(models.pane), m_roster(models.roster), m_edits(models.edits),
      m_apps(models.apps), m_agentId(agentId)
{
    setObjectName(QStringLiteral("agentPage"));
    PaneState& pane = models.pane;
    const Agent* agent = m_roster.agent(agentId);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_head = new PaneHead(m_roster, m_models.theme, pane, agent ? *agent : Agent(), this);
    m_tabs = new PaneTabs(m_models.theme, pane, this);
    m_roster.onAgentChanged(this, [this](const QString& id) {
        if (id == m_agentId)
            followAgent();
    });
    connect(&pane, &PaneState::sectionChanged, this, &AgentPage::rebuildBody);
    followLook(m_models.theme, this, [this](const Look&) { restyle(); });
    rebuildBody();
}

void AgentPage::restyle()
{
    const Look& look = m_models.theme.look();
    // Head, 32 points, tabs, 26 points, the body.
    while (QLayoutItem* item = m_column->takeAt(0))
        delete item;
    m_column->addWidget(m_head);
    m_column->addSpacing(look.px(32));
    m_column->addWidget(m_tabs);
    m_column->addSpacing(look.px(26));
    if (m_body)
        m_column->addWidget(m_body);
    m_column->addStretch(1);
}

void AgentPage::followAgent()
{
    const Agent* agent = m_roster.agent(m_agentId);
    if (!agent)
        return;
    m_head->setAgent(*agent);
    if (agent->isGroup != m_bodyIsGroup)
        rebuildBody();
}

void AgentPage::rebuildBody()
{
    const Agent* agent = m_roster.agent(m_agentId);
    const PaneState::Section section = m_pane.section();
    const bool group = agent && agent->isGroup;
    if (m_body && section == m_bodySection && group == m_bodyIsGroup)
        return;
    m_bodySection = section;
    m_bodyIsGroup = group;
    QWidget* next = nullptr;
    if (agent) {
        switch (section) {
        case PaneState::Section::profile:
            next = new ProfileBody(m_roster, m_edits, m_models.theme, m_agentId, this);
            break;
        case PaneState::Section::channels:
            next = new ChannelsBody(m_apps, m_models.theme, m_models.sleeper, m_agentId, this);
            break;
        case PaneState::Section::computer:
            // A group's members; a remote or shared room shows nothing; an
            // agent its computer's preview.
            if (group && !agent->isRemoteRoom && !agent->isSharedRoom)
                next = new GroupMembersBody(m_models.store, m_roster, m_edits, m_models.theme, m_models.window,
                                             m_agentId, this);
            else if (!group)
                next = new ComputerPreview(m_models, m_agentId, this);
            break;
        case PaneState::Section::routines:
            next = new RoutinesBody(m_models.store, m_models.theme, m_pane, m_agentId, this);
            break;
        }
    }
    if (!next) {
        next = new QWidget(this);
        next->setFixedHeight(0);
    }
    if (m_body) {
        // Leaving a section commits what its fields hold.
        m_column->removeWidget(m_body);
        m_body->hide();
        m_body->deleteLater();
    }
    m_body = next;
    m_body->setObjectName(QStringLiteral("paneBody"));
    m_column->insertWidget(m_column->count() - 1, m_body);
    m_body->show();
}

} // namespace pelmar

#include "private/moc_AgentPage.cpp"
