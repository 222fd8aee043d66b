/*
 * Drives the home screen in a real top-level window against a sandbox server and checks what the
 * user would see: profile, pages, window controls and balance. A test usually sets the answer for
 * the profile request, builds a `Shell`, opens a `HomeScreen` in its navigator, then polls with
 * the QTRY macros, because loading and page changes finish in the event loop. Widgets are found by
 * accessible name or object name, so those strings are part of what is tested. The sandbox, the
 * current token and the registered window are shared by the tests, so `init()`, `cleanup()` and
 * the destructor of `Shell` set or clear them around each run.
 */
#include "client_routes.h"
#include "models/phone_session_model.h"
#include "platform/url_launcher.h"
#include "platform/window_manager.h"
#include "screens/auth/login_screen.h"
#include "screens/home/home_screen.h"
#include "screens/home/home_style.h"
#include "screens/info_reception/phone_session_card.h"
#include "screens/info_reception/project_list_view.h"
#include "screens/recharge/payment_warning_dialog.h"
#include "support/log_capture.h"
#include "support/sandbox_fixture.h"
#include "support/ui.h"
#include "utils/clock.h"
#include "utils/user_manager.h"
#include "widgets/common/busy_spinner.h"
#include "widgets/common/custom_button.h"
#include "widgets/common/lazy_loader.h"
#include "widgets/common/message_strip.h"
#include "widgets/common/navigator.h"
#include "widgets/common/transition_overlay.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace {

// Pastes the profile into the answer as raw JSON text, without quoting or escaping, so the
// argument has to be a complete JSON value such as an object literal or the result of `dump()`.
std::string profileAnswer(const std::string &profile)
{
    return R"({"code":200,"msg":"操作成功","data":)" + profile + "}";
}

// The default profile served by `init()`. `showsTheProfile()` parses it and replaces only two
// members, and its expected log line still depends on the `userName` and `roleId` given here.
const std::string kDemoProfile = R"({"balance":128.5,"maxLockNumber":10,"nickName":"演示用户","referralAmount":0,)"
                                 R"("referralCode":"","roleId":2,"roleKey":"common","userId":10001,"userName":"demo"})";

using LoadLog = std::shared_ptr<QList<int>>;

// A page that starts a deferred first load, as the working pages do. The load may run after the
// page (and the test) is gone, so the log it writes to is shared.
class LoadingPage : public QWidget
{
public:
    LoadingPage(int index, LoadLog loads)
    {
        // Index 0 gives "page0", index 2 gives "page2"; the tests look for these names to tell
        // which page exists.
        setObjectName(QStringLiteral("page%1").arg(index));
        // The lambda holds its own reference to the log and does not capture `this`, so it stays
        // valid when the page is deleted first.
        LazyLoader::delayedLoad([loads, index] { return load(loads, index); });
    }

private:
    // Static, with parameters taken by value: a coroutine copies such parameters into its own
    // frame, so the body depends neither on the page nor on the lambda that called it.
    static QCoro::Task<> load(LoadLog loads, int index)
    {
        loads->append(index);
        co_return;
    }
};

// A page filled by an opaque panel of one colour, as scroll areas and lists fill theirs.
QWidget *panelPage(const QColor &colour)
{
    // Created without a parent; whoever receives the page from the factory places it in the widget
    // tree.
    auto *page = new QWidget();
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *panel = new QWidget(page);
    // A plain child widget does not paint its background by itself, so without this the palette
    // colour set below would not show.
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, colour);
    panel->setPalette(palette);
    layout->addWidget(panel);
    return page;
}

// The window a test runs in. The navigator is a child of `window` and is destroyed with it; the
// destructor body runs before the members go, so `WindowManager` is given null while the window
// still exists.
struct Shell
{
    QWidget window;
    Navigator *navigator = nullptr;

