/*
 * Drives a LoginScreen in a shown window against a sandbox server, then checks what the user sees,
 * what the server received and what storage holds. Before a test or data row, init() resets the
 * server, the stored token, the remembered login and UserManager::currentToken, so a row starts
 * signed out. A test sets its server answers, calls open(), usually waits for a captcha id, fills
 * the form and submits it. Answers arrive through the event loop, so their effects are polled with
 * the QTRY macros, while local validation is compared straight after the click. The helpers work
 * on _screen and _window, which open() replaces.
 */
#include "client_routes.h"
#include "platform/window_manager.h"
#include "screens/auth/login_screen.h"
#include "screens/auth/success_animation_widget.h"
#include "screens/home/home_screen.h"
#include "support/log_capture.h"
#include "support/sandbox_fixture.h"
#include "support/ui.h"
#include "utils/app_config.h"
#include "utils/storage_helper.h"
#include "utils/user_manager.h"
#include "widgets/common/custom_button.h"
#include "widgets/common/custom_text_field.h"
#include "widgets/common/message_strip.h"
#include "widgets/common/navigator.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

using namespace std::chrono_literals;

class TestLoginScreen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void wideAndNarrowLayouts_data();
    void wideAndNarrowLayouts();
    void emptyFormShowsEveryError();
    void developerNoteOpensOverTheScreen();
    void shortPassword();
    void noCaptchaIdSendsNothing();
    void refusals_data();
    void refusals();
    void noNetwork();
    void missingToken_data();
    void missingToken();
    void userInfoFailures_data();
    void userInfoFailures();
    void vipUserIsRefusedAndNothingStored();
    void successStoresTokenAndShowsTheCard();
    void signInReachesTheHomeScreen();
    void rememberMeAcrossOpenings();
    void busyButtonIgnoresClicksAndEnterStartsLogin();
    void lateAnswerAfterCloseChangesNothing();
    void tabVisitsTheInputsInFormOrder();
    void keyboardAloneSignsIn();
    void noScrollBarAtTheLoginSize();

private:
    LoginScreen *open(QSize size = QSize(930, 600));
    QLineEdit *input(const QString &name);
    void fill(const QString &account, const QString &password, const QString &captcha);
    void clickLogin();
    void clickRememberMe();
    QString stripText();
    QString fieldError(const QString &label);
    bool storedToken();

    // Created once in initTestCase() and kept for the whole run; init() brings it back to a known
    // state between tests.
    std::unique_ptr<SandboxFixture> _sandbox;
    std::unique_ptr<TemporarySettings> _settings;
    std::unique_ptr<QWidget> _window;
    // A guarded pointer, not an owner: it turns null when the screen is destroyed, and
    // signInReachesTheHomeScreen() waits for exactly that.
    QPointer<LoginScreen> _screen;
};

void TestLoginScreen::initTestCase()
{
    // The screens the routes lead to, as the client has them.
    ClientRoutes::install();
    _sandbox = std::make_unique<SandboxFixture>();
    _settings = std::make_unique<TemporarySettings>();
    // Set before the first init(), so the clearToken() call there already works under the test's
    // own service name.
    StorageHelper::setKeychainService(QStringLiteral("Velmora-test-login"));
}

// Qt Test calls this before each test function and before each row of a data-driven one, so a row
// cannot build on what the previous row left behind.
void TestLoginScreen::init()
{
    _sandbox->reset();
    // The answer the tests type into the captcha field. It is set after reset() so that the reset
    // cannot undo it.
    _sandbox->server().withState([](sandbox::SandboxState &state) { state.nextCaptchaAnswer = "4821"; });
    // waitFor() runs an event loop until the coroutine has finished, so storage is clear before
    // the test body starts.
    QCoro::waitFor(StorageHelper::clearToken());
    // Empty values with the flag off keep a login remembered by an earlier test from filling the
    // form in open().
    QCoro::waitFor(StorageHelper::saveLoginInfo(QString(), QString(), false));
    _settings->clear();
    // A static value that outlives the screens, so it has to be emptied separately from the stored
    // token.
    UserManager::currentToken.reset();
}

