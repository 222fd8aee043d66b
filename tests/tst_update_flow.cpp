/*
 * Drives the start-up update check against a sandbox server, with the clock, the process exit, the
 * updater launch and the directories replaced by test versions. A test scripts the server's
 * answer, opens a window, starts UpdateFlow::checkUpdateOnStartup() and then moves a manual clock,
 * so waits of seconds are checked to the millisecond without being waited for. The sandbox and the
 * settings last for the whole run; clock, log capture, temporary directory and hooks are made anew
 * before each test. Where the forced dialog is due after a positive check, its log line has to be
 * seen before the clock moves, or the wait may not have begun.
 */
#include "client_routes.h"
#include "platform/window_manager.h"
#include "screens/auth/login_screen.h"
#include "screens/update/forced_update_dialog.h"
#include "screens/update/update_failed_dialog.h"
#include "screens/update/update_flow.h"
#include "screens/update/update_progress_dialog.h"
#include "services/update_client.h"
#include "support/log_capture.h"
#include "support/sandbox_fixture.h"
#include "support/ui.h"
#include "support/update_directory.h"
#include "support/update_flow_ending.h"
#include "utils/clock.h"
#include "utils/storage_helper.h"
#include "utils/user_manager.h"
#include "widgets/common/custom_button.h"
#include "widgets/common/message_strip.h"
#include "widgets/common/navigator.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <memory>

using namespace std::chrono_literals;

// The start-up flow that follows a positive version check: the forced-update dialog after 3
// seconds, refusing, and a screen that goes away in between.

namespace {

// Used both to script answers and to count requests, so the two cannot drift apart.
const char kVersionPath[] = "/api/v1/client/version";

// Lets a test poll for the end of a flow it does not await. A QCoro task starts running at once
// and goes on when its handle is dropped, so callers ignore the returned task. The flag is a
// shared pointer because the coroutine may still be suspended when the test function has returned.
QCoro::Task<> runToEnd(QCoro::Task<> task, std::shared_ptr<bool> ended)
{
    // Tasks can only be moved. The flag is set after the awaited task has finished, so a flow that
    // is still waiting, or that throws, leaves it false.
    co_await std::move(task);
    *ended = true;
}

} // namespace

class TestUpdateFlow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // After the check
    void nothingFollowsWithoutAnUpdate_data();
    void nothingFollowsWithoutAnUpdate();
    void dialogFollowsThreeSecondsLater();
    void aScreenGoneMeanwhileLeavesTheDialogToTheWindow_data();
    void aScreenGoneMeanwhileLeavesTheDialogToTheWindow();
    void signingInMeanwhileShowsTheDialogOverTheHomeScreen_data();
    void signingInMeanwhileShowsTheDialogOverTheHomeScreen();
    void refusingShowsTheMessageThenExits();
    void updatingWithoutDownloadDoesNothingMore();
    void eachOpeningOfTheLoginScreenChecks();

    // After a failed update
    void failedUpdateIsShownInsteadOfForcedAgain();
    void unusableReportIsIgnored_data();
    void unusableReportIsIgnored();

private:
    // The directory the update flow keeps its files in, and the updater's report in it.
    QString updateDirectory() const;
    void writeReport(const QByteArray &content) const;
    void startClientProcess();
    // Has to stay the directory of the executable path set in startClientProcess(): the flow
    // ignores a report that names another installation.
    QString installDirectory() const { return _temp->filePath(QStringLiteral("app")); }

    void announce(const std::string &data);
    QWidget *openScreen();
    QCoro::Task<> startFlow(QWidget *screen);
    ForcedUpdateDialog *dialog() const;
    void reachDialog();

    std::unique_ptr<SandboxFixture> _sandbox;
    std::unique_ptr<TemporarySettings> _settings;
    // Clock holds only a plain pointer to this object, so it has to stay alive while a flow may
    // still set or await timers.
    std::unique_ptr<ManualClock> _clock;
    std::unique_ptr<QWidget> _window;
    // A guarded pointer, because the screen belongs to the window and goes with it, and one test
    // deletes it on its own.
    QPointer<QWidget> _screen;
    std::unique_ptr<LogCapture> _log;
    std::unique_ptr<QTemporaryDir> _temp;
    // The codes passed to the exit hook, in order. Empty means the client was not asked to exit; a
    // list of just 0 means it was asked exactly once, with success.
    QList<int> _exits;
};

