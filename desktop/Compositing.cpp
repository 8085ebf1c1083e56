/*
 * Tells whether windows are composited by asking the X server who owns the manager selection of
 * the current screen, whose number comes from DISPLAY.
 */
#include "desktop/Compositing.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>

namespace pelmar::Compositing {

int screenOf(const QByteArray& display)
{
    const qsizetype colon = display.lastIndexOf(':');
    // The search starts at the last colon, so a dot in the host name is passed over: "my.host:0"
    // gives 0, "host:0.1" gives 1.
    const qsizetype dot = display.indexOf('.', colon < 0 ? 0 : colon);
    if (colon < 0 || dot < 0)
        return 0;
    bool ok = false;
    const int screen = display.mid(dot + 1).toInt(&ok);
    return ok && screen >= 0 ? screen : 0;
}

bool isRunning()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return true;
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screenOf(qgetenv("DISPLAY")));
    // The 1 asks only for an existing atom, so the check creates none on the server. Replies are
    // the caller's to free.
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, uint16_t(name.size()), name.constData()),
                              nullptr);
    if (!atom)
        return false;
    const xcb_atom_t selection = atom->atom;
    std::free(atom);
    // An atom that does not exist yet was never claimed.
    if (selection == XCB_ATOM_NONE)
        return false;
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    // A failed request leaves no reply and counts as no owner.
    const bool owned = owner && owner->owner != XCB_WINDOW_NONE;
    std::free(owner);
    return owned;
}

} // namespace pelmar::Compositing
