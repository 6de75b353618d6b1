/*
 * Answers whether translucent windows are blended, judging by the running GUI platform. Any
 * platform other than X counts as blending. On X it asks the server whether any client owns the
 * compositing-manager selection of the first screen. Each failure on the way reads as not
 * composited: no GUI application, no connection, no atom or no owner.
 */
#include "WindowCompositing.h"

#include <QGuiApplication>

#ifdef TUCKERY_HAVE_XCB
#include <xcb/xcb.h>

#include <cstdlib>
#endif

namespace WindowCompositing {

bool isActive()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app)
        return false;
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return true; // Wayland and the offscreen renderer blend by themselves
#ifdef TUCKERY_HAVE_XCB
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    // A compositing manager owns the selection _NET_WM_CM_S<screen> (the first screen here).
    const QByteArray name = QByteArrayLiteral("_NET_WM_CM_S0");
    // only_if_exists is 1, so an atom no client has created comes back as XCB_ATOM_NONE instead of
    // being made. XCB replies are heap-allocated and freed by the caller with free().
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, uint16_t(name.size()), name.constData()), nullptr);
    if (!atom)
        return false;
    const xcb_atom_t selection = atom->atom;
    std::free(atom);
    if (selection == XCB_ATOM_NONE)
        return false;
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    const bool composited = owner && owner->owner != XCB_NONE;
    std::free(owner);
    return composited;
#else
    return false;
#endif
}

} // namespace WindowCompositing
