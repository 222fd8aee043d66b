#include "app_startup.h"

#include "my_app.h"
#include "platform/first_frame_watcher.h"
#include "startup_bench_hook.h"
#include "utils/logger.h"
#include "utils/storage_helper.h"
#include "utils/theme.h"
#include "utils/user_manager.h"

#include <QPointer>
#include <QTimer>

#include <qcoro/qcorosignal.h>

namespace {

const QString kTag = QStringLiteral("MAIN");

} // namespace

WindowOptions AppStartup::windowOptions()
{
    WindowOptions options;
    options.size = Theme::loginWindowSize;
    options.minimumSize = Theme::loginWindowMinimum;
    options.center = true;
    options.frameless = true;
    options.transparentBackground = true;
    options.showInTaskbar = true;
    return options;
}

QCoro::Task<> AppStartup::run(QWidget *window, MyApp *app, std::function<void()> afterFirstFrame)
{
    StartupBenchHook::mark("event-loop");
    AppLogger::info(QStringLiteral("开始初始化窗口管理器"), kTag);
    WindowManager *manager = WindowManager::instance();
    manager->setWindow(window);
    QPointer<FirstFrameWatcher> frames = new FirstFrameWatcher(window);
    // Held until the first frame is out, the window has gone, or the wait for that frame is over.
    StorageHelper::holdKeychain();
    QObject::connect(frames, &FirstFrameWatcher::firstFrameShown, [] { StorageHelper::releaseKeychain(); });
    QObject::connect(frames, &QObject::destroyed, [] { StorageHelper::releaseKeychain(); });
    QTimer::singleShot(firstFrameWait, [] { StorageHelper::releaseKeychain(); });
    manager->waitUntilReadyToShow(windowOptions(), [manager, app] {
        // The screen is built and laid out at the window's size before the window is mapped: an
        // empty window would show as a black frame until the screen is painted.
        AppLogger::info(QStringLiteral("开始构建应用"), kTag);
        app->run();
        StartupBenchHook::mark("screen-built");
        manager->show();
        manager->focus();
        manager->setTitle(QStringLiteral("Velmora 客户端"));
        StartupBenchHook::mark("shown");
        AppLogger::success(QStringLiteral("窗口初始化完成，应用显示成功"), kTag);
    });

    if (frames && !frames->firstFrameAt())
        co_await qCoro(frames.get(), &FirstFrameWatcher::firstFrameShown, firstFrameWait);
    if (afterFirstFrame)
        afterFirstFrame();
    // The credential store is asked only after the first frame is out: it answers over D-Bus and
    // may be slow or stalled, and the login screen does not depend on it (it fills in the
    // remembered login when that arrives).
    StorageHelper::releaseKeychain();
    MyApp::applyIcon();
    StartupBenchHook::mark("icon");
    co_await UserManager::initialize();
    StartupBenchHook::mark("login-state");
}
