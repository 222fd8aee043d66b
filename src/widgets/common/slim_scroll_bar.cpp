/*
 * Turns a ScrollBarStyle into a style sheet for an area's vertical scroll bar; the horizontal one
 * is left alone. Applying another style later replaces the earlier sheet.
 */
#include "widgets/common/slim_scroll_bar.h"

#include "utils/colors.h"

#include <QAbstractScrollArea>
#include <QScrollBar>

void SlimScrollBar::apply(QAbstractScrollArea *area, const ScrollBarStyle &style)
{
    // Each arg call fills the lowest-numbered marker still left, so the calls must stay in the
    // order %1 to %6.
    area->verticalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:vertical { width: %1px; background: transparent; margin: %2px; }"
                       "QScrollBar::handle:vertical { background: %3; border-radius: %4px; min-height: %5px; }"
                       "QScrollBar::handle:vertical:hover { background: %6; }"
                       "QScrollBar::add-line, QScrollBar::sub-line { height: 0; width: 0; border: none; }"
                       "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }")
            .arg(style.width)
            .arg(style.margin)
            .arg(Colors::css(style.handle))
            .arg(style.handleRadius())
            .arg(style.minimumHandle)
            .arg(Colors::css(style.hover)));
}