// Also runs after a failed check, because a failing QVERIFY merely returns from the test function.
// Deleting the window deletes its child widgets with it.
void TestLoginScreen::cleanup()
{
    _window.reset();
}

// Builds a new window with the login screen as the navigator's root. A second call within one test
// destroys the previous window, while storage and server state carry over;
// rememberMeAcrossOpenings() depends on this.
LoginScreen *TestLoginScreen::open(QSize size)
{
    _window = std::make_unique<QWidget>();
    _window->resize(size);
    auto *layout = new QVBoxLayout(_window.get());
    // Without margins the two panels can fill the full window width, which wideAndNarrowLayouts()
    // adds up exactly.
    layout->setContentsMargins(0, 0, 0, 0);
    auto *navigator = new Navigator(_window.get());
    layout->addWidget(navigator);
    // Registered before the screen exists, so the growth after a login acts on this window and its
    // final size can be checked here.
    WindowManager::instance()->setWindow(_window.get());
    _screen = new LoginScreen();
    navigator->replaceRoot(_screen);
    _window->show();
    // Null tells the caller that the window never appeared; callers wrap open() in QVERIFY and so
    // stop before they use the screen.
    if (!QTest::qWaitForWindowExposed(_window.get()))
        return nullptr;
    return _screen;
}

// Looks the field up afresh at each call, so the result belongs to the current _screen even after
// a second open().
QLineEdit *TestLoginScreen::input(const QString &name)
{
    return Ui::find<QLineEdit>(_screen, name);
}

// Sets the texts directly, without focus or key events; keyboardAloneSignsIn() covers real typing.
void TestLoginScreen::fill(const QString &account, const QString &password, const QString &captcha)
{
    input(QStringLiteral("账户"))->setText(account);
    input(QStringLiteral("密码"))->setText(password);
    input(QStringLiteral("验证码"))->setText(captcha);
}

// The click is handled before this returns. Validation errors can therefore be compared at once,
// but anything that depends on a server answer must be polled.
void TestLoginScreen::clickLogin()
{
    QTest::mouseClick(Ui::find<CustomButton>(_screen, QStringLiteral("登录")), Qt::LeftButton);
}

void TestLoginScreen::clickRememberMe()
{
    auto *box = Ui::find<QCheckBox>(_screen, QStringLiteral("记住我"));
    // QTest clicks the centre by default, which may fall beside the label when the box is
    // stretched. A point 8 pixels from the left, at half height, hits the indicator.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
}

// Returns an empty string when no strip is shown, so it can be polled until one appears. It
// searches from the window and therefore still works after the screen has been deleted.
QString TestLoginScreen::stripText()
{
    MessageStrip *strip = MessageStrip::current(_window.get());
    return strip ? strip->text() : QString();
}

QString TestLoginScreen::fieldError(const QString &label)
{
    const auto fields = _screen->findChildren<CustomTextField *>();
    for (CustomTextField *field : fields)
        if (field->label() == label)
            return field->errorText();
    // Differs from an empty error text, so a check for "no error" fails when the label matches no
    // field instead of passing by accident.
    return QStringLiteral("<no field>");
}

// Reads the storage itself, not UserManager::currentToken; the tests check the two separately
// because either could be left behind alone.
bool TestLoginScreen::storedToken()
{
    return QCoro::waitFor(StorageHelper::getToken()).has_value();
}

// The rows at 800 and 801 pin the switch to one pixel: 800 still belongs to the narrow layout.
void TestLoginScreen::wideAndNarrowLayouts_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("wide");
    QTest::newRow("minimum 800: narrow") << 800 << false;
    QTest::newRow("801: wide") << 801 << true;
    QTest::newRow("930: wide") << 930 << true;
}

