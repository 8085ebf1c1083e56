#include "app/ui/MenuBlocks.h"

#include "app/ui/FocusRing.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QStyleOptionMenuItem>
#include <QTimer>

#include <optional>
#include <utility>

namespace pelmar {

BlockMenuItem::BlockMenuItem(const QString& title, std::function<void()> run, QObject* parent)
    : QAction(title, parent), m_run(std::move(run))
{
    connect(this, &QAction::triggered, this, &BlockMenuItem::fire);
}

void BlockMenuItem::fire()
{
    // A copy: the closure may drop the last hold on this item's menu.
    if (std::function<void()> run = m_run)
        run();
}

namespace {

constexpr const char* roleMenuDanger = "pelmar.destructive";

// The row of a check box in a menu: a click anywhere on it ticks the box,
// as on the box itself, and never reaches the menu (which would close).
class CheckRowLine final : public QWidget {
public:
    QCheckBox* box = nullptr;

protected:
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        event->accept();
        if (box && box->isEnabled() && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            box->click();
    }
};

} // namespace

void RoleMenu::setDestructive(QAction* action, const QColor& danger)
{
    action->setProperty(roleMenuDanger, danger);
}

std::optional<QColor> RoleMenu::destructive(const QAction* action)
{
    const QVariant danger = action ? action->property(roleMenuDanger) : QVariant();
    if (!danger.isValid())
        return std::nullopt;
    return danger.value<QColor>();
}

void RoleMenu::initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const
{
    QMenu::initStyleOption(option, action);
    const std::optional<QColor> danger = destructive(action);
    if (!danger || !action->isEnabled() || option->state.testFlag(QStyle::State_Selected))
        return;
    for (const QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
        option->palette.setColor(QPalette::Active, role, *danger);
    for (const QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
        option->palette.setColor(QPalette::Inactive, role, *danger);
}

CheckMenuRow::CheckMenuRow(const QString& label, bool on, int width, std::function<void(bool)> onToggle,
                           QObject* parent)
    : QWidgetAction(parent), m_onToggle(std::move(onToggle))
{
    auto* row = new CheckRowLine;
    row->setFixedSize(width, 24);
    m_box = new QCheckBox(label, row);
    m_box->setChecked(on);
    m_box->setGeometry(14, 2, width - 22, 20);
    row->box = m_box;
    connect(m_box, &QCheckBox::clicked, this, &CheckMenuRow::flip);
    setDefaultWidget(row);
}

void CheckMenuRow::flip()
{
    if (std::function<void(bool)> toggle = m_onToggle)
        toggle(m_box->isChecked());
}

namespace Menus {

namespace {

// A window's runner, held by the window so that it goes with it.
class MenuBlocksRunner final : public QObject {
public:
    MenuBlocksRunner(Runner run, QWidget* window) : QObject(window), run(std::move(run)) {}
    Runner run;
};

// (No meta-object of its own: its children are told apart by their type.)
MenuBlocksRunner* menuBlocksRunner(const QWidget* window)
{
    if (!window)
        return nullptr;
    for (QObject* child : window->children()) {
        if (auto* held = dynamic_cast<MenuBlocksRunner*>(child))
            return held;
    }
    return nullptr;
}

// The runner for menus of `window`: its own, else that of the window it
// opened over (a pop-up's window has none of its own).
std::optional<Runner> menuBlocksRunnerOf(const QWidget* window)
{
    while (window) {
        // A copy: the runner may replace itself while the menu is up.
        if (const MenuBlocksRunner* held = menuBlocksRunner(window))
            return held->run;
        window = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    }
    return std::nullopt;
}

// Shows `menu` through a runner. A runner that leaves it hidden has ended
// its showing when it returns, and the menu says so as a closing one does.
bool menuBlocksRun(const Runner& runner, QMenu* menu, QAction* positioned, QPoint global)
{
    QPointer<QMenu> held(menu);
    const bool chosen = runner(menu, positioned, global);
    if (held && !held->isVisible())
        Q_EMIT held->aboutToHide();
    return chosen;
}

QWidget* menuBlocksWindow(const QMenu* menu)
{
    return menu->parentWidget() ? menu->parentWidget()->window() : QApplication::activeWindow();
}

// Lights a menu's item once it shows: the one it opened on, its current
// choice, as a desktop's choice lists do, so the arrows move on from it and
// a reader says it as the menu opens; when a key opened the menu and it has
// no choice, its first, so one Return picks it, as in the menus of the menu
// bar.
class MenuBlocksLit final : public QObject {
public:
    MenuBlocksLit(QMenu* menu, QAction* positioned, bool orFirst)
        : QObject(menu), m_menu(menu), m_positioned(positioned), m_orFirst(orFirst)
    {
        menu->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Lit once the menu is up, in the turn after it shows: an item lit
        // while it is still being shown is told to a reader before the menu
        // itself, which then hands the reader back to where the keyboard
        // was, and the lit item goes unspoken.
        if (watched == m_menu && event->type() == QEvent::Show) {
            m_menu->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                light();
                deleteLater();
            });
        }
        return false;
    }

private:
    void light()
    {
        if (!m_menu->isVisible() || m_menu->activeAction())
            return;
        if (m_positioned && m_positioned->isEnabled() && m_menu->actions().contains(m_positioned.data())) {
            m_menu->setActiveAction(m_positioned);
            return;
        }
        if (!m_orFirst)
            return;
        for (QAction* action : m_menu->actions()) {
            if (action->isVisible() && action->isEnabled() && !action->isSeparator()
                && !qobject_cast<QWidgetAction*>(action)) {
                // A menu's item lit by setActiveAction opens its submenu at
                // once, which then holds the keyboard in place of the menu
                // that was asked for; lit as the Down key lights it, the
                // submenu waits for Right or Return, as a desktop's menus do.
                if (action->menu()) {
                    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
                    QCoreApplication::sendEvent(m_menu, &down);
                } else {
                    m_menu->setActiveAction(action);
                }
                return;
            }
        }
    }

    QMenu* m_menu;
    QPointer<QAction> m_positioned;
    bool m_orFirst;
};

void menuBlocksLightOnShow(QMenu* menu, QAction* positioned)
{
    const FocusRing* ring = FocusRing::instance();
    const bool byKey = ring && ring->lastPressWasKey();
    if (byKey || positioned)
        new MenuBlocksLit(menu, positioned, byKey);
}

} // namespace

RoleMenu* makeMenu(const QString& title, int minWidth, QWidget* parent)
{
    auto* menu = new RoleMenu(title, parent);
    menu->setMinimumWidth(minWidth);
    menu->setAttribute(Qt::WA_DeleteOnClose, false);
    return menu;
}

QPoint popUpPoint(const QRect& rect, bool positioned)
{
    if (positioned)
        return rect.topLeft();
    return {rect.x(), rect.y() + rect.height() + 4};
}

QPoint under(const QWidget* control, int gap)
{
    return control->mapToGlobal(QPoint(0, control->height() + gap));
}

QPoint over(const QWidget* control, const QMenu* menu, int gap)
{
    const QPoint topLeft = control->mapToGlobal(QPoint(0, 0));
    return {topLeft.x(), topLeft.y() - gap - menu->sizeHint().height()};
}


QAction* exec(QMenu* menu, QPoint global, QAction* positioned)
{
    if (!menu)
        return nullptr;
    if (const std::optional<Runner> runner = menuBlocksRunnerOf(menuBlocksWindow(menu))) {
        // The item chosen is the one the runner triggered.
        QPointer<QAction> chosen;
        const QMetaObject::Connection heard
            = QObject::connect(menu, &QMenu::triggered, menu, [&chosen](QAction* action) { chosen = action; });
        const bool picked = menuBlocksRun(*runner, menu, positioned, global);
        QObject::disconnect(heard);
        return picked ? chosen.data() : nullptr;
    }
    menuBlocksLightOnShow(menu, positioned);
    return menu->exec(global, positioned);
}

void popup(QMenu* menu, QPoint global, QAction* positioned)
{
    if (!menu)
        return;
    if (const std::optional<Runner> runner = menuBlocksRunnerOf(menuBlocksWindow(menu))) {
        menuBlocksRun(*runner, menu, positioned, global);
        return;
    }
    menuBlocksLightOnShow(menu, positioned);
    menu->popup(global, positioned);
}

bool popUp(QMenu* menu, QAction* positioned, const QRect& rect)
{
    QWidget* window = QApplication::activeWindow();
    if (!menu || !window)
        return false;
    const QPoint global = window->mapToGlobal(popUpPoint(rect, positioned != nullptr));
    if (const std::optional<Runner> runner = menuBlocksRunnerOf(window))
        return menuBlocksRun(*runner, menu, positioned, global);
    menuBlocksLightOnShow(menu, positioned);
    return menu->exec(global, positioned) != nullptr;
}

void setRunner(QWidget* window, Runner runner)
{
    if (!window)
        return;
    window = window->window();
    delete menuBlocksRunner(window);
    if (runner)
        new MenuBlocksRunner(std::move(runner), window);
}

} // namespace Menus

} // namespace pelmar

#include "moc_MenuBlocks.cpp"