void TestUpdateFlow::initTestCase()
{
    // The screens the routes lead to, as the client has them.
    ClientRoutes::install();
    _sandbox = std::make_unique<SandboxFixture>();
    _settings = std::make_unique<TemporarySettings>();
    // A service name of the tests' own keeps what they save apart from keychain entries under
    // other names.
    StorageHelper::setKeychainService(QStringLiteral("Velmora-test-updater"));
}

void TestUpdateFlow::init()
{
    _sandbox->reset();
    _exits.clear();
    _temp = std::make_unique<QTemporaryDir>();
    // Qt Test does not run the test function when init() fails, so no test works on an invalid
    // directory.
    QVERIFY(_temp->isValid());
    QVERIFY(QDir(_temp->path()).mkpath(QStringLiteral("app")));
    // Needs _temp, whose path the hooks copy.
    startClientProcess();
    _clock = std::make_unique<ManualClock>();
    Clock::setInstance(_clock.get());
    // A new capture for each test, so that checks such as "exactly one line" count from zero.
    _log = std::make_unique<LogCapture>();
}

// What a new run of the client starts with, on the test's own directories. Nothing of these tests
// may start a process or write the real update directory.
void TestUpdateFlow::startClientProcess()
{
    // The reset also ends what the flow remembers for one run of the client:
    // failedUpdateIsShownInsteadOfForcedAgain() calls this function a second time to stand for the
    // next run, and the update is forced again.
    UpdateClient::resetSystem();
    UpdaterSystem &system = UpdateClient::system();
    // Unlike a real exit this returns, so the flow's code after the call still runs and the test
    // can look at the result.
    system.exit = [this](int code) { _exits << code; };
    system.startDetached = [](const UpdaterLaunch &, QString *) { return false; };
    const QString root = _temp->path();
    // The root is captured by value, so the hooks do not depend on _temp staying alive. The
    // explicit return type yields a real QString even where string concatenation builds a
    // temporary expression that refers to its operands. Only the app directory exists; no file is
    // made at this path.
    system.executablePath = [root]() -> QString { return root + QStringLiteral("/app/velmora"); };
    system.temporaryDirectory = [root]() -> QString { return root; };
}

void TestUpdateFlow::cleanup()
{
    // Flows are ended before the log capture goes, and before the next init() replaces the clock
    // they may be waiting on.
    UpdateFlowEnding::endFlows(_window, _clock);
    _log.reset();
    // The token is static and would otherwise carry a sign-in over to the next test.
    UserManager::currentToken.reset();
}

void TestUpdateFlow::announce(const std::string &data)
{
    // The text is pasted in as it is, so it has to be valid JSON. The outer code 200 is the status
    // of the answer, while the code inside data tells about the version: 2 announces a newer one,
    // 1 means up to date. For example, {"code":2} becomes
    // {"code":200,"msg":"ok","data":{"code":2}}.
    _sandbox->answer("GET", kVersionPath, 200, R"({"code":200,"msg":"ok","data":)" + data + "}");
}

// Returns null when the window is not exposed in time, which callers check before starting a flow.
// A second call in one test replaces the window and so deletes the earlier screen with it;
// pointers to that screen must not be used afterwards.
QWidget *TestUpdateFlow::openScreen()
{
    _window = std::make_unique<QWidget>();
    _window->resize(930, 600);
    auto *layout = new QVBoxLayout(_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    // A child that fills the window rather than the window itself, so that a test can hide or
    // delete the screen while the window stays.
    _screen = new QWidget(_window.get());
    auto *column = new QVBoxLayout(_screen);
    column->addWidget(new QLineEdit(_screen));
    column->addStretch(1);
    layout->addWidget(_screen);
    _window->show();
    if (!QTest::qWaitForWindowExposed(_window.get()))
        return nullptr;
    return _screen;
}

QCoro::Task<> TestUpdateFlow::startFlow(QWidget *screen)
{
    return UpdateFlow::checkUpdateOnStartup(screen);
}

ForcedUpdateDialog *TestUpdateFlow::dialog() const
{
    // Searches the window and not the screen, because the dialog is a child of the window. Hidden
    // dialogs are found too, so visibility needs a check of its own.
    return _window ? _window->findChild<ForcedUpdateDialog *>() : nullptr;
}

// Waits for the positive check, then lets the 3 seconds pass.
void TestUpdateFlow::reachDialog()
{
    // A timer set after the clock has moved would still have its full 3 seconds to go, and the
    // dialog would not come. The count has to be exactly 1, so this works once per log capture,
    // for the first positive check.
    QTRY_COMPARE(_log->startingWith(QStringLiteral("[UPDATER] ✅ 发现新版本: ")).size(), 1);
    _clock->advance(3s);
    QTRY_VERIFY(dialog());
}

// ---- After the check ----

void TestUpdateFlow::nothingFollowsWithoutAnUpdate_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("body");
    QTest::newRow("up to date") << 200 << R"({"code":200,"data":{"code":1}})";
    QTest::newRow("failed check") << 500 << R"({"code":500})";
    // Announces a newer version, but with a number where a string belongs. The missing download is
    // not what makes it unusable: updatingWithoutDownloadDoesNothingMore() gets its dialog without
    // one.
    QTest::newRow("broken answer") << 200 << R"({"code":200,"data":{"code":2,"version":1}})";
}