    Shell()
    {
        window.resize(1200, 800);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        navigator = new Navigator(&window);
        layout->addWidget(navigator);
        WindowManager::instance()->setWindow(&window);
        window.show();
        // Tests grab pixels and send mouse events, which need a window that is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    ~Shell() { WindowManager::instance()->setWindow(nullptr); }

    // Makes a new home screen the navigator's root. With an empty factory the screen keeps its own
    // pages; a given factory is set before the screen enters the navigator, so that the first page
    // can come from it too.
    HomeScreen *open(HomeScreen::PageFactory factory = {})
    {
        auto *home = new HomeScreen();
        if (factory)
            home->setPageFactory(std::move(factory));
        navigator->replaceRoot(home);
        return home;
    }
    // The cast gives null for another type of screen and for no screen, which turns into false.
    bool showsLogin() const { return qobject_cast<LoginScreen *>(navigator->currentScreen()); }
};

// Finds a widget by its exact accessible name, but only if it is visible, which in Qt also
// requires its ancestors to be visible. A hidden widget therefore counts as absent, and the tests
// use a null result to mean "not shown".
template <typename T = QWidget> T *byName(QWidget *root, const QString &name)
{
    for (T *widget : root->findChildren<T *>())
        if (widget->accessibleName() == name && widget->isVisible())
            return widget;
    return nullptr;
}

// Unlike `byName()`, this reads hidden labels too. A label that does not exist yields "<missing>",
// so a comparison fails with a readable value instead of dereferencing null.
QString labelText(QWidget *root, const char *objectName)
{
    auto *label = root->findChild<QLabel *>(QString::fromLatin1(objectName));
    return label ? label->text() : QStringLiteral("<missing>");
}

// Takes the first navigation entry as the sign that the content has replaced the spinner; most
// tests wait for this before touching anything else.
bool profileShown(QWidget *home)
{
    return byName<QAbstractButton>(home, QStringLiteral("信息接收")) != nullptr;
}

} // namespace

class TestHomeScreen : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs `initTestCase()` once before the tests, and `init()` and `cleanup()` around
    // each test function, for each data row separately.
    void initTestCase();
    void init();
    void cleanup();

    // Qt Test calls a slot ending in `_data` first and then runs the test of the same name once
    // per row.
    void showsTheProfile_data();
    void showsTheProfile();
    void showsOnlyASpinnerWhileLoading();
    void aNullDataMemberUsesTheWholeAnswer();
    void aFailedLoadShowsTheStripAndReturnsToLogin_data();
    void aFailedLoadShowsTheStripAndReturnsToLogin();
    void withoutATokenReturnsToLoginAtOnce();
    void aClosedScreenIgnoresTheLateProfile();
    void maximiseControlFollowsTheWindow();
    void minimiseAndCloseControlTheWindow();
    void aPageLeftAndSelectedAgainIsCreatedAnew();
    void pagesCanBeSwitchedFromTheKeyboard();
    void fadesAndSwitchesShowNoDarkPixels();
    void numbersKeepPollingOnOtherPages();
    void theBalanceFollowsRentalsReleasesAndPayments();

private:
    // Signs in for real, so that the profile and the balance are the sandbox's own.
    void signInForReal();
    // Counts the profile requests in the server's log so far. Compare it with a count taken
    // earlier in the same test rather than with a fixed number.
    std::size_t profileRequests() const { return _sandbox->server().requestsTo("GET", "/api/v1/user").size(); }

    std::unique_ptr<SandboxFixture> _sandbox;
};

void TestHomeScreen::initTestCase()
{
    // The screens the routes lead to, as the client has them.
    ClientRoutes::install();
    _sandbox = std::make_unique<SandboxFixture>();
}

// The reset comes first, as it would otherwise act on the answer set after it. Tests that need
// another answer or no token change these defaults before they open the screen.
void TestHomeScreen::init()
{
    _sandbox->reset();
    _sandbox->answer("GET", "/api/v1/user", 200, profileAnswer(kDemoProfile));
    UserManager::currentToken = QStringLiteral("token-for-tests");
}

void TestHomeScreen::cleanup()
{
    // Leaves the token without a value, the same state `withoutATokenReturnsToLoginAtOnce()` sets
    // up on purpose.
    UserManager::currentToken.reset();
}

// The rows fix the display rules: the avatar is the first character of the nickname, in upper case
// for "alice", and "U" when the nickname is empty; the balance has two decimals, so 12.5 becomes
// "12.50".
void TestHomeScreen::showsTheProfile_data()
{
    QTest::addColumn<QString>("nickName");
    QTest::addColumn<double>("balance");
    QTest::addColumn<QString>("avatar");
    QTest::addColumn<QString>("balanceLine");
    QTest::newRow("lower-case latin") << QStringLiteral("alice") << 3.0 << QStringLiteral("A")
                                      << QStringLiteral("余额: ¥3.00");
    QTest::newRow("empty nickname") << QString() << 12.5 << QStringLiteral("U") << QStringLiteral("余额: ¥12.50");
    QTest::newRow("chinese") << QStringLiteral("演示用户") << 128.5 << QStringLiteral("演")
                             << QStringLiteral("余额: ¥128.50");
}

