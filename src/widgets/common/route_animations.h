#pragma once

#include "widgets/common/navigator.h"

#include <QEasingCurve>

#include <chrono>

class QWidget;

// The screen transitions of the client.
class RouteAnimations
{
public:
    // Slides in from 20 % of the width to the right while fading in over the first 80 % of the
    // route, on the standard curve; 200 ms to open and 200 ms to close.
    static ScreenRoute slideFadeTransition(QWidget *page);
    // The new screen fades in over the old one (linear).
    static ScreenRoute fadeTransition(QWidget *page, std::chrono::milliseconds duration);
    // The ordinary page transition: rising from a quarter of the height while fading in, 300 ms.
    static ScreenRoute platformTransition(QWidget *page);
    // The home screen's page switch: fading in while sliding from 15 % of the width to the right, on
    // the standard curve, 200 ms; leaving with the same movement backwards on the decelerating curve.
    static ScreenRoute pageSwitchTransition(QWidget *page);

    // Cubic Bézier easing through (0, 0), (x1, y1), (x2, y2), (1, 1).
    static QEasingCurve cubicBezier(qreal x1, qreal y1, qreal x2, qreal y2);
    // The standard curve, cubic Bézier (0.4, 0.0, 0.2, 1.0).
    static QEasingCurve standardCurve();
    // Cubic Bézier (0.42, 0, 1, 1).
    static QEasingCurve easeIn();
    // Cubic Bézier (0, 0, 0.58, 1).
    static QEasingCurve easeOut();
    // Cubic Bézier (0.42, 0, 0.58, 1).
    static QEasingCurve easeInOut();
};
