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
    // Prepares and shows the window, restores the login state, then runs the application object.
    static QCoro::Task<> run(QWidget *window, MyApp *app);
};
