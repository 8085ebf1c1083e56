#include "app/sidebar/private/SelectionBar.h"

#include "app/sidebar/private/SidebarPalette.h"
#include "app/state/SidebarState.h"
#include "app/ui/Icons.h"
#include "app/ui/Look.h"
#include "app/ui/MenuBlocks.h"
#include "app/ui/Theme.h"
#include "core/sidebar/SidebarSections.h"
#include "core/store/AppStore.h"

#include <QBoxLayout>
#include <QEvent>
#include <QMenu>
#include <QPainter>

namespace pelmar {

namespace {

QString selectionBarText(const char* text)
{
    return QCoreApplication::translate("SelectionBar", text);
}

} // namespace

BarIcon::BarIcon(Theme& theme, QString symbol, QWidget* parent)
    : HandButton(parent), m_theme(theme), m_symbol(std::move(symbol))
{
    setAttribute(Qt::WA_Hover);
    connect(&theme, &Theme::lookChanged, this, [this] {
        updateGeometry();
        update();
    });
}

void BarIcon::setLabel(const QString& label)
{
    // The label is already worded: not looked up again.
    setToolTip(label);
    setAccessibleName(label);
}

QSize BarIcon::sizeHint() const
{
    const int side = m_theme.look().px(24);
    return {side, side};
}

bool BarIcon::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
        m_hovering = event->type() == QEvent::HoverEnter;
        update();
        break;
    default:
        break;
    }
    return HandButton::event(event);
}

void BarIcon::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    if (m_hovering) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(SidebarPalette::highlight(look));
        painter.drawRoundedRect(box, look.pt(6), look.pt(6));
    }
    const double glyph = look.pt(13);
    Icons::paint(painter, QRectF(box.center().x() - glyph / 2, box.center().y() - glyph / 2, glyph, glyph), m_symbol,
                 look.ink(0.6));
}

SelectionBar::SelectionBar(AppStore& store, Theme& theme, SidebarState& sidebar, bool rail, QWidget* parent)
    : QWidget(parent), m_store(store), m_theme(theme), m_sidebar(sidebar), m_rail(rail)
{
    setObjectName(QStringLiteral("selectionBar"));
    m_layout = new QBoxLayout(rail ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_move = new BarIcon(theme, QStringLiteral("folder"), this);
    m_move->setObjectName(QStringLiteral("selectionMove"));
    m_trash = new BarIcon(theme, QStringLiteral("trash"), this);
    m_trash->setObjectName(QStringLiteral("selectionTrash"));
    m_clear = new BarIcon(theme, QStringLiteral("xmark"), this);
    m_clear->setObjectName(QStringLiteral("selectionClear"));
    m_clear->setLabel(selectionBarText("Clear selection"));
    for (BarIcon* icon : {m_move, m_trash, m_clear})
        m_layout->addWidget(icon, 0, Qt::AlignCenter);

    connect(m_move, &QAbstractButton::pressed, this, &SelectionBar::openMoveMenu);
    connect(m_trash, &QAbstractButton::clicked, this, [this] { m_sidebar.confirmDelete(picked(), m_store, this); });
    connect(m_clear, &QAbstractButton::clicked, this, [this] {
        SidebarSelection selection = m_sidebar.selection();
        selection.clear();
        m_sidebar.setSelection(selection);
    });

    connect(&sidebar, &SidebarState::selectionChanged, this, &SelectionBar::refresh);
    store.onPinnedIdsChanged(this, [this] { refresh(); });
    store.onSidebarSectionsChanged(this, [this] { refresh(); });
    followLook(theme, this, [this](const Look& look) { m_layout->setSpacing(look.px(2)); });
    refresh();
}

void SelectionBar::setRail(bool rail)
{
    if (m_rail == rail)
        return;
    m_rail = rail;
    // One layout whose direction changes: the buttons stay the same.
    m_layout->setDirection(rail ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    refresh();
}

QStringList SelectionBar::picked() const
{
    const QSet<QString>& ids = m_sidebar.selection().ids;
    return QStringList(ids.cbegin(), ids.cend());
}

QStringList SelectionBar::movable() const
{
    const QStringList& pinned = m_store.pinnedIds();
    QStringList list = picked();
    list.removeIf([&pinned](const QString& id) { return pinned.contains(id); });
    return list;
}

QList<SidebarMenuItem> SelectionBar::moveItems() const
{
    const std::optional<QList<SidebarSection>>& sections = m_store.sidebarSections();
    if (!sections)
        return {};
    return SelectionMoveMenu::items(*sections, movable().size());
}

void SelectionBar::refresh()
{
    const qsizetype moving = movable().size();
    const bool menu = !m_rail && m_store.sidebarSections() && moving > 0;
    m_move->setVisible(menu);
    m_move->setLabel(selectionBarText("Move %1 selected agents to section").arg(moving));
    m_trash->setLabel(selectionBarText("Delete %1 selected agents").arg(picked().size()));
    updateGeometry();
}

QMenu* SelectionBar::openMoveMenu()
{
    if (m_move->isHidden())
        return nullptr;
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("selectionMoveMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    fillSidebarMenu(*menu, moveItems(), [this](const SidebarMenuItem& item) { runMove(item); });
    // The press opens it; the button must not stay down under the menu.
    m_move->setDown(false);
    Menus::popup(menu, Menus::under(m_move, m_theme.look().px(4)));
    return menu;
}

void SelectionBar::runMove(const SidebarMenuItem& item)
{
    AppStore& store = m_store;
    SidebarState& sidebar = m_sidebar;
    const QStringList moving = movable();
    if (item.action == SidebarMenuItem::Action::moveTo) {
        store.editSidebarSections(SidebarState::moveAgents(moving, item.sectionId));
        SidebarSelection selection = sidebar.selection();
        selection.clear();
        sidebar.setSelection(selection);
    } else if (item.action == SidebarMenuItem::Action::moveToNewSection) {
        sidebar.newSection(moving, store);
    }
}

} // namespace pelmar

#include "private/moc_SelectionBar.cpp"
