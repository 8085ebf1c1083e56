#include "app/state/ViewerKeys.h"

#include "app/state/DesktopConnector.h"
#include "app/state/KeyHooks.h"
#include "app/state/OverlayFlags.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace pelmar {

ViewerKeys::ViewerKeys(ViewerLocks locks, QWidget* host, bool aboveLocks, Handle handle)
    : QObject(host), m_locks(locks), m_host(host), m_aboveLocks(aboveLocks), m_handle(std::move(handle))
{
    qApp->installEventFilter(this);
}

ViewerKeys::~ViewerKeys()
{
    qApp->removeEventFilter(this);
}

bool ViewerKeys::locked(const ViewerLocks& locks)
{
    const OverlayFlags& flags = locks.flags;
    const KeyHooks& hooks = locks.hooks;
    return flags.paletteShown || flags.settingsOverlayIsOpen || flags.pluginsWindowIsOpen || flags.aboutIsOpen
        || flags.computerIsOpen || flags.computerDialogShown || locks.connector.asking().has_value()
        || (hooks.deepLinkInfoShown && hooks.deepLinkInfoShown()) || (hooks.packAskShown && hooks.packAskShown());
}

bool ViewerKeys::deliver(QObject* watched, QKeyEvent& key)
{
    if (!m_host || !m_handle)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != m_host->window())
        return false;
    if (!m_aboveLocks && locked(m_locks))
        return false;
    // The handler may close the viewer and so free this object.
    const Handle handle = m_handle;
    return handle(key);
}

bool ViewerKeys::eventFilter(QObject* watched, QEvent* event)
{
    const bool override = event->type() == QEvent::ShortcutOverride;
    if (!override && event->type() != QEvent::KeyPress)
        return false;
    // A press comes to the window (a QWindow) before its widgets; the
    // decision waits for the first widget, else that "not mine" would be
    // the answer for the whole press.
    if (!watched->isWidgetType())
        return false;
    auto& key = static_cast<QKeyEvent&>(*event);
    // One decision per press: the same event walking up the parents, or
    // the press that follows its override, gets the same answer.
    if (m_decided.event == event && m_decided.key == key.key())
        return m_decided.used;
    if (!override && m_decided.pending && m_decided.timestamp == key.timestamp() && m_decided.key == key.key()) {
        m_decided.event = event;
        m_decided.pending = false;
        return m_decided.used;
    }
    const ulong timestamp = key.timestamp();
    const int code = key.key();
    // A screen reader's bridge holds each press of the window system that
    // was answered at its override, and posts a copy of it again, with no
    // time stamp, and an override of its own: the same press, answered.
    if (m_decided.pending && m_decided.timestamp != 0 && timestamp == 0 && m_decided.key == code
        && m_decided.modifiers == key.modifiers() && (override || !key.spontaneous())) {
        if (!override) {
            m_decided.event = event;
            m_decided.pending = false;
        } else if (m_decided.used) {
            event->accept();
        }
        return m_decided.used;
    }
    // A press from the keyboard always comes after its shortcut override.
    // One whose override this object never saw was already on its way
    // when the viewer opened (the Enter that ran a command asking this
    // dialog, say): it is not the viewer's to answer.
    if (!override && key.spontaneous()) {
        m_decided = Decided{event, timestamp, code, key.modifiers(), false, false};
        return false;
    }
    QPointer<ViewerKeys> self(this);
    // The window's, not this object's: the handler may free this.
    const KeyHooks& hooks = m_locks.hooks;
    const bool used = deliver(watched, key);
    if (used && override && timestamp != 0 && hooks.pressAnswered)
        hooks.pressAnswered(key);
    if (!self)
        return used;
    m_decided = Decided{event, timestamp, code, key.modifiers(), used, override};
    if (used && override)
        event->accept();
    return used;
}

} // namespace pelmar

#include "moc_ViewerKeys.cpp"
