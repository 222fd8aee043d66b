// The credential store on a session bus where the Secret Service owns its name but never answers,
// as a stalled or hung keyring daemon does.

#include "app_startup.h"
#include "client_routes.h"
#include "my_app.h"
#include "screens/auth/login_screen.h"
#include "screens/auth/success_animation_widget.h"
#include "support/log_capture.h"
#include "support/private_session_bus.h"
#include "support/sandbox_fixture.h"
#include "support/stored_settings.h"
#include "support/ui.h"
#include "utils/storage_helper.h"
#include "utils/user_manager.h"
#include "widgets/common/custom_button.h"
#include "widgets/common/navigator.h"

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QDirIterator>
#include <QLineEdit>
#include <QSettings>
#include <QTest>

#include <qcoro/qcorotask.h>

using namespace std::chrono_literals;

namespace {

const QString kSecretsName = QStringLiteral("org.freedesktop.secrets");
const QString kFakeConnection = QStringLiteral("velmora-silent-secrets");

// Takes every call and answers none of them.
class SilentObject : public QDBusVirtualObject
{
public:
    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &, const QDBusConnection &) override { return true; }
};

} // namespace

class TestStalledKeychain : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void loginScreenShowsWhileKeychainHasNotAnswered();
    void everyOperationTimesOutNeutrally();
    void failedPasswordWriteKeepsRememberedLogin_data();
    void failedPasswordWriteKeepsRememberedLogin();
    void failedPasswordRemovalStaysPending();
    void signingInGoesOn();

private:
    // Owns the Secret Service's name on the private bus and never answers.
    bool startSilentService();
    // Leaves the bus: callers still waiting get an error from the bus at once.
    void stopSilentService();

    PrivateSessionBus _bus;
    QString _address;
    SilentObject _silent;
    std::unique_ptr<SandboxFixture> _sandbox;
    std::unique_ptr<TemporarySettings> _settings;
};

void TestStalledKeychain::initTestCase()
{
    // The screens the routes lead to, as the client has them.
    ClientRoutes::install();
    // A private bus without service activation, so nothing can start a real keyring on it.
    if (!_bus.start())
        QSKIP("dbus-daemon is not available");
    _address = _bus.address();

    _sandbox = std::make_unique<SandboxFixture>();
    _settings = std::make_unique<TemporarySettings>();
    StorageHelper::setKeychainService(QStringLiteral("Velmora-test-stalled"));
}

void TestStalledKeychain::init()
{
    _sandbox->reset();
    _settings->clear();
    UserManager::currentToken.reset();
    StorageHelper::setKeychainTimeout(100ms);
    QVERIFY(startSilentService());
}

void TestStalledKeychain::cleanup()
{
    // Jobs still waiting end with an error once the service has gone.
    stopSilentService();
    StorageHelper::setKeychainTimeout(StorageHelper::defaultKeychainTimeout);
}

bool TestStalledKeychain::startSilentService()
{
    QDBusConnection connection = QDBusConnection::connectToBus(_address, kFakeConnection);
    return connection.isConnected() && connection.registerService(kSecretsName) &&
           connection.registerVirtualObject(QStringLiteral("/"), &_silent, QDBusConnection::SubPath);
}

void TestStalledKeychain::stopSilentService()
{
    QDBusConnection::disconnectFromBus(kFakeConnection);
}

void TestStalledKeychain::loginScreenShowsWhileKeychainHasNotAnswered()
{
    // Far longer than the test waits: whatever shows, shows without an answer from the store.
    StorageHelper::setKeychainTimeout(10min);
    QWidget window;
    MyApp app(&window);
    LogCapture log;

    QCoro::Task<> startup = AppStartup::run(&window, &app);
    QTRY_VERIFY(window.isVisible());
    auto *screen = qobject_cast<LoginScreen *>(app.navigator()->currentScreen());
    QVERIFY(screen && screen->isVisible());
    QVERIFY(Ui::find<QLineEdit>(screen, QStringLiteral("账户")));
    QVERIFY(Ui::find<CustomButton>(screen, QStringLiteral("登录"))->isEnabled());
    QTRY_VERIFY(log.contains(QStringLiteral("[USER_MANAGER] 初始化用户管理器")));
    // The store has answered nothing yet.
    QVERIFY(!startup.isReady());
    QVERIFY(log.startingWith(QStringLiteral("[STORAGE]")).isEmpty());
    QVERIFY(!log.contains(QStringLiteral("[USER_MANAGER] 未发现本地Token")));

    // The user can type meanwhile.
    QTest::keyClicks(Ui::find<QLineEdit>(screen, QStringLiteral("账户")), QStringLiteral("demo"));
    QCOMPARE(Ui::find<QLineEdit>(screen, QStringLiteral("账户"))->text(), QStringLiteral("demo"));

    // When the store finally fails, start-up ends signed out and the form keeps what was typed.
    stopSilentService();
    QTRY_VERIFY(startup.isReady());
    QVERIFY(!UserManager::currentToken);
    QCOMPARE(log.startingWith(QStringLiteral("[STORAGE] 读取Token失败: ")).size(), 1);
    QVERIFY(log.contains(QStringLiteral("[USER_MANAGER] 未发现本地Token")));
    QTRY_VERIFY(log.contains(QStringLiteral("[LOGIN] 用户未勾选记住我，不加载登录信息")));
    QCOMPARE(Ui::find<QLineEdit>(screen, QStringLiteral("账户"))->text(), QStringLiteral("demo"));
}

