#include "app_startup.h"

#include "my_app.h"
#include "platform/first_frame_watcher.h"
#include "screens/auth/login_screen.h"
#include "screens/home/home_screen.h"
#include "utils/logger.h"
#include "utils/storage_helper.h"
#include "utils/theme.h"
#include "utils/user_manager.h"
#include "widgets/common/navigator.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

#include <cstdio>

#include <qcoro/qcorosignal.h>

namespace {

const QString kTag = QStringLiteral("MAIN");

#if VELMORA_BENCH_HOOK
// One line for the benchmark runner: an event and, where it has one, its steady-clock moment.
void benchLine(const char *event, std::optional<FirstFrameWatcher::Clock::time_point> at = std::nullopt,
               const char *extra = "")
{
    if (at)
        std::printf("velmora-bench %s %lld%s\n", event,
                    static_cast<long long>(
                        std::chrono::duration_cast<std::chrono::nanoseconds>(at->time_since_epoch()).count()),
                    extra);
    else
        std::printf("velmora-bench %s%s\n", event, extra);
    std::fflush(stdout);
}

template <typename T> T *findNamed(QWidget *root, const QString &name)
{
    const auto candidates = root->findChildren<T *>();
    for (T *widget : candidates) {
        if (widget->accessibleName() == name)
            return widget;
        if (auto *button = qobject_cast<QAbstractButton *>(widget); button && button->text() == name)
            return widget;
    }
    return nullptr;
}

void benchSignIn(QPointer<LoginScreen> login)
{
    if (!login)
        return;
    auto *account = findNamed<QLineEdit>(login, QStringLiteral("账户"));
    auto *password = findNamed<QLineEdit>(login, QStringLiteral("密码"));
    auto *captcha = findNamed<QLineEdit>(login, QStringLiteral("验证码"));
    auto *button = findNamed<QAbstractButton>(login, QStringLiteral("登录"));
    if (!account || !password || !captcha || !button) {
        benchLine("sign-in-failed");
        return;
    }
    account->setText(qEnvironmentVariable("VELMORA_BENCH_ACCOUNT"));
    password->setText(qEnvironmentVariable("VELMORA_BENCH_PASSWORD"));
    captcha->setText(qEnvironmentVariable("VELMORA_BENCH_CAPTCHA"));
    button->click();
}

#endif

} // namespace

void AppStartup::installBenchHook(QWidget *window, MyApp *app)
{
#if !VELMORA_BENCH_HOOK
    Q_UNUSED(window);
    Q_UNUSED(app);
#else
    if (!qEnvironmentVariableIsSet("VELMORA_BENCH_REPORT"))
        return;
    auto *frames = new FirstFrameWatcher(window);
    QObject::connect(frames, &FirstFrameWatcher::firstFrameShown, frames, [frames] {
        benchLine("exposed", frames->exposedAt());
        benchLine("first-frame", frames->firstFrameAt(), frames->contentInFirstFrame() ? " content" : " empty");
    });
    QObject::connect(frames, &FirstFrameWatcher::contentShown, frames,
                     [frames] { benchLine("content-frame", frames->contentFrameAt()); });

    // Polls for the two screens; it stops once the home screen is there.
    auto *poll = new QTimer(window);
    poll->setInterval(50);
    auto loginReported = std::make_shared<bool>(false);
    QObject::connect(poll, &QTimer::timeout, window, [poll, app, loginReported] {
        Navigator *navigator = app->navigator();
        QWidget *screen = navigator ? navigator->currentScreen() : nullptr;
        if (auto *login = qobject_cast<LoginScreen *>(screen);
            login && !*loginReported && !login->captchaId().isEmpty()) {
            *loginReported = true;
            benchLine("login-ready", FirstFrameWatcher::Clock::now());
            if (qEnvironmentVariableIsSet("VELMORA_BENCH_ACCOUNT"))
                QTimer::singleShot(qEnvironmentVariableIntValue("VELMORA_BENCH_SIGN_IN_DELAY_MS"), login,
                                   [login = QPointer<LoginScreen>(login)] { benchSignIn(login); });
        } else if (qobject_cast<HomeScreen *>(screen)) {
            benchLine("home-ready", FirstFrameWatcher::Clock::now());
            poll->stop();
        }
    });
    poll->start();
#endif
}

WindowOptions AppStartup::windowOptions()
{
    WindowOptions options;
    options.size = Theme::loginWindowSize;
    options.minimumSize = Theme::loginWindowMinimum;
    options.center = true;
    options.frameless = true;
    options.transparentBackground = true;
    options.showInTaskbar = true;
    return options;
}

QCoro::Task<> AppStartup::run(QWidget *window, MyApp *app)
{
    AppLogger::info(QStringLiteral("开始初始化窗口管理器"), kTag);
    WindowManager *manager = WindowManager::instance();
    manager->setWindow(window);
    QPointer<FirstFrameWatcher> frames = new FirstFrameWatcher(window);
    // Held until the first frame is out, the window has gone, or the wait for that frame is over.
    StorageHelper::holdKeychain();
    QObject::connect(frames, &FirstFrameWatcher::firstFrameShown, [] { StorageHelper::releaseKeychain(); });
    QObject::connect(frames, &QObject::destroyed, [] { StorageHelper::releaseKeychain(); });
    QTimer::singleShot(firstFrameWait, [] { StorageHelper::releaseKeychain(); });
    manager->waitUntilReadyToShow(windowOptions(), [manager, app] {
        // The screen is built and laid out at the window's size before the window is mapped: an
        // empty window would show as a black frame until the screen is painted.
        AppLogger::info(QStringLiteral("开始构建应用"), kTag);
        app->run();
        manager->show();
        manager->focus();
        manager->setTitle(QStringLiteral("Velmora 客户端"));
        AppLogger::success(QStringLiteral("窗口初始化完成，应用显示成功"), kTag);
    });

    // The credential store is asked only after the first frame is out: it answers over D-Bus and
    // may be slow or stalled, and the login screen does not depend on it (it fills in the
    // remembered login when that arrives).
    if (frames && !frames->firstFrameAt())
        co_await qCoro(frames.get(), &FirstFrameWatcher::firstFrameShown, firstFrameWait);
    StorageHelper::releaseKeychain();
    co_await UserManager::initialize();
}
