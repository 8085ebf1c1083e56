#include "app/shell/MenuBarMenu.h"

#include "app/shell/AppContext.h"
#include "app/state/DesktopServices.h"
#include "app/state/NewChatState.h"
#include "app/ui/Icons.h"
#include "app/ui/Look.h"
#include "app/ui/Theme.h"
#include "core/store/AppStore.h"

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QSvgRenderer>
#include <QSystemTrayIcon>

namespace pelmar {

QList<Agent> MenuBarMenu::menuAgents(const QList<Agent>& agents)
{
    QList<Agent> shown;
    for (const Agent& agent : agents) {
        if (!agent.isHidden)
            shown.append(agent);
    }
    return shown;
}

QList<MenuBarMenu::Item> MenuBarMenu::items(DesktopSession::Phase phase, const QList<Agent>& agents)
{
    using Kind = Item::Kind;
    QList<Item> out;
    out.append(Item{Kind::open, QObject::tr("Open Pelmar")});
    if (phase == DesktopSession::Phase::signedIn) {
        out.append(Item{Kind::newAgent, QObject::tr("New Agent")});
        const QList<Agent> shown = menuAgents(agents);
        if (!shown.isEmpty()) {
            out.append(Item{Kind::separator});
            for (const Agent& agent : shown)
                out.append(Item{Kind::agent, agent.name, agent.id, agent.hasUnread || agent.unreadCount >= 1});
        }
    }
    out.append(Item{Kind::separator});
    out.append(Item{Kind::quit, QObject::tr("Quit Pelmar")});
    return out;
}

namespace {

// The mark in a mid grey, which reads on light and dark panels alike.
QIcon menuBarMenuMarkIcon()
{
    QIcon icon;
    QSvgRenderer renderer(QStringLiteral(":/app/SignIn/Mark.svg"));
    for (const int side : {16, 22, 24, 32, 48, 64}) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        renderer.render(&painter);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(pixmap.rect(), Look::grey(150));
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

DesktopTray::DesktopTray(AppContext& context, DesktopServices& services, QObject* parent)
    : QObject(parent), m_context(context), m_services(services)
{
    m_menu = new QMenu;
    // Built as it opens, so it always shows the roster of now.
    connect(m_menu, &QMenu::aboutToShow, this, [this] { fill(*m_menu); });
    fill(*m_menu);
    m_icon = new QSystemTrayIcon(this);
    m_icon->setIcon(menuBarMenuMarkIcon());
    m_icon->setToolTip(tooltip(services.badgeCount()));
    m_icon->setContextMenu(m_menu);
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            m_services.show();
    });
    connect(&services, &DesktopServices::badgeCountChanged, this,
            [this](qint64 count) { m_icon->setToolTip(tooltip(count)); });
    if (QSystemTrayIcon::isSystemTrayAvailable())
        m_icon->show();
}

DesktopTray::~DesktopTray()
{
    delete m_menu;
}

QString DesktopTray::tooltip(qint64 unread)
{
    if (unread <= 0)
        return QStringLiteral("Pelmar");
    return tr("Pelmar: %1 unread").arg(unread);
}

void DesktopTray::fill(QMenu& menu)
{
    menu.clear();
    const Look& look = m_context.theme().look();
    const QList<MenuBarMenu::Item> items =
        MenuBarMenu::items(m_context.session().phase(), m_context.store().agents());
    for (const MenuBarMenu::Item& item : items) {
        using Kind = MenuBarMenu::Item::Kind;
        switch (item.kind) {
        case Kind::separator:
            menu.addSeparator();
            break;
        case Kind::open:
            menu.addAction(item.title, this, [this] { m_services.show(); });
            break;
        case Kind::newAgent:
            menu.addAction(item.title, this, [this] {
                m_services.show();
                m_context.newChat().openNewAgent();
            });
            break;
        case Kind::agent: {
            QAction* action = menu.addAction(item.title, this, [this, id = item.agentId] { m_services.show(id); });
            if (item.unread)
                action->setIcon(Icons::icon(u"circle.fill", look.unread));
            action->setData(item.agentId);
            break;
        }
        case Kind::quit: {
            QAction* quit = menu.addAction(item.title, qApp, &QCoreApplication::quit);
            quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
            break;
        }
        }
    }
}

} // namespace pelmar

#include "moc_MenuBarMenu.cpp"
