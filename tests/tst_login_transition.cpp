/*
 * Checks the way from a finished login to the home screen: the success card reports completion
 * once, then LoginTransition grows the window around its centre and navigates. One test moves a
 * real window; most others install FakeWindows as the WindowManager instance, which records
 * geometry calls and can refuse them. Shell supplies a navigator whose root is a plain widget in
 * the login screen's place. init() provides a token and a profile answer, and cleanup() restores
 * the previous manager, so tests leave no shared state behind.
 */
#include "client_routes.h"
#include "platform/window_manager.h"
#include "screens/auth/auth_style.h"
#include "screens/auth/login_transition.h"
#include "screens/auth/success_animation_widget.h"
#include "screens/home/home_screen.h"
#include "support/log_capture.h"
#include "support/sandbox_fixture.h"
#include "utils/theme.h"
#include "utils/user_manager.h"
#include "widgets/common/navigator.h"

#include <QAbstractAnimation>
#include <QCoreApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <memory>
#include <stdexcept>

namespace {

// Two adjacent raw literals that the compiler joins into one JSON body.
const char *kProfile = R"({"code":200,"msg":"操作成功","data":{"balance":128.5,"maxLockNumber":10,)"
                       R"("nickName":"演示用户","roleId":2,"roleKey":"common","userId":10001,"userName":"demo"}})";

// A window manager that keeps the geometry in memory and can refuse calls.
class FakeWindows : public WindowManager
{
public:
    // The starting geometry of a login window. Tests that expect the minimum to stay untouched
    // compare it with the 800x550 set here.
    QSize windowSize{930, 600};
    QPoint windowPosition{100, 100};
    QSize minimum{800, 550};
    // Makes reading the position fail, so the transition has no start geometry; refuseSetPosition
    // lets it start and fails each move instead.
    bool refusePosition = false;
    bool refuseSetPosition = false;
    // Names of the changing calls in the order they were made; reads are not recorded.
    QStringList calls;
    QList<QRect> frames; // the geometry after every setPosition

    std::optional<QSize> size() const override { return windowSize; }
    std::optional<QPoint> position() const override
    {
        if (refusePosition) {
            // The second text is the reason; it comes back at the end of the log line that
            // geometryRefusalFallsBackToCentring() expects.
            refuse(QStringLiteral("position"), QStringLiteral("position unavailable"));
            return std::nullopt;
        }
        return windowPosition;
    }
    bool setSize(const QSize &size) override
    {
        calls << QStringLiteral("size");
        windowSize = size;
        return true;
    }
    bool setPosition(const QPoint &position) override
    {
        // Recorded before the refusal, so a refused move still counts as a call but adds no frame.
        calls << QStringLiteral("position");
        if (refuseSetPosition)
            return refuse(QStringLiteral("setPosition"), QStringLiteral("move refused"));
        windowPosition = position;
        // Pairs the new position with the size held at this moment. A caller that moved before
        // resizing would record a mixed rectangle with a shifted centre.
        frames << QRect(windowPosition, windowSize);
        return true;
    }
    bool setMinimumSize(const QSize &size) override
    {
        calls << QStringLiteral("minimum");
        minimum = size;
        return true;
    }
    bool center() override
    {
        calls << QStringLiteral("center");
        // Assumes a 1920x1080 screen and uses the current size: 1200x800 gives (360, 140).
        windowPosition = QPoint((1920 - windowSize.width()) / 2, (1080 - windowSize.height()) / 2);
        return true;
    }
    bool isMaximized() const override { return false; }
};

struct Shell
{
    QWidget window;
    Navigator *navigator = nullptr;
    // Turns null when the navigator releases the login widget, which tests use to see that it is
    // gone.
    QPointer<QWidget> login;

    Shell()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        navigator = new Navigator(&window);
        layout->addWidget(navigator);
        login = new QWidget();
        login->setObjectName(QStringLiteral("LoginScreen"));
        navigator->replaceRoot(login);
    }

