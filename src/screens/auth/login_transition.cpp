/*
 * Grows the window from its present size to the home size around its centre and then swaps the
 * login screen for the home screen. animateWindowResizeAndNavigate reads the geometry, gets the
 * target corner from expandedPosition and lets one animation run a factor from 0 to 1; the end
 * handler sets the exact final geometry and calls navigateToHome. If the geometry cannot be read,
 * the final state is set at once and navigation follows directly.
 */
#include "screens/auth/login_transition.h"

#include "platform/window_manager.h"
#include "screens/app_routes.h"
#include "screens/auth/auth_style.h"
#include "utils/logger.h"
#include "utils/theme.h"
#include "widgets/common/navigator.h"
#include "widgets/common/route_animations.h"

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <optional>

namespace {

const QString kTag = QStringLiteral("LOGIN_TRANSITION");
// The object name by which releaseWindowAnimation finds an earlier run among the login screen's
// children.
const char *kAnimationName = "windowExpandAnimation";

// Disconnecting comes before stopping, so neither a frame nor the end handler of the earlier run
// can act any more and navigate a second time.
void releaseWindowAnimation(QWidget *loginScreen)
{
    if (!loginScreen)
        return;
    const auto earlier =
        loginScreen->findChildren<QVariantAnimation *>(QString::fromLatin1(kAnimationName), Qt::FindDirectChildrenOnly);
    for (QVariantAnimation *animation : earlier) {
        animation->disconnect();
        animation->stop();
        animation->deleteLater();
        // deleteLater leaves the object a child until the event loop runs; without its name a
        // further search no longer finds it.
        animation->setObjectName(QString());
    }
}

QPoint rounded(const QPointF &point)
{
    return {qRound(point.x()), qRound(point.y())};
}

} // namespace

QPointF LoginTransition::expandedPosition(const QSize &size, const QPoint &position)
{
    // Halves are kept as fractions until the frame is set. For a window of 400 x 600 at (100, 50)
    // the centre is (300, 350), which gives (-300, -50) for a home size of 1200 x 800; negative
    // corners are not limited here.
    const QPointF centre = QPointF(position) + QPointF(size.width() / 2.0, size.height() / 2.0);
    return centre - QPointF(Theme::homeWindowSize.width() / 2.0, Theme::homeWindowSize.height() / 2.0);
}

void LoginTransition::animateWindowResizeAndNavigate(QWidget *loginScreen)
{
    QPointer<QWidget> login(loginScreen);
    AppLogger::info(QStringLiteral("开始平滑调整窗口大小动画（中心展开）"), kTag);
    if (!login)
        return;
    WindowManager *windows = WindowManager::instance();
    const std::optional<QSize> startSize = windows->size();
    const std::optional<QPoint> startPosition = startSize ? windows->position() : std::nullopt;
    if (!startSize || !startPosition) {
        // Without the window's geometry there is nothing to animate: set the final state directly.
        AppLogger::error(QStringLiteral("平滑调整窗口大小失败，直接跳转"), windows->lastError(), kTag);
        // An animation still running would go on resizing the window after the final state has
        // been set.
        releaseWindowAnimation(login);
        if (!windows->setSize(Theme::homeWindowSize) || !windows->setMinimumSize(Theme::homeWindowMinimum) ||
            !windows->center())
            AppLogger::error(QStringLiteral("设置默认窗口状态失败"), windows->lastError(), kTag);
        navigateToHome(login);
        return;
    }
    const QPointF target = expandedPosition(*startSize, *startPosition);

    // The start geometry was read just before, so a call in the middle of an earlier growth goes
    // on from wherever the window is now.
    releaseWindowAnimation(login);
    auto *animation = new QVariantAnimation(login);
    animation->setObjectName(QString::fromLatin1(kAnimationName));
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(int(Theme::windowExpandDuration.count()));
    animation->setEasingCurve(QEasingCurve::OutCubic);
    QPointer<QVariantAnimation> guard(animation);

    // The value is already eased: at half the time OutCubic gives 0.875, so a growth from 400 x
    // 600 to 1200 x 800 stands at 1100 x 775.
    QObject::connect(animation, &QVariantAnimation::valueChanged, animation,
                     [login, guard, from = *startSize, start = *startPosition, target](const QVariant &value) {
                         if (!guard || !login)
                             return;
                         const qreal t = value.toReal();
                         const QSizeF end(Theme::homeWindowSize);
                         const QSize size(qRound(from.width() + (end.width() - from.width()) * t),
                                          qRound(from.height() + (end.height() - from.height()) * t));
                         const QPointF position = QPointF(start) + (target - QPointF(start)) * t;
                         WindowManager *frameWindows = WindowManager::instance();
                         // A failed frame is only logged, since the end handler sets size and
                         // position again.
                         if (!frameWindows->setSize(size) || !frameWindows->setPosition(rounded(position)))
                             AppLogger::debug(QStringLiteral("窗口动画帧更新失败: ") + frameWindows->lastError(), kTag);
                     });
    QObject::connect(animation, &QAbstractAnimation::finished, animation, [login, guard, target] {
        if (login) {
            WindowManager *finalWindows = WindowManager::instance();
            // The minimum size comes last, so that it cannot get in the way of the smaller sizes
            // during the growth.
            if (finalWindows->setSize(Theme::homeWindowSize) && finalWindows->setPosition(rounded(target)) &&
                finalWindows->setMinimumSize(Theme::homeWindowMinimum))
                AppLogger::success(QStringLiteral("窗口中心展开动画完成"), kTag);
            else
                AppLogger::error(QStringLiteral("设置最终窗口状态失败"), finalWindows->lastError(), kTag);
            navigateToHome(login);
        }
        // Navigation may have deleted the login screen and, with it, this child animation.
        if (guard)
            guard->deleteLater();
    });
    animation->start();
}

void LoginTransition::navigateToHome(QWidget *loginScreen)
{
    QPointer<QWidget> login(loginScreen);
    if (!login)
        return;
    // A login screen that no navigator holds any more has been closed.
    Navigator *navigator = Navigator::of(login);
    if (!navigator)
        return;
    navigator->replace(login, RouteAnimations::fadeTransition(AppRoutes::create(AppRoutes::Route::Home),
                                                              Theme::homeFadeInRouteDuration));
    AppLogger::success(QStringLiteral("已跳转到主页面"), QStringLiteral("LOGIN"));
}
