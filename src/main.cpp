#include "app_startup.h"
#include "my_app.h"
#include "startup_bench_hook.h"
#include "utils/logger.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Velmora"));
    QApplication::setApplicationName(QStringLiteral("VelmoraClient"));
    MyApp::applyTheme(application);
    AppLogger::info(QStringLiteral("短信验证码平台应用启动"), QStringLiteral("MAIN"));

    QWidget window;
    window.setObjectName(QStringLiteral("mainWindow"));
    MyApp app(&window);
    StartupBenchHook::install(&window, &app);
    QTimer::singleShot(0, &window, [&window, &app] { AppStartup::run(&window, &app); });
    return application.exec();
}
