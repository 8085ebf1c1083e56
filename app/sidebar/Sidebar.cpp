#include "app/sidebar/Sidebar.h"

#include "app/computer/RosterNotice.h"
#include "app/sidebar/AgentList.h"
#include "app/sidebar/private/HiddenAgentsSheet.h"
#include "app/sidebar/private/SelectionBar.h"
#include "app/sidebar/SidebarHead.h"
#include "app/sidebar/private/SidebarPalette.h"
#include "app/state/OverlayFlags.h"
#include "app/state/SidebarLayout.h"
#include "app/state/SidebarState.h"
#include "app/ui/Icons.h"
#include "app/ui/Look.h"
#include "app/ui/SheetRoom.h"
#include "app/ui/Theme.h"
#include "app/ui/WindowDragArea.h"
#include "core/base/Clock.h"
#include "core/base/Detach.h"
#include "core/base/Error.h"
#include "core/store/AppStore.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace pelmar {

namespace {

// The rail's stand-in for the roster card: the "display" symbol with the
// card's title as its tooltip.
class SidebarRailSymbol final : public QWidget {
public:
    SidebarRailSymbol(Theme& theme, QWidget* parent) : QWidget(parent), m_theme(theme)
    {
        setObjectName(QStringLiteral("railRosterSymbol"));
        connect(&theme, &Theme::lookChanged, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Look& look = m_theme.look();
        QPainter painter(this);
        const double side = look.pt(14);
        Icons::paint(painter, QRectF((width() - side) / 2, (height() - side) / 2, side, side), u"display",
                     look.ink(0.6));
    }

private:
    Theme& m_theme;
};

// Every 4 seconds while the roster read fails, a new read unless the store
// retries already. Ends when the flag clears or the token is cancelled.
QCoro::Task<> sidebarRetryRoster(QPointer<QObject> owner, AppStore& store, Sleeper& sleeper, CancelToken token)
{
    while (owner && !token.isCancelled() && store.rosterFailed()) {
        try {
            co_await sleeper.sleep(std::chrono::seconds(4), token);
        } catch (const CancelledError&) {
            co_return;
        }
        if (!owner || token.isCancelled() || !store.rosterFailed() || store.rosterRetrying())
            continue;
        co_await store.refreshRoster();
    }
}

} // namespace

Sidebar::Sidebar(const SidebarModels& models, QWidget* parent) : QWidget(parent), m_models(models)
{
    const AgentListModels& list = models.list;
    setObjectName(QStringLiteral("sidebarColumn"));
    m_head = new SidebarHead(models.feet.discs, this);
    m_railHead = new WindowDragArea(this);
    m_railHead->setObjectName(QStringLiteral("railHead"));
    // Where the selection bar stands while agents are picked.
    m_selectionStrip = new WindowDragArea(this);
    m_selectionStrip->setObjectName(QStringLiteral("selectionStrip"));
    m_selectionBar = new SelectionBar(models.store, list.theme, list.sidebar, false, m_selectionStrip);
    m_railSelectionBar = new SelectionBar(models.store, list.theme, list.sidebar, true, this);
    m_railSelectionBar->setObjectName(QStringLiteral("railSelectionBar"));
    m_line = new RosterLine(models.store, list.theme, this);
    m_card = new RosterCard(models.store, list.theme, list.window, this);
    m_railSymbol = new SidebarRailSymbol(list.theme, this);
    m_list = new AgentList(list, this);
    m_foot = new SidebarFoot(models.feet, false, this);
    m_railFoot = new SidebarFoot(models.feet, true, this);

    AppStore& store = models.store;
    store.onRosterFailedChanged(this, [this] { followRoster(); });
    // The selection bar's move button comes and goes with the pins and the
    // sections.
    store.onAgentsChanged(this, [this] { relayout(); });
    store.onAccessBlockedChanged(this, [this] { relayout(); });
    store.onPinnedIdsChanged(this, [this] { relayout(); });
    store.onSidebarSectionsChanged(this, [this] { relayout(); });
    connect(&list.sidebar, &SidebarState::selectionChanged, this, &Sidebar::relayout);
    connect(&list.sidebar, &SidebarState::showsHiddenChanged, this, &Sidebar::followShowsHidden);
    followLook(list.theme, this, [this](const Look&) {
        relayout();
        update();
    });
    followRoster();
}

Sidebar::~Sidebar()
{
    m_retry.cancel();
    delete m_hiddenSheet;
    m_models.flags.hiddenAgentsShown = false;
}

HiddenAgentsLayer* Sidebar::hiddenSheet() const
{
    return m_hiddenSheet;
}

SelectionBar* Sidebar::selectionBar() const
{
    return m_rail ? m_railSelectionBar : m_selectionBar;
}

void Sidebar::followShowsHidden()
{
    SidebarState& sidebar = m_models.list.sidebar;
    const bool shown = sidebar.showsHidden();
    m_models.flags.hiddenAgentsShown = shown;
    if (!shown) {
        if (HiddenAgentsLayer* layer = m_hiddenSheet) {
            m_hiddenSheet = nullptr;
            // The sheet gives the keyboard back as it hides, by the rule
            // every sheet keeps: to what opened it, or to the composer.
            layer->hide();
            layer->deleteLater();
        }
        return;
    }
    if (m_hiddenSheet)
        return;
    // Over the window's whole content, above every other layer.
    QPointer<SidebarState> state(&sidebar);
    m_hiddenSheet = new HiddenAgentsLayer(
        m_models.store, m_models.list.roster, m_models.list.theme, m_models.list.window,
        [state] {
            if (state)
                state->setShowsHidden(false);
        },
        SheetRoom::content(window()));
    m_hiddenSheet->show();
}

void Sidebar::setForm(bool rail, double width)
{
    if (m_rail == rail && m_width == width)
        return;
    m_rail = rail;
    m_width = width;
    m_list->setRail(rail);
    relayout();
}

QWidget* Sidebar::notice() const
{
    for (QWidget* widget : {static_cast<QWidget*>(m_line), static_cast<QWidget*>(m_card), m_railSymbol}) {
        if (!widget->isHidden())
            return widget;
    }
    return nullptr;
}

void Sidebar::followRoster()
{
    // The loop is keyed by the flag: a change ends the old one.
    m_retry.cancel();
    m_retry = CancelToken();
    AppStore& store = m_models.store;
    if (store.rosterFailed())
        runDetached(sidebarRetryRoster(QPointer<QObject>(this), store, m_models.sleeper, m_retry));
    relayout();
}

void Sidebar::resizeEvent(QResizeEvent*)
{
    relayout();
}

void Sidebar::relayout()
{
    const Look& look = m_models.list.theme.look();
    const AppStore& store = m_models.store;
    const int w = std::max(0, look.px(m_width) - look.px(0.5));
    const int h = height();
    const bool picked = !m_models.list.sidebar.selection().ids.isEmpty();
    const bool failed = store.rosterFailed();
    const bool none = store.agents().isEmpty();
    int y = 0;

    m_head->setVisible(!m_rail && !picked);
    m_railHead->setVisible(m_rail);
    m_selectionStrip->setVisible(!m_rail && picked);
    m_railSelectionBar->setVisible(m_rail && picked);
    if (m_rail) {
        m_railHead->setGeometry(0, 0, w, look.px(60));
        y = look.px(60);
        if (picked) {
            const QSize bar = m_railSelectionBar->sizeHint();
            m_railSelectionBar->setGeometry((w - bar.width()) / 2, y, bar.width(), bar.height());
            y += bar.height() + look.px(8);
        }
    } else if (picked) {
        m_selectionStrip->setGeometry(0, 0, w, look.px(44));
        const QSize bar = m_selectionBar->sizeHint();
        m_selectionBar->setGeometry(std::max(0, w - look.px(16) - bar.width()), (look.px(44) - bar.height()) / 2,
                                    bar.width(), bar.height());
        y = look.px(44);
    } else {
        m_head->setGeometry(0, 0, w, look.px(60));
        y = look.px(60);
    }

    m_line->setVisible(failed && !m_rail && !none);
    m_card->setVisible(failed && !m_rail && none);
    m_railSymbol->setVisible(failed && m_rail && none);
    if (m_railSymbol->isVisibleTo(this)) {
        m_railSymbol->setToolTip(rosterNoticeTitle(store.accessBlocked()));
        m_railSymbol->setGeometry(0, y, w, look.px(36));
        y += look.px(36);
    } else if (m_card->isVisibleTo(this)) {
        y += look.px(4);
        const int cardHeight = m_card->sizeHint().height();
        m_card->setGeometry(look.px(12), y, std::max(0, w - look.px(24)), cardHeight);
        y += cardHeight;
    } else if (m_line->isVisibleTo(this)) {
        const int lineHeight = m_line->sizeHint().height();
        m_line->setGeometry(0, y, w, lineHeight);
        y += lineHeight;
    }

    SidebarFoot* foot = m_rail ? m_railFoot : m_foot;
    m_foot->setVisible(!m_rail);
    m_railFoot->setVisible(m_rail);
    const int footHeight = foot->footHeight();
    foot->setGeometry(0, h - footHeight, w, footHeight);
    m_list->setGeometry(0, y, w, std::max(0, h - footHeight - y));
    update();
}

void Sidebar::paintEvent(QPaintEvent*)
{
    const Look& look = m_models.list.theme.look();
    QPainter painter(this);
    painter.fillRect(rect(), SidebarPalette::ground(look));
    // The hairline on the trailing edge of the column.
    const double line = look.pt(0.5);
    const double right = look.pt(m_width);
    painter.fillRect(QRectF(std::min<double>(right, width()) - line, 0, line, height()),
                     look.ink(0.06));
}

SidebarResizeEdge::SidebarResizeEdge(SidebarLayout& layout, Theme& theme, QWidget* parent)
    : QWidget(parent), m_layout(layout), m_theme(theme)
{
    setObjectName(QStringLiteral("sidebarResizeEdge"));
    setAccessibleName(QCoreApplication::translate("Sidebar", "Resize sidebar"));
    setCursor(Qt::SizeHorCursor);
    setAttribute(Qt::WA_TranslucentBackground);
    followLook(theme, this, [this](const Look& look) { resize(look.px(12), height()); });
}

void SidebarResizeEdge::drag(QMouseEvent* event)
{
    const Look& look = m_theme.look();
    QWidget* top = window();
    const QPointF inWindow = top->mapFromGlobal(event->globalPosition());
    m_layout.resize(inWindow.x() / look.scale, top->width() / look.scale);
}

void SidebarResizeEdge::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    drag(event);
    event->accept();
}

void SidebarResizeEdge::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    drag(event);
    event->accept();
}

} // namespace pelmar

#include "moc_Sidebar.cpp"