    // Null until the home screen is the current one, so it serves directly as a polling condition.
    HomeScreen *home() const { return qobject_cast<HomeScreen *>(navigator->currentScreen()); }
};

QPointF centreOf(const QRect &rect)
{
    // Halves in floating point because QRect::center() works on integer edges. For 930x600 at
    // (100, 100) this gives (565, 400), while QRect::center() would give x = 564.
    return QPointF(rect.x() + rect.width() / 2.0, rect.y() + rect.height() / 2.0);
}

} // namespace

class TestLoginTransition : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void successCardCallsOnCompleteOnceAfterItsAnimation();
    void expandsTheRealWindowAroundItsCentre();
    void aResizedWindowKeepsItsOwnCentre_data();
    void aResizedWindowKeepsItsOwnCentre();
    void geometryRefusalFallsBackToCentring();
    void failingFramesAndFinalStateStillReachHome();
    void aLoginScreenClosedDuringTheExpansionStopsIt();

private:
    std::unique_ptr<SandboxFixture> _sandbox;
    // Null in tests that use the real manager; cleanup() takes that as the sign that there is
    // nothing to restore.
    FakeWindows *_fake = nullptr;
    WindowManager *_previous = nullptr;
};

void TestLoginTransition::initTestCase()
{
    // The screens the routes lead to, as the client has them.
    ClientRoutes::install();
    _sandbox = std::make_unique<SandboxFixture>();
}

void TestLoginTransition::init()
{
    _sandbox->reset();
    // Repeated after each reset, so the home screen gets the same profile in each test.
    _sandbox->answer("GET", "/api/v1/user", 200, kProfile);
    UserManager::currentToken = QStringLiteral("token-for-tests");
}

void TestLoginTransition::cleanup()
{
    if (_fake) {
        // The previous manager goes back in first, so the global instance does not point at the
        // deleted fake. Done here rather than in the tests, it also happens after a failed check.
        WindowManager::setInstance(_previous);
        delete _fake;
        _fake = nullptr;
    }
    UserManager::currentToken.reset();
}

void TestLoginTransition::successCardCallsOnCompleteOnceAfterItsAnimation()
{
    // Declared before the card, so it outlives the callback that refers to it.
    int completed = 0;
    SuccessAnimationWidget card(QStringLiteral("登录成功！"), QStringLiteral("正在为您准备主界面..."),
                                [&completed] { ++completed; });
    card.resize(930, 600);
    QCOMPARE(card.accessibleName(), QStringLiteral("登录成功！"));
    QCOMPARE(card.accessibleDescription(), QStringLiteral("正在为您准备主界面..."));
    const auto running = [&card] {
        int count = 0;
        // The card's own animations; the endless spinner inside it does not count.
        for (QAbstractAnimation *animation : card.findChildren<QAbstractAnimation *>())
            count += animation->loopCount() != -1 && animation->state() == QAbstractAnimation::Running;
        return count;
    };
    QCoreApplication::processEvents();
    QCOMPARE(running(), 0); // nothing plays before the card is shown
    QCOMPARE(completed, 0);

    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    QVERIFY(running() > 0);
    QCOMPARE(completed, 0); // the scale and check animations and the pause come first
    // The limit lies above the default of five seconds to leave room for the whole sequence.
    QTRY_COMPARE_WITH_TIMEOUT(completed, 1, 6000);
    // Once everything has played out, it has still been called only once.
    QTRY_COMPARE(running(), 0);
    QCoreApplication::processEvents();
    QCOMPARE(completed, 1);
}

