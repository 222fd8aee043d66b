#include "widgets/common/scroll_area_accessible.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QLatin1StringView>
#include <QScrollBar>

namespace {

// Called for each class of an object's class chain, from its own class up, before Qt's factory
// (the factory installed last is asked first): taking the two scroll area classes leaves every
// subclass that has an interface of its own (item views, text editors) to Qt's.
QAccessibleInterface *accessibleFactory(const QString &className, QObject *object)
{
    if (className != QLatin1StringView("QScrollArea") && className != QLatin1StringView("QAbstractScrollArea"))
        return nullptr;
    if (auto *area = qobject_cast<QAbstractScrollArea *>(object))
        return new ScrollAreaAccessible(area);
    return nullptr;
}

} // namespace

ScrollAreaAccessible::ScrollAreaAccessible(QAbstractScrollArea *area)
    : QAccessibleWidget(area, QAccessible::Client)
{}

void ScrollAreaAccessible::install()
{
    static const bool installed = [] {
        QAccessible::installFactory(accessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

QAbstractScrollArea *ScrollAreaAccessible::area() const
{
    return static_cast<QAbstractScrollArea *>(widget());
}

bool ScrollAreaAccessible::isValid() const
{
    return QAccessibleWidget::isValid() && area()->viewport();
}

QWidgetList ScrollAreaAccessible::accessibleChildren() const
{
    QWidgetList children;
    if (QWidget *viewport = area()->viewport())
        children.append(viewport);
    // A bar sits in a container of the scroll area's; the container is what shows and hides.
    for (QScrollBar *bar : {area()->horizontalScrollBar(), area()->verticalScrollBar()})
        if (bar && bar->isVisible() && bar->parentWidget())
            children.append(bar->parentWidget());
    if (QWidget *corner = area()->cornerWidget(); corner && corner->isVisible())
        children.append(corner);
    return children;
}

int ScrollAreaAccessible::childCount() const
{
    return int(accessibleChildren().size());
}

QAccessibleInterface *ScrollAreaAccessible::child(int index) const
{
    const QWidgetList children = accessibleChildren();
    if (index < 0 || index >= children.size())
        return nullptr;
    return QAccessible::queryAccessibleInterface(children.at(index));
}

int ScrollAreaAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    if (!child || !child->object())
        return -1;
    return int(accessibleChildren().indexOf(qobject_cast<QWidget *>(child->object())));
}

QAccessibleInterface *ScrollAreaAccessible::childAt(int x, int y) const
{
    if (!area()->isVisible())
        return nullptr;
    for (QWidget *child : accessibleChildren())
        if (QRect(child->mapToGlobal(QPoint(0, 0)), child->size()).contains(x, y))
            return QAccessible::queryAccessibleInterface(child);
    return nullptr;
}