void TestLoginScreen::wideAndNarrowLayouts()
{
    QFETCH(int, width);
    QFETCH(bool, wide);
    QVERIFY(open(QSize(width, 600)));
    QWidget *brand = _screen->findChild<QWidget *>(QStringLiteral("loginBrandPanel"));
    QWidget *form = _screen->findChild<QWidget *>(QStringLiteral("loginFormPanel"));
    // Polled because the layout settles after the window is shown. The exact sum also proves that
    // no gap is left between the panels.
    QTRY_COMPARE(brand->width() + form->width(), width);
    // Moving one pixel from one panel to the other changes this difference by 5, so the limit
    // allows for rounding. At 930 the exact split is 558 and 372, and 1116 - 1116 is 0.
    if (wide)
        QVERIFY(qAbs(brand->width() * 2 - form->width() * 3) <= 5); // 3 : 2
    else
        QVERIFY(qAbs(brand->width() - form->width()) <= 1);
    // The extra message icon stands above the title only in the narrow layout.
    QCOMPARE(Ui::find<QLabel>(form, QStringLiteral("Velmora 标志")) != nullptr, !wide);
    Ui::grabIfAsked(_window.get(), QStringLiteral("login_%1").arg(width), 900); // after the entrance slide
}

void TestLoginScreen::emptyFormShowsEveryError()
{
    QVERIFY(open());
    // With an id present, the strip checked below cannot be the missing-captcha message that
    // noCaptchaIdSendsNothing() expects.
    QTRY_VERIFY(!_screen->captchaId().isEmpty());
    LogCapture log;
    clickLogin();
    QCOMPARE(stripText(), QStringLiteral("请检查输入信息"));
    QCOMPARE(fieldError(QStringLiteral("账户")), QStringLiteral("请输入账户"));
    QCOMPARE(fieldError(QStringLiteral("密码")), QStringLiteral("请输入密码"));
    QCOMPARE(fieldError(QStringLiteral("验证码")), QStringLiteral("请输入验证码"));
    QVERIFY(log.contains(QStringLiteral("[LOGIN] 表单验证失败")));
    // Validation ends the attempt in the client, before a login request is made.
    QVERIFY(_sandbox->server().requestsTo("POST", "/api/v1/login").empty());
    Ui::grabIfAsked(_window.get(), QStringLiteral("login_errors"));
}

void TestLoginScreen::developerNoteOpensOverTheScreen()
{
    QVERIFY(open());
    auto *developer = Ui::find<QAbstractButton>(_screen, QStringLiteral("开发者有话说"));
    // The circle sits at the button's left; the label space right of it takes no clicks.
    QTest::mouseClick(developer, Qt::LeftButton, {}, QPoint(developer->height() / 2, developer->height() / 2));
    // Searched from the window, so the note is found even if it is not a child of the login
    // screen.
    QTRY_VERIFY(Ui::find(_window.get(), QStringLiteral("开发者的话")));
    Ui::grabIfAsked(_window.get(), QStringLiteral("developer_dialog"), 700);
    // The key goes to the focused widget, as it would for a user, and to the window when nothing
    // holds the focus.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : _window.get(), Qt::Key_Escape);
    QTRY_VERIFY(!Ui::find(_window.get(), QStringLiteral("开发者的话")));
}

// Five characters are one short of the minimum of six. The account is valid, so its error must
// stay empty while the password's is set.
void TestLoginScreen::shortPassword()
{
    QVERIFY(open());
    fill(QStringLiteral("demo"), QStringLiteral("12345"), QStringLiteral("4821"));
    clickLogin();
    QCOMPARE(fieldError(QStringLiteral("密码")), QStringLiteral("密码至少6位字符"));
    QCOMPARE(fieldError(QStringLiteral("账户")), QString());
    QCOMPARE(stripText(), QStringLiteral("请检查输入信息"));
}