void TestHomeScreen::showsTheProfile()
{
    QFETCH(QString, nickName);
    QFETCH(double, balance);
    QFETCH(QString, avatar);
    QFETCH(QString, balanceLine);
    Json profile = Json::parse(kDemoProfile);
    profile["nickName"] = nickName.toStdString();
    // Stored as an int, the value is written as `3` instead of `3.0`, so this row checks that a
    // whole-number balance is accepted. The exact comparison works because 3.0 is represented
    // exactly.
    if (balance == 3.0)
        profile["balance"] = 3; // a JSON integer
    else
        profile["balance"] = balance;
    _sandbox->answer("GET", "/api/v1/user", 200, profileAnswer(profile.dump()));
    // Capturing starts before the screen opens, so the line logged when the profile arrives is not
    // missed.
    LogCapture log;
    Shell shell;
    HomeScreen *home = shell.open();

    QTRY_VERIFY(profileShown(home));
    QWidget *user = byName(home, QStringLiteral("用户信息"));
    QVERIFY(user);
    QCOMPARE(labelText(user, "avatar"), avatar);
    // For the empty nickname the name label stays empty; only the avatar has a substitute.
    QCOMPARE(labelText(user, "userName"), nickName);
    QCOMPARE(labelText(user, "userBalance"), balanceLine);
    QVERIFY(!home->findChild<BusySpinner *>()->isVisible());
    QCOMPARE(labelText(home, "productName"), QStringLiteral("Velmora 客户端"));
    for (const QString &entry : {QStringLiteral("信息接收"), QStringLiteral("专属对接"), QStringLiteral("账户充值")})
        QVERIFY2(byName<QAbstractButton>(home, entry), qPrintable(entry));
    QVERIFY(byName<QAbstractButton>(home, QStringLiteral("信息接收"))->isChecked());
    QVERIFY(log.contains(QStringLiteral("[HOME] ✅ 用户信息加载成功: demo (普通用户)")));
    // The first page is there, filling the area below the title bar.
    QTRY_VERIFY(home->findChild<QWidget *>(QStringLiteral("InfoReceptionScreen")));
}

void TestHomeScreen::showsOnlyASpinnerWhileLoading()
{
    sandbox::Override slow;
    slow.body = profileAnswer(kDemoProfile);
    // Holds the answer back long enough for the checks of the loading state to run between request
    // and answer.
    slow.delay = std::chrono::milliseconds(600);
    _sandbox->server().setOverride("GET", "/api/v1/user", slow);
    Shell shell;
    HomeScreen *home = shell.open();

    // Once the server has the request, the load is under way but its answer is still delayed; the
    // checks that follow rely on this moment.
    QTRY_VERIFY(_sandbox->server().requestsTo("GET", "/api/v1/user").size() == 1);
    auto *spinner = home->findChild<BusySpinner *>();
    QVERIFY(spinner && spinner->isVisible());
    QVERIFY(!spinner->accessibleName().isEmpty());
    QVERIFY(!profileShown(home));
    QTRY_VERIFY(profileShown(home));
    QVERIFY(!spinner->isVisible());
    // The bearer token goes with the request.
    QCOMPARE(QString::fromStdString(_sandbox->server().requestsTo("GET", "/api/v1/user")[0].header("Authorization")),
             QStringLiteral("Bearer token-for-tests"));
}

// With `data` null, the profile members are read from the top level of the answer, next to `code`
// and `msg`: "bob" and 7 come from there and show as "bob" and "¥7.00".
void TestHomeScreen::aNullDataMemberUsesTheWholeAnswer()
{
    _sandbox->answer("GET", "/api/v1/user", 200,
                     R"({"code":200,"msg":"ok","data":null,"nickName":"bob","balance":7,"userName":"b"})");
    Shell shell;
    HomeScreen *home = shell.open();
    QTRY_VERIFY(profileShown(home));
    QCOMPARE(labelText(home, "userName"), QStringLiteral("bob"));
    QCOMPARE(labelText(home, "userBalance"), QStringLiteral("余额: ¥7.00"));
}

