#include "app_startup.h"
#include "my_app.h"
#include "screens/auth/login_screen.h"
#include "support/log_capture.h"
#include "support/sandbox_fixture.h"
#include "utils/storage_helper.h"
#include "widgets/common/navigator.h"
#include "widgets/common/route_animations.h"

#include <QApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QRawFont>
#include <QScreen>
#include <QTest>

#include <functional>

namespace {

// Calls seen once, synchronously, as the first widget of window is painted: what has happened by
// then happened before the first frame.
class FirstPaintWatcher : public QObject
{
public:
    FirstPaintWatcher(QWidget *window, std::function<void()> seen)
        : _window(window)
        , _seen(std::move(seen))
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (_seen && event->type() == QEvent::Paint && watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            if (widget == _window || _window->isAncestorOf(widget)) {
                const std::function<void()> seen = std::move(_seen);
                _seen = nullptr;
                seen();
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget *_window;
    std::function<void()> _seen;
};

// Notes what the window held at the moment it was first shown.
class ShowWatcher : public QObject
{
public:
    explicit ShowWatcher(QWidget *window) { window->installEventFilter(this); }

    bool screenAtShow = false;
    QSize screenSizeAtShow;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Un-minimising a hidden window sends a spontaneous show event of its own; the window is
        // shown by the start-up's own call.
        if (event->type() == QEvent::Show && !event->spontaneous() && !_seen) {
            _seen = true;
            if (auto *screen = static_cast<QWidget *>(watched)->findChild<LoginScreen *>()) {
                screenAtShow = true;
                screenSizeAtShow = screen->size();
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool _seen = false;
};

} // namespace

class TestAppStartup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void windowStartsNormalCentredAndFrameless_data();
    void windowStartsNormalCentredAndFrameless();
    void networkStartsAfterTheFirstFrame();
    void whatTheFirstFrameDoesNotNeedRunsRightAfterIt();
    void theLoginScreensFontsGoWhenItDoes();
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
    // No stored login: on Windows the credential store names entries by key alone, so whatever
    // another program signed in with under the same prefix is found here too.
    QCoro::waitFor(StorageHelper::clearToken());
    QWidget window;
    window.setWindowState(Qt::WindowStates(leftState));
    MyApp app(&window);
    ShowWatcher shownWith(&window);
    LogCapture log;

    QCoro::waitFor(AppStartup::run(&window, &app));

    QVERIFY(window.isVisible());
    QCOMPARE(window.windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen),
             Qt::WindowStates());
    QCOMPARE(window.size(), QSize(930, 600));
    QCOMPARE(window.minimumSize(), QSize(800, 550));
    QVERIFY(window.windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(!window.windowFlags().testFlag(Qt::Tool)); // shown in the taskbar
    // The screen paints the whole window; the window has no background of its own, and no alpha
    // channel either.
    QVERIFY(window.testAttribute(Qt::WA_NoSystemBackground));
    QVERIFY(!window.testAttribute(Qt::WA_TranslucentBackground));
    QCOMPARE(window.windowTitle(), QStringLiteral("Velmora 客户端"));
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY(qAbs(window.geometry().center().x() - available.center().x()) <= 1);
    QVERIFY(qAbs(window.geometry().center().y() - available.center().y()) <= 1);

    QVERIFY(qobject_cast<LoginScreen *>(app.navigator()->currentScreen()));
    // The window was never shown empty: the login screen was there, at the window's size.
    QVERIFY(shownWith.screenAtShow);
    QCOMPARE(shownWith.screenSizeAtShow, QSize(930, 600));

    // Window preparation, building the screen, showing it, then the stored login state (read from
    // the credential store on its own time: on a busy machine it may come a little later).
    QTRY_VERIFY2_WITH_TIMEOUT(log.contains(QStringLiteral("[USER_MANAGER] 未发现本地Token")),
                              qPrintable(log.lines().join(QLatin1Char('\n'))), 30000);
    const QStringList lines = log.lines();
    const QStringList order = {
        QStringLiteral("[MAIN] 开始初始化窗口管理器"),     QStringLiteral("[MAIN] 开始构建应用"),
        QStringLiteral("[APP] 开始构建应用根组件"),        QStringLiteral("[MAIN] ✅ 窗口初始化完成，应用显示成功"),
        QStringLiteral("[USER_MANAGER] 初始化用户管理器"), QStringLiteral("[USER_MANAGER] 未发现本地Token")};
    qsizetype previous = -1;
    for (const QString &line : order) {
        const qsizetype at = lines.indexOf(line);
        QVERIFY2(at > previous, qPrintable(line));
        previous = at;
    }
}

void TestAppStartup::networkStartsAfterTheFirstFrame()
{
    // The version check and the captcha go out once the window has shown the login screen: the
    // first request loads the network libraries, which would hold up that first sight.
    SandboxFixture sandbox;
    TemporarySettings settings;
    QWidget window;
    MyApp app(&window);
    // Counted as the first frame is painted, not once it is known to be out (a zero timer later),
    // by when requests started right after it may well have arrived.
    std::optional<size_t> requestsAtFirstFrame;
    FirstPaintWatcher frames(&window, [&] {
        requestsAtFirstFrame =
            sandbox.server().requestsTo("GET", "/api/v1/client/version").size() +
            sandbox.server().requestsTo("GET", "/api/v1/captcha").size();
    });

    QCoro::waitFor(AppStartup::run(&window, &app));

    QVERIFY(requestsAtFirstFrame.has_value());
    QCOMPARE(*requestsAtFirstFrame, size_t(0));
    QTRY_COMPARE(sandbox.server().requestsTo("GET", "/api/v1/client/version").size(), size_t(1));
    QTRY_COMPARE(sandbox.server().requestsTo("GET", "/api/v1/captcha").size(), size_t(1));
}

void TestAppStartup::whatTheFirstFrameDoesNotNeedRunsRightAfterIt()
{
    // The application icon and the caller's part (the client listens for later starts there) wait
    // for the first frame; then both are done, once.
    SandboxFixture sandbox;
    TemporarySettings settings;
    QApplication::setWindowIcon(QIcon()); // as before any start-up
    QWidget window;
    MyApp app(&window);
    int ran = 0;
    std::optional<bool> iconAtFirstFrame;
    std::optional<int> ranAtFirstFrame;
    FirstPaintWatcher frames(&window, [&] {
        iconAtFirstFrame = !QApplication::windowIcon().isNull();
        ranAtFirstFrame = ran;
    });

    QCoro::waitFor(AppStartup::run(&window, &app, [&ran] { ++ran; }));

    QCOMPARE(iconAtFirstFrame, std::optional<bool>(false));
    QCOMPARE(ranAtFirstFrame, std::optional<int>(0));
    QCOMPARE(ran, 1);
    // The window, the taskbar and the tray show the application icon from then on.
    QVERIFY(!window.windowIcon().isNull());
    QCOMPARE(window.windowIcon().cacheKey(), QApplication::windowIcon().cacheKey());
    for (const int side : MyApp::applicationIconSizes)
        QVERIFY(window.windowIcon().availableSizes().contains(QSize(side, side)));
}

void TestAppStartup::theLoginScreensFontsGoWhenItDoes()
{
    // Once the login screen has gone the toolkit's font cache is emptied, so that what only that
    // screen drew does not stay for the session; the screen after it finds its fonts anew and draws
    // exactly as before.
    SandboxFixture sandbox;
    TemporarySettings settings;
    QWidget window;
    MyApp app(&window);
    QCoro::waitFor(AppStartup::run(&window, &app));
    QPointer<QWidget> login = qobject_cast<LoginScreen *>(app.navigator()->currentScreen());
    QVERIFY(login);

    auto *next = new QLabel(QStringLiteral("信息接收 专属对接 账户充值"));
    QFont font = next->font();
    font.setPixelSize(15);
    next->setFont(font);
    app.navigator()->replace(login, RouteAnimations::platformTransition(next));
    const QImage drawnBefore = next->grab().toImage();
    // Held here, the font the screen is drawn in cannot go: a font found anew is another one.
    const QRawFont fontBefore = QRawFont::fromFont(font, QFontDatabase::SimplifiedChinese);
    QVERIFY(fontBefore.isValid());
    QVERIFY(QRawFont::fromFont(font, QFontDatabase::SimplifiedChinese) == fontBefore);

    QTRY_VERIFY_WITH_TIMEOUT(!login, 10000);
    QVERIFY(QRawFont::fromFont(font, QFontDatabase::SimplifiedChinese) != fontBefore);
    QCOMPARE(next->grab().toImage(), drawnBefore);
}

QTEST_MAIN(TestAppStartup)
#include "tst_app_startup.moc"