void TestLoginScreen::noCaptchaIdSendsNothing()
{
    // Set before open(), because the screen asks for its captcha on its own while opening.
    _sandbox->answer("GET", "/api/v1/captcha", 500, R"({"code":500,"msg":"验证码服务不可用"})");
    QVERIFY(open());
    // Waits until the failed answer has been shown, so the click tests a missing id and not a
    // request still under way.
    QTRY_VERIFY(Ui::find(_screen, QStringLiteral("加载失败")));
    // The fields are valid, which leaves the missing captcha id as the one reason to stop.
    fill(QStringLiteral("demo"), QStringLiteral("demo123"), QStringLiteral("4821"));
    clickLogin();
    QCOMPARE(stripText(), QStringLiteral("请先获取验证码"));
    QVERIFY(_sandbox->server().requestsTo("POST", "/api/v1/login").empty());
}

void TestLoginScreen::refusals_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("strip");
    QTest::newRow("server message") << QStringLiteral(R"({"code":500,"msg":"验证码错误"})")
                                    << QStringLiteral("验证码错误");
    // An empty msg and an absent one lead to different texts: the first to the login's own
    // fallback, the second to a general request failure. Keep both rows if either path changes.
    QTest::newRow("empty msg") << QStringLiteral(R"({"code":500,"msg":""})") << QStringLiteral("登录失败，请重试");
    QTest::newRow("no msg") << QStringLiteral(R"({"code":500})") << QStringLiteral("请求失败");
    // This body has no code and no data, yet it passes as a success and is stopped later, at the
    // token check.
    QTest::newRow("data not an object") << QStringLiteral(R"({"success":true})")
                                        << QStringLiteral("登录响应中缺少有效token，请重试");
}

// Sends each body with HTTP status 200, so the refusal has to be recognised from the JSON and not
// from the transport.
void TestLoginScreen::refusals()
{
    QFETCH(QString, body);
    QFETCH(QString, strip);
    _sandbox->answer("POST", "/api/v1/login", 200, body.toStdString());
    QVERIFY(open());
    QTRY_VERIFY(!_screen->captchaId().isEmpty());
    fill(QStringLiteral("demo"), QStringLiteral("demo123"), QStringLiteral("4821"));
    clickLogin();
    QTRY_COMPARE(stripText(), strip);
    // The form is usable again and keeps what was typed; the captcha is not renewed.
    auto *button = Ui::find<CustomButton>(_screen, QStringLiteral("登录"));
    // The strip may appear before the button leaves its loading state, so this is polled before
    // the enabled state is read.
    QTRY_VERIFY(!button->isLoading());
    QVERIFY(button->isEnabled());
    QCOMPARE(input(QStringLiteral("账户"))->text(), QStringLiteral("demo"));
    // The single request is the one made while opening.
    QCOMPARE(_sandbox->server().requestsTo("GET", "/api/v1/captcha").size(), size_t(1));
    QVERIFY(!storedToken());
}

void TestLoginScreen::noNetwork()
{
    QVERIFY(open());
    QTRY_VERIFY(!_screen->captchaId().isEmpty());
    fill(QStringLiteral("demo"), QStringLiteral("demo123"), QStringLiteral("4821"));
    // Changed after the captcha has arrived, because that request still needs the sandbox. The new
    // address is a local port where no server is expected, so the login fails in the transport.
    AppConfig::setApiBaseUrl(QStringLiteral("http://127.0.0.1:1"));
    clickLogin();
    // The text after the prefix comes from the network error and can vary, so the start alone is
    // compared and the full text is printed on failure.
    QTRY_VERIFY2(stripText().startsWith(QStringLiteral("网络连接失败: ")), qPrintable(stripText()));
    QTRY_VERIFY(!Ui::find<CustomButton>(_screen, QStringLiteral("登录"))->isLoading());
}

