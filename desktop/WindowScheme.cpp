#include "desktop/WindowScheme.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>

namespace pelmar::WindowScheme {

namespace {

xcb_connection_t* windowSchemeConnection()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t windowSchemeAtom(xcb_connection_t* connection, const QByteArray& name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(name.size()), name.constData()),
                              nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

} // namespace

void tell(QWindow* window, bool dark)
{
    xcb_connection_t* connection = windowSchemeConnection();
    if (!connection || !window || !window->handle())
        return;
    const xcb_atom_t variant = windowSchemeAtom(connection, QByteArrayLiteral("_GTK_THEME_VARIANT"));
    const xcb_atom_t utf8 = windowSchemeAtom(connection, QByteArrayLiteral("UTF8_STRING"));
    if (variant == XCB_ATOM_NONE || utf8 == XCB_ATOM_NONE)
        return;
    const QByteArray value = dark ? QByteArrayLiteral("dark") : QByteArrayLiteral("light");
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xcb_window_t(window->winId()), variant, utf8, 8,
                        uint32_t(value.size()), value.constData());
    xcb_flush(connection);
}

QByteArray told(QWindow* window)
{
    xcb_connection_t* connection = windowSchemeConnection();
    if (!connection || !window || !window->handle())
        return {};
    const xcb_atom_t variant = windowSchemeAtom(connection, QByteArrayLiteral("_GTK_THEME_VARIANT"));
    if (variant == XCB_ATOM_NONE)
        return {};
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, xcb_window_t(window->winId()), variant, XCB_ATOM_ANY, 0, 64),
        nullptr);
    QByteArray value;
    if (reply && reply->format == 8)
        value = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
    std::free(reply);
    return value;
}

} // namespace pelmar::WindowScheme
