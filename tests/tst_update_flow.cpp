#include "client_routes.h"
#include "platform/window_manager.h"
#include "screens/auth/forced_update_dialog.h"
#include "screens/auth/login_screen.h"
#include "screens/auth/update_progress_dialog.h"
#include "support/log_capture.h"
#include "support/raw_server.h"
#include "support/sandbox_fixture.h"
#include "support/ui.h"
#include "tls_certificate.h"
#include "utils/app_config.h"
#include "utils/auto_updater.h"
#include "utils/clock.h"
#include "utils/storage_helper.h"
#include "utils/user_manager.h"
#include "widgets/common/custom_button.h"
#include "widgets/common/message_strip.h"
#include "widgets/common/navigator.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <memory>

using namespace std::chrono_literals;

// The version check, its HTTP client, and the start-up flow that follows a positive check: the
// forced-update dialog after 3 seconds, refusing, and a screen that goes away in between.

namespace {

const char kVersionPath[] = "/api/v1/client/version";

QCoro::Task<> runToEnd(QCoro::Task<> task, std::shared_ptr<bool> ended)
{
    co_await std::move(task);
    *ended = true;
}

} // namespace

class TestAutoUpdater : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // The check
    void versionAnswers_data();
    void versionAnswers();
    void checkAsksWithClientAndVersionOnly();
    void bodyThatIsNotUtf8();
    void plainHttpServerIsRefused();
    void rejectedCertificateIsLogged();
    void connectionLimitCoversOnlyConnecting();

    // After the check
    void nothingFollowsWithoutAnUpdate_data();
    void nothingFollowsWithoutAnUpdate();
    void dialogFollowsThreeSecondsLater();
    void screenGoneMeanwhileShowsNoDialog_data();
    void screenGoneMeanwhileShowsNoDialog();
    void signingInMeanwhileShowsNoDialog();
    void refusingShowsTheMessageThenExits();
    void updatingWithoutDownloadDoesNothingMore();
    void eachOpeningOfTheLoginScreenChecks();

private:
    void announce(const std::string &data);
    QWidget *openScreen();
    QCoro::Task<> startFlow(QWidget *screen);
    ForcedUpdateDialog *dialog() const;
    void reachDialog();

    std::unique_ptr<SandboxFixture> _sandbox;
    std::unique_ptr<TemporarySettings> _settings;
    std::unique_ptr<ManualClock> _clock;
    std::unique_ptr<QWidget> _window;
    QPointer<QWidget> _screen;
    std::unique_ptr<LogCapture> _log;
    QList<int> _exits;
};

void TestAutoUpdater::initTestCase()
{
    // The screens the routes lead to, as the client has them.
    ClientRoutes::install();
    _sandbox = std::make_unique<SandboxFixture>();
    _settings = std::make_unique<TemporarySettings>();
    StorageHelper::setKeychainService(QStringLiteral("Velmora-test-updater"));
}

void TestAutoUpdater::init()
{
    _sandbox->reset();
    AutoUpdater::resetSystem();
    _exits.clear();
    AutoUpdater::system().exit = [this](int code) { _exits << code; };
    // Nothing of these tests may start a process or write the real update directory.
    AutoUpdater::system().startDetached = [](const UpdaterLaunch &, QString *) { return false; };
    _clock = std::make_unique<ManualClock>();
    Clock::setInstance(_clock.get());
    _log = std::make_unique<LogCapture>();
}

void TestAutoUpdater::cleanup()
{
    // Flows of this test end now, against its own stand-ins: those awaiting a dialog that closed
    // with the window, then those awaiting the clock.
    _window.reset();
    QCoreApplication::sendPostedEvents();
    _clock->advance(10s);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Clock::setInstance(nullptr);
    _clock.reset();
    _log.reset();
    AutoUpdater::resetSystem();
    // Nothing left over may end or start anything for real.
    AutoUpdater::system().exit = [](int) {};
    AutoUpdater::system().startDetached = [](const UpdaterLaunch &, QString *) { return false; };
    UserManager::currentToken.reset();
}