// An absent, an empty and a null token, each in an answer that otherwise reports success, must be
// treated alike.
void TestLoginScreen::missingToken_data()
{
    QTest::addColumn<QString>("body");
    QTest::newRow("no token") << QStringLiteral(R"({"code":200,"msg":"操作成功"})");
    QTest::newRow("empty token") << QStringLiteral(R"({"code":200,"msg":"操作成功","token":""})");
    QTest::newRow("null token") << QStringLiteral(R"({"code":200,"msg":"操作成功","token":null})");
}

void TestLoginScreen::missingToken()
{
    QFETCH(QString, body);
    _sandbox->answer("POST", "/api/v1/login", 200, body.toStdString());
    QVERIFY(open());
    QTRY_VERIFY(!_screen->captchaId().isEmpty());
    fill(QStringLiteral("demo"), QStringLiteral("demo123"), QStringLiteral("4821"));
    clickLogin();
    QTRY_COMPARE(stripText(), QStringLiteral("登录响应中缺少有效token，请重试"));
    // The attempt ends at the token check, before the profile is requested.
    QVERIFY(_sandbox->server().requestsTo("GET", "/api/v1/user").empty());
    QVERIFY(!storedToken());
    QVERIFY(!UserManager::currentToken);
}

void TestLoginScreen::userInfoFailures_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("strip");
    QTest::newRow("refused") << QStringLiteral(R"({"code":401,"msg":"令牌无效"})")
                             << QStringLiteral("获取用户信息失败，请重试: 令牌无效");
    // An array where an object is expected takes the exception path, not the refusal path. The
    // expected text stops at the prefix because the detail behind it is not fixed here.
    QTest::newRow("no profile object") << QStringLiteral(R"({"code":200,"msg":"操作成功","data":[]})")
                                       << QStringLiteral("获取用户信息异常，请重试: ");
}

void TestLoginScreen::userInfoFailures()
{
    QFETCH(QString, body);
    QFETCH(QString, strip);
    // The login request keeps the sandbox's normal answer, so a token has been issued by the time
    // the profile fails.
    _sandbox->answer("GET", "/api/v1/user", 200, body.toStdString());
    QVERIFY(open());
    QTRY_VERIFY(!_screen->captchaId().isEmpty());
    fill(QStringLiteral("demo"), QStringLiteral("demo123"), QStringLiteral("4821"));
    clickLogin();
    QTRY_VERIFY2(stripText().startsWith(strip), qPrintable(stripText()));
    // Once loading has ended, the failed attempt has been handled, so the checks below see its
    // final state and not a token about to be removed.
    QTRY_VERIFY(!Ui::find<CustomButton>(_screen, QStringLiteral("登录"))->isLoading());
    QVERIFY(!storedToken());
    QVERIFY(!UserManager::currentToken);
}

void TestLoginScreen::vipUserIsRefusedAndNothingStored()
{
    QVERIFY(open());
    QTRY_VERIFY(!_screen->captchaId().isEmpty());
    // Ticked on purpose: the test has to show that a refused role saves nothing even when the user
    // asked to be remembered.
    clickRememberMe();
    fill(QStringLiteral("vipdemo"), QStringLiteral("vip12345"), QStringLiteral("4821"));
    LogCapture log;
    clickLogin();
    QTRY_COMPARE(stripText(), QStringLiteral("您的账户角色无权限访问用户端，请联系管理员\n当前角色：vip"));
    QVERIFY(log.contains(QStringLiteral("[LOGIN] 用户角色不是common，禁止登录: vip")));
    QVERIFY(!storedToken());
    QVERIFY(!UserManager::currentToken);
    // The box on the form stays ticked while storage still says false, so a refusal leaves the
    // user's choice alone without saving it.
    QVERIFY(Ui::find<QCheckBox>(_screen, QStringLiteral("记住我"))->isChecked());
    QVERIFY(!QCoro::waitFor(StorageHelper::getSavedLoginInfo()).rememberMe);
    QTRY_VERIFY(!Ui::find<CustomButton>(_screen, QStringLiteral("登录"))->isLoading());
    QVERIFY(!_screen->showSuccess());
}