// The first two rows are answers with code 200 whose content cannot be used: a `roleId` that is
// not an integer and a `data` that is an array. The strip has to name the offending member. The
// third is a refusal by the server, which has a different prefix and carries the server's own
// message.
void TestHomeScreen::aFailedLoadShowsTheStripAndReturnsToLogin_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("stripStart");
    QTest::addColumn<QString>("stripMentions");
    QTest::newRow("roleId 2.0") << QString::fromStdString(profileAnswer(R"({"nickName":"x","roleId":2.0})"))
                                << QStringLiteral("加载用户信息失败: ") << QStringLiteral("roleId");
    QTest::newRow("profile is no object") << QStringLiteral(R"({"code":200,"msg":"ok","data":[1]})")
                                          << QStringLiteral("加载用户信息失败: ") << QStringLiteral("data");
    QTest::newRow("server refuses") << QStringLiteral(R"({"code":401,"msg":"登录已过期"})")
                                    << QStringLiteral("获取用户信息失败: ") << QStringLiteral("登录已过期");
}

void TestHomeScreen::aFailedLoadShowsTheStripAndReturnsToLogin()
{
    QFETCH(QString, body);
    QFETCH(QString, stripStart);
    QFETCH(QString, stripMentions);
    // The HTTP status is 200 in each row, so the failure has to be recognised from the body alone.
    _sandbox->answer("GET", "/api/v1/user", 200, body.toStdString());
    Shell shell;
    // Turns null when the screen is deleted, which the last check waits for; a plain pointer could
    // not show that.
    QPointer<HomeScreen> home = shell.open();

    QTRY_VERIFY(MessageStrip::current(&shell.window));
    MessageStrip *strip = MessageStrip::current(&shell.window);
    QVERIFY2(strip->text().startsWith(stripStart), qPrintable(strip->text()));
    QVERIFY2(strip->text().contains(stripMentions), qPrintable(strip->text()));
    QCOMPARE(strip->kind(), MessageStrip::Kind::Error);
    // Meanwhile the spinner stays and nothing else is shown.
    QVERIFY(home->findChild<BusySpinner *>()->isVisible());
    QVERIFY(!profileShown(home));
    // The login screen must not appear together with the strip, so that the user has time to read
    // the message.
    QVERIFY(!shell.showsLogin());
    QTRY_VERIFY_WITH_TIMEOUT(shell.showsLogin(), 5000);
    QTRY_VERIFY(!home);
}

// Without a token there is nothing to ask the server: no request is sent, no strip appears, and
// the login screen comes without the delay of a failed load. The 1500 ms limit is what tells the
// two paths apart.
void TestHomeScreen::withoutATokenReturnsToLoginAtOnce()
{
    UserManager::currentToken.reset();
    LogCapture log;
    Shell shell;
    shell.open();
    // Well before the two-second wait of a failed load.
    QTRY_VERIFY_WITH_TIMEOUT(shell.showsLogin(), 1500);
    QVERIFY(log.contains(QStringLiteral("[HOME] 未找到有效Token，跳转到登录页")));
    QVERIFY(_sandbox->server().requestsTo("GET", "/api/v1/user").empty());
    QVERIFY(!MessageStrip::current(&shell.window));
}

void TestHomeScreen::aClosedScreenIgnoresTheLateProfile()
{
    sandbox::Override slow;
    slow.body = R"({"code":500,"msg":"迟到的失败"})";
    slow.delay = std::chrono::milliseconds(300);
    _sandbox->server().setOverride("GET", "/api/v1/user", slow);
    // A clock moved by hand lets the test pass the redirect delay in one step, at the moment it
    // chooses.
    ManualClock clock;
    Clock::setInstance(&clock);
    LogCapture log;
    Shell shell;
    QPointer<HomeScreen> home = shell.open();
    QTRY_VERIFY(_sandbox->server().requestsTo("GET", "/api/v1/user").size() == 1);
    auto *other = new QWidget();
    // Replacing the root closes the home screen while its request is still waiting for the answer.
    shell.navigator->replaceRoot(other);
    QTRY_VERIFY(!home);
    // The failure arrives after the screen has closed: no strip, and no return to the login screen
    // once the redirect delay has passed.
    QTRY_VERIFY(log.contains(QStringLiteral("[USER] 获取用户信息响应: 失败 - 迟到的失败")));
    // Advance only after the log line above has appeared: the failure must have been handled
    // first, or a redirect started by it would not yet be waiting on the clock. The sum goes past
    // both the redirect delay and the strip's duration.
    clock.advance(Theme::homeRedirectDelay + Theme::homeErrorStripDuration);
    QVERIFY(!MessageStrip::current(&shell.window));
    QCOMPARE(shell.navigator->currentScreen(), other);
}

