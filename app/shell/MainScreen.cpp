#include "app/shell/MainScreen.h"

#include "app/call/CallBannerWindow.h"
#include "app/chat/ChatPane.h"
#include "app/computer/ComputerDialogs.h"
#include "app/computer/ComputerFullView.h"
#include "app/computer/ComputerPills.h"
#include "app/connectors/PluginsPanel.h"
#include "app/feedback/DesktopFeedbackSheet.h"
#include "app/newchat/CreatingScreen.h"
#include "app/newchat/DesktopNewAgentSheet.h"
#include "app/newchat/NewChatPane.h"
#include "app/network/NetworkCards.h"
#include "app/network/OrgChartView.h"
#include "app/pane/AgentPaneColumn.h"
#include "app/search/SearchPanel.h"
#include "app/settings/SettingsLayer.h"
#include "app/shell/AvatarEditorHosts.h"
#include "app/shell/ChatParts.h"
#include "app/shell/FocusRegions.h"
#include "app/shell/RowKinds.h"
#include "app/shell/KeyWatcher.h"
#include "app/shell/ViewParts.h"
#include "app/sidebar/Sidebar.h"
#include "app/signin/SignInScreen.h"
#include "app/state/AccountState.h"
#include "app/shell/AppContext.h"
#include "app/state/NewChatState.h"
#include "app/state/PaneState.h"
#include "app/state/PluginsState.h"
#include "app/state/SettingsState.h"
#include "app/state/SidebarLayout.h"
#include "app/state/ViewerKeys.h"
#include "app/state/WindowState.h"
#include "app/ui/Look.h"
#include "app/ui/Theme.h"
#include "app/ui/WindowDragArea.h"
#include "app/viewers/ViewerLayer.h"
#include "core/base/Clock.h"
#include "core/base/Detach.h"
#include "core/store/AppStore.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QVariantAnimation>

namespace pelmar {

namespace {

// The empty centre and the setting-up cover share the ground grey (7 dark,
// 252 light).
class GroundFill : public QWidget {
public:
    GroundFill(Theme& theme, QWidget* parent) : QWidget(parent), m_theme(theme)
    {
        connect(&theme, &Theme::lookChanged, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), m_theme.look().ground());
    }

    Theme& m_theme;
};

// The centre with nothing chosen: the ground, and a strip across the top
// by which the window is still moved.
class EmptyCentre final : public GroundFill {
public:
    EmptyCentre(Theme& theme, QWidget* parent) : GroundFill(theme, parent), m_drag(new WindowDragArea(this))
    {
        m_drag->setObjectName(QStringLiteral("centreDragStrip"));
    }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        m_drag->setGeometry(0, 0, width(), m_theme.look().px(ColumnWidths::dragStrip));
    }

private:
    WindowDragArea* m_drag;
};

// Hides the empty window while the first roster is on its way.
class SettingUpCover final : public GroundFill {
public:
    SettingUpCover(AppContext& context, QWidget* parent) : GroundFill(context.theme(), parent)
    {
        setObjectName(QStringLiteral("settingUpCover"));
        auto* line = new SettingUp(context.theme(), context.clock(), this);
        m_line = line;
    }

protected:
    void resizeEvent(QResizeEvent*) override { m_line->setGeometry(rect()); }

private:
    QWidget* m_line;
};

} // namespace