void TestLoginScreen::successStoresTokenAndShowsTheCard()
{
    QVERIFY(open());
    QTRY_VERIFY(!_screen->captchaId().isEmpty());
    fill(QStringLiteral("demo"), QStringLiteral("demo123"), QStringLiteral("4821"));
    // Started before the click, so the later search for secrets covers the whole login.
    LogCapture log;
    clickLogin();
    QTRY_VERIFY(_screen->showSuccess());
    QVERIFY(UserManager::currentToken);
    // Compares two optionals. The line above has already shown that the token is present, so two
    // empty values cannot match here, and the dereference further down is valid.
    QCOMPARE(QCoro::waitFor(StorageHelper::getToken()), UserManager::currentToken);
    auto *card = _screen->findChild<SuccessAnimationWidget *>();
    QVERIFY(card && card->isVisible());
    QVERIFY(!Ui::find(_screen, QStringLiteral("登录"))); // the form is gone
    QVERIFY(!Ui::find(_screen, QStringLiteral("开发者有话说")));
    QVERIFY(log.contains(QStringLiteral("[LOGIN] ✅ 用户角色验证通过: common (ID: 2)")));
    QVERIFY(log.contains(QStringLiteral("[LOGIN] 登录用户: 演示用户 (demo, ID: 10001)")));
    QVERIFY(log.contains(QStringLiteral("[LOGIN] ✅ 登录成功，准备显示成功动画")));
    const QString all = log.lines().join(QLatin1Char('\n'));
    // Neither the token nor the password may appear in any captured log line.
    QVERIFY(!all.contains(*UserManager::currentToken));
    QVERIFY(!all.contains(QStringLiteral("demo123")));
    const auto sent = _sandbox->server().requestsTo("POST", "/api/v1/login");
    QCOMPARE(sent.size(), size_t(1));
    // The uuid ties the typed answer to the image that was shown, so it must be the id the screen
    // holds.
    QCOMPARE(sent[0].json()["uuid"].get<std::string>(), _screen->captchaId().toStdString());
    Ui::grabIfAsked(_window.get(), QStringLiteral("login_success"), 300);
}

void TestLoginScreen::signInReachesTheHomeScreen()
{
    QVERIFY(open());
    QTRY_VERIFY(!_screen->captchaId().isEmpty());
    fill(QStringLiteral("demo"), QStringLiteral("demo123"), QStringLiteral("4821"));
    // This is the keypad Enter key, in the password field; the other keyboard tests use Return.
    QTest::keyClick(input(QStringLiteral("密码")), Qt::Key_Enter);
    // Success card (about 2.2 s), window expansion, then the home screen with the profile.
    QTRY_VERIFY_WITH_TIMEOUT(!_screen, 8000);
    // open() keeps its navigator in a local variable, so it is found again through the window.
    auto *navigator = _window->findChild<Navigator *>();
    QTRY_VERIFY(qobject_cast<HomeScreen *>(navigator->currentScreen()));
    QWidget *home = navigator->currentScreen();
    QTRY_VERIFY(Ui::find(home, QStringLiteral("演示用户")));
    QVERIFY(Ui::find(home, QStringLiteral("余额: ¥128.50")));
    QCOMPARE(_window->size(), QSize(1200, 800));
    QCOMPARE(_window->minimumSize(), QSize(900, 600));
    Ui::grabIfAsked(_window.get(), QStringLiteral("home"), 700);
}