// The control's accessible name shows the window state: "最大化" while normal, "还原" while maximised.
// It has to follow the window itself, whichever way the state was changed.
void TestHomeScreen::maximiseControlFollowsTheWindow()
{
    Shell shell;
    HomeScreen *home = shell.open();
    QTRY_VERIFY(profileShown(home));
    QVERIFY(byName<QAbstractButton>(home, QStringLiteral("最大化")));
    QVERIFY(byName<QAbstractButton>(home, QStringLiteral("最小化")));
    QVERIFY(byName<QAbstractButton>(home, QStringLiteral("关闭")));

    // Maximised by the system, not through the control.
    shell.window.showMaximized();
    QTRY_VERIFY(byName<QAbstractButton>(home, QStringLiteral("还原")));
    QVERIFY(!byName<QAbstractButton>(home, QStringLiteral("最大化")));
    shell.window.showNormal();
    QTRY_VERIFY(byName<QAbstractButton>(home, QStringLiteral("最大化")));

    // A double click on a part of the screen that does not react itself toggles maximised.
    QWidget *pageArea = home->findChild<QWidget *>(QStringLiteral("pageArea"));
    // Sent to the native window rather than to the widget, so Qt picks the target and passes an
    // unhandled event up through the parents, as with a real mouse. The point is therefore
    // converted to window coordinates.
    QTest::mouseDClick(pageArea->window()->windowHandle(), Qt::LeftButton, {},
                       pageArea->mapTo(pageArea->window(), QPoint(300, 300)));
    QTRY_VERIFY(shell.window.isMaximized());
    QTRY_VERIFY(byName<QAbstractButton>(home, QStringLiteral("还原")));
    byName<QAbstractButton>(home, QStringLiteral("还原"))->click();
    QTRY_VERIFY(!shell.window.isMaximized());
    QTRY_VERIFY(byName<QAbstractButton>(home, QStringLiteral("最大化")));
}

void TestHomeScreen::minimiseAndCloseControlTheWindow()
{
    Shell shell;
    HomeScreen *home = shell.open();
    QTRY_VERIFY(profileShown(home));
    QTest::mouseClick(byName<QAbstractButton>(home, QStringLiteral("最小化")), Qt::LeftButton);
    QTRY_VERIFY(shell.window.isMinimized());
    // A later start of the client brings it back.
    QVERIFY(WindowManager::instance()->bringToFront());
    QTRY_VERIFY(!shell.window.isMinimized());
    QVERIFY(shell.window.isVisible());
    QTest::mouseClick(byName<QAbstractButton>(home, QStringLiteral("关闭")), Qt::LeftButton);
    // Closing hides the window; the object itself belongs to `Shell` and lives until the end of
    // the test.
    QTRY_VERIFY(!shell.window.isVisible());
}