void TestUpdateFlow::nothingFollowsWithoutAnUpdate()
{
    QFETCH(int, status);
    QFETCH(QString, body);
    _sandbox->answer("GET", kVersionPath, status, body.toStdString());
    QWidget *screen = openScreen();
    QVERIFY(screen);
    auto ended = std::make_shared<bool>(false);
    runToEnd(startFlow(screen), ended);
    // The flow has to end before the clock has moved at all, so without passing through a timed
    // wait.
    QTRY_VERIFY(*ended);
    _clock->advance(10s);
    QVERIFY(!dialog());
    QVERIFY(_exits.isEmpty());
    // Moving the clock by 10 seconds shows nothing due in that time; this also rules out a timer
    // set for later.
    QCOMPARE(_clock->pendingTimers(), 0);
}

void TestUpdateFlow::dialogFollowsThreeSecondsLater()
{
    announce(R"({"code":2,"version":"1.0.4","download":"https://cdn.example.com/p.zip"})");
    QWidget *screen = openScreen();
    QVERIFY(screen);
    startFlow(screen);
    QTRY_COMPARE(_log->startingWith(QStringLiteral("[UPDATER] ✅ 发现新版本: ")).size(), 1);

    // One millisecond short of the wait: 2999 + 1 = 3000.
    _clock->advance(2999ms);
    // Lets queued work run, so that a dialog opened too early would be there to be found.
    QCoreApplication::processEvents();
    QVERIFY(!dialog());
    _clock->advance(1ms);
    QTRY_VERIFY(dialog());
    QVERIFY(dialog()->isVisible());
    QVERIFY(Ui::visibleTexts(dialog()).contains(QStringLiteral("最新版本: 1.0.4")));
    Ui::grabIfAsked(_window.get(), QStringLiteral("forced_update_dialog"), 400);
}

void TestUpdateFlow::aScreenGoneMeanwhileLeavesTheDialogToTheWindow_data()
{
    QTest::addColumn<QString>("gone");
    QTest::newRow("screen destroyed") << "destroyed";
    QTest::newRow("screen hidden (replaced by another)") << "hidden";
    QTest::newRow("window closed") << "window";
}

void TestUpdateFlow::aScreenGoneMeanwhileLeavesTheDialogToTheWindow()
{
    QFETCH(QString, gone);
    announce(R"({"code":2,"version":"1.0.4","download":"https://cdn.example.com/p.zip"})");
    QWidget *screen = openScreen();
    QVERIFY(screen);
    auto ended = std::make_shared<bool>(false);
    runToEnd(startFlow(screen), ended);
    QTRY_COMPARE(_log->startingWith(QStringLiteral("[UPDATER] ✅ 发现新版本: ")).size(), 1);

    // Each case happens after the positive answer and before the wait is over, so the flow meets
    // the change when it resumes. In the first case the local pointer dangles from here on and is
    // not used again.
    if (gone == QLatin1String("destroyed"))
        delete screen;
    else if (gone == QLatin1String("hidden"))
        screen->hide();
    else
        _window->hide();
    _clock->advance(3s);
    if (gone == QLatin1String("window")) {
        // The client is ending: nothing is shown, nothing forced.
        QTRY_VERIFY(*ended);
        QVERIFY(!dialog());
        QVERIFY(_exits.isEmpty());
        QVERIFY(_log->contains(QStringLiteral("[UPDATER] 窗口已关闭，不再显示更新对话框")));
        return;
    }
    // The update is still forced, over what the window shows now.
    QTRY_VERIFY(dialog());
    // With the window as its parent, the dialog does not depend on whichever screen is current.
    QCOMPARE(dialog()->parentWidget(), _window.get());
    QVERIFY(_log->contains(QStringLiteral("[UPDATER] 登录界面已关闭，更新对话框显示在当前界面上")));
}

void TestUpdateFlow::signingInMeanwhileShowsTheDialogOverTheHomeScreen_data()
{
    QTest::addColumn<bool>("update");
    // The version answer arrives before the sign-in (and the dialog's 3 seconds are not over), or
    // only once the home screen is shown (a slow check).
    QTest::addColumn<bool>("answerAfterSignIn");
    QTest::newRow("refused") << false << false;
    QTest::newRow("updated") << true << false;
    QTest::newRow("answered after the sign-in, refused") << false << true;
}

void TestUpdateFlow::signingInMeanwhileShowsTheDialogOverTheHomeScreen()
{
    // The login screen starts the check itself; the user signs in before the 3 seconds are over.
    QFETCH(bool, update);
    QFETCH(bool, answerAfterSignIn);
    // The sandbox's own version handler answers from this state, and the captcha gets a known
    // answer, the 4821 typed in below.
    _sandbox->server().withState([](sandbox::SandboxState &state) {
        state.latestVersion = "1.0.4";
        state.nextCaptchaAnswer = "4821";
    });
    if (answerAfterSignIn) {
        sandbox::Override slow;
        slow.body = R"({"code":200,"msg":"ok","data":{"code":2,"version":"1.0.4","download":"https://cdn.example.com/p.zip"}})";
        // The server's delay passes in real time and is not shortened by moving _clock.
        slow.delay = 6s;
        _sandbox->script("GET", kVersionPath, 1, slow);
    }
    // Empties the saved login details before the login screen is created. waitFor() runs an event
    // loop until the save is done, so the screen cannot meet it half finished.
    QCoro::waitFor(StorageHelper::saveLoginInfo(QString(), QString(), false));
    _window = std::make_unique<QWidget>();
    _window->resize(930, 600);
    auto *layout = new QVBoxLayout(_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    auto *navigator = new Navigator(_window.get());
    layout->addWidget(navigator);
    WindowManager::instance()->setWindow(_window.get());
    auto *login = new LoginScreen(&UpdateFlow::checkUpdateOnStartup);
    navigator->replaceRoot(login);
    _window->show();
    QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
    if (!answerAfterSignIn)
        QTRY_COMPARE(_log->startingWith(QStringLiteral("[UPDATER] ✅ 发现新版本: 1.0.4")).size(), 1);

    // The captcha arrives from the server after the screen is shown; the form is filled in only
    // once there is an id for the answer to belong to.
    QTRY_VERIFY(!login->captchaId().isEmpty());
    Ui::find<QLineEdit>(login, QStringLiteral("账户"))->setText(QStringLiteral("demo"));
    Ui::find<QLineEdit>(login, QStringLiteral("密码"))->setText(QStringLiteral("demo123"));
    Ui::find<QLineEdit>(login, QStringLiteral("验证码"))->setText(QStringLiteral("4821"));
    QTest::mouseClick(Ui::find<CustomButton>(login, QStringLiteral("登录")), Qt::LeftButton);
    QTRY_VERIFY(login->showSuccess());

    // The sign-in goes on to the home screen (its animations on the clock and in real time)...
    for (int step = 0; step < 100 && qobject_cast<LoginScreen *>(navigator->currentScreen()); ++step) {
        // At most 100 steps: 10 seconds on the clock and 5 in real time. When the version answer
        // came first, its 3 seconds are already running, so the home screen has to appear in fewer
        // than 30 steps; otherwise the dialog would come over the login screen and the log line
        // checked below would be missing.
        _clock->advance(100ms);
        QTest::qWait(50);
    }
    QVERIFY2(navigator->currentScreen() && !qobject_cast<LoginScreen *>(navigator->currentScreen()),
             navigator->currentScreen() ? navigator->currentScreen()->metaObject()->className() : "none");
    if (answerAfterSignIn) {
        // Makes sure the answer is really still on its way, or this row would repeat the case of
        // an early answer.
        QVERIFY(_log->startingWith(QStringLiteral("[UPDATER] ✅ 发现新版本")).isEmpty());
        // The usual 5 seconds of QTRY_COMPARE could be too short for an answer held back for 6.
        QTRY_COMPARE_WITH_TIMEOUT(_log->startingWith(QStringLiteral("[UPDATER] ✅ 发现新版本: 1.0.4")).size(), 1, 15000);
    }
    // ...and the forced update comes over it, the same as over the login screen.
    _clock->advance(3s);
    // After a late answer the full 3 seconds were still to pass. After an early one the sign-in
    // had used up part of them, and the clock has gone past the end of the wait.
    QTRY_VERIFY(dialog());
    QCOMPARE(dialog()->parentWidget(), _window.get());
    QVERIFY(dialog()->isVisible());
    QVERIFY(_log->contains(QStringLiteral("[UPDATER] 登录界面已关闭，更新对话框显示在当前界面上")));
    QVERIFY(dialog()->updateButton()->isVisible() && dialog()->quitButton()->isVisible());
    QVERIFY(Ui::visibleTexts(dialog()).join(QLatin1Char('|')).contains(QStringLiteral("1.0.4")));

    if (update) {
        // The download starts as from the login screen.
        QTest::mouseClick(dialog()->updateButton(), Qt::LeftButton);
        // The progress dialog is proof enough that the download was begun. The test returns with
        // the flow still running and leaves it to cleanup() to end it.
        QTRY_VERIFY(_window->findChild<UpdateProgressDialog *>());
        return;
    }
    QTest::mouseClick(dialog()->quitButton(), Qt::LeftButton);
    // Looked up on the window, as the login screen the flow started from has been replaced;
    // refusingShowsTheMessageThenExits() finds the message on its screen, which is still there.
    QTRY_VERIFY(MessageStrip::current(_window.get()));
    QCOMPARE(MessageStrip::current(_window.get())->text(), QStringLiteral("由于未更新，应用即将退出"));
    _clock->advance(2s);
    QTRY_COMPARE(_exits, QList<int>{0});
}

void TestUpdateFlow::refusingShowsTheMessageThenExits()
{
    announce(R"({"code":2,"version":"1.0.4","download":"https://cdn.example.com/p.zip"})");
    QWidget *screen = openScreen();
    QVERIFY(screen);
    startFlow(screen);
    reachDialog();

    QTest::mouseClick(dialog()->quitButton(), Qt::LeftButton);
    QTRY_VERIFY(MessageStrip::current(screen));
    MessageStrip *strip = MessageStrip::current(screen);
    QCOMPARE(strip->text(), QStringLiteral("由于未更新，应用即将退出"));
    QCOMPARE(strip->kind(), MessageStrip::Kind::Error);
    QCOMPARE(strip->color(), QColor(0xEF, 0x44, 0x44));
    QVERIFY(_log->contains(QStringLiteral("[UPDATER] 用户拒绝强制更新，应用将退出")));
    QVERIFY(!dialog());
    Ui::grabIfAsked(_window.get(), QStringLiteral("forced_update_refused"));

    // The message stays for 2 seconds before the exit: nothing at 1999 ms, the exit at 2000.
    _clock->advance(1999ms);
    QVERIFY(_exits.isEmpty());
    _clock->advance(1ms);
    // Compared without retrying: the exit hook has to have run by the time advance() returns.
    QCOMPARE(_exits, QList<int>{0});
}

void TestUpdateFlow::updatingWithoutDownloadDoesNothingMore()
{
    // Without a download address the update is still forced, so the dialog appears, but accepting
    // it ends the flow.
    announce(R"({"code":2,"version":"1.0.4"})");
    QWidget *screen = openScreen();
    QVERIFY(screen);
    auto ended = std::make_shared<bool>(false);
    runToEnd(startFlow(screen), ended);
    reachDialog();

    QTest::mouseClick(dialog()->updateButton(), Qt::LeftButton);
    QTRY_VERIFY(*ended);
    QVERIFY(!dialog());
    QVERIFY(!_window->findChild<UpdateProgressDialog *>());
    // Well beyond the 2 seconds that come before an exit after a refusal, so an exit by that route
    // would show up here.
    _clock->advance(10s);
    QVERIFY(_exits.isEmpty());
    QVERIFY(!MessageStrip::current(screen));
    // Nothing covers the screen any more.
    QVERIFY(!_window->findChild<OverlayDialog *>());
}

void TestUpdateFlow::eachOpeningOfTheLoginScreenChecks()
{
    // Nothing is scripted, so the sandbox gives its default answer, which the flow logs as up to
    // date. The second round replaces the window and with it the first login screen.
    for (int opening = 1; opening <= 2; ++opening) {
        _window = std::make_unique<QWidget>();
        _window->resize(930, 600);
        auto *layout = new QVBoxLayout(_window.get());
        auto *navigator = new Navigator(_window.get());
        layout->addWidget(navigator);
        WindowManager::instance()->setWindow(_window.get());
        navigator->replaceRoot(new LoginScreen(&UpdateFlow::checkUpdateOnStartup));
        _window->show();
        QTRY_COMPARE(_sandbox->server().requestsTo("GET", kVersionPath).size(), size_t(opening));
        // Neither the requests nor the log are cleared between rounds, so both counts go 1, 2.
        // Waiting for the line also lets the first check finish before its window is replaced.
        QTRY_COMPARE(_log->startingWith(QStringLiteral("[UPDATER] 当前已是最新版本")).size(), opening);
    }
}

QString TestUpdateFlow::updateDirectory() const
{
    // Starts from the same path as the temporaryDirectory hook, so that the test and the flow look
    // in the same place.
    return UpdateDirectory::in(_temp->path());
}

void TestUpdateFlow::writeReport(const QByteArray &content) const
{
    // The update directory as the client makes it: open to its user alone.
    QDir().mkpath(updateDirectory());
    // Set explicitly because mkpath() follows the process's umask, which commonly leaves a new
    // directory readable by others (0755 with a umask of 022); this makes it 0700.
    QFile::setPermissions(updateDirectory(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser |
                                                 QFile::WriteUser | QFile::ExeUser);
    // Closed when it goes out of scope, so the report is complete on disk when the function
    // returns. Empty content still creates the file, which the "empty file" row relies on.
    QFile report(updateDirectory() + QStringLiteral("/update_failed.json"));
    if (report.open(QIODevice::WriteOnly))
        report.write(content);
}

// ---- After a failed update ----

// The updater could not install the package and started this client again: the client says why
// and where, and does not force the same update on the user in this run.
void TestUpdateFlow::failedUpdateIsShownInsteadOfForcedAgain()
{
    // A newer version is on offer although it must not be asked for: the check below that no
    // request was made would mean less with nothing to find.
    announce(R"({"code":2,"version":"1.0.4","download":"https://cdn.example.com/p.zip"})");
    // As the updater writes it: the paths the client gave it, in the system's separators.
    const QString install = QDir::toNativeSeparators(installDirectory());
    const QString log = QDir::toNativeSeparators(updateDirectory() + QStringLiteral("/updater.log"));
    const QString reason = QStringLiteral("安装目录不可写: ") + install + QStringLiteral(" (Permission denied)");
    writeReport(QJsonDocument(QJsonObject{{QStringLiteral("reason"), reason},
                                          {QStringLiteral("installDir"), install},
                                          {QStringLiteral("logPath"), log}})
                    .toJson());
    QWidget *screen = openScreen();
    QVERIFY(screen);
    auto ended = std::make_shared<bool>(false);
    runToEnd(startFlow(screen), ended);
    _clock->advance(3s);
    UpdateFailedDialog *failed = nullptr;
    // Each retry searches again and keeps the result, so the pointer is set once the dialog
    // exists. The inner parentheses mark the assignment as intended.
    QTRY_VERIFY((failed = _window->findChild<UpdateFailedDialog *>()));
    QTRY_VERIFY(!failed->isOpening());
    const QStringList texts = Ui::visibleTexts(failed);
    QVERIFY2(texts.contains(QStringLiteral("原因: ") + reason), qPrintable(texts.join(QLatin1Char('\n'))));
    QVERIFY(texts.contains(QStringLiteral("安装目录: ") + install));
    QVERIFY(texts.contains(QStringLiteral("更新日志: ") + log));
    QCOMPARE(failed->accessibleName(), QStringLiteral("更新失败"));
    QVERIFY(failed->accessibleDescription().contains(QStringLiteral("更新日志: ") + log));
    QVERIFY(!dialog());
    QVERIFY(_sandbox->server().requestsTo("GET", kVersionPath).empty());
    // The report is used up once shown, so the next run does not take it for a new failure.
    QVERIFY(!QFile::exists(updateDirectory() + QStringLiteral("/update_failed.json")));
    QVERIFY(_log->contains(QStringLiteral("[UPDATER] 上次更新失败，本次运行不再强制更新: ") + reason));
    Ui::grabIfAsked(_window.get(), QStringLiteral("update_failed"));

    // Closed the way assistive technology presses its button.
    QAccessibleInterface *button = QAccessible::queryAccessibleInterface(failed->closeButton());
    QVERIFY(button && button->actionInterface());
    QCOMPARE(button->text(QAccessible::Name), QStringLiteral("知道了"));
    button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QTRY_VERIFY(*ended);
    QTRY_VERIFY(!_window->findChild<UpdateFailedDialog *>());
    QVERIFY(_exits.isEmpty());

    // The login screen opened again in this run: still no forced update.
    auto again = std::make_shared<bool>(false);
    // The report file is gone by now, so what holds the check back this time is the flow's memory
    // of the failure within this run.
    runToEnd(startFlow(screen), again);
    QTRY_VERIFY(*again);
    _clock->advance(10s);
    QVERIFY(!dialog());
    QVERIFY(!_window->findChild<UpdateFailedDialog *>());
    QVERIFY(_sandbox->server().requestsTo("GET", kVersionPath).empty());
    QVERIFY(_exits.isEmpty());

    // The next run of the client tries again.
    startClientProcess();
    announce(R"({"code":2,"version":"1.0.4","download":"https://cdn.example.com/p.zip"})");
    // The old window and screen are deleted here, which is why the pointer is assigned anew.
    screen = openScreen();
    QVERIFY(screen);
    runToEnd(startFlow(screen), std::make_shared<bool>(false));
    // Works although flows ran before in this test: neither of them made a version check, so this
    // is the first positive line in the log.
    reachDialog();
}

void TestUpdateFlow::unusableReportIsIgnored_data()
{
    QTest::addColumn<QByteArray>("report");
    QTest::addColumn<QString>("logLine");
    // Well-formed, but its directory is not the app directory under this test's temporary root.
    QTest::newRow("another installation")
        << QByteArray(R"({"reason":"x","installDir":"/opt/other","logPath":"/tmp/u.log"})")
        << "[UPDATER] 更新失败记录属于其他安装目录，已忽略: /opt/other";
    // Expected lines that end in a colon and a space are only beginnings; what the flow adds after
    // them is not compared.
    QTest::newRow("not JSON") << QByteArray("安装目录不可写") << "[UPDATER] 更新失败记录不是有效的JSON，已忽略: ";
    QTest::newRow("a member missing") << QByteArray(R"({"reason":"x","logPath":"/tmp/u.log"})")
                                      << "[UPDATER] 更新失败记录格式错误，已忽略: ";
    QTest::newRow("a member of another type") << QByteArray(R"({"reason":1,"installDir":"/a","logPath":"/b"})")
                                              << "[UPDATER] 更新失败记录格式错误，已忽略: ";
    // An empty file counts as unreadable, not as invalid JSON, and so has a log line of its own.
    QTest::newRow("empty file") << QByteArray() << "[UPDATER] 更新失败记录无法读取，已忽略: ";
}

// A report that cannot be read, or that is not this installation's, is removed and the update goes
// on as usual.
void TestUpdateFlow::unusableReportIsIgnored()
{
    QFETCH(QByteArray, report);
    QFETCH(QString, logLine);
    // Written before the flow starts, because the flow looks for a report before it asks for the
    // version.
    writeReport(report);
    announce(R"({"code":2,"version":"1.0.4","download":"https://cdn.example.com/p.zip"})");
    QWidget *screen = openScreen();
    QVERIFY(screen);
    runToEnd(startFlow(screen), std::make_shared<bool>(false));
    // Getting as far as the forced dialog shows that the unusable report did not hold the update
    // back.
    reachDialog();
    QVERIFY(!_window->findChild<UpdateFailedDialog *>());
    QCOMPARE(_log->startingWith(logLine).size(), 1);
    // Removed even though it was not used, so that later runs do not come upon it again.
    QVERIFY(!QFile::exists(updateDirectory() + QStringLiteral("/update_failed.json")));
}

// Creates a QApplication, which the widgets in these tests need. The moc file is included after it
// because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestUpdateFlow)
#include "tst_update_flow.moc"
