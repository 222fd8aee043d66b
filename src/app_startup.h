#pragma once

#include "platform/window_manager.h"

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>

class MyApp;
class QWidget;

// The start-up sequence of the program, after the toolkit is up.
class AppStartup
{
public:
    static WindowOptions windowOptions();
    // Prepares the window, builds the application's first screen into it and only then shows it,
    // so that the first frame on the screen is the login screen. What that frame does not need
    // runs once it is out: afterFirstFrame (the caller's part), the application icon, and the
    // login state, restored last; the task completes when it has been.
    static QCoro::Task<> run(QWidget *window, MyApp *app, std::function<void()> afterFirstFrame = {});

    // The first frame may not come (a window system that never exposes the window): what waits
    // for it runs after this wait at the latest.
    static constexpr std::chrono::milliseconds firstFrameWait{2000};
};
