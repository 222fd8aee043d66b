/*
 * Spans the section's two colours corner to corner, in the coordinates of the given rectangle.
 */
#include "screens/auth/developer_section.h"

#include <QRectF>

QLinearGradient DeveloperSection::gradient(const QRectF &rect) const
{
    QLinearGradient result(rect.topLeft(), rect.bottomRight());
    result.setColorAt(0, gradientStart);
    result.setColorAt(1, gradientEnd);
    return result;
}