void TestLoginTransition::expandsTheRealWindowAroundItsCentre()
{
    Shell shell;
    WindowManager::instance()->setWindow(&shell.window);
    shell.window.setMinimumSize(Theme::loginWindowMinimum);
    shell.window.resize(930, 600);
    shell.window.move(100, 100);
    shell.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&shell.window));
    // Confirms that the platform honoured the move, because the expected end position is worked
    // out from this start.
    QCOMPARE(shell.window.pos(), QPoint(100, 100));

    LogCapture log;
    LoginTransition::animateWindowResizeAndNavigate(shell.login);
    QTRY_VERIFY(shell.home());
    QCOMPARE(shell.window.size(), QSize(1200, 800));
    // The old centre is 100 + 465 = 565 and 100 + 300 = 400; subtracting half of 1200x800 gives
    // (-35, 0).
    QCOMPARE(shell.window.pos(), QPoint(-35, 0)); // the centre stays at (565, 400)
    QCOMPARE(shell.window.minimumSize(), QSize(900, 600));
    QTRY_VERIFY(!shell.login); // faded out under the home screen, then released
    QStringList expected{QStringLiteral("[LOGIN_TRANSITION] 开始平滑调整窗口大小动画（中心展开）"),
                         QStringLiteral("[LOGIN_TRANSITION] ✅ 窗口中心展开动画完成"),
                         QStringLiteral("[LOGIN] ✅ 已跳转到主页面")};
    QStringList seen;
    // Other log lines are ignored, but a repeated or reordered milestone still makes the
    // comparison fail.
    for (const QString &line : log.lines())
        if (expected.contains(line))
            seen << line;
    QCOMPARE(seen, expected);
    // The window is a local object, so the manager lets go of it before it is destroyed.
    WindowManager::instance()->setWindow(nullptr);
}

void TestLoginTransition::aResizedWindowKeepsItsOwnCentre_data()
{
    QTest::addColumn<QRect>("start");
    QTest::addColumn<QPoint>("end");
    QTest::newRow("login size") << QRect(100, 100, 930, 600) << QPoint(-35, 0);
    QTest::newRow("enlarged by the user") << QRect(200, 150, 1000, 700) << QPoint(100, 100);
    // The centre (400, 275) minus (600, 400) gives (-200, -125): the result is not pushed back
    // onto the screen.
    QTest::newRow("minimum size at the origin") << QRect(0, 0, 800, 550) << QPoint(-200, -125);
    // Here the window shrinks: the centre (750, 490) minus (600, 400) gives (150, 90).
    QTest::newRow("larger than the target") << QRect(50, 40, 1400, 900) << QPoint(150, 90);
}

void TestLoginTransition::aResizedWindowKeepsItsOwnCentre()
{
    QFETCH(QRect, start);
    QFETCH(QPoint, end);
    // Installed before the transition starts, so the geometry is read from and written to the fake
    // while the shell's real window keeps its own size.
    _fake = new FakeWindows();
    _fake->windowSize = start.size();
    _fake->windowPosition = start.topLeft();
    _previous = WindowManager::setInstance(_fake);
    Shell shell;
    shell.window.show();

    LoginTransition::animateWindowResizeAndNavigate(shell.login);
    QTRY_VERIFY(shell.home());
    QCOMPARE(_fake->windowSize, QSize(1200, 800));
    QCOMPARE(_fake->windowPosition, end);
    QCOMPARE(_fake->minimum, QSize(900, 600));
    // Every frame on the way keeps the window's centre.
    QVERIFY(_fake->frames.size() >= 2);
    for (const QRect &frame : std::as_const(_fake->frames)) {
        const QPointF shift = centreOf(frame) - centreOf(start);
        // Sizes and positions are whole pixels, so a centre may be off by up to one pixel on
        // either axis.
        QVERIFY2(qAbs(shift.x()) <= 1.0 && qAbs(shift.y()) <= 1.0, qPrintable(QStringLiteral("frame %1,%2 %3x%4")
                                                                                  .arg(frame.x())
                                                                                  .arg(frame.y())
                                                                                  .arg(frame.width())
                                                                                  .arg(frame.height())));
    }
    // Size before position in every frame, and the final state in its order.
    QCOMPARE(_fake->calls.mid(_fake->calls.size() - 3),
             (QStringList{QStringLiteral("size"), QStringLiteral("position"), QStringLiteral("minimum")}));
}

