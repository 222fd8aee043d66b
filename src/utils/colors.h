#pragma once

#include <QColor>

// Small colour helpers shared by the painted controls.
namespace Colors {

// The colour t of the way from a to b (0 gives a, 1 gives b), alpha included.
QColor mix(const QColor &a, const QColor &b, qreal t);

// color with its alpha set to alpha (0 to 1).
QColor withAlpha(const QColor &color, qreal alpha);

// color drawn with its own alpha over an opaque background.
QColor over(const QColor &color, const QColor &background);

// color as a style sheet colour: #RRGGBB, or #AARRGGBB when it is translucent.
QString css(const QColor &color);

// The WCAG relative luminance of an opaque colour, 0 (black) to 1 (white).
qreal luminance(const QColor &color);

// The WCAG contrast ratio of two opaque colours, 1 (none) to 21 (black on white).
qreal contrastRatio(const QColor &a, const QColor &b);

} // namespace Colors
