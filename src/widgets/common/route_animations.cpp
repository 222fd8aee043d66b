/*
 * Builds the ScreenRoute values a Navigator takes, pairing a page with durations and a function
 * from progress t to a TransitionFrame. Nothing is animated or shown here: the page is only
 * stored, and the frame functions run later. Each function therefore captures its curves by value
 * and depends on no local of the factory that made it.
 */
#include "widgets/common/route_animations.h"

#include "utils/easing.h"
#include "widgets/common/common_style.h"

#include <algorithm>

// The curves live in Easing; these names stay for the route code and its callers.
QEasingCurve RouteAnimations::cubicBezier(qreal x1, qreal y1, qreal x2, qreal y2)
{
    return Easing::cubicBezier(x1, y1, x2, y2);
}

QEasingCurve RouteAnimations::standardCurve()
{
    return Easing::standard();
}

QEasingCurve RouteAnimations::easeIn()
{
    return Easing::easeIn();
}

QEasingCurve RouteAnimations::easeOut()
{
    return Easing::easeOut();
}

QEasingCurve RouteAnimations::easeInOut()
{
    return Easing::easeInOut();
}

ScreenRoute RouteAnimations::slideFadeTransition(QWidget *page)
{
    ScreenTransition transition;
    transition.duration = Theme::routeSlideFadeDuration;
    transition.reverseDuration = Theme::routeSlideFadeDuration;
    transition.frame = [curve = standardCurve()](qreal t) {
        TransitionFrame frame;
        // The offset shrinks as the curve rises: at a curve value of 0.75 a quarter of the
        // starting offset is left.
        frame.offset = QPointF(Theme::routeSlideFadeOffset * (1.0 - curve.valueForProgress(t)), 0.0);
        // Opacity finishes before the slide. With an end of 0.8, t = 0.4 gives 0.5, while t = 0.9
        // gives 1.125, which the clamp holds at 1.
        const qreal opacityProgress = std::clamp(t / Theme::routeSlideFadeOpacityEnd, 0.0, 1.0);
        frame.opacity = curve.valueForProgress(opacityProgress);
        return frame;
    };
    return ScreenRoute{page, std::move(transition)};
}

ScreenRoute RouteAnimations::fadeTransition(QWidget *page, std::chrono::milliseconds duration)
{
    ScreenTransition transition;
    transition.duration = duration;
    transition.reverseDuration = duration;
    // No reverseFrame is set, so leaving uses this same function with t running back to 0.
    transition.frame = [](qreal t) { return TransitionFrame{QPointF(), t}; };
    return ScreenRoute{page, std::move(transition)};
}

ScreenRoute RouteAnimations::platformTransition(QWidget *page)
{
    ScreenTransition transition;
    transition.duration = Theme::routePlatformDuration;
    transition.reverseDuration = Theme::routePlatformDuration;
    // Position and opacity follow separate curves, so they can differ at the same t.
    transition.frame = [rise = standardCurve(), fade = easeIn()](qreal t) {
        TransitionFrame frame;
        frame.offset = QPointF(0.0, Theme::routePlatformOffset * (1.0 - rise.valueForProgress(t)));
        frame.opacity = fade.valueForProgress(t);
        return frame;
    };
    return ScreenRoute{page, std::move(transition)};
}

ScreenRoute RouteAnimations::pageSwitchTransition(QWidget *page)
{
    const auto shape = [](QEasingCurve curve) {
        return [curve = std::move(curve)](qreal t) {
            const qreal value = curve.valueForProgress(t);
            // One curve value drives both parts: 0.6 gives opacity 0.6 with 40 % of the offset
            // left.
            return TransitionFrame{QPointF(Theme::homePageSwitchOffset * (1.0 - value), 0.0), value};
        };
    };
    ScreenTransition transition;
    transition.duration = Theme::homePageSwitchDuration;
    transition.reverseDuration = Theme::homePageSwitchDuration;
    transition.frame = shape(Easing::standard());
    transition.reverseFrame = shape(Easing::decelerate());
    return ScreenRoute{page, std::move(transition)};
}