MainScreen::MainScreen(AppContext& context, QWidget* parent) : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("mainScreen"));
    Theme& theme = context.theme();
    // Each column is filled by its own view; until one is, the ground shows.
    m_sidebar = new Sidebar(sidebarModels(context), this);
    m_centre = new QWidget(this);
    m_centre->setObjectName(QStringLiteral("centreColumn"));
    m_pane = new AgentPaneColumn(paneModels(context), this);
    AvatarEditorHosts::installPaneEditor(context, this);

    m_resizeEdge = new SidebarResizeEdge(context.layout(), context.theme(), this);
    setLayer(Layer::cover, new SettingUpCover(context, this));
    setLayer(Layer::computer, new ComputerLayer(computerModels(context), this));
    setLayer(Layer::plugins, new PluginsLayer(pluginsParts(context), this));
    setLayer(Layer::viewer, new ViewerLayer(viewerModels(context), this));
    setLayer(Layer::settings, new SettingsLayer(settingsParts(context), this));
    setLayer(Layer::search, new SearchLayer(searchParts(context), this));
    setLayer(Layer::computerDialogs, new ComputerDialogLayer(computerDialogModels(context), this));
    setLayer(Layer::computerPills, new ComputerPills(context.store(), context.theme(), this));

    m_railAnimation = new QVariantAnimation(this);
    m_railAnimation->setDuration(SidebarLayout::curveMs);
    m_railAnimation->setEasingCurve(SidebarLayout::curve());
    connect(m_railAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_shownSidebar = value.toDouble();
        layoutColumns();
    });
    // One curve and duration for every opening and closing of the pane; the
    // sidebar's rail moves with it on its own animation.
    m_paneAnimation = new QVariantAnimation(this);
    m_paneAnimation->setDuration(paneAnimationMs);
    m_paneAnimation->setEasingCurve(SidebarLayout::curve());
    connect(m_paneAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_shownPane = value.toDouble();
        layoutColumns();
    });

    m_keys = new KeyWatcher(context, this, this);
    auto* regions = new FocusRegions(*this, context.window(), context.flags());
    regions->setFloating({[&context] {
                              CallBannerWindow* banner = context.callBannerIfMade();
                              return banner && banner->panel() && banner->panel()->isVisible();
                          },
                          [&context] {
                              if (CallBannerWindow* banner = context.callBannerIfMade())
                                  banner->takeKeyboard();
                          }});
    presentNewAgentSheets(newAgentSheetParts(context), this, AvatarEditorHosts::sheetEditorMaker(context));
    presentFeedbackSheets(context.feedback(), context.store(), context.theme(), this);

    AppStore& store = context.store();
    WindowState& window = context.window();
    NewChatState& newChat = context.newChat();
    PaneState& pane = context.pane();
    SidebarLayout& layout = context.layout();

    // Widths follow the window, the sidebar, the pane and the new chat.
    for (auto signal : {&SidebarLayout::expandedWidthChanged, &SidebarLayout::collapsedChanged})
        connect(&layout, signal, this, &MainScreen::followWidths);
    for (auto signal : {&PaneState::isOpenChanged, &PaneState::widthChanged, &PaneState::dragWidthChanged})
        connect(&pane, signal, this, &MainScreen::followWidths);
    connect(&newChat, &NewChatState::isOpenChanged, this, &MainScreen::followWidths);
    connect(&theme, &Theme::lookChanged, this, &MainScreen::layoutColumns);

    // The centre follows the new chat, the chart, a creation and the selection.
    connect(&newChat, &NewChatState::isOpenChanged, this, &MainScreen::refreshCentre);
    connect(&newChat, &NewChatState::creatingChanged, this, &MainScreen::refreshCentre);
    connect(&window, &WindowState::orgChartChanged, this, &MainScreen::refreshCentre);
    connect(&window, &WindowState::selectedChanged, this, &MainScreen::refreshCentre);

    // The cover.
    store.onIsLoadingChanged(this, [this] { refreshCover(); });
    store.onAgentsChanged(this, [this] { refreshCover(); });
    store.onRosterFailedChanged(this, [this] { refreshCover(); });

    // What opens closes what must not stay open beside it.
    connect(&context.settingsState(), &SettingsState::isOpenChanged, this, [this] {
        if (m_context.settingsState().isOpen())
            closeTransientEditors(true);
    });
    connect(&context.plugins(), &PluginsState::isOpenChanged, this, [this] {
        if (m_context.plugins().isOpen())
            closeTransientEditors(true);
    });
    connect(&context.account(), &AccountState::aboutOpenChanged, this, [this] {
        if (m_context.account().aboutOpen())
            closeTransientEditors(false);
    });
    connect(&window, &WindowState::selectedChanged, this, [this] {
        m_context.pane().followSelection(m_context.window().selected());
        if (m_context.newChat().isOpen() && !m_context.newChat().draftAgentId(m_context.window()))
            m_context.newChat().close();
        followWatchedAgent();
    });
    connect(&newChat, &NewChatState::isOpenChanged, this, [this] {
        if (m_context.newChat().isOpen())
            m_context.window().setOrgChart(false);
    });
    connect(&pane, &PaneState::isOpenChanged, this, [this] {
        if (m_context.pane().isOpen())
            m_context.window().setOrgChart(false);
    });
    connect(&pane, &PaneState::sectionChanged, this, [this] {
        if (m_context.pane().isOpen())
            m_context.window().setOrgChart(false);
    });
    auto creating = std::make_shared<bool>(newChat.creating().has_value());
    connect(&newChat, &NewChatState::creatingChanged, this, [this, creating] {
        const bool now = m_context.newChat().creating().has_value();
        if (now && !*creating)
            m_context.pane().close(m_context.layout());
        *creating = now;
    });
    connect(&window, &WindowState::openedChanged, this, [this] {
        if (m_context.newChat().isOpen() && !m_context.newChat().draftAgentId(m_context.window()))
            m_context.newChat().close();
    });

    // The watched computer follows the roster too (an agent may leave it).
    store.onAgentsChanged(this, [this] { followWatchedAgent(); });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            return;
        AppStore& store = m_context.store();
        store.refreshComputersOnActivation(store.rebuild().isHardLocked());
    });

    refreshCentre();
    refreshCover();
}

