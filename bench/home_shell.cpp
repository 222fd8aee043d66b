/*
 * Brings up the home screen in a real window and drives it from coroutines: sign in, wait for the
 * profile, switch pages by synthetic clicks, rent numbers. Waiting for a state of the screen goes
 * through waitUntil, whose Poll rechecks a condition on a timer while the event loop runs on. The
 * methods look widgets and sessions up afresh from _home, which is null until the window is ready
 * and again once the screen is gone. The shell must outlive the tasks it hands out, as they use it
 * after suspending.
 */
#include "home_shell.h"

#include "client_routes.h"
#include "my_app.h"
#include "platform/window_manager.h"
#include "screens/home/home_screen.h"
#include "services/number_sessions.h"
#include "services/user_api.h"
#include "utils/theme.h"
#include "utils/user_manager.h"
#include "widgets/common/navigator.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <algorithm>

namespace bench {

void prepareApplication(QApplication &application)
{
    QApplication::setOrganizationName(QStringLiteral("Velmora"));
    QApplication::setApplicationName(QStringLiteral("VelmoraClient"));
    MyApp::applyTheme(application);
}

namespace {

// Checks a condition on a timer until it holds or time is up, then reports once and goes.
class Poll : public QObject
{
    Q_OBJECT

public:
    // The first check comes one step after construction, and the last may overrun the timeout: 50
    // ms with a step of 20 checks at about 20, 40 and 60.
    Poll(std::function<bool()> done, std::chrono::milliseconds timeout, std::chrono::milliseconds step)
        : _done(std::move(done))
        , _deadline(SteadyClock::now() + timeout)
    {
        _timer.setInterval(step);
        connect(&_timer, &QTimer::timeout, this, &Poll::check);
        _timer.start();
    }

    bool met() const { return _met; }

signals:
    void finished();

private:
    void check()
    {
        // Checked before the deadline, so a condition that holds at the last tick still counts as
        // met.
        _met = _done();
        if (_met || SteadyClock::now() >= _deadline) {
            _timer.stop();
            emit finished();
        }
    }

    std::function<bool()> _done;
    SteadyClock::time_point _deadline;
    QTimer _timer;
    bool _met = false;
};

QCoro::Task<bool> awaitPoll(Poll *poll)
{
    co_await qCoro(poll, &Poll::finished);
    const bool met = poll->met();
    // The coroutine can resume inside Poll's own emit, so the object is deleted later from the
    // event loop rather than here.
    poll->deleteLater();
    co_return met;
}

} // namespace

QCoro::Task<bool> waitUntil(std::function<bool()> done, std::chrono::milliseconds timeout,
                            std::chrono::milliseconds step)
{
    // A condition that already holds needs no timer. The lambda captures nothing, so its coroutine
    // can outlive the closure.
    if (done())
        return []() -> QCoro::Task<bool> { co_return true; }();
    return awaitPoll(new Poll(std::move(done), timeout, step));
}

// The arguments are taken by value, since the coroutine still reads them after its first co_await,
// when a caller's temporaries may be gone.
QCoro::Task<std::optional<QString>> signIn(QString account, QString password, QString captchaAnswer)
{
    const ApiResult<CaptchaData> captcha = co_await UserApi::getCaptcha();
    if (!captcha.success || !captcha.record || !captcha.record->captchaId)
        co_return std::nullopt;
    const ApiResult<LoginData> login =
        co_await UserApi::login(account, password, captchaAnswer, *captcha.record->captchaId);
    if (!login.success || !login.record || login.record->token.isEmpty())
        co_return std::nullopt;
    UserManager::setLoginStatus(login.record->token);
    co_return login.record->token;
}

long long steadyNs(SteadyClock::time_point at)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
}