void TestHomeScreen::aPageLeftAndSelectedAgainIsCreatedAnew()
{
    auto log = std::make_shared<QList<int>>();
    // Refers to the same list the pages append to, so the polling comparisons below see new
    // entries as they arrive.
    const QList<int> &loads = *log;
    Shell shell;
    // The index passed to the factory follows the order of the entries: 0 for "信息接收", 1 for
    // "专属对接", 2 for "账户充值". The load log thus records which pages were created and in what order.
    HomeScreen *home = shell.open([log](int index) { return new LoadingPage(index, log); });
    QTRY_VERIFY(profileShown(home));
    QTRY_COMPARE(loads, QList<int>{0});
    QPointer<QWidget> first = home->findChild<QWidget *>(QStringLiteral("page0"));
    QVERIFY(first);

    QTest::mouseClick(byName<QAbstractButton>(home, QStringLiteral("账户充值")), Qt::LeftButton);
    QTRY_COMPARE(loads, (QList<int>{0, 2}));
    QTRY_VERIFY(!first); // the page left is closed
    QVERIFY(byName<QAbstractButton>(home, QStringLiteral("账户充值"))->isChecked());
    QVERIFY(!byName<QAbstractButton>(home, QStringLiteral("信息接收"))->isChecked());

    QTest::mouseClick(byName<QAbstractButton>(home, QStringLiteral("信息接收")), Qt::LeftButton);
    QTRY_COMPARE(loads, (QList<int>{0, 2, 0})); // a new page, with its deferred load run again
    QTRY_VERIFY(!home->findChild<QWidget *>(QStringLiteral("page2")));
    QWidget *again = home->findChild<QWidget *>(QStringLiteral("page0"));
    QVERIFY(again && again->isVisible());
    // A page's geometry is relative to its parent, so equality with the area's own rectangle means
    // it fills the area from the top left corner. It is polled because the page may still be
    // settling.
    QTRY_COMPARE(again->geometry(), home->findChild<QWidget *>(QStringLiteral("pageArea"))->rect());

    // Selecting the page already shown changes nothing: the same page stays, no other is created.
    QPointer<QWidget> shown = again;
    QTest::mouseClick(byName<QAbstractButton>(home, QStringLiteral("信息接收")), Qt::LeftButton);
    // Gives a page change queued by the click the chance to run, so that the checks below would
    // notice it.
    QCoreApplication::processEvents();
    QVERIFY(shown);
    QCOMPARE(home->findChild<Navigator *>(QStringLiteral("pageArea"))->currentScreen(), shown.data());
    QCOMPARE(loads.size(), 3);
}

void TestHomeScreen::pagesCanBeSwitchedFromTheKeyboard()
{
    auto log = std::make_shared<QList<int>>();
    Shell shell;
    HomeScreen *home = shell.open([log](int index) { return new LoadingPage(index, log); });
    QTRY_VERIFY(profileShown(home));
    auto *reception = byName<QAbstractButton>(home, QStringLiteral("信息接收"));
    QVERIFY(reception->focusPolicy() & Qt::TabFocus);
    reception->setFocus();
    // The right arrow moves from entry 0 to entry 1 and selects it at once, without a further key.
    QTest::keyClick(reception, Qt::Key_Right);
    QTRY_VERIFY(home->findChild<QWidget *>(QStringLiteral("page1")));
    QVERIFY(byName<QAbstractButton>(home, QStringLiteral("专属对接"))->isChecked());

    auto *recharge = byName<QAbstractButton>(home, QStringLiteral("账户充值"));
    recharge->setFocus();
    // Here the focus is set directly, and it is Return that selects the entry.
    QTest::keyClick(recharge, Qt::Key_Return);
    QTRY_VERIFY(home->findChild<QWidget *>(QStringLiteral("page2")));
    QVERIFY(recharge->isChecked());

    // A screen reader's Toggle on an entry switches as a click does.
    auto *exclusive = byName<QAbstractButton>(home, QStringLiteral("专属对接"));
    QVERIFY(Ui::act(exclusive, QAccessibleActionInterface::toggleAction()));
    QTRY_VERIFY(home->findChild<QWidget *>(QStringLiteral("page1")));
    QVERIFY(exclusive->isChecked() && !recharge->isChecked());
}

