/*
 * Finds the navigator around a widget and awaits the result of a page pushed there.
 */
#include "widgets/common/navigation_helper.h"

#include "widgets/common/navigator.h"
#include "widgets/common/route_animations.h"

#include <QWidget>

QCoro::Task<QVariant> NavigationHelper::pushWithSlideFade(QWidget *context, QWidget *page)
{
    if (!page)
        co_return QVariant();
    // Navigator::of starts at the widget's parent, so a context that is itself a navigator is
    // tested first.
    Navigator *navigator = qobject_cast<Navigator *>(context);
    if (!navigator)
        navigator = Navigator::of(context);
    if (!navigator) {
        page->deleteLater();
        co_return QVariant();
    }
    co_return co_await navigator->pushForResult(RouteAnimations::slideFadeTransition(page));
}
