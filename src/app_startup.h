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

    // For the start-up benchmark only, when VELMORA_BENCH_REPORT is set: prints on the console
    // when the window was exposed and painted and when the login and home screens are ready, and
    // signs in by itself when VELMORA_BENCH_ACCOUNT, VELMORA_BENCH_PASSWORD and
    // VELMORA_BENCH_CAPTCHA are set (VELMORA_BENCH_SIGN_IN_DELAY_MS after the captcha has loaded).
    // Call before run(). Only builds configured with VELMORA_BENCH_HOOK (the benchmark's) have it;
    // elsewhere it does nothing.
    static void installBenchHook(QWidget *window, MyApp *app);

    // The first frame may not come (a window system that never exposes the window): the login
    // state is restored after this wait at the latest.
    static constexpr std::chrono::milliseconds firstFrameWait{2000};
};
