#pragma once

#include "app/ui/Controls.h"
#include "core/agents/Agent.h"

#include <QWidget>

namespace pelmar {

class AgentRoster;
class PaneLine;
class PaneState;
class Theme;

// The agent's picture as a round button with a pencil badge: it opens and
// closes the avatar editor through the pane state. Only the picture's
// circle and the badge take clicks.
class AvatarTrigger final : public HandButton {
    Q_OBJECT

public:
    AvatarTrigger(const AgentRoster& roster, Theme& theme, PaneState& pane, QWidget* parent = nullptr);

    void setAgent(const Agent& agent);
    bool isHovering() const { return m_hovering; }
    QSize sizeHint() const override;

protected:
    bool hitButton(const QPoint& pos) const override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    const AgentRoster& m_roster;
    Theme& m_theme;
    PaneState& m_pane;
    Agent m_agent;
    bool m_hovering = false;
};

// The top of an agent's page: the picture button, the name (one line, cut
// at the content width) and, for an agent with a title, its title.
class PaneHead final : public QWidget {
    Q_OBJECT

public:
    PaneHead(const AgentRoster& roster, Theme& theme, PaneState& pane, const Agent& agent, QWidget* parent = nullptr);

    void setAgent(const Agent& agent);
    AvatarTrigger* avatar() const { return m_avatar; }
    QString nameText() const;
    // The title line, or empty while it is hidden.
    QString titleText() const;

private:
    void restyle();

    const AgentRoster& m_roster;
    Theme& m_theme;
    PaneState& m_pane;
    AvatarTrigger* m_avatar;
    PaneLine* m_name;
    PaneLine* m_title;
};

} // namespace pelmar
