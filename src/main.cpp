#include "app_startup.h"
#include "my_app.h"
#include "platform/font_warm_up.h"
#include "platform/parent_console.h"
#include "platform/single_instance.h"
#include "platform/window_manager.h"
#include "startup_bench_hook.h"
#include "utils/logger.h"
#include "widgets/common/scroll_area_accessible.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

int main(int argc, char *argv[])
{
    // The libraries are loaded and the static objects made by now.
    StartupBenchHook::mark("main");
    // A development build started from a console on Windows logs there (a GUI program has none).
    ParentConsole::attach();
    // The font configuration loads meanwhile, for the first text the window lays out.
    FontWarmUp fonts;
    QApplication application(argc, argv);
    StartupBenchHook::mark("toolkit");
    fonts.wait();
    QApplication::setOrganizationName(QStringLiteral("Velmora"));
    QApplication::setApplicationName(QStringLiteral("VelmoraClient"));
    // The icon follows once the first frame is out (AppStartup).
    MyApp::applyLook(application);
    StartupBenchHook::mark("look");
    // Before the first widget: every scroll area is described by the client's own interface.
    ScrollAreaAccessible::install();
    AppLogger::info(QStringLiteral("短信验证码平台应用启动"), QStringLiteral("MAIN"));

    // One client at a time for this user and session: a later start brings this one's window to
    // the front and ends. This one listens for them once its first frame is out (AppStartup); a
    // start meanwhile waits for that.
    SingleInstance instance;
    if (instance.claim(QApplication::arguments()) == SingleInstance::Role::Secondary)
        return 0;
    StartupBenchHook::mark("single-instance");

    QWidget window;
    window.setObjectName(QStringLiteral("mainWindow"));
    MyApp app(&window);
    StartupBenchHook::install(&window, &app);
    QObject::connect(&instance, &SingleInstance::activationRequested, &window,
                     [] { WindowManager::instance()->bringToFront(); });
    QTimer::singleShot(0, &window, [&window, &app, &instance] {
        AppStartup::run(&window, &app, [&instance] {
            instance.listen();
            StartupBenchHook::mark("listening");
        });
    });
    return application.exec();
}
