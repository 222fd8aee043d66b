#include "widgets/common/slim_scroll_bar.h"

#include "utils/colors.h"
#include "utils/theme.h"

#include <QAbstractScrollArea>
#include <QScrollBar>

void SlimScrollBar::apply(QAbstractScrollArea *area, const QColor &handle, const QColor &hover, int minimumHandlePx)
{
    area->verticalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:vertical { width: %1px; background: transparent; margin: 2px; }"
                       "QScrollBar::handle:vertical { background: %2; border-radius: %3px; min-height: %4px; }"
                       "QScrollBar::handle:vertical:hover { background: %5; }"
                       "QScrollBar::add-line, QScrollBar::sub-line { height: 0; width: 0; border: none; }"
                       "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }")
            .arg(Theme::scrollBarWidth)
            .arg(Colors::css(handle))
            .arg((Theme::scrollBarWidth - 4) / 2)
            .arg(minimumHandlePx)
            .arg(Colors::css(hover)));
}