// Opens the screen three times within one test, since init() would wipe the remembered login
// between separate tests.
void TestLoginScreen::rememberMeAcrossOpenings()
{
    QVERIFY(open());
    QTRY_VERIFY(!_screen->captchaId().isEmpty());
    clickRememberMe();
    fill(QStringLiteral("demo"), QStringLiteral("demo123"), QStringLiteral("4821"));
    clickLogin();
    QTRY_VERIFY(_screen->showSuccess());

    // Set before the next open(), which fetches a new captcha; the second login then needs this
    // answer and not the first one.
    _sandbox->server().withState([](sandbox::SandboxState &state) { state.nextCaptchaAnswer = "7070"; });
    QVERIFY(open());
    // The saved login is loaded asynchronously, so the account is polled; the password and the
    // tick are expected along with it.
    QTRY_COMPARE(input(QStringLiteral("账户"))->text(), QStringLiteral("demo"));
    QCOMPARE(input(QStringLiteral("密码"))->text(), QStringLiteral("demo123"));
    QVERIFY(Ui::find<QCheckBox>(_screen, QStringLiteral("记住我"))->isChecked());

    // Untick and sign in again: the remembered login is gone at the next opening.
    QTRY_VERIFY(!_screen->captchaId().isEmpty());
    // The box was restored as ticked, so one click clears it.
    clickRememberMe();
    // Typing the captcha alone leaves the restored account and password in place, so this login
    // also proves that they are usable.
    input(QStringLiteral("验证码"))->setText(QStringLiteral("7070"));
    clickLogin();
    QTRY_VERIFY(_screen->showSuccess());

    // A fresh capture, so the awaited line must come from the third opening. Without that wait,
    // the empty-field checks could pass simply because loading had not finished.
    LogCapture loads;
    QVERIFY(open());
    QTRY_VERIFY(loads.contains(QStringLiteral("[LOGIN] 用户未勾选记住我，不加载登录信息")));
    QCOMPARE(input(QStringLiteral("账户"))->text(), QString());
    QCOMPARE(input(QStringLiteral("密码"))->text(), QString());
    QVERIFY(!Ui::find<QCheckBox>(_screen, QStringLiteral("记住我"))->isChecked());
}

void TestLoginScreen::busyButtonIgnoresClicksAndEnterStartsLogin()
{
    sandbox::Override slow;
    slow.body = R"({"code":500,"msg":"稍后再试"})";
    // Keeps the request open for 800 ms, long enough to click and press Return while the button is
    // loading.
    slow.delay = 800ms;
    _sandbox->server().setOverride("POST", "/api/v1/login", slow);
    QVERIFY(open());
    QTRY_VERIFY(!_screen->captchaId().isEmpty());
    fill(QStringLiteral("demo"), QStringLiteral("demo123"), QStringLiteral("4821"));
    QTest::keyClick(input(QStringLiteral("验证码")), Qt::Key_Return);
    auto *button = Ui::find<CustomButton>(_screen, QStringLiteral("登录"));
    QTRY_VERIFY(button->isLoading());
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::keyClick(input(QStringLiteral("账户")), Qt::Key_Return);
    QTRY_COMPARE(stripText(), QStringLiteral("稍后再试"));
    // Counted after the answer has been shown, so a second login sent during the delay would be in
    // the list.
    QCOMPARE(_sandbox->server().requestsTo("POST", "/api/v1/login").size(), size_t(1));
}

void TestLoginScreen::lateAnswerAfterCloseChangesNothing()
{
    sandbox::Override slow;
    slow.body = R"({"code":500,"msg":"太迟了"})";
    slow.delay = 500ms;
    _sandbox->server().setOverride("POST", "/api/v1/login", slow);
    QVERIFY(open());
    QTRY_VERIFY(!_screen->captchaId().isEmpty());
    fill(QStringLiteral("demo"), QStringLiteral("demo123"), QStringLiteral("4821"));
    LogCapture log;
    clickLogin();
    // Deletes the screen while its request is pending. _screen is null from here on, so the
    // helpers that search it must not be used any more.
    delete _screen.data();
    // The answer arrives after the screen has gone: nothing is shown.
    QTRY_VERIFY(log.contains(QStringLiteral("[LOGIN] 登录响应: 失败 - 太迟了")));
    // Gives work queued behind the log line a chance to run before the strip is read.
    QCoreApplication::processEvents();
    QCOMPARE(stripText(), QString());
}