void TestHomeScreen::fadesAndSwitchesShowNoDarkPixels()
{
    // Window background #FAFAFA, yellow and cyan pages: every blend of them keeps green above 240.
    Shell shell;
    HomeScreen *home = shell.open([](int index) { return panelPage(index == 0 ? Qt::yellow : Qt::cyan); });
    // The middle of the 1200 by 800 window, well inside the page area.
    const QPoint inPages(600, 400);
    // Green is 250 in the background and 255 in yellow and cyan, so a direct blend stays between
    // 250 and 255. Passing halfway through black would give about 127 and fail the limit of 240.
    QList<QColor> samples;
    // Samples the window as it is painted until the transition has ended, however long that takes
    // on a slow machine; each tick is a sampling step, the end is the transition's own.
    const auto sampleUntil = [&](const std::function<bool()> &done) {
        QElapsedTimer limit;
        limit.start();
        do {
            samples << shell.window.grab().toImage().pixelColor(inPages);
            QTest::qWait(5);
        } while (!done() && limit.elapsed() < 10000);
        // One more sample after the loop, so the list ends with the settled picture; the check for
        // cyan below relies on that. Returning `done()` makes a transition that never ended within
        // ten seconds fail the test.
        samples << shell.window.grab().toImage().pixelColor(inPages);
        return done();
    };
    // The veil of the home screen's fade-in (the page area's navigator has an overlay of its own).
    TransitionOverlay *veil = nullptr;
    for (TransitionOverlay *overlay : home->findChildren<TransitionOverlay *>())
        if (!qobject_cast<Navigator *>(overlay->parentWidget()))
            veil = overlay;
    QVERIFY(veil);
    QTRY_VERIFY(profileShown(home));
    QVERIFY(sampleUntil([veil] { return !veil->isVisible(); })); // the fade-in of the content
    // Guarded, because the deletion of this page is what marks the end of the switch.
    QPointer<QWidget> first = home->findChild<Navigator *>(QStringLiteral("pageArea"))->currentScreen();
    QVERIFY(first);
    QTest::mouseClick(byName<QAbstractButton>(home, QStringLiteral("账户充值")), Qt::LeftButton);
    QVERIFY(sampleUntil([&first] { return !first; })); // the page switch, until the old page is gone
    QCOMPARE(samples.last(), QColor(Qt::cyan));
    for (const QColor &sample : std::as_const(samples))
        QVERIFY2(sample.green() > 240, qPrintable(sample.name()));
}



// Replaces the defaults of `init()`: the reset drops the canned profile, and a token from a
// sandbox sign-in takes the place of the made-up one. The request log is cleared last, so the
// sign-in does not show up in later counts.
void TestHomeScreen::signInForReal()
{
    _sandbox->reset();
    const QString token = _sandbox->signIn();
    QVERIFY(!token.isEmpty());
    UserManager::currentToken = token;
    _sandbox->server().clearRequests();
}

namespace {

// Rents a number for the first project of the reception page shown in home.
bool rentFirstProject(HomeScreen *home)
{
    // The list fills asynchronously, so list, row and button are looked up afresh on each pass
    // until the button is enabled. False means that this did not happen in time. True means only
    // that the button was clicked; callers wait for the card to appear.
    QAbstractButton *button = nullptr;
    const bool ready = QTest::qWaitFor([&] {
        auto *list = home->findChild<ProjectListView *>();
        QWidget *row = list && list->isVisible() ? list->rowWidget(0) : nullptr;
        button = row ? row->findChild<QAbstractButton *>() : nullptr;
        return button && button->isEnabled();
    });
    if (!ready)
        return false;
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
}

// Counts visible cards only, so a card that exists but is hidden does not pass for a rented
// number.
QList<PhoneSessionCard *> cardsOf(HomeScreen *home)
{
    QList<PhoneSessionCard *> shown;
    for (PhoneSessionCard *card : home->findChildren<PhoneSessionCard *>())
        if (card->isVisible())
            shown << card;
    return shown;
}

double balanceShown(HomeScreen *home)
{
    // Cuts off the five characters of the prefix: "余额: ¥128.50" becomes "128.50" and then 128.5.
    // Text that is not a number gives 0, which is why the balance test first checks that the start
    // value is above 0.
    return labelText(home, "userBalance").mid(QStringLiteral("余额: ¥").size()).toDouble();
}

} // namespace

void TestHomeScreen::numbersKeepPollingOnOtherPages()
{
    signInForReal();
    Shell shell;
    HomeScreen *home = shell.open();
    QTRY_VERIFY(profileShown(home));
    QVERIFY(rentFirstProject(home));
    QTRY_COMPARE(cardsOf(home).size(), 1);
    // Copied out, because the card goes away with its page.
    const QString number = cardsOf(home)[0]->session()->phoneInfo.number;

    // On "专属对接" the number is still asked for once a second, as the real clock runs.
    QTest::mouseClick(byName<QAbstractButton>(home, QStringLiteral("专属对接")), Qt::LeftButton);
    // Counting starts only after the reception page is gone, so the requests seen from here on
    // cannot depend on it.
    QTRY_VERIFY(!home->findChild<QWidget *>(QStringLiteral("InfoReceptionScreen")));
    const auto asked = [this] { return _sandbox->server().requestsTo("POST", "/api/v1/phone/code").size(); };
    const std::size_t before = asked();
    // At one request a second, two more take about two seconds; the limit leaves room for a slow
    // machine.
    QTRY_VERIFY_WITH_TIMEOUT(asked() >= before + 2, 5000);

    QTest::mouseClick(byName<QAbstractButton>(home, QStringLiteral("信息接收")), Qt::LeftButton);
    QTRY_COMPARE(cardsOf(home).size(), 1);
    QCOMPARE(cardsOf(home)[0]->session()->phoneInfo.number, number);
    // Leaving the page must not give the number back.
    QCOMPARE(_sandbox->server().requestsTo("POST", "/api/v1/phone/release").size(), 0u);
}

