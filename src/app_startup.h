#pragma once

#include "platform/window_manager.h"

#include <qcoro/qcorotask.h>

class MyApp;
class QWidget;

// The start-up sequence of the program, after the toolkit is up.
class AppStartup
{
public:
    static WindowOptions windowOptions();
    // Prepares the window, builds the application's first screen into it and only then shows it,
    // so that the first frame on the screen is the login screen. The login state is restored once
    // that frame is out; the task completes when it has been.
    static QCoro::Task<> run(QWidget *window, MyApp *app);

    // The first frame may not come (a window system that never exposes the window): the login
    // state is restored after this wait at the latest.
    static constexpr std::chrono::milliseconds firstFrameWait{2000};
};
