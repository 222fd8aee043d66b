#include "app_startup.h"

#include "my_app.h"
#include "utils/logger.h"
#include "utils/theme.h"
#include "utils/user_manager.h"

namespace {
const QString kTag = QStringLiteral("MAIN");
}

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

QCoro::Task<> AppStartup::run(QWidget *window, MyApp *app)
{
    AppLogger::info(QStringLiteral("开始初始化窗口管理器"), kTag);
    WindowManager *manager = WindowManager::instance();
    manager->setWindow(window);
    manager->waitUntilReadyToShow(windowOptions(), [manager] {
        manager->show();
        manager->focus();
        manager->setTitle(QStringLiteral("Velmora 客户端"));
        AppLogger::success(QStringLiteral("窗口初始化完成，应用显示成功"), kTag);
    });

    co_await UserManager::initialize();
    AppLogger::info(QStringLiteral("开始构建应用"), kTag);
    app->run();
}
