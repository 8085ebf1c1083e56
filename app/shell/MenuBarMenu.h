#pragma once

#include "app/state/DesktopSession.h"
#include "core/agents/Agent.h"

#include <QList>
#include <QObject>
#include <QString>

class QMenu;
class QSystemTrayIcon;

namespace pelmar {

class AppContext;
class DesktopServices;

// The tray menu: bring the window forward, start a new agent, jump to any
// shown agent's chat (unread ones marked) or quit. Agents only while signed
// in. Pure.
namespace MenuBarMenu {

struct Item {
    enum class Kind { open, newAgent, separator, agent, quit };
    Kind kind = Kind::separator;
    QString title;
    QString agentId;
    bool unread = false;
    bool operator==(const Item&) const = default;
};

// The roster without hidden agents, in roster order (groups too).
QList<Agent> menuAgents(const QList<Agent>& agents);
QList<Item> items(DesktopSession::Phase phase, const QList<Agent>& agents);

} // namespace MenuBarMenu

// The status-area icon with the menu above, and the unread count in its
// tooltip. Shown only where the desktop has a status area.
class DesktopTray final : public QObject {
    Q_OBJECT

public:
    DesktopTray(AppContext& context, DesktopServices& services, QObject* parent = nullptr);
    ~DesktopTray() override;

    // Fills `menu` with the items of now.
    void fill(QMenu& menu);
    QMenu* menu() const { return m_menu; }
    QSystemTrayIcon* icon() const { return m_icon; }
    // "Pelmar", with the unread count when there is one.
    static QString tooltip(qint64 unread);

private:
    AppContext& m_context;
    DesktopServices& m_services;
    QMenu* m_menu = nullptr;
    QSystemTrayIcon* m_icon = nullptr;
};

} // namespace pelmar
