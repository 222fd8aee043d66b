#pragma once

#include <QVariant>

#include <qcoro/qcorotask.h>

class QWidget;

class NavigationHelper
{
public:
    // Opens page on top of the screen that holds context, with the slide-and-fade transition.
    // Completes with the value the page is popped with (empty when it is closed otherwise, or when
    // context is not inside a navigator, in which case page is discarded).
    static QCoro::Task<QVariant> pushWithSlideFade(QWidget *context, QWidget *page);
};