void TestAutoUpdater::announce(const std::string &data)
{
    _sandbox->answer("GET", kVersionPath, 200, R"({"code":200,"msg":"ok","data":)" + data + "}");
}

QWidget *TestAutoUpdater::openScreen()
{
    _window = std::make_unique<QWidget>();
    _window->resize(930, 600);
    auto *layout = new QVBoxLayout(_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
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

QCoro::Task<> TestAutoUpdater::startFlow(QWidget *screen)
{
    return AutoUpdater::checkUpdateOnStartup(screen);
}

ForcedUpdateDialog *TestAutoUpdater::dialog() const
{
    return _window ? _window->findChild<ForcedUpdateDialog *>() : nullptr;
}

// Waits for the positive check, then lets the 3 seconds pass.
void TestAutoUpdater::reachDialog()
{
    QTRY_COMPARE(_log->startingWith(QStringLiteral("[UPDATER] ✅ 发现新版本: ")).size(), 1);
    _clock->advance(3s);
    QTRY_VERIFY(dialog());
}

// ---- The check ----

void TestAutoUpdater::versionAnswers_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("outcome"); // "update", "current" or "none"
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("download");
    QTest::addColumn<QString>("logLine"); // the line the check ends with (a prefix for "…")

    const QString update = QStringLiteral("update");
    const QString current = QStringLiteral("current");
    const QString none = QStringLiteral("none");
    const QString upToDate = QStringLiteral("[UPDATER] 当前已是最新版本");
    const QString exception = QStringLiteral("[UPDATER] 检查更新异常: …");

    QTest::newRow("announced") << 200
                               << R"({"code":200,"msg":"发现新版本","data":{"code":2,"version":"1.0.4",)"
                                  R"("download":"https://cdn.example.com/c/client.zip","sha256":"ab"}})"
                               << update << "1.0.4" << "https://cdn.example.com/c/client.zip"
                               << "[UPDATER] ✅ 发现新版本: 1.0.4";
    QTest::newRow("without version") << 200 << R"({"code":200,"data":{"code":2}})" << update << "unknown" << ""
                                     << "[UPDATER] ✅ 发现新版本: unknown";
    QTest::newRow("null version and download")
        << 200 << R"({"code":200,"data":{"code":2,"version":null,"download":null}})" << update << "unknown" << ""
        << "[UPDATER] ✅ 发现新版本: unknown";
    QTest::newRow("verdict 2.0") << 200 << R"({"code":200,"data":{"code":2.0,"version":"2.0.0"}})" << update
                                 << "2.0.0" << "" << "[UPDATER] ✅ 发现新版本: 2.0.0";
    QTest::newRow("verdict 1") << 200 << R"({"code":200,"data":{"code":1,"version":"1.0.3","download":""}})"
                               << current << "" << "" << upToDate;
    QTest::newRow("verdict 0") << 200 << R"({"code":200,"data":{"code":0}})" << current << "" << "" << upToDate;
    QTest::newRow("verdict as text") << 200 << R"({"code":200,"data":{"code":"2","version":"9.9.9"}})" << current
                                     << "" << "" << upToDate;
    QTest::newRow("status 500") << 500 << R"({"code":500,"msg":"服务器错误"})" << none << "" << ""
                                << "[UPDATER] 检查更新失败: HTTP 500";
    QTest::newRow("code 401") << 200 << R"({"code":401,"msg":"未授权"})" << none << "" << ""
                              << "[UPDATER] 检查更新失败: HTTP 200";
    QTest::newRow("code as text") << 200 << R"({"code":"200","data":{"code":2}})" << none << "" << ""
                                  << "[UPDATER] 检查更新失败: HTTP 200";
    QTest::newRow("version as number") << 200 << R"({"code":200,"data":{"code":2,"version":104}})" << none << ""
                                       << "" << exception;
    QTest::newRow("download as number") << 200 << R"({"code":200,"data":{"code":2,"download":7}})" << none << ""
                                        << "" << exception;
    QTest::newRow("sha256 as number") << 200 << R"({"code":200,"data":{"code":2,"sha256":1}})" << none << "" << ""
                                      << exception;
    QTest::newRow("data missing") << 200 << R"({"code":200})" << none << "" << "" << exception;
    QTest::newRow("not json") << 200 << "<html>maintenance</html>" << none << "" << "" << exception;
    QTest::newRow("array") << 200 << "[]" << none << "" << "" << exception;
}

void TestAutoUpdater::versionAnswers()
{
    QFETCH(int, status);
    QFETCH(QString, body);
    QFETCH(QString, outcome);
    QFETCH(QString, version);
    QFETCH(QString, download);
    QFETCH(QString, logLine);

    _sandbox->answer("GET", kVersionPath, status, body.toStdString());
    const std::optional<UpdateInfo> info = QCoro::waitFor(AutoUpdater::checkForUpdate());

    QCOMPARE(info.has_value(), outcome != QLatin1String("none"));
    if (info) {
        QCOMPARE(info->hasUpdate, outcome == QLatin1String("update"));
        QCOMPARE(info->version, version);
        QCOMPARE(info->download, download);
    }
    const QStringList lines = _log->lines();
    QCOMPARE(lines.first(), QStringLiteral("[UPDATER] 开始检查更新"));
    if (logLine.endsWith(QStringLiteral("…")))
        QVERIFY2(lines.last().startsWith(logLine.chopped(1)), qPrintable(lines.last()));
    else
        QCOMPARE(lines.last(), logLine);
}

void TestAutoUpdater::checkAsksWithClientAndVersionOnly()
{
    announce(R"({"code":2,"version":"1.0.4","download":"https://cdn.example.com/p.zip","sha256":")" +
             std::string(64, 'a') + R"("})");
    UserManager::currentToken = QStringLiteral("SECRET-TOKEN");
    const std::optional<UpdateInfo> info = QCoro::waitFor(AutoUpdater::checkForUpdate());
    QVERIFY(info && info->hasUpdate);
    QCOMPARE(info->sha256.value_or(QString()), QString(64, QLatin1Char('a')));

    const auto requests = _sandbox->server().requestsTo("GET", kVersionPath);
    QCOMPARE(requests.size(), size_t(1));
    QCOMPARE(requests[0].target, std::string("/api/v1/client/version?client=1&version=1.0.3"));
    QCOMPARE(requests[0].header("Authorization"), std::string());
    QCOMPARE(requests[0].bodySize, size_t(0));
}