MainScreen::~MainScreen()
{
    // The keyboard's order reads the screen: it goes while the screen is
    // still whole.
    delete findChild<FocusRegions*>(QString(), Qt::FindDirectChildrenOnly);
    // Closing changes the app's state (the computer unwatched, the org chart
    // and the layers shut), and no view of this screen may answer: a chat
    // pane would lay out and build card widgets into a window being taken
    // apart. The screen stops listening, its views go, and only then does
    // the state change.
    for (QObject* state : std::initializer_list<QObject*>{
             &m_context.store(), &m_context.window(), &m_context.newChat(), &m_context.pane(), &m_context.layout(),
             &m_context.theme(), &m_context.settingsState(), &m_context.plugins(), &m_context.account()})
        QObject::disconnect(state, nullptr, this, nullptr);
    qDeleteAll(findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
    tearDown();
}

ColumnWidths MainScreen::widths() const
{
    const Look& look = m_context.theme().look();
    ColumnWidths::Inputs in;
    in.windowWidth = width() / look.scale;
    in.expandedWidth = m_context.layout().expandedWidth();
    in.collapsed = m_context.layout().isCollapsed();
    in.paneOpen = m_context.pane().isOpen();
    in.paneWidth = m_context.pane().width();
    in.paneDragWidth = m_context.pane().dragWidth();
    in.newChatOpen = m_context.newChat().isOpen();
    return ColumnWidths::of(in);
}

MainScreen::Centre MainScreen::centre() const
{
    return m_centreKind;
}

void MainScreen::setLayer(Layer which, QWidget* widget)
{
    const int index = int(which);
    if (QWidget* old = m_layers[index]; old && old != widget)
        old->deleteLater();
    m_layers[index] = widget;
    if (widget) {
        widget->setParent(this);
        widget->setGeometry(rect());
    }
    // Restack: every layer over the columns, each over the one before.
    for (const QPointer<QWidget>& layer : m_layers) {
        if (layer)
            layer->raise();
    }
    if (widget && which != Layer::cover)
        widget->show();
}

QWidget* MainScreen::layer(Layer which) const
{
    return m_layers[int(which)];
}

bool MainScreen::coverShown() const
{
    const QWidget* cover = layer(Layer::cover);
    return cover && !cover->isHidden();
}

std::optional<QString> MainScreen::watchedAgent() const
{
    const std::optional<QString>& selected = m_context.window().selected();
    if (!selected)
        return std::nullopt;
    const Agent* agent = m_context.store().agent(*selected);
    if (!agent || agent->isGroup)
        return std::nullopt;
    return selected;
}

void MainScreen::resizeEvent(QResizeEvent*)
{
    for (const QPointer<QWidget>& layer : m_layers) {
        if (layer)
            layer->setGeometry(rect());
    }
    followWidths();
}

void MainScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    runDetached(m_context.store().refreshUsageIfStale(m_context.clock().now()));
    followWatchedAgent();
    followWidths();
}

