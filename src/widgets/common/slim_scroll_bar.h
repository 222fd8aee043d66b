#pragma once

#include "utils/style_types.h"

class QAbstractScrollArea;

// The thin vertical scroll bar of the lists and scrolling panels (Theme::slimScrollBar and its
// kin): the style's width with its margin around a rounded handle of at least its minimum length
// that takes the hover colour under the pointer, no arrows and a transparent groove. Only the
// scroll bar carries the style sheet, so the content of the area is neither restyled nor slowed
// by it.
class SlimScrollBar
{
public:
    static void apply(QAbstractScrollArea *area, const ScrollBarStyle &style);
};
