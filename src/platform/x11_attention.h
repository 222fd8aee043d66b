#pragma once

class QWindow;

// The ICCCM urgency hint of a window on X11 (WM_HINTS), which window managers and taskbars show
// as a request for attention even where they ignore _NET_WM_STATE_DEMANDS_ATTENTION. Elsewhere (and
// on other platforms) it does nothing and returns false.
class X11Attention
{
public:
    static bool setUrgent(QWindow *window, bool urgent);
};
