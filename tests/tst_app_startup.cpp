#include "app_startup.h"
#include "my_app.h"
#include "screens/auth/login_screen.h"
#include "support/log_capture.h"
#include "support/sandbox_fixture.h"
#include "utils/storage_helper.h"
#include "widgets/common/navigator.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

class TestAppStartup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void windowStartsNormalCentredAndFrameless_data();
    void windowStartsNormalCentredAndFrameless();
};

void TestAppStartup::initTestCase()
{
    StorageHelper::setKeychainService(QStringLiteral("Velmora-test-startup"));
}

void TestAppStartup::windowStartsNormalCentredAndFrameless_data()
{
    QTest::addColumn<int>("leftState");
    QTest::newRow("normal") << int(Qt::WindowNoState);
    QTest::newRow("left maximised") << int(Qt::WindowMaximized);
    QTest::newRow("left minimised") << int(Qt::WindowMinimized);
    QTest::newRow("left full screen") << int(Qt::WindowFullScreen);
}

void TestAppStartup::windowStartsNormalCentredAndFrameless()
{
    QFETCH(int, leftState);
    SandboxFixture sandbox; // the login screen asks for its captcha
    TemporarySettings settings;
    QWidget window;
    window.setWindowState(Qt::WindowStates(leftState));
    MyApp app(&window);
    LogCapture log;

    QCoro::waitFor(AppStartup::run(&window, &app));

    QVERIFY(window.isVisible());
    QCOMPARE(window.windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen),
             Qt::WindowStates());
    QCOMPARE(window.size(), QSize(930, 600));
    QCOMPARE(window.minimumSize(), QSize(800, 550));
    QVERIFY(window.windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(!window.windowFlags().testFlag(Qt::Tool)); // shown in the taskbar
    QVERIFY(window.testAttribute(Qt::WA_TranslucentBackground));
    QCOMPARE(window.windowTitle(), QStringLiteral("Velmora 客户端"));
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY(qAbs(window.geometry().center().x() - available.center().x()) <= 1);
    QVERIFY(qAbs(window.geometry().center().y() - available.center().y()) <= 1);

    QVERIFY(qobject_cast<LoginScreen *>(app.navigator()->currentScreen()));
    const QStringList lines = log.lines();
    const auto at = [&lines](const QString &line) { return lines.indexOf(line); };
    QVERIFY(at(QStringLiteral("[MAIN] 开始初始化窗口管理器")) >= 0);
    QVERIFY(at(QStringLiteral("[MAIN] ✅ 窗口初始化完成，应用显示成功")) >
            at(QStringLiteral("[MAIN] 开始初始化窗口管理器")));
    QVERIFY(at(QStringLiteral("[USER_MANAGER] 初始化用户管理器")) >
            at(QStringLiteral("[MAIN] ✅ 窗口初始化完成，应用显示成功")));
    QVERIFY(at(QStringLiteral("[APP] 开始构建应用根组件")) > at(QStringLiteral("[USER_MANAGER] 初始化用户管理器")));
}

QTEST_MAIN(TestAppStartup)
#include "tst_app_startup.moc"
