#pragma once

#include <QColor>

class QAbstractScrollArea;

// The thin vertical scroll bar of the lists and scrolling panels: Theme::scrollBarWidth wide with a
// 2 px margin, a rounded handle of at least minimumHandlePx that takes hover on the pointer, no
// arrows and a transparent groove. Only the scroll bar carries the style sheet, so the content of
// the area is neither restyled nor slowed by it.
class SlimScrollBar
{
public:
    static void apply(QAbstractScrollArea *area, const QColor &handle, const QColor &hover, int minimumHandlePx = 32);
};
