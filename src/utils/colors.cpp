/*
 * Blends colours and measures their brightness channel by channel; over() builds on mix(), and
 * contrastRatio() on luminance().
 */
#include "utils/colors.h"

#include <cmath>

namespace Colors {

QColor mix(const QColor &a, const QColor &b, qreal t)
{
    const auto lerp = [t](float from, float to) { return float(from + (to - from) * t); };
    return QColor::fromRgbF(lerp(a.redF(), b.redF()), lerp(a.greenF(), b.greenF()), lerp(a.blueF(), b.blueF()),
                            lerp(a.alphaF(), b.alphaF()));
}

QColor withAlpha(const QColor &color, qreal alpha)
{
    QColor result = color;
    result.setAlphaF(float(qBound<qreal>(0.0, alpha, 1.0)));
    return result;
}

QColor over(const QColor &color, const QColor &background)
{
    // The color's alpha is the blend factor: at 0.25 the result lies a quarter of the way from
    // background to color.
    QColor opaque = mix(background, color, color.alphaF());
    opaque.setAlphaF(1.0f);
    return opaque;
}

QString css(const QColor &color)
{
    return color.alpha() == 255 ? color.name(QColor::HexRgb) : color.name(QColor::HexArgb);
}

qreal luminance(const QColor &color)
{
    const auto channel = [](float value) {
        // Undoes the sRGB transfer curve, as the weights below apply to linear light.
        return value <= 0.04045f ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

qreal contrastRatio(const QColor &a, const QColor &b)
{
    const qreal la = luminance(a);
    const qreal lb = luminance(b);
    // The larger luminance goes on top, so the order of a and b does not matter.
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

} // namespace Colors
