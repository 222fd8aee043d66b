/*
 * Puts a new page in place of the current one with a transition, or makes it the root directly
 * while the area is still empty; a null page changes nothing.
 */
#include "screens/home/home_page_switcher.h"

#include "widgets/common/route_animations.h"

HomePageSwitcher::HomePageSwitcher(QWidget *parent)
    : Navigator(parent)
{
    setObjectName(QStringLiteral("pageArea"));
    setNested(true);
}

void HomePageSwitcher::showPage(QWidget *page)
{
    if (!page)
        return;
    if (QWidget *current = currentScreen())
        switchTo(current, RouteAnimations::pageSwitchTransition(page));
    else
        replaceRoot(page);
}
