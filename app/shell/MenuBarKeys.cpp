#include "app/shell/private/MenuBarKeys.h"

#include <QAction>
#include <QActionEvent>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QShortcutEvent>

namespace pelmar {

MenuBarKeys::MenuBarKeys(QMenuBar& bar, QWidget& window) : QObject(&bar), m_bar(bar)
{
    auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), &window);
    connect(f10, &QShortcut::activated, this, &MenuBarKeys::openFirst);
    bar.installEventFilter(this);
}

void MenuBarKeys::openFirst()
{
    if (m_bar.actions().isEmpty())
        return;
    QAction* top = m_bar.actions().constFirst();
    m_bar.setActiveAction(top);
    QMenu* menu = top->menu();
    if (!menu || !menu->isVisible())
        return;
    for (QAction* item : menu->actions()) {
        if (item->isVisible() && item->isEnabled() && !item->isSeparator()) {
            menu->setActiveAction(item);
            return;
        }
    }
}

void MenuBarKeys::arm(bool armed)
{
    if (armed == m_armed)
        return;
    m_armed = armed;
    if (armed)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool MenuBarKeys::isBarMenu(const QObject* object) const
{
    const auto* menu = qobject_cast<const QMenu*>(object);
    return menu && m_bar.actions().contains(menu->menuAction());
}

void MenuBarKeys::leaveBar()
{
    m_leaving = false;
    // Qt leaves the bar lit with its own keyboard mode once the menu is
    // gone: a place no reader speaks and where F6 does nothing. The bar's
    // own Escape leaves it, the keyboard going back to where it was.
    if (QApplication::activePopupWidget() || !m_bar.activeAction())
        return;
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&m_bar, &escape);
}

bool MenuBarKeys::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == &m_bar && type == QEvent::ActionAdded) {
        if (QMenu* menu = static_cast<QActionEvent*>(event)->action()->menu())
            menu->installEventFilter(this);
        return false;
    }
    // One Escape from a menu of the bar closes it and leaves the bar, as
    // the desktop's other applications do (a submenu's closes the submenu
    // alone).
    if (type == QEvent::KeyPress && !m_leaving && isBarMenu(watched)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            m_leaving = true;
            QMetaObject::invokeMethod(this, &MenuBarKeys::leaveBar, Qt::QueuedConnection);
        }
    }
    if (watched == &m_bar && type == QEvent::Shortcut) {
        // A menu's letter with Alt (the bar's only shortcuts).
        const QKeySequence keys = static_cast<QShortcutEvent*>(event)->key();
        arm(!keys.isEmpty() && keys[0].keyboardModifiers().testFlag(Qt::AltModifier));
        return false;
    }
    if (!m_armed || (type != QEvent::KeyPress && type != QEvent::KeyRelease) || !qobject_cast<QMenu*>(watched))
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    arm(false);
    return type == QEvent::KeyPress && (key->key() == Qt::Key_Alt || key->key() == Qt::Key_Meta);
}

} // namespace pelmar

#include "private/moc_MenuBarKeys.cpp"