void TestAutoUpdater::bodyThatIsNotUtf8()
{
    _sandbox->answer("GET", kVersionPath, 200, "{\"code\":200,\"msg\":\"\xff\xfe\"}");
    QVERIFY(!QCoro::waitFor(AutoUpdater::checkForUpdate()));
    QCOMPARE(_log->lines().last(), QStringLiteral("[UPDATER] 检查更新异常: 响应内容不是有效的UTF-8文本"));
}

void TestAutoUpdater::plainHttpServerIsRefused()
{
    RawServer server;
    server.setReply(QByteArrayLiteral("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}"));
    // Not a loopback name: the address alone decides, before any connection.
    AppConfig::setApiBaseUrl(QStringLiteral("http://updates.example.com"));
    QVERIFY(!QCoro::waitFor(AutoUpdater::checkForUpdate()));
    QCOMPARE(_log->lines().last(),
             QStringLiteral("[UPDATER] 检查更新异常: 拒绝连接非HTTPS地址: http://updates.example.com/api/v1/client/"
                            "version?client=1&version=1.0.3"));
}

void TestAutoUpdater::rejectedCertificateIsLogged()
{
    QTemporaryDir dir;
    sandbox::ServerOptions options;
    options.tls.emplace();
    QVERIFY(sandbox::generateSelfSignedCertificate(dir.path().toStdString(), *options.tls));
    sandbox::SandboxServer tlsServer(options);
    QVERIFY(tlsServer.start());
    AppConfig::setApiBaseUrl(QString::fromStdString(tlsServer.baseUrl()));

    QVERIFY(!QCoro::waitFor(AutoUpdater::checkForUpdate()));
    const QStringList rejected = _log->startingWith(QStringLiteral("[UPDATER] SSL证书验证失败: 127.0.0.1:") +
                                                    QString::number(tlsServer.port()) + QStringLiteral(": "));
    QCOMPARE(rejected.size(), 1);
    QVERIFY2(rejected.first().contains(QStringLiteral("CN=")), qPrintable(rejected.first()));
    QVERIFY2(_log->lines().last().startsWith(QStringLiteral("[UPDATER] 检查更新异常: ")),
             qPrintable(_log->lines().last()));
    QVERIFY(tlsServer.requests().empty());
}

