#pragma once

#include "widgets/common/icons.h"

#include <QColor>
#include <QPixmap>

class QLabel;
class QWidget;

// A label that shows one icon of a fixed square size, centred: the icons beside titles and in
// the loading, error and empty views of the pages.
class IconLabel
{
public:
    // The icon drawn in colour for size pixels at the device pixel ratio of parent (of the
    // application without one).
    static QLabel *create(Icons::Kind kind, const QColor &colour, int size, QWidget *parent);
    // A picture of the caller's, drawn for size pixels.
    static QLabel *create(const QPixmap &pixmap, int size, QWidget *parent);
};