namespace {

template <typename T> T *byAccessibleName(QWidget *root, const QString &name)
{
    const auto candidates = root->findChildren<T *>();
    for (T *widget : candidates) {
        // isVisible is false under a hidden parent too, so a widget of the same name on a hidden
        // page is passed over.
        if (widget->accessibleName() == name && widget->isVisible())
            return widget;
    }
    return nullptr;
}

// A press and a release of the left button in the middle of widget, as a click of the pointer.
void clickCentre(QWidget *widget)
{
    const QPointF local = QRectF(widget->rect()).center();
    const QPointF global = widget->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers at once, so the click's handlers have run when this function returns, and
    // the events can live on the stack.
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

} // namespace

HomeShell::HomeShell()
{
    // The screens the routes lead to: the home screen falls back to the login screen.
    ClientRoutes::install();
    _window.setObjectName(QStringLiteral("mainWindow"));
    WindowManager *windows = WindowManager::instance();
    windows->setWindow(&_window);
    WindowOptions options;
    options.size = Theme::homeWindowSize;
    options.minimumSize = Theme::homeWindowMinimum;
    options.center = true;
    options.frameless = true;
    options.transparentBackground = true;
    windows->waitUntilReadyToShow(options, [this, windows] {
        auto *layout = new QVBoxLayout(&_window);
        layout->setContentsMargins(0, 0, 0, 0);
        _navigator = new Navigator(&_window);
        layout->addWidget(_navigator);
        _home = new HomeScreen();
        _navigator->replaceRoot(_home);
        windows->show();
        windows->setTitle(QStringLiteral("Velmora 客户端"));
    });
}

HomeShell::~HomeShell()
{
    // _window is destroyed after this body, so the singleton lets go of it first.
    WindowManager::instance()->setWindow(nullptr);
}

NumberSessions *HomeShell::numbers() const
{
    return _home ? _home->findChild<NumberSessions *>() : nullptr;
}

QWidget *HomeShell::currentPage() const
{
    auto *pages = _home ? _home->findChild<Navigator *>(QStringLiteral("pageArea")) : nullptr;
    return pages ? pages->currentScreen() : nullptr;
}

QCoro::Task<bool> HomeShell::waitForProfile(std::chrono::milliseconds timeout)
{
    return waitUntil(
        [this] {
            return _home && byAccessibleName<QAbstractButton>(_home, QStringLiteral("信息接收")) && currentPage();
        },
        timeout);
}

QCoro::Task<bool> HomeShell::showPage(QString title, std::chrono::milliseconds timeout)
{
    if (!_home)
        co_return false;
    // This pointer turns null when the old page is deleted, which is how the check below sees that
    // the transition is over.
    QPointer<QWidget> before = currentPage();
    if (before && before->accessibleName() == title)
        co_return true;
    auto *entry = byAccessibleName<QAbstractButton>(_home, title);
    if (!entry)
        co_return false;
    clickCentre(entry);
    // The page before leaves with its transition and is deleted at its end. The check is built
    // before the co_await, from locals: a closure made inside the co_await expression had its
    // captures freed by GCC 12 while the std::function made from it still ran.
    const QString wanted = title;
    std::function<bool()> shownAlone = [this, before, wanted] {
        QWidget *page = currentPage();
        return !before && page && page->accessibleName() == wanted;
    };
    QCoro::Task<bool> waiting = waitUntil(std::move(shownAlone), timeout);
    const bool shown = co_await waiting;
    co_return shown;
}

namespace {

std::size_t sessionsOf(const NumberSessions *sessions, const QString &projectCode)
{
    return std::size_t(
        std::count_if(sessions->sessions().begin(), sessions->sessions().end(),
                      [&projectCode](const auto &session) { return session->projectCode == projectCode; }));
}

// One project's rentals, one after the other.
QCoro::Task<> rentInTurn(NumberSessions *sessions, Project project, int count, std::vector<Rented> *rented)
{
    QPointer<NumberSessions> guard(sessions);
    for (int i = 0; i < count; ++i) {
        // The rental's outcome is read from the session count: with 2 sessions before, 3 must
        // follow. Another chain on the same project code would upset this, so each code belongs in
        // the projects once.
        const std::size_t before = sessionsOf(sessions, project.code);
        co_await sessions->rentNumber(project, NumberFilter{});
        if (!guard || sessionsOf(sessions, project.code) != before + 1)
            co_return;
        // Its polling started as the rental ended; the newest session of the project is it.
        const auto session =
            std::find_if(sessions->sessions().begin(), sessions->sessions().end(),
                         [&project](const auto &candidate) { return candidate->projectCode == project.code; });
        // The search takes the first match, so it relies on sessions() listing the newest first.
        // The count check above ensures that there is a match.
        rented->push_back({(*session)->phoneInfo.number, project.code, SteadyClock::now()});
    }
}

} // namespace

QCoro::Task<std::vector<Rented>> HomeShell::rent(std::vector<Project> projects, int count)
{
    std::vector<Rented> rented;
    _lastFailure.clear();
    NumberSessions *sessions = numbers();
    if (!sessions || projects.empty())
        co_return rented;
    QPointer<NumberSessions> guard(sessions);
    // Shared with the slot, which can outlive this coroutine's frame if the task is dropped while
    // the sessions live on.
    auto failure = std::make_shared<QString>();
    const auto connection = QObject::connect(sessions, &NumberSessions::numberRequestFailed, sessions,
                                             [failure](const QString &message) { *failure = message; });
    std::vector<QCoro::Task<>> chains;
    const int shares = int(projects.size());
    // QCoro tasks start when called, so the chains overlap and the loop after this one only waits
    // for their ends. The remainder goes to the first projects: 7 numbers over 3 projects make 3,
    // 2 and 2. The chains write to rented in this frame, so none may still be running when it
    // returns.
    for (int i = 0; i < shares; ++i)
        chains.push_back(
            rentInTurn(sessions, projects[std::size_t(i)], count / shares + (i < count % shares ? 1 : 0), &rented));
    for (const QCoro::Task<> &chain : chains)
        co_await chain;
    // With the sessions destroyed during the rentals, the connection went with them; what was
    // rented so far is returned as it was gathered.
    if (!guard)
        co_return rented;
    QObject::disconnect(connection);
    if (int(rented.size()) < count)
        _lastFailure = failure->isEmpty() ? QStringLiteral("no number") : *failure;
    std::sort(rented.begin(), rented.end(), [](const Rented &a, const Rented &b) { return a.at < b.at; });
    co_return rented;
}

} // namespace bench

#include "home_shell.moc"
