/*
 * Switches one bit of a window's WM_HINTS property over Qt's own X connection by reading the
 * property, changing the flag and writing all nine values back, so the other hints survive. Builds
 * without XCB support get a stub that returns false.
 */
#include "platform/x11_attention.h"

#include <QGuiApplication>
#include <QWindow>

#if defined(Q_OS_LINUX) && QT_CONFIG(xcb) && __has_include(<xcb/xcb.h>)
#define VELMORA_X11_ATTENTION 1
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#endif

bool X11Attention::setUrgent(QWindow *window, bool urgent)
{
#ifdef VELMORA_X11_ATTENTION
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !window || !x11->connection())
        return false;
    xcb_connection_t *connection = x11->connection();
    const auto id = xcb_window_t(window->winId());
    // WM_HINTS is nine 32-bit values, the flags first; the urgency hint is flag 1 << 8.
    std::uint32_t hints[9] = {};
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(connection, 0, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 0, 9);
    if (xcb_get_property_reply_t *reply = xcb_get_property_reply(connection, cookie, nullptr)) {
        const int length = xcb_get_property_value_length(reply);
        // A short or absent property leaves the remaining values zero; with none at all, setting
        // the hint writes 256 followed by eight zeros.
        std::memcpy(hints, xcb_get_property_value(reply), std::size_t(std::clamp(length, 0, int(sizeof hints))));
        std::free(reply);
    }
    constexpr std::uint32_t urgency = 1u << 8;
    hints[0] = urgent ? (hints[0] | urgency) : (hints[0] & ~urgency);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9, hints);
    // Requests are buffered until flushed; true means sent, not accepted.
    xcb_flush(connection);
    return true;
#else
    Q_UNUSED(window);
    Q_UNUSED(urgent);
    return false;
#endif
}
