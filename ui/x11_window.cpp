/*
 * Replaces a window's type property on the X server over Qt's own xcb connection, once both atoms
 * are looked up by name.
 */
#include "ui/x11_window.h"

#include <QGuiApplication>
#include <QWidget>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#endif

namespace zelk {

void setNormalWindowType(QWidget& window)
{
#if QT_CONFIG(xcb)
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return;
    xcb_connection_t* connection = x11->connection();
    const auto intern = [connection](const char* name) -> xcb_atom_t {
        // The 0 turns only_if_exists off, so the server creates a missing atom and XCB_ATOM_NONE
        // is left for a failed request.
        const xcb_intern_atom_cookie_t cookie =
            xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
        xcb_atom_t atom = XCB_ATOM_NONE;
        if (reply)
            atom = reply->atom;
        std::free(reply);
        return atom;
    };
    const xcb_atom_t type = intern("_NET_WM_WINDOW_TYPE");
    const xcb_atom_t normal = intern("_NET_WM_WINDOW_TYPE_NORMAL");
    if (type == XCB_ATOM_NONE || normal == XCB_ATOM_NONE)
        return;
    // Replace mode drops the whole list of types already there, where appending would keep the
    // dialog type beside the normal one.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window.winId()), type,
                        XCB_ATOM_ATOM, 32, 1, &normal);
    // xcb buffers its requests, so without the flush this one could sit unsent.
    xcb_flush(connection);
#else
    Q_UNUSED(window);
#endif
}

} // namespace zelk
