#pragma once

#include <QAction>
#include <QColor>
#include <QMenu>
#include <QPoint>
#include <QRect>
#include <QWidgetAction>

#include <functional>
#include <optional>

class QCheckBox;

namespace pelmar {

// A menu item that runs a closure when chosen.
class BlockMenuItem final : public QAction {
    Q_OBJECT

public:
    BlockMenuItem(const QString& title, std::function<void()> run, QObject* parent = nullptr);

    // Runs the closure (what choosing the item does).
    void fire();

private:
    std::function<void()> m_run;
};

// A menu whose items may carry the destructive role: such an item's title
// is drawn in the danger colour it was given, except while it is
// highlighted (then it reads as every highlighted item does).
class RoleMenu final : public QMenu {
    Q_OBJECT

public:
    using QMenu::QMenu;

    // Gives `action` the destructive role, drawn in `danger`.
    static void setDestructive(QAction* action, const QColor& danger);
    // The danger colour of a destructive item; none for any other.
    static std::optional<QColor> destructive(const QAction* action);

protected:
    void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override;
};

// A check box placed inside a menu: toggling it leaves the menu open, so
// several boxes can change in one showing. Each toggle hands the box's new
// state to `onToggle`.
class CheckMenuRow final : public QWidgetAction {
    Q_OBJECT

public:
    CheckMenuRow(const QString& label, bool on, int width, std::function<void(bool)> onToggle,
                 QObject* parent = nullptr);

    QCheckBox* box() const { return m_box; }
    // The box was clicked: reports its state.
    void flip();

private:
    QCheckBox* m_box;
    std::function<void(bool)> m_onToggle;
};

// The one way menus across the application open at a control's place:
// each is made here, placed here and shown through its window's runner, so
// that a test can open, read and choose any of them the same way (put a
// runner on the window that shows nothing, reads the menu and triggers the
// chosen item, as a click on it would).
namespace Menus {

// A fresh menu with the given title (may be empty) and minimum width in
// points, whose destructive items draw in their danger colour.
RoleMenu* makeMenu(const QString& title, int minWidth, QWidget* parent = nullptr);

// Where a menu opens for `rect` (window coordinates, y down): a positioned
// item lies over the rect with its top-left at the rect's top-left; an
// unpositioned menu hangs 4 points below the rect's bottom-left corner.
QPoint popUpPoint(const QRect& rect, bool positioned);
// The screen point `gap` pixels under a control's bottom-left corner.
QPoint under(const QWidget* control, int gap = 0);
// The screen point that puts `menu`'s bottom `gap` pixels over a control's
// top-left corner.
QPoint over(const QWidget* control, const QMenu* menu, int gap);

// What shows a window's menus at a global point (the screen keeps them
// whole) and answers whether an item was chosen; choosing triggers the
// item; a menu it leaves hidden has closed when it returns (`aboutToHide`
// follows). By default a menu's own showing: modal for `exec` and `popUp`,
// not for `popup`. Tests put their own on their window; each window keeps
// its own, and an empty one brings back the default.
using Runner = std::function<bool(QMenu* menu, QAction* positioned, QPoint global)>;
void setRunner(QWidget* window, Runner runner);

// The runner of a menu is its parent's window's (or the nearest window
// under which that one opened); a menu without a parent belongs to the
// active window.
//
// Shows `menu` and returns once it closed: the chosen item, none when
// dismissed. `positioned`, when given, lies over `global`.
QAction* exec(QMenu* menu, QPoint global, QAction* positioned = nullptr);
// Shows `menu` and returns at once; choosing triggers the item.
void popup(QMenu* menu, QPoint global, QAction* positioned = nullptr);
// Opens `menu` at `rect` of the active window, like `exec`: whether an
// item was chosen. False at once when no window is active.
bool popUp(QMenu* menu, QAction* positioned, const QRect& rect);

} // namespace Menus

} // namespace pelmar
