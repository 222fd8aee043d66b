#pragma once

#include <QAccessibleWidget>
#include <QWidgetList>

class QAbstractScrollArea;

// How assistive technology sees a scroll area: its viewport, then the containers of its horizontal
// and vertical scroll bars while those show, then its corner widget while that shows (the children
// Qt's own interface lists, in the same order).
//
// Qt's own interface answers a request for a child by its index without checking the index. A
// screen reader learns an object's child count and asks for the children one request at a time,
// and a scroll area's count changes whenever a scroll bar shows or hides: a list that reloads hides
// its page, and with it the bar, for a moment. Asked then for the child it had counted last, Qt's
// reads past the end of its list and hands the accessibility bridge a pointer to no object, and
// the client crashes. This interface answers a child beyond the count with nothing.
class ScrollAreaAccessible : public QAccessibleWidget
{
public:
    explicit ScrollAreaAccessible(QAbstractScrollArea *area);

    // From now on, every QScrollArea and every scroll area without an interface of its own (item
    // views and text editors keep Qt's) is described by this interface. Once is enough; later
    // calls do nothing. Needs the application object (Qt's factories are installed with it).
    static void install();

    bool isValid() const override;
    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;

private:
    QAbstractScrollArea *area() const;
    QWidgetList accessibleChildren() const;
};
