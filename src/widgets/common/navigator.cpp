#include "widgets/common/navigator.h"

#include <QResizeEvent>

Navigator::Navigator(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("navigator"));
}

void Navigator::replaceRoot(QWidget *screen)
{
    for (auto &old : _stack)
        if (old)
            old->deleteLater();
    _stack.clear();
    push(screen);
}

void Navigator::push(QWidget *screen)
{
    screen->setParent(this);
    _stack.emplace_back(screen);
    layoutScreens();
    screen->show();
    screen->raise();
    emit screenChanged(screen);
}

void Navigator::pop()
{
    if (_stack.size() <= 1)
        return;
    if (QWidget *top = _stack.back())
        top->deleteLater();
    _stack.pop_back();
    emit screenChanged(currentScreen());
}

QWidget *Navigator::currentScreen() const
{
    return _stack.empty() ? nullptr : _stack.back().data();
}

Navigator *Navigator::of(const QWidget *widget)
{
    for (QWidget *w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto *navigator = qobject_cast<Navigator *>(w))
            return navigator;
    return nullptr;
}

void Navigator::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutScreens();
}

void Navigator::layoutScreens()
{
    for (auto &screen : _stack)
        if (screen)
            screen->setGeometry(rect());
}
