#include "startup_bench_hook.h"

#if VELMORA_BENCH_HOOK
#include "my_app.h"
#include "platform/first_frame_watcher.h"
#include "screens/auth/login_screen.h"
#include "screens/home/home_screen.h"
#include "widgets/common/navigator.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <optional>
#else
#include <QtGlobal>
#endif

namespace {

#if VELMORA_BENCH_HOOK
// One line for the benchmark runner: an event and, where it has one, its steady-clock moment.
void benchLine(const char *event, std::optional<FirstFrameWatcher::Clock::time_point> at = std::nullopt,
               const char *extra = "")
{
    // A moment 1.5 seconds after the clock's epoch is printed as 1500000000, in nanoseconds.
    if (at)
        std::printf("velmora-bench %s %lld%s\n", event,
                    static_cast<long long>(
                        std::chrono::duration_cast<std::chrono::nanoseconds>(at->time_since_epoch()).count()),
                    extra);
    else
        std::printf("velmora-bench %s%s\n", event, extra);
    // Standard output into a pipe is usually block-buffered; flushing lets the reader see each
    // line as it happens.
    std::fflush(stdout);
}

// Returns the first descendant of type T whose accessible name matches or, for buttons, whose text
// matches; null when there is none. For line edits the button cast gives null, so only the
// accessible name counts.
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

// Runs after a delay in which the login screen may have been destroyed; the QPointer is then null
// and nothing is done.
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
    // Goes through the button's own clicked signal, as a user's press would; a disabled button
    // ignores it.
    button->click();
}

#endif

} // namespace

void StartupBenchHook::mark(const char *step)
{
#if !VELMORA_BENCH_HOOK
    Q_UNUSED(step);
#else
    static const bool reporting = qEnvironmentVariableIsSet("VELMORA_BENCH_REPORT");
    if (!reporting)
        return;
    const auto at = FirstFrameWatcher::Clock::now();
    std::printf("velmora-bench step-%s %lld\n", step,
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count()));
    std::fflush(stdout);
#endif
}

void StartupBenchHook::install(QWidget *window, MyApp *app)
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
    // A screen is noticed only on a tick, so its printed moment can be 50 ms or more after it was
    // ready.
    poll->setInterval(50);
    // Shared because the lambda outlives this function; the flag keeps later ticks from reporting
    // the login, and signing in, a second time.
    auto loginReported = std::make_shared<bool>(false);
    QObject::connect(poll, &QTimer::timeout, window, [poll, app, loginReported] {
        Navigator *navigator = app->navigator();
        QWidget *screen = navigator ? navigator->currentScreen() : nullptr;
        // The login screen counts as ready only once it has a captcha id.
        if (auto *login = qobject_cast<LoginScreen *>(screen);
            login && !*loginReported && !login->captchaId().isEmpty()) {
            *loginReported = true;
            benchLine("login-ready", FirstFrameWatcher::Clock::now());
            // An unset delay reads as 0, which runs the sign-in on the next pass of the event
            // loop.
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