void TestStalledKeychain::everyOperationTimesOutNeutrally()
{
    LogCapture log;
    QCoro::waitFor(StorageHelper::saveToken(QStringLiteral("tok-SECRET-7")));
    QCOMPARE(QCoro::waitFor(StorageHelper::getToken()), std::nullopt);
    QCoro::waitFor(StorageHelper::clearToken());
    QCoro::waitFor(StorageHelper::saveLoginInfo(QStringLiteral("dora"), QStringLiteral("pw-SECRET-7"), true));
    const SavedLoginInfo info = QCoro::waitFor(StorageHelper::getSavedLoginInfo());
    QCOMPARE(info.rememberMe, false);
    QCOMPARE(info.account, QString());
    QCOMPARE(info.password, QString());
    QCoro::waitFor(UserManager::initialize());
    QVERIFY(!UserManager::currentToken);

    for (const QString &line :
         {QStringLiteral("[STORAGE] 保存Token失败: "), QStringLiteral("[STORAGE] 清除Token失败: "),
          QStringLiteral("[STORAGE] 保存登录信息失败: "), QStringLiteral("[STORAGE] 读取登录信息失败: ")})
        QVERIFY2(log.startingWith(line).size() == 1, qPrintable(line));
    QCOMPARE(log.startingWith(QStringLiteral("[STORAGE] 读取Token失败: ")).size(), 2);
    QVERIFY(log.contains(QStringLiteral("[USER_MANAGER] 未发现本地Token")));
    QVERIFY(!log.contains(QStringLiteral("[STORAGE] Token已保存")));
    // Never a clear-text fallback.
    QVERIFY(!_settings->storedText().contains(QStringLiteral("SECRET")));

    // Late answers (here: the bus's error once the service leaves) change nothing.
    stopSilentService();
    QCoro::waitFor(StorageHelper::getToken());
    QVERIFY(!UserManager::currentToken);
    QVERIFY(!StoredSettings::preferences().contains(StorageHelper::rememberMeKey));
}

void TestStalledKeychain::failedPasswordWriteKeepsRememberedLogin_data()
{
    QTest::addColumn<QString>("rememberedAccount");
    QTest::newRow("nothing remembered before") << QString();
    QTest::newRow("another account remembered") << QStringLiteral("alice");
}

void TestStalledKeychain::failedPasswordWriteKeepsRememberedLogin()
{
    QFETCH(QString, rememberedAccount);
    if (!rememberedAccount.isEmpty()) {
        QSettings settings = StoredSettings::preferences();
        settings.setValue(StorageHelper::rememberMeKey, true);
        settings.setValue(StorageHelper::savedAccountKey, rememberedAccount);
    }
    LogCapture log;
    QCoro::waitFor(StorageHelper::saveLoginInfo(QStringLiteral("bob"), QStringLiteral("bob-pass"), true));

    QCOMPARE(log.startingWith(QStringLiteral("[STORAGE] 保存登录信息失败: ")).size(), 1);
    QVERIFY(!log.contains(QStringLiteral("[STORAGE] 已保存登录信息: 账户=bob")));
    // The flag and the account are as they were: no ticked box with an account but no password.
    QSettings settings = StoredSettings::preferences();
    QCOMPARE(settings.value(StorageHelper::rememberMeKey, false).toBool(), !rememberedAccount.isEmpty());
    QCOMPARE(settings.value(StorageHelper::savedAccountKey).toString(), rememberedAccount);
}

void TestStalledKeychain::failedPasswordRemovalStaysPending()
{
    {
        QSettings settings = StoredSettings::preferences();
        settings.setValue(StorageHelper::rememberMeKey, true);
        settings.setValue(StorageHelper::savedAccountKey, QStringLiteral("alice"));
    }
    LogCapture log;
    QCoro::waitFor(StorageHelper::saveLoginInfo(QStringLiteral("alice"), QStringLiteral("alice-pass"), false));

    QCOMPARE(log.startingWith(QStringLiteral("[STORAGE] 保存登录信息失败: ")).size(), 1);
    QVERIFY(!log.contains(QStringLiteral("[STORAGE] 已清除保存的登录信息")));
    // Nothing is offered at the next start, and the removal is owed to the store.
    QSettings settings = StoredSettings::preferences();
    QCOMPARE(settings.value(StorageHelper::rememberMeKey).toBool(), false);
    QVERIFY(!settings.contains(StorageHelper::savedAccountKey));
    QVERIFY(StorageHelper::isPasswordDeletePending());
}

void TestStalledKeychain::signingInGoesOn()
{
    _sandbox->server().withState([](sandbox::SandboxState &state) { state.nextCaptchaAnswer = "5150"; });
    QWidget window;
    window.resize(930, 600);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *navigator = new Navigator(&window);
    layout->addWidget(navigator);
    auto *screen = new LoginScreen();
    navigator->replaceRoot(screen);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(!screen->captchaId().isEmpty());

    LogCapture log;
    Ui::find<QLineEdit>(screen, QStringLiteral("账户"))->setText(QStringLiteral("demo"));
    Ui::find<QLineEdit>(screen, QStringLiteral("密码"))->setText(QStringLiteral("demo123"));
    Ui::find<QLineEdit>(screen, QStringLiteral("验证码"))->setText(QStringLiteral("5150"));
    QTest::mouseClick(Ui::find<CustomButton>(screen, QStringLiteral("登录")), Qt::LeftButton);

    QTRY_VERIFY(screen->showSuccess());
    auto *card = screen->findChild<SuccessAnimationWidget *>();
    QVERIFY(card && card->isVisible());
    QVERIFY(UserManager::currentToken);
    QCOMPARE(log.startingWith(QStringLiteral("[STORAGE] 保存Token失败: ")).size(), 1);
    QVERIFY(log.contains(QStringLiteral("[LOGIN] ✅ 登录成功，准备显示成功动画")));
}

QTEST_MAIN(TestStalledKeychain)
#include "tst_stalled_keychain.moc"
