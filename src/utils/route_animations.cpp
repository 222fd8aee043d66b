/*
 * Builds screen routes: each transition factory pairs a page with a ScreenTransition whose frame
 * function maps progress t, from 0 to 1, to an offset and an opacity. The easing curves are
 * captured by value, since the frame function outlives the factory call. At t = 1 the offset is
 * zero in all three transitions.
 */
#include "utils/route_animations.h"

#include "utils/theme.h"

#include <algorithm>

QEasingCurve RouteAnimations::cubicBezier(qreal x1, qreal y1, qreal x2, qreal y2)
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1.0, 1.0));
    return curve;
}

QEasingCurve RouteAnimations::standardCurve()
{
    return cubicBezier(0.4, 0.0, 0.2, 1.0);
}

QEasingCurve RouteAnimations::easeIn()
{
    return cubicBezier(0.42, 0.0, 1.0, 1.0);
}

QEasingCurve RouteAnimations::easeOut()
{
    return cubicBezier(0.0, 0.0, 0.58, 1.0);
}

QEasingCurve RouteAnimations::easeInOut()
{
    return cubicBezier(0.42, 0.0, 0.58, 1.0);
}

ScreenRoute RouteAnimations::slideFadeTransition(QWidget *page)
{
    ScreenTransition transition;
    transition.duration = Theme::routeSlideFadeDuration;
    transition.reverseDuration = Theme::routeSlideFadeDuration;
    transition.frame = [curve = standardCurve()](qreal t) {
        TransitionFrame frame;
        // The offset shrinks from the full distance at t = 0 to zero at t = 1 as the curve rises.
        frame.offset = QPointF(Theme::routeSlideFadeOffset * (1.0 - curve.valueForProgress(t)), 0.0);
        // Opacity runs on its own scale: were the end 0.5, t = 0.25 would give 0.5, and from t =
        // 0.5 on the clamp holds it at 1.
        const qreal opacityProgress = std::clamp(t / Theme::routeSlideFadeOpacityEnd, 0.0, 1.0);
        frame.opacity = curve.valueForProgress(opacityProgress);
        return frame;
    };
    return ScreenRoute{page, transition};
}

ScreenRoute RouteAnimations::fadeTransition(QWidget *page, std::chrono::milliseconds duration)
{
    ScreenTransition transition;
    transition.duration = duration;
    transition.reverseDuration = duration;
    // Opacity is t itself, so this fade is linear and the page does not move.
    transition.frame = [](qreal t) { return TransitionFrame{QPointF(), t}; };
    return ScreenRoute{page, transition};
}

ScreenRoute RouteAnimations::platformTransition(QWidget *page)
{
    ScreenTransition transition;
    transition.duration = Theme::routePlatformDuration;
    transition.reverseDuration = Theme::routePlatformDuration;
    transition.frame = [rise = standardCurve(), fade = easeIn()](qreal t) {
        TransitionFrame frame;
        frame.offset = QPointF(0.0, Theme::routePlatformOffset * (1.0 - rise.valueForProgress(t)));
        // The ease-in curve keeps the page fainter than a linear fade would while it is still far
        // from its place.
        frame.opacity = fade.valueForProgress(t);
        return frame;
    };
    return ScreenRoute{page, transition};
}
