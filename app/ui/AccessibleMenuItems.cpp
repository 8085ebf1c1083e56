/*
 * Describes the entries of menus and menu bars to assistive technology, one interface for each
 * QAction. factory() looks for the menu or menu bar that shows the action and makes a
 * MenuItemAccessible from the two; other objects get null. The item reads its name, keys, place
 * and state from the action and its owner at every ask, and has the action's submenu, if any, as
 * its only child. doAction() works back on them, by triggering the action or by opening or closing
 * its submenu.
 */
#include "app/ui/private/AccessibleMenuItems.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStyle>

namespace pelmar::AccessibleMenuItems {

namespace {

// The letter after a single '&' ("&File" gives "F"), or none.
QString mnemonicLetter(const QString& text)
{
    // A pair "&&" stands for a shown '&', so the search goes on behind both. In "Save && E&xit"
    // the pair at 5 is passed over, and the '&' at 9 gives "X". A '&' at the very end has no
    // letter and ends the search.
    for (qsizetype at = text.indexOf(u'&'); at >= 0 && at + 1 < text.size(); at = text.indexOf(u'&', at + 2)) {
        if (text.at(at + 1) != u'&')
            return text.at(at + 1).toUpper();
    }
    return {};
}

// "Alt+F" for "F", as the keyboard's own words write it.
QString withAlt(const QString& letter)
{
    // Without this, a text that has no mnemonic would turn into a key sequence made from "Alt+"
    // alone.
    if (letter.isEmpty())
        return {};
    return QKeySequence(QStringLiteral("Alt+") + letter, QKeySequence::PortableText).toString(QKeySequence::NativeText);
}

// The text as the menu shows it: "&File" gives "File", "Save && E&xit" gives "Save & Exit", and a
// lone '&' at the end is dropped.
QString withoutAmpersands(const QString& text)
{
    QString plain;
    plain.reserve(text.size());
    for (qsizetype at = 0; at < text.size(); ++at) {
        if (text.at(at) == u'&') {
            // "&&" shows one '&'.
            if (at + 1 < text.size() && text.at(at + 1) == u'&')
                plain += u'&';
            // Steps onto the character behind the '&'. If that is the second of a pair it has been
            // dealt with above; otherwise it is the mnemonic letter, which stays in the text.
            ++at;
            if (at < text.size() && text.at(at) != u'&')
                plain += text.at(at);
            continue;
        }
        plain += text.at(at);
    }
    return plain;
}

// Owns neither the widget nor the action. Both pointers turn null when their object is destroyed,
// and isValid() is true only while both are there.
class MenuItemAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    MenuItemAccessible(QWidget* owner, QAction* action) : m_owner(owner), m_action(action) {}

