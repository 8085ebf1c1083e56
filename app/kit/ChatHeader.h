#pragma once

#include "app/ui/PaintCache.h"
#include "core/agents/Agent.h"

#include <QAbstractButton>
#include <QWidget>

namespace pelmar {

class AgentRoster;
class CallStore;
class ChatControl;
class PaneState;
class ServiceLink;
class SidebarLayout;
class Theme;
struct ViewHooks;

// What a chat's header reads: the roster (marks), the service link and the
// calls (whether a call can start), the theme, the side pane it opens and
// closes with the layout it shares, and the hooks that start a call.
struct ChatHeaderModels {
    const AgentRoster& roster;
    const ServiceLink& service;
    const CallStore& calls;
    Theme& theme;
    PaneState& pane;
    SidebarLayout& layout;
    const ViewHooks& hooks;
};

// The round phone button beside the name: starts a call with the agent, or
// brings the running call forward.
class CallButton final : public QAbstractButton {
    Q_OBJECT

public:
    CallButton(Theme& theme, const ViewHooks& hooks, QWidget* parent = nullptr);
    void setAgent(const Agent& agent);
    bool hovering() const { return m_hovering; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    Theme& m_theme;
    const ViewHooks& m_hooks;
    Agent m_agent;
    bool m_hovering = false;
    PaintCache<std::pair<LookKey, bool>> m_picture;
};

// The 116 pt band over the top of a chat: the agent's mark above a pill
// with its name, and the call button for single agents when calls are
// available. The band is frosted and fades out over its lower 30 pt; the
// window is dragged by it; the mark and the name open or close the side
// pane.
class ChatHeader final : public QWidget {
    Q_OBJECT

public:
    static constexpr double bandHeight = 116;

    ChatHeader(ChatHeaderModels models, ChatControl& control, const Agent& agent, QWidget* parent = nullptr);
    void setAgent(const Agent& agent);
    const Agent& agent() const { return m_agent; }

    // Not a group, and the store's backend has a call engine.
    bool canCall() const;
    QAbstractButton* avatarButton() const { return m_avatar; }
    QAbstractButton* nameButton() const { return m_name; }
    // The name as its pill shows it ("…" only when the band is too narrow).
    QString shownName() const;
    CallButton* callButton() const { return m_call; }
    // Starts a call unless one is on.
    static void callAgent(const ViewHooks& hooks, const Agent& agent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void togglePane();
    void arrange();

    ChatHeaderModels m_models;
    Agent m_agent;
    QWidget* m_drag = nullptr;
    QAbstractButton* m_avatar = nullptr;
    QAbstractButton* m_name = nullptr;
    CallButton* m_call = nullptr;
    PaintCache<LookKey> m_frost;
};

} // namespace pelmar
