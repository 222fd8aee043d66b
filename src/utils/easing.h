#pragma once

#include <QEasingCurve>

// The easing curves of the client's animations, in one place.
namespace Easing {

// Cubic Bézier easing through (0, 0), (x1, y1), (x2, y2), (1, 1).
QEasingCurve cubicBezier(qreal x1, qreal y1, qreal x2, qreal y2);

// The standard curve, cubic Bézier (0.4, 0.0, 0.2, 1.0): things moving from one place to another.
QEasingCurve standard();
// The sharp decelerating curve, cubic Bézier (0.18, 1.0, 0.04, 1.0): things leaving quickly.
QEasingCurve decelerate();
// Cubic Bézier (0.42, 0, 1, 1).
QEasingCurve easeIn();
// Cubic Bézier (0, 0, 0.58, 1).
QEasingCurve easeOut();
// Cubic Bézier (0.42, 0, 0.58, 1).
QEasingCurve easeInOut();
// An elastic ease-out that overshoots and settles; period as a fraction of the duration.
QEasingCurve elasticOut(qreal period);

} // namespace Easing
