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

// The trigger editor's native menus, and the one way menus across the
// application open at a control's place.
namespace RoutineMenus {

// A fresh menu with the given title (may be empty) and minimum width in
// points.
QMenu* makeMenu(const QString& title, int minWidth, QWidget* parent = nullptr);

// Where a menu opens for `rect` (window coordinates, y down): a positioned
// item lies over the rect with its top-left at the rect's top-left; an
// unpositioned menu hangs 4 points below the rect's bottom-left corner.
QPoint popUpPoint(const QRect& rect, bool positioned);

// Opens `menu` at `rect` of the active window, through that window's
// runner when it has one, and returns once it closed: whether an item was
// chosen. False at once when no window is active.
bool popUp(QMenu* menu, QAction* positioned, const QRect& rect);

// What shows a window's menus at a global point and answers whether an
// item was chosen; by default the menu's own modal showing. Tests put
// their own on their window; each window keeps its own, and an empty one
// brings back the default.
using Runner = std::function<bool(QMenu* menu, QAction* positioned, QPoint global)>;
void setRunner(QWidget* window, Runner runner);

} // namespace RoutineMenus

} // namespace pelmar
