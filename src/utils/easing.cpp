/*
 * Builds QEasingCurve values: the named cubic curves pass their control points to cubicBezier(),
 * and elasticOut() configures Qt's own elastic type.
 */
#include "utils/easing.h"

#include <QPointF>

namespace Easing {

QEasingCurve cubicBezier(qreal x1, qreal y1, qreal x2, qreal y2)
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // The spline starts at (0, 0) implicitly, so only the control points and the end are given; it
    // has to end at (1, 1).
    curve.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1.0, 1.0));
    return curve;
}

QEasingCurve standard()
{
    return cubicBezier(0.4, 0.0, 0.2, 1.0);
}

QEasingCurve decelerate()
{
    return cubicBezier(0.18, 1.0, 0.04, 1.0);
}

QEasingCurve easeIn()
{
    return cubicBezier(0.42, 0.0, 1.0, 1.0);
}

QEasingCurve easeOut()
{
    return cubicBezier(0.0, 0.0, 0.58, 1.0);
}

QEasingCurve easeInOut()
{
    return cubicBezier(0.42, 0.0, 0.58, 1.0);
}

QEasingCurve elasticOut(qreal period)
{
    QEasingCurve curve(QEasingCurve::OutElastic);
    curve.setAmplitude(1.0);
    curve.setPeriod(period);
    return curve;
}

} // namespace Easing
