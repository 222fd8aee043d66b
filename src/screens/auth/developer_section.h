#pragma once

#include <QColor>
#include <QLinearGradient>
#include <QString>
#include <QStringList>

class QRectF;

// One tab of the developer note.
struct DeveloperSection
{
    QString title;
    QColor gradientStart; // top left
    QColor gradientEnd;   // bottom right
    QStringList items;

    // The section's diagonal gradient over rect.
    QLinearGradient gradient(const QRectF &rect) const;
};