void MainScreen::followWidths()
{
    const ColumnWidths now = widths();
    m_context.pane().setVisible(now.paneShown);
    static_cast<Sidebar*>(m_sidebar)->setForm(now.rail, now.sidebarWidth);
    const bool animate = m_shownOnce && isVisible() && now.rail != m_rail && m_shownSidebar >= 0
        && !m_context.theme().reduceMotion();
    m_rail = now.rail;
    if (animate) {
        m_railAnimation->stop();
        m_railAnimation->setStartValue(m_shownSidebar);
        m_railAnimation->setEndValue(now.sidebarWidth);
        m_railAnimation->start();
        return;
    }
    followPaneWidth(now);
    if (m_railAnimation->state() == QAbstractAnimation::Running)
        m_railAnimation->setEndValue(now.sidebarWidth);
    else
        m_shownSidebar = now.sidebarWidth;
    layoutColumns();
}

// The column slides open or shut when the pane turns shown or hidden; a drag
// or a new width while it stays shown follows at once.
void MainScreen::followPaneWidth(const ColumnWidths& now)
{
    auto* column = static_cast<AgentPaneColumn*>(m_pane);
    const bool shown = now.paneWidth > 0;
    const bool wasShown = m_shownPane > 0 && (m_paneAnimation->state() != QAbstractAnimation::Running
                                                 || m_paneAnimation->endValue().toDouble() > 0);
    const bool animate = m_shownOnce && isVisible() && m_shownPane >= 0 && shown != wasShown
        && !m_context.theme().reduceMotion();
    column->setShown(shown, animate);
    if (animate) {
        m_paneAnimation->stop();
        m_paneAnimation->setStartValue(m_shownPane);
        m_paneAnimation->setEndValue(now.paneWidth);
        m_paneAnimation->start();
        return;
    }
    if (m_paneAnimation->state() == QAbstractAnimation::Running && shown == wasShown)
        m_paneAnimation->setEndValue(now.paneWidth);
    else {
        m_paneAnimation->stop();
        m_shownPane = now.paneWidth;
    }
}

void MainScreen::layoutColumns()
{
    const Look& look = m_context.theme().look();
    const ColumnWidths now = widths();
    const double sidebar = m_shownSidebar >= 0 ? m_shownSidebar : now.sidebarWidth;
    const int h = height();
    const int sidebarPx = look.px(sidebar);
    const double pane = m_shownPane >= 0 ? m_shownPane : now.paneWidth;
    const int panePx = look.px(pane);
    const int centrePx = std::max(0, width() - sidebarPx - panePx);
    m_sidebar->setGeometry(0, 0, sidebarPx, h);
    m_centre->setGeometry(sidebarPx, 0, centrePx, h);
    m_pane->setGeometry(sidebarPx + centrePx, 0, panePx, h);
    m_pane->setVisible(panePx > 0);
    static_cast<AgentPaneColumn*>(m_pane)->place(now.pageWidth, width() / look.scale, sidebar);
    if (m_centreContent)
        m_centreContent->setGeometry(m_centre->rect());
    if (m_resizeEdge)
        m_resizeEdge->setGeometry(sidebarPx - look.px(ColumnWidths::edgeReach), 0, m_resizeEdge->width(), h);
}

