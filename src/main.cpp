#include "app_startup.h"
#include "my_app.h"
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
    // A development build started from a console on Windows logs there (a GUI program has none).
    ParentConsole::attach();
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Velmora"));
    QApplication::setApplicationName(QStringLiteral("VelmoraClient"));
    MyApp::applyTheme(application);
    // Before the first widget: every scroll area is described by the client's own interface.
    ScrollAreaAccessible::install();
    AppLogger::info(QStringLiteral("短信验证码平台应用启动"), QStringLiteral("MAIN"));

    // One client at a time for this user and session: a later start brings this one's window to
    // the front and ends.
    SingleInstance instance;
    if (instance.start(QApplication::arguments()) == SingleInstance::Role::Secondary)
        return 0;

    QWidget window;
    window.setObjectName(QStringLiteral("mainWindow"));
    MyApp app(&window);
    StartupBenchHook::install(&window, &app);
    QObject::connect(&instance, &SingleInstance::activationRequested, &window,
                     [] { WindowManager::instance()->bringToFront(); });
    QTimer::singleShot(0, &window, [&window, &app] { AppStartup::run(&window, &app); });
    return application.exec();
}
