#include "screens/home/home_screen.h"

#include "platform/window_manager.h"
#include "screens/app_routes.h"
#include "screens/home/close_guard.h"
#include "screens/home/code_arrival_alert.h"
#include "screens/home/code_auto_copy.h"
#include "screens/home/home_page_switcher.h"
#include "screens/home/home_pages.h"
#include "screens/home/home_style.h"
#include "screens/home/home_title_bar.h"
#include "services/number_sessions.h"
#include "services/user_api.h"
#include "utils/clock.h"
#include "utils/logger.h"
#include "utils/theme.h"
#include "utils/user_manager.h"
#include "widgets/common/busy_spinner.h"
#include "widgets/common/common_style.h"
#include "widgets/common/lazy_loader.h"
#include "widgets/common/message_strip.h"
#include "widgets/common/navigator.h"
#include "widgets/common/route_animations.h"
#include "widgets/common/transition_overlay.h"

#include <QApplication>
#include <QFrame>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {
const QString kTag = QStringLiteral("HOME");
}

HomeScreen::HomeScreen(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("HomeScreen"));
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, Theme::windowBackground);
    setPalette(background);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    _spinner = new BusySpinner(Theme::spinnerSize, Theme::brand, this);
    _spinner->setAccessibleName(tr("正在加载用户信息"));
    layout->addWidget(_spinner, 0, Qt::AlignCenter);

    _content = new QWidget(this);
    _content->setObjectName(QStringLiteral("homeContent"));
    auto *column = new QVBoxLayout(_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _titleBar = new HomeTitleBar(_content);
    column->addWidget(_titleBar);
    _body = new QWidget(_content);
    auto *bodyColumn = new QVBoxLayout(_body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(0);
    auto *divider = new QFrame(_body);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background-color: %1; border: none;").arg(Theme::homeDivider.name()));
    bodyColumn->addWidget(divider);
    _pages = new HomePageSwitcher(_body);
    bodyColumn->addWidget(_pages, 1);
    column->addWidget(_body, 1);
    _fadeVeil = new TransitionOverlay(_body);
    layout->addWidget(_content, 1);
    _content->hide();

    // The rented numbers outlive the pages.
    _numberSessions = new NumberSessions(this);
    connect(_numberSessions, &NumberSessions::balanceChanged, this, [this] { refreshBalance(); });
    // A code that arrives while the user looks elsewhere is brought to their notice.
    // Before the pages hear of an arrival: the code on the clipboard at once, if the user wants it.
    new CodeAutoCopy(
        _numberSessions,
        [this]() -> QWidget * { return _selectedIndex == 0 && _pages->currentPage() ? _pages->currentPage() : nullptr; },
        this);
    new CodeArrivalAlert(_numberSessions, this, [this] { _titleBar->setSelectedIndex(0); }, this);
    // Closing the window would end the waiting for their codes.
    _closeGuard = new CloseGuard(this, _numberSessions);

    connect(_titleBar, &HomeTitleBar::pageSelected, this, &HomeScreen::selectPage);
    connect(_titleBar, &HomeTitleBar::minimizeRequested, this, &HomeScreen::minimize);
    connect(_titleBar, &HomeTitleBar::maximizeToggleRequested, this, &HomeScreen::toggleMaximized);
    connect(_titleBar, &HomeTitleBar::closeRequested, this, &HomeScreen::closeWindow);

    // When the screen opens: window events, the fade-in, the window's state; the profile after
    // the first frame.
    WindowManager *windows = WindowManager::instance();
    connect(windows, &WindowManager::maximizedChanged, this, &HomeScreen::setMaximized);
    _fadeIn = new QVariantAnimation(this);
    _fadeIn->setStartValue(0.0);
    _fadeIn->setEndValue(1.0);
    _fadeIn->setDuration(int(Theme::homeFadeInDuration.count()));
    _fadeIn->setEasingCurve(RouteAnimations::easeOut());
    connect(_fadeIn, &QVariantAnimation::valueChanged, this, &HomeScreen::applyFadeIn);
    connect(_fadeIn, &QAbstractAnimation::finished, this, &HomeScreen::applyFadeIn);
    _fadeIn->start();
    setMaximized(windows->isMaximized());

    LazyLoader::delayedLoad([self = QPointer<HomeScreen>(this)] { return loadUserInfoIfOpen(self); });
}

void HomeScreen::setPageFactory(PageFactory factory)
{
    _pageFactory = std::move(factory);
}

QString HomeScreen::roleLabel(const QString &roleKey)
{
    if (roleKey == QLatin1String("common"))
        return tr("普通用户");
    if (roleKey == QLatin1String("admin"))
        return tr("管理员");
    if (roleKey == QLatin1String("vip"))
        return tr("VIP用户");
    return tr("未知角色");
}

// Static, so that the delayed loader can call it even when the screen was closed before the first
// frame; it then does nothing.
QCoro::Task<> HomeScreen::loadUserInfoIfOpen(QPointer<HomeScreen> self)
{
    if (self)
        co_await self->_loadUserInfo();
}

QCoro::Task<> HomeScreen::_loadUserInfo()
{
    QPointer<HomeScreen> self(this);
    AppLogger::info(QStringLiteral("开始加载用户信息"), kTag);
    const std::optional<QString> token = UserManager::currentToken;
    if (!token) {
        AppLogger::warning(QStringLiteral("未找到有效Token，跳转到登录页"), kTag);
        _redirectToLogin();
        co_return;
    }
    const ApiResult<UserProfile> response = co_await UserApi::getUserInfo(*token);
    if (!self)
        co_return;
    if (!response.answered()) {
        AppLogger::error(QStringLiteral("获取用户信息失败"), response.message, kTag);
        _showErrorAndRedirect(QStringLiteral("获取用户信息失败: ") + response.message);
        co_return;
    }
    if (!response.record) {
        AppLogger::error(QStringLiteral("加载用户信息异常"), *response.readError, kTag);
        _showErrorAndRedirect(QStringLiteral("加载用户信息失败: ") + *response.readError);
        co_return;
    }
    _userData = response.record->user;
    _isLoading = false;
    // The account is known: its numbers still waiting from an earlier run come back.
    _numberSessions->setAccount(_userData->userId);
    showProfile();
    AppLogger::success(QStringLiteral("用户信息加载成功: ") + _userData->userName + QStringLiteral(" (") +
                           roleLabel(_userData->roleKey) + QStringLiteral(")"),
                       kTag);
}

void HomeScreen::showProfile()
{
    _titleBar->setUser(*_userData);
    // The user may have chosen another entry during loading, so the page created below is the one
    // for _selectedIndex, not necessarily the first.
    _titleBar->setSelectedIndex(_selectedIndex);
    // The fade has been running since the constructor, so the veil is set to its present state
    // before the content appears. A profile that takes longer than the 600 ms fade shows up
    // without a veil.
    applyFadeIn();
    _spinner->hide();
    _content->show();
    _pages->showPage(createPage(_selectedIndex));
}

void HomeScreen::applyFadeIn()
{
    // The content below the title bar fades in from the window background; once the fade-in is
    // over, it is fully opaque.
    if (_fadeIn->state() != QAbstractAnimation::Running) {
        _fadeVeil->hide();
        return;
    }
    QColor veil = Theme::windowBackground;
    // The veil is the reverse of the progress: at 0.25 it is 75 % opaque, at 1 it is gone. The
    // clamp keeps the value in the range setAlphaF() accepts.
    veil.setAlphaF(float(std::clamp(1.0 - _fadeIn->currentValue().toReal(), 0.0, 1.0)));
    _fadeVeil->setVeil(veil);
    _fadeVeil->show();
    _fadeVeil->raise();
}

// The strip is given 3000 ms, but the redirect comes after 2000 ms, which leaves the user time to
// read why the screen is about to change.
void HomeScreen::_showErrorAndRedirect(const QString &message)
{
    MessageStrip::showMessage(this, message, MessageStrip::Kind::Error, Theme::homeErrorStripDuration);
    // The spinner stays until the login screen takes over.
    ClockTimer::singleShot(Theme::homeRedirectDelay, this, [this] { _redirectToLogin(); });
}

void HomeScreen::_redirectToLogin()
{
    // Without a navigator around the screen nothing happens and it stays as it is.
    if (Navigator *navigator = Navigator::of(this))
        navigator->replace(this, RouteAnimations::platformTransition(AppRoutes::create(AppRoutes::Route::Login)));
}

void HomeScreen::selectPage(int index)
{
    // Choosing the entry that is already shown keeps its page, and with it whatever the user has
    // entered there.
    if (index == _selectedIndex && _pages->currentPage())
        return;
    // While the profile is loading only the choice is recorded; showProfile() creates the page for
    // it later.
    _selectedIndex = index;
    _titleBar->setSelectedIndex(index);
    if (!_isLoading)
        _pages->showPage(createPage(index));
}

QWidget *HomeScreen::createPage(int index)
{
    // A custom factory receives the index unchanged; only the table lookup below limits it.
    if (_pageFactory)
        return _pageFactory(index);
    const std::vector<HomePage> &pages = homePages();
    // With three pages, index 5 becomes 2 and -1 becomes 0. The table must not be empty, or the
    // upper bound would lie below the lower one.
    const HomePage &page = pages[std::size_t(std::clamp<int>(index, 0, int(pages.size()) - 1))];
    HomePageContext context;
    context.numbers = _numberSessions;
    context.paymentPageOpened = [self = QPointer<HomeScreen>(this)] {
        if (!self)
            return;
        self->_paymentPending = true;
        // Qt keeps a filter object only once per watched object, so opening several payment pages
        // in a row still leaves one filter.
        if (QWidget *window = self->window())
            window->installEventFilter(self);
    };
    return page.create(context);
}

bool HomeScreen::eventFilter(QObject *watched, QEvent *event)
{
    // Back from the browser's payment page: the balance may have changed.
    if (event->type() == QEvent::ActivationChange && watched == window() && window()->isActiveWindow() &&
        _paymentPending) {
        // Works once per payment: flag and filter are both taken back, and later activations cause
        // no request until another payment page is opened.
        _paymentPending = false;
        watched->removeEventFilter(this);
        refreshBalance();
    }
    return QWidget::eventFilter(watched, event);
}

// Runs one request at a time. Three calls that arrive during a request only set
// _balanceRefreshAgain, so they lead to a single further read, which begins after all of them and
// so sees their changes.
QCoro::Task<> HomeScreen::refreshBalance()
{
    // During loading there is nothing to refresh, as the profile being fetched brings the balance
    // with it.
    if (_isLoading || !UserManager::currentToken)
        co_return;
    if (_balanceRefreshing) {
        _balanceRefreshAgain = true;
        co_return;
    }
    QPointer<HomeScreen> self(this);
    _balanceRefreshing = true;
    do {
        // Cleared before the request, not after it, so that a call arriving during the wait is not
        // lost.
        _balanceRefreshAgain = false;
        const ApiResult<UserProfile> response = co_await UserApi::getUserInfo(*UserManager::currentToken);
        if (!self)
            co_return;
        // A failed refresh keeps the balance shown; the next one may succeed.
        if (!response.record) {
            AppLogger::warning(QStringLiteral("刷新余额失败: ") + response.readError.value_or(response.message), kTag);
            // In a do-while loop this goes to the condition, so a refresh asked for meanwhile is
            // still made after a failure. The condition also makes sure of a token before it is
            // dereferenced again.
            continue;
        }
        _userData = response.record->user;
        _titleBar->setUser(*_userData);
    } while (_balanceRefreshAgain && UserManager::currentToken);
    _balanceRefreshing = false;
}

void HomeScreen::setMaximized(bool maximized)
{
    _isMaximized = maximized;
    _titleBar->setMaximized(maximized);
}

void HomeScreen::toggleMaximized()
{
    WindowManager *windows = WindowManager::instance();
    // Asks the window manager rather than _isMaximized; the title bar follows through
    // maximizedChanged once the window has really changed.
    const bool done = windows->isMaximized() ? windows->unmaximize() : windows->maximize();
    if (!done)
        AppLogger::error(QStringLiteral("切换窗口最大化失败"), windows->lastError(), kTag);
}

void HomeScreen::minimize()
{
    WindowManager *windows = WindowManager::instance();
    if (!windows->minimize())
        AppLogger::error(QStringLiteral("最小化窗口失败"), windows->lastError(), kTag);
}

void HomeScreen::closeWindow()
{
    // While numbers wait for their codes, the user is asked first.
    _closeGuard->closeByUser();
}

void HomeScreen::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        // Only remembered here; the drag begins in mouseMoveEvent(), so a plain click or a
        // double-click does not move the window.
        _pressPosition = event->position().toPoint();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void HomeScreen::mouseMoveEvent(QMouseEvent *event)
{
    // With a drag distance of 10, a move by 6 across and 4 down starts the drag (6 + 4 = 10), one
    // by 5 and 4 does not.
    if (_pressPosition && (event->buttons() & Qt::LeftButton) &&
        (event->position().toPoint() - *_pressPosition).manhattanLength() >= QApplication::startDragDistance()) {
        // Forgotten before the drag starts, so that further moves of the same press do not start
        // it again.
        _pressPosition.reset();
        WindowManager *windows = WindowManager::instance();
        if (!windows->startDragging())
            AppLogger::error(QStringLiteral("拖动窗口失败"), windows->lastError(), kTag);
        event->accept();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void HomeScreen::mouseReleaseEvent(QMouseEvent *event)
{
    _pressPosition.reset();
    QWidget::mouseReleaseEvent(event);
}

void HomeScreen::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        // Without this, moving the mouse with the button still down could start a drag right after
        // the toggle.
        _pressPosition.reset();
        toggleMaximized();
        event->accept();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}
