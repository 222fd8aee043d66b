/*
 * Draws focus rings that lie wholly inside the given rect, and tells which focus reasons come from
 * the keyboard. The painter's state is restored after each ring.
 */
#include "widgets/common/focus_ring.h"

#include "utils/theme.h"

#include <QPainter>

namespace FocusRing {

bool isKeyboardReason(Qt::FocusReason reason)
{
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
}

void paint(QPainter &painter, const QRectF &rect, qreal radius, const QColor &color)
{
    // The pen is centred on its path, so the path moves in by half the width. With a width of 2, a
    // 100 x 40 rect of radius 10 becomes 98 x 38 with radius 9; a radius below half stops at 0.
    const qreal half = Theme::focusRingWidth / 2.0;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(color, Theme::focusRingWidth));
    painter.drawRoundedRect(rect.adjusted(half, half, -half, -half), qMax<qreal>(0.0, radius - half),
                            qMax<qreal>(0.0, radius - half));
    painter.restore();
}

void paint(QPainter &painter, const QRectF &rect, qreal radius)
{
    paint(painter, rect, radius, Theme::focusRing);
}

void paintEllipse(QPainter &painter, const QRectF &rect, const QColor &color)
{
    const qreal half = Theme::focusRingWidth / 2.0;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(color, Theme::focusRingWidth));
    painter.drawEllipse(rect.adjusted(half, half, -half, -half));
    painter.restore();
}

} // namespace FocusRing