void TestAutoUpdater::connectionLimitCoversOnlyConnecting()
{
    AutoUpdater::system().connectTimeout = 400ms;

    // A peer that accepts the connection but never completes the TLS handshake.
    RawServer silent;
    AppConfig::setApiBaseUrl(silent.baseUrl(QStringLiteral("https")));
    QVERIFY(!QCoro::waitFor(AutoUpdater::checkForUpdate()));
    QCOMPARE(_log->lines().last(),
             QStringLiteral("[UPDATER] 检查更新异常: 连接服务器超时（400毫秒内未能建立连接）"));

    // Once connected, an answer that takes far longer than the limit is still waited for.
    const QByteArray body = R"({"code":200,"data":{"code":2,"version":"1.0.9"}})";
    RawServer slow;
    slow.setReply("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                  QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    slow.setTrickle(100ms, 5); // about a second for the body
    AppConfig::setApiBaseUrl(slow.baseUrl());
    const std::optional<UpdateInfo> info = QCoro::waitFor(AutoUpdater::checkForUpdate());
    QVERIFY(info && info->hasUpdate);
    QCOMPARE(info->version, QStringLiteral("1.0.9"));
}

// ---- After the check ----

void TestAutoUpdater::nothingFollowsWithoutAnUpdate_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("body");
    QTest::newRow("up to date") << 200 << R"({"code":200,"data":{"code":1}})";
    QTest::newRow("failed check") << 500 << R"({"code":500})";
    QTest::newRow("broken answer") << 200 << R"({"code":200,"data":{"code":2,"version":1}})";
}

void TestAutoUpdater::nothingFollowsWithoutAnUpdate()
{
    QFETCH(int, status);
    QFETCH(QString, body);
    _sandbox->answer("GET", kVersionPath, status, body.toStdString());
    QWidget *screen = openScreen();
    QVERIFY(screen);
    auto ended = std::make_shared<bool>(false);
    runToEnd(startFlow(screen), ended);
    QTRY_VERIFY(*ended);
    _clock->advance(10s);
    QVERIFY(!dialog());
    QVERIFY(_exits.isEmpty());
    QCOMPARE(_clock->pendingTimers(), 0);
}