void TestHomeScreen::theBalanceFollowsRentalsReleasesAndPayments()
{
    signInForReal();
    // Stands in for the system browser: it accepts each URL and opens nothing. The backend is
    // global, so the last line of the test sets it back to an empty one.
    UrlLauncher::setBackend({.canLaunch = [](const QUrl &) { return true; },
                             .launch = [](const QUrl &) -> std::optional<QString> { return std::nullopt; }});
    Shell shell;
    // The window has to be active from the start, as the payment part depends on it losing and
    // regaining activation.
    QVERIFY(QTest::qWaitForWindowActive(&shell.window));
    HomeScreen *home = shell.open();
    QTRY_VERIFY(profileShown(home));
    const double start = balanceShown(home);
    QVERIFY(start > 0);

    // A rented number is charged: the title bar shows what is left.
    QVERIFY(rentFirstProject(home));
    QTRY_COMPARE(cardsOf(home).size(), 1);
    QTRY_VERIFY(balanceShown(home) < start);
    const double afterRental = balanceShown(home);

    // A release asks for the balance again.
    std::size_t asked = profileRequests();
    QTest::mouseClick(Ui::find<QAbstractButton>(home, QStringLiteral("批量释放")), Qt::LeftButton);
    QAbstractButton *confirm = nullptr;
    QTRY_VERIFY((confirm = Ui::find<QAbstractButton>(home->window(), QStringLiteral("确定释放"))));
    QTest::mouseClick(confirm, Qt::LeftButton);
    QTRY_COMPARE(cardsOf(home).size(), 0);
    // Exactly one more request: the release causes a refresh, and the balance stays at the amount
    // left after the rental.
    QTRY_COMPARE(profileRequests(), asked + 1);
    QCOMPARE(balanceShown(home), afterRental);

    // A payment page opened in the browser: the balance is read when the window is active again.
    QTest::mouseClick(byName<QAbstractButton>(home, QStringLiteral("账户充值")), Qt::LeftButton);
    QAbstractButton *hundred = nullptr;
    QTRY_VERIFY((hundred = Ui::find<QAbstractButton>(home, QStringLiteral("¥100"))));
    QTest::mouseClick(hundred, Qt::LeftButton);
    auto *pay = home->findChild<QAbstractButton *>(QStringLiteral("paymentButton"));
    QTRY_VERIFY(pay && pay->isEnabled());
    QTest::mouseClick(pay, Qt::LeftButton);
    PaymentWarningDialog *reminder = nullptr;
    QTRY_VERIFY((reminder = home->window()->findChild<PaymentWarningDialog *>()));
    QTest::mouseClick(reminder->confirmButton(), Qt::LeftButton);
    QTRY_COMPARE(_sandbox->server().requestsTo("POST", "/api/v1/order/pay").size(), 1u);
    // Lets work that follows the order finish before the count is taken as the new baseline.
    QTest::qWait(100);
    asked = profileRequests();

    QWidget browser; // the browser's window comes to the front, then the user comes back
    browser.resize(300, 200);
    browser.show();
    browser.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&browser));
    // Losing activation alone must not ask for the balance; only the return does.
    QCOMPARE(profileRequests(), asked);
    shell.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&shell.window));
    QTRY_COMPARE(profileRequests(), asked + 1);
    // Only once per payment.
    browser.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&browser));
    shell.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&shell.window));
    // A request that should not come cannot be waited for, so a short pause gives it time to
    // arrive before the count is compared.
    QTest::qWait(100);
    QCOMPARE(profileRequests(), asked + 1);
    UrlLauncher::setBackend({});
}

// Supplies `main()` with the application object that widgets need. The include below brings in the
// meta-object code for the `Q_OBJECT` class, which is defined in a source file rather than in a
// header.
QTEST_MAIN(TestHomeScreen)
#include "tst_home_screen.moc"