// Supplies main() with a QApplication, which the widgets need. The moc include at the end is
// required because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(TestLoginScreen)
namespace {
// What assistive technology announces for the control that holds the focus.
QString focusedName()
{
    QWidget *focused = QApplication::focusWidget();
    QAccessibleInterface *face = focused ? QAccessible::queryAccessibleInterface(focused) : nullptr;
    // The placeholder lets callers poll while no widget has the focus, and makes a lost focus
    // readable in a failed comparison.
    return face ? face->text(QAccessible::Name) : QStringLiteral("<none>");
}
} // namespace

void TestLoginScreen::tabVisitsTheInputsInFormOrder()
{
    QVERIFY(open());
    _window->activateWindow();
    // QApplication::focusWidget() returns null while no window of the application is active, so
    // the key events below need this wait.
    QVERIFY(QTest::qWaitForWindowActive(_window.get()));
    QTRY_VERIFY(!_screen->captchaId().isEmpty()); // the image can take the focus once it is shown
    QTest::mouseClick(input(QStringLiteral("账户")), Qt::LeftButton);
    QTRY_COMPARE(focusedName(), QStringLiteral("账户"));
    QStringList visited{focusedName()};
    // The start plus eight steps gives nine names, one for each entry in the expected list.
    for (int i = 0; i < 8; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << focusedName();
    }
    // The three text fields come first, so Tab leads from the password straight to the captcha;
    // the buttons and the check box follow.
    const QStringList expected{
        QStringLiteral("账户"),     QStringLiteral("密码"),       QStringLiteral("验证码"),
        QStringLiteral("显示密码"), QStringLiteral("刷新验证码"), QStringLiteral("记住我"),
        QStringLiteral("登录"),     QStringLiteral("关闭"),       QStringLiteral("开发者有话说")};
    QCOMPARE(visited, expected);
    // Shift+Tab walks back the same way.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(focusedName(), QStringLiteral("关闭"));
}

void TestLoginScreen::keyboardAloneSignsIn()
{
    QVERIFY(open());
    _window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(_window.get()));
    QTRY_VERIFY(!_screen->captchaId().isEmpty());
    // Click into the account, then type and tab through the form as a keyboard user does; the keys go
    // to whatever holds the focus.
    QTest::mouseClick(input(QStringLiteral("账户")), Qt::LeftButton);
    // Looks up the focus at each call, so the text goes where the last Tab led and a wrong tab
    // order shows up in the field checks below.
    const auto type = [](const QString &text) { QTest::keyClicks(QApplication::focusWidget(), text); };
    type(QStringLiteral("demo"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    type(QStringLiteral("demo123"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    type(QStringLiteral("4821"));
    QCOMPARE(input(QStringLiteral("账户"))->text(), QStringLiteral("demo"));
    QCOMPARE(input(QStringLiteral("密码"))->text(), QStringLiteral("demo123"));
    QCOMPARE(input(QStringLiteral("验证码"))->text(), QStringLiteral("4821"));
    // The focus is still in the captcha field, so this submits the form without touching the login
    // button.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_VERIFY(_screen->showSuccess());
    QCOMPARE(_sandbox->server().requestsTo("POST", "/api/v1/login").size(), size_t(1));
}

void TestLoginScreen::noScrollBarAtTheLoginSize()
{
    QVERIFY(open());
    // Waits for the captcha so that the form is measured in its loaded state.
    QTRY_VERIFY(!_screen->captchaId().isEmpty());
    auto *scroll = _screen->findChild<QScrollArea *>();
    QVERIFY(scroll);
    // The form fits the login window: no scroll bar shows, and none would take room for arrows.
    QVERIFY(!scroll->verticalScrollBar()->isVisible());
    // Squeezed below the form's height, a scroll bar appears.
    _window->resize(930, 420);
    QTRY_VERIFY(scroll->verticalScrollBar()->isVisible());
}

#include "tst_login_screen.moc"
