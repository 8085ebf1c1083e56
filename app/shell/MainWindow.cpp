#include "app/shell/MainWindow.h"

#include "app/call/CallBannerWindow.h"
#include "app/shell/AppRoot.h"
#include "app/state/AccountState.h"
#include "app/shell/AppContext.h"
#include "app/shell/private/MenuBarKeys.h"
#include "app/state/DesktopSession.h"
#include "app/state/FeedbackSheets.h"
#include "app/state/NewChatState.h"
#include "app/state/PluginsState.h"
#include "app/state/SearchState.h"
#include "app/state/SettingsState.h"
#include "app/state/WindowState.h"
#include "app/ui/AccessibleRoles.h"
#include "app/ui/AccessibleUpdates.h"
#include "app/ui/FocusRing.h"
#include "app/ui/ScrollStops.h"
#include "core/store/AppStore.h"
#include "core/voice/CallEngine.h"

#include <QApplication>
#include <QMenuBar>

namespace pelmar {

MainWindow::MainWindow(AppContext& context, QWidget* parent) : QMainWindow(parent), m_context(context)
{
    // Before anything tells a reader of the window: its element is made on
    // the first telling, and kept.
    AccessibleRoles::install();
    // The one handler every part of the window tells a reader through, in
    // place before any part is made (each part also asks for it).
    AccessibleUpdates::install();
    setObjectName(QStringLiteral("main"));
    setWindowTitle(QStringLiteral("Pelmar"));
    if (!FocusRing::instance())
        new FocusRing(context.theme(), this);
    ScrollStops::install();
    m_root = new AppRoot(context, this);
    setCentralWidget(m_root);
    resize(defaultSize);
    buildMenus();
}

void MainWindow::buildMenus()
{
    QMenuBar* bar = menuBar();
    new MenuBarKeys(*bar, *this);
    QMenu* app = bar->addMenu(tr("&Pelmar"));
    app->addAction(tr("About Pelmar"), this, &MainWindow::showAbout);
    app->addSeparator();
    QAction* settings = app->addAction(tr("Settings…"), this, [this] {
        m_context.settingsState().open(SettingsState::Page::general);
    });
    settings->setObjectName(QStringLiteral("settingsAction"));
    settings->setMenuRole(QAction::NoRole);
    // Shown in the menu; the key itself is the window's key handling's,
    // which knows when the window must leave it alone.
    settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    settings->setShortcutContext(Qt::WidgetShortcut);
    app->addSeparator();
    QAction* quit = app->addAction(tr("Quit Pelmar"), qApp, &QApplication::quit);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->setMenuRole(QAction::NoRole);

    QMenu* file = bar->addMenu(tr("&File"));
    m_newChat = file->addAction(tr("New Chat"), this, &MainWindow::openNewChat);
    m_newChat->setObjectName(QStringLiteral("newChatAction"));
    m_newChat->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N));
    connect(file, &QMenu::aboutToShow, this, [this] { m_newChat->setEnabled(canOpenNewChat()); });
    file->addSeparator();
    QAction* close = file->addAction(tr("Close Window"), this, [] {
        if (QWidget* active = QApplication::activeWindow())
            active->close();
    });
    close->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));

    QMenu* view = bar->addMenu(tr("&View"));
    QAction* reload = view->addAction(tr("Reload"), this, [this] { m_context.session().reload(); });
    reload->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    view->addSeparator();

    if (voiceCallsEnabled()) {
        m_agentMenu = bar->addMenu(tr("&Agent"));
        m_call = m_agentMenu->addAction(tr("Call Agent"));
        connect(m_call, &QAction::triggered, this, [this] {
            AppStore& store = m_context.store();
            const std::optional<QString>& selected = m_context.window().selected();
            const Agent* agent = selected ? store.agent(*selected) : nullptr;
            if (!agent || agent->isGroup)
                return;
            // With a call already on, the call banner is the one to show.
            m_context.callBanner().callAgent(*agent);
        });
        connect(m_agentMenu, &QMenu::aboutToShow, this, &MainWindow::refreshCallItem);
        connect(&m_context.window(), &WindowState::selectedChanged, this, &MainWindow::refreshCallItem);
        const AgentRoster& roster = m_context.store();
        roster.onAgentsChanged(this, [this] { refreshCallItem(); });
        roster.onAgentChanged(this, [this](const QString&) { refreshCallItem(); });
        refreshCallItem();
    }
}

void MainWindow::refreshCallItem()
{
    if (!m_call)
        return;
    const std::optional<QString>& selected = m_context.window().selected();
    const Agent* agent = selected ? m_context.store().agent(*selected) : nullptr;
    const bool target = agent && !agent->isGroup;
    m_call->setText(target ? tr("Call %1").arg(agent->name) : tr("Call Agent"));
    m_call->setEnabled(target);
}

bool MainWindow::canOpenNewChat() const
{
    // Not under what holds the window until it is answered or closed.
    const OverlayFlags& flags = m_context.flags();
    return !flags.aboutIsOpen && !flags.computerIsOpen && !flags.computerDialogShown && !flags.productSheetShown
           && !flags.travellersSheetShown && !flags.hiddenAgentsShown && !m_context.newChat().newAgent()
           && !m_context.feedback().showing();
}

void MainWindow::openNewChat()
{
    if (!canOpenNewChat())
        return;
    // The pane takes the centre; what covers the window makes way for it.
    if (m_context.search().isOpen())
        m_context.search().close();
    if (m_context.settingsState().isOpen())
        m_context.settingsState().close();
    if (m_context.plugins().isOpen())
        m_context.plugins().close();
    NewChatState& newChat = m_context.newChat();
    newChat.setOpen(true);
    newChat.bumpFocus();
}

void MainWindow::showAbout()
{
    m_context.account().showAbout();
    if (!isVisible())
        show();
    raise();
    activateWindow();
}

} // namespace pelmar

#include "moc_MainWindow.cpp"