void MainScreen::refreshCentre()
{
    // Tearing down closes the chart; nothing new is built in a window
    // being taken apart.
    if (m_tornDown)
        return;
    const NewChatState& newChat = m_context.newChat();
    const WindowState& window = m_context.window();
    Centre kind = Centre::empty;
    std::optional<QString> agent;
    if (newChat.isOpen())
        kind = Centre::newChat;
    else if (window.orgChart())
        kind = Centre::orgChart;
    else if (newChat.creating())
        kind = Centre::creating;
    else if (window.selected()) {
        kind = Centre::chat;
        agent = window.selected();
    }
    // A chat pane is made afresh for each agent: its per-chat state starts
    // anew.
    if (m_centreContent && kind == m_centreKind && agent == m_centreAgent)
        return;
    m_centreKind = kind;
    m_centreAgent = agent;
    // What the centre shows is often replaced from inside its own handlers:
    // the chart's and the new-chat pane's close, a click on a name in a
    // chat, a key the window takes while the chat's composer holds the
    // keyboard (the end of a Ctrl+Tab). Qt still delivers that event to the
    // widget, and filters it through it, once the handler returns, so the
    // old content goes only then; until then it is hidden and has let go of
    // the keyboard, which goes nowhere, as it would with the widget gone.
    if (m_centreContent) {
        if (QWidget* focus = QApplication::focusWidget(); focus && m_centreContent->isAncestorOf(focus))
            focus->clearFocus();
        m_centreContent->hide();
        m_centreContent->deleteLater();
    }
    if (kind == Centre::chat)
        m_centreContent = new ChatPane(chatPaneParts(m_context), standardRows(), *agent, false, m_centre);
    else if (kind == Centre::newChat)
        m_centreContent = new NewChatPane(newChatPaneParts(m_context), standardRows(), m_centre);
    else if (kind == Centre::creating)
        m_centreContent = new CreatingScreen(m_context.theme(), m_centre);
    else if (kind == Centre::orgChart)
        m_centreContent = new OrgChartView(networkModels(m_context), viewerLocks(m_context), m_centre);
    else
        m_centreContent = new EmptyCentre(m_context.theme(), m_centre);
    m_centreContent->setGeometry(m_centre->rect());
    m_centreContent->show();
    // The chart takes the keyboard (its Escape closes it).
    if (kind == Centre::orgChart)
        m_centreContent->setFocus(Qt::OtherFocusReason);
}

void MainScreen::refreshCover()
{
    const AppStore& store = m_context.store();
    const bool shown = store.isLoading() && store.agents().isEmpty() && !store.rosterFailed();
    if (QWidget* cover = layer(Layer::cover))
        cover->setVisible(shown);
}

void MainScreen::closeTransientEditors(bool closeComputer)
{
    if (closeComputer)
        m_context.window().setComputer(std::nullopt);
    PaneState& pane = m_context.pane();
    if (RoutineEditorHandle* editor = pane.routineEditor(); editor && editor->popoverOpen())
        editor->closePopover(m_context.store());
    if (pane.avatarEditor())
        pane.closeAvatarEditor();
}

void MainScreen::followWatchedAgent()
{
    if (m_tornDown)
        return;
    const std::optional<QString> next = watchedAgent();
    if (next == m_watching)
        return;
    AppStore& store = m_context.store();
    if (m_watching)
        store.unwatchComputer(*m_watching);
    m_watching = next;
    if (m_watching)
        store.watchComputer(*m_watching);
}

void MainScreen::tearDown()
{
    if (m_tornDown)
        return;
    m_tornDown = true;
    SettingsState& settings = m_context.settingsState();
    if (settings.isOpen())
        settings.setOpen(false);
    PluginsState& plugins = m_context.plugins();
    if (plugins.isOpen()) {
        plugins.setOpen(false);
        plugins.model().resetBrowsing();
    }
    plugins.model().clearLoaded();
    WindowState& window = m_context.window();
    window.setOrgChart(false);
    window.setComputer(std::nullopt);
    window.setComputerAsk(std::nullopt);
    if (m_watching)
        m_context.store().unwatchComputer(*m_watching);
    m_watching.reset();
}

} // namespace pelmar

#include "moc_MainScreen.cpp"