void TestAutoUpdater::dialogFollowsThreeSecondsLater()
{
    announce(R"({"code":2,"version":"1.0.4","download":"https://cdn.example.com/p.zip"})");
    QWidget *screen = openScreen();
    QVERIFY(screen);
    startFlow(screen);
    QTRY_COMPARE(_log->startingWith(QStringLiteral("[UPDATER] ✅ 发现新版本: ")).size(), 1);

    _clock->advance(2999ms);
    QCoreApplication::processEvents();
    QVERIFY(!dialog());
    _clock->advance(1ms);
    QTRY_VERIFY(dialog());
    QVERIFY(dialog()->isVisible());
    QVERIFY(Ui::visibleTexts(dialog()).contains(QStringLiteral("最新版本: 1.0.4")));
    Ui::grabIfAsked(_window.get(), QStringLiteral("forced_update_dialog"), 400);
}

void TestAutoUpdater::screenGoneMeanwhileShowsNoDialog_data()
{
    QTest::addColumn<bool>("destroyed"); // otherwise hidden (replaced by another screen)
    QTest::newRow("screen destroyed") << true;
    QTest::newRow("screen hidden") << false;
}

void TestAutoUpdater::screenGoneMeanwhileShowsNoDialog()
{
    QFETCH(bool, destroyed);
    announce(R"({"code":2,"version":"1.0.4","download":"https://cdn.example.com/p.zip"})");
    QWidget *screen = openScreen();
    QVERIFY(screen);
    auto ended = std::make_shared<bool>(false);
    runToEnd(startFlow(screen), ended);
    QTRY_COMPARE(_log->startingWith(QStringLiteral("[UPDATER] ✅ 发现新版本: ")).size(), 1);

    if (destroyed)
        delete screen;
    else
        screen->hide();
    _clock->advance(3s);
    QTRY_VERIFY(*ended);
    QVERIFY(!dialog());
    QVERIFY(_exits.isEmpty());
    QVERIFY(_log->contains(QStringLiteral("[UPDATER] 登录界面已关闭，不再显示更新对话框")));
}

void TestAutoUpdater::signingInMeanwhileShowsNoDialog()
{
    // The login screen starts the check itself; the user signs in before the 3 seconds are over.
    _sandbox->server().withState([](sandbox::SandboxState &state) {
        state.latestVersion = "1.0.4";
        state.nextCaptchaAnswer = "4821";
    });
    QCoro::waitFor(StorageHelper::saveLoginInfo(QString(), QString(), false));
    _window = std::make_unique<QWidget>();
    _window->resize(930, 600);
    auto *layout = new QVBoxLayout(_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    auto *navigator = new Navigator(_window.get());
    layout->addWidget(navigator);
    WindowManager::instance()->setWindow(_window.get());
    auto *login = new LoginScreen();
    navigator->replaceRoot(login);
    _window->show();
    QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
    QTRY_COMPARE(_log->startingWith(QStringLiteral("[UPDATER] ✅ 发现新版本: 1.0.4")).size(), 1);

    QTRY_VERIFY(!login->captchaId().isEmpty());
    Ui::find<QLineEdit>(login, QStringLiteral("账户"))->setText(QStringLiteral("demo"));
    Ui::find<QLineEdit>(login, QStringLiteral("密码"))->setText(QStringLiteral("demo123"));
    Ui::find<QLineEdit>(login, QStringLiteral("验证码"))->setText(QStringLiteral("4821"));
    QTest::mouseClick(Ui::find<CustomButton>(login, QStringLiteral("登录")), Qt::LeftButton);
    QTRY_VERIFY(login->showSuccess());

    _clock->advance(3s);
    QTRY_VERIFY(_log->contains(QStringLiteral("[UPDATER] 登录界面已关闭，不再显示更新对话框")));
    QVERIFY(!dialog());
    QVERIFY(_exits.isEmpty());
}

void TestAutoUpdater::refusingShowsTheMessageThenExits()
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

    _clock->advance(1999ms);
    QVERIFY(_exits.isEmpty());
    _clock->advance(1ms);
    QCOMPARE(_exits, QList<int>{0});
}

void TestAutoUpdater::updatingWithoutDownloadDoesNothingMore()
{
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
    _clock->advance(10s);
    QVERIFY(_exits.isEmpty());
    QVERIFY(!MessageStrip::current(screen));
    // Nothing covers the screen any more.
    QVERIFY(!_window->findChild<OverlayDialog *>());
}

void TestAutoUpdater::eachOpeningOfTheLoginScreenChecks()
{
    for (int opening = 1; opening <= 2; ++opening) {
        _window = std::make_unique<QWidget>();
        _window->resize(930, 600);
        auto *layout = new QVBoxLayout(_window.get());
        auto *navigator = new Navigator(_window.get());
        layout->addWidget(navigator);
        WindowManager::instance()->setWindow(_window.get());
        navigator->replaceRoot(new LoginScreen());
        _window->show();
        QTRY_COMPARE(_sandbox->server().requestsTo("GET", kVersionPath).size(), size_t(opening));
        QTRY_COMPARE(_log->startingWith(QStringLiteral("[UPDATER] 当前已是最新版本")).size(), opening);
    }
}

QTEST_MAIN(TestAutoUpdater)
#include "tst_update_flow.moc"