void TestLoginTransition::geometryRefusalFallsBackToCentring()
{
    _fake = new FakeWindows();
    _fake->refusePosition = true;
    _previous = WindowManager::setInstance(_fake);
    Shell shell;
    shell.window.show();
    LogCapture log;

    LoginTransition::animateWindowResizeAndNavigate(shell.login);
    // Compared without polling, so the fallback must finish inside the call. Centring comes after
    // the resize: at the old 930x600 it would have given (495, 240).
    QCOMPARE(_fake->calls, (QStringList{QStringLiteral("size"), QStringLiteral("minimum"), QStringLiteral("center")}));
    QCOMPARE(_fake->windowSize, QSize(1200, 800));
    QCOMPARE(_fake->minimum, QSize(900, 600));
    QCOMPARE(_fake->windowPosition, QPoint(360, 140));
    QVERIFY(log.contains(QStringLiteral("[LOGIN_TRANSITION] 平滑调整窗口大小失败，直接跳转: position unavailable")));
    QTRY_VERIFY(shell.home());
    QVERIFY(log.contains(QStringLiteral("[LOGIN] ✅ 已跳转到主页面")));
}

void TestLoginTransition::failingFramesAndFinalStateStillReachHome()
{
    _fake = new FakeWindows();
    _fake->refuseSetPosition = true;
    _previous = WindowManager::setInstance(_fake);
    Shell shell;
    shell.window.show();
    LogCapture log;

    LoginTransition::animateWindowResizeAndNavigate(shell.login);
    QTRY_VERIFY(shell.home());
    // Failing frames are logged and do not stop the animation, so at least one such line is
    // enough.
    QVERIFY(!log.startingWith(QStringLiteral("[LOGIN_TRANSITION] 窗口动画帧更新失败: move refused")).isEmpty());
    QVERIFY(log.contains(QStringLiteral("[LOGIN_TRANSITION] 设置最终窗口状态失败: move refused")));
    QVERIFY(!log.contains(QStringLiteral("[LOGIN_TRANSITION] ✅ 窗口中心展开动画完成")));
    QCOMPARE(_fake->minimum, QSize(800, 550)); // skipped after the failing position
    // The size is applied before the position is refused, so it takes effect although the final
    // step fails.
    QCOMPARE(_fake->windowSize, QSize(1200, 800));
}

void TestLoginTransition::aLoginScreenClosedDuringTheExpansionStopsIt()
{
    _fake = new FakeWindows();
    _previous = WindowManager::setInstance(_fake);
    Shell shell;
    shell.window.show();
    LogCapture log;

    LoginTransition::animateWindowResizeAndNavigate(shell.login);
    auto *other = new QWidget();
    // Replacing the root makes the navigator release the login widget while the expansion is
    // running.
    shell.navigator->replaceRoot(other);
    QTRY_VERIFY(!shell.login);
    // Taken after the login widget has gone, because frames drawn before that are legitimate.
    const QStringList callsAtClose = _fake->calls;
    // Wait for the moment the expansion would have ended (an animation of the same length started
    // now), then for the event loop to run once more.
    QVariantAnimation expansionTime;
    expansionTime.setDuration(int(Theme::windowExpandDuration.count()));
    expansionTime.setStartValue(0.0);
    expansionTime.setEndValue(1.0);
    QSignalSpy ended(&expansionTime, &QAbstractAnimation::finished);
    expansionTime.start();
    QVERIFY(ended.wait());
    QCoreApplication::processEvents();
    // No call was added during a full expansion's time, so the animation stopped with the screen
    // and its final step did not run.
    QCOMPARE(_fake->calls, callsAtClose);
    QCOMPARE(_fake->minimum, QSize(800, 550));
    // The replacement screen stays current; a late navigation would have put the home screen over
    // it.
    QCOMPARE(shell.navigator->currentScreen(), other);
    QVERIFY(!log.contains(QStringLiteral("[LOGIN] ✅ 已跳转到主页面")));
}

QTEST_MAIN(TestLoginTransition)
#include "tst_login_transition.moc"