    bool isValid() const override { return m_owner && m_action; }
    QObject* object() const override { return m_action; }
    QWindow* window() const override { return m_owner ? m_owner->windowHandle() : nullptr; }

    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_owner); }
    int childCount() const override { return m_action->menu() ? 1 : 0; }
    QAccessibleInterface* child(int index) const override
    {
        return index == 0 && m_action->menu() ? QAccessible::queryAccessibleInterface(m_action->menu()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // Compared by object, so any interface that stands for the submenu is recognised.
        return child && m_action->menu() && child->object() == m_action->menu() ? 0 : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        QAccessibleInterface* sub = child(0);
        return sub && sub->rect().contains(x, y) ? sub : nullptr;
    }

    QAccessible::Role role() const override
    {
        return m_action->isSeparator() ? QAccessible::Separator : QAccessible::MenuItem;
    }

    QString text(QAccessible::Text kind) const override
    {
        switch (kind) {
        case QAccessible::Name:
            return withoutAmpersands(m_action->text());
        case QAccessible::Accelerator: {
            // The shortcut goes before the mnemonic: an item "&File" with Ctrl+O gives that, and
            // without a shortcut it gives "Alt+F".
            const QKeySequence key = m_action->shortcut();
            if (!key.isEmpty())
                return key.toString(QKeySequence::NativeText);
            return withAlt(mnemonicLetter(m_action->text()));
        }
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override
    {
        if (!isValid())
            return {};
        QRect area;
        if (auto* bar = qobject_cast<QMenuBar*>(m_owner.data()))
            area = bar->actionGeometry(m_action);
        else if (auto* menu = qobject_cast<QMenu*>(m_owner.data()))
            area = menu->actionGeometry(m_action);
        // actionGeometry() is relative to the owner, so the owner's corner on the screen is added:
        // an item at (10, 0) in a bar at (300, 50) is at (310, 50).
        return area.translated(m_owner->mapToGlobal(QPoint(0, 0)));
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid())
            return state;
        if (!m_owner->isVisible() || !m_action->isVisible())
            state.invisible = true;
        // The item the owner has as its active one counts as focused, as an action cannot take the
        // keyboard focus itself.
        QAction* active = nullptr;
        if (auto* bar = qobject_cast<QMenuBar*>(m_owner.data()))
            active = bar->activeAction();
        else if (auto* menu = qobject_cast<QMenu*>(m_owner.data()))
            active = menu->activeAction();
        if (active == m_action)
            state.focused = true;
        if (m_owner->style()->styleHint(QStyle::SH_Menu_MouseTracking))
            state.hotTracked = true;
        // A separator is told as disabled even if its action is enabled, as there is nothing to
        // choose.
        if (m_action->isSeparator() || !m_action->isEnabled())
            state.disabled = true;
        if (m_action->isChecked())
            state.checked = true;
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override
    {
        if (m_action->isSeparator())
            return {};
        // An item with a submenu offers to show it, any other to be pressed.
        return {m_action->menu() ? showMenuAction() : pressAction()};
    }

    void doAction(const QString& name) override
    {
        // A disabled item ignores every action, also that of showing its submenu.
        if (!m_action->isEnabled())
            return;
        if (name == pressAction()) {
            m_action->trigger();
            return;
        }
        if (name != showMenuAction())
            return;
        // The same action closes a submenu that is open. For a closed one the item is made the
        // active one of its bar or menu.
        if (m_action->menu() && m_action->menu()->isVisible())
            m_action->menu()->hide();
        else if (auto* bar = qobject_cast<QMenuBar*>(m_owner.data()))
            bar->setActiveAction(m_action);
        else if (auto* menu = qobject_cast<QMenu*>(m_owner.data()))
            menu->setActiveAction(m_action);
    }

    // The item's mnemonic (Alt and its letter on the bar, the letter alone
    // in an open menu), no path, and its shortcut as the menu shows it.
    QStringList keyBindingsForAction(const QString& name) const override
    {
        if (!actionNames().contains(name))
            return {};
        QString mnemonic = mnemonicLetter(m_action->text());
        if (qobject_cast<QMenuBar*>(m_owner.data()))
            mnemonic = withAlt(mnemonic);
        const QString accelerator = m_action->shortcut().toString(QKeySequence::NativeText);
        // With neither key the list is empty; otherwise it has three places, blank where there is
        // nothing. "&File" on a bar gives "Alt+F" and two blanks; "&Open" with Ctrl+O in a menu
        // gives "O", a blank and "Ctrl+O".
        if (mnemonic.isEmpty() && accelerator.isEmpty())
            return {};
        return {mnemonic, QString(), accelerator};
    }

private:
    QPointer<QWidget> m_owner;
    QPointer<QAction> m_action;
};

// The menu or menu bar the action is an item of: where it shows.
QWidget* ownerOf(QAction* action)
{
    // An action can be in several widgets at once. The first menu or menu bar found is taken, and
    // one that is only in other widgets, such as a tool bar, has no owner here.
    for (QObject* shown : action->associatedObjects()) {
        if (qobject_cast<QMenu*>(shown) || qobject_cast<QMenuBar*>(shown))
            return static_cast<QWidget*>(shown);
    }
    return nullptr;
}

} // namespace

QAccessibleInterface* factory(const QString&, QObject* object)
{
    auto* action = qobject_cast<QAction*>(object);
    if (!action)
        return nullptr;
    QWidget* owner = ownerOf(action);
    return owner ? new MenuItemAccessible(owner, action) : nullptr;
}

} // namespace pelmar::AccessibleMenuItems
