/*
 * Operates and inspects widgets from outside, through accessible actions, window system events,
 * label texts and grabs.
 */
#include "ui.h"

#include <QAccessible>
#include <QDir>
#include <QTest>
#include <QWindow>
#include <QtGui/qpa/qwindowsysteminterface.h>

namespace Ui {

bool act(QWidget *widget, const QString &action)
{
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
    QAccessibleActionInterface *actions = accessible ? accessible->actionInterface() : nullptr;
    if (!actions || !actions->actionNames().contains(action))
        return false;
    actions->doAction(action);
    return true;
}

bool closeFromWindowSystem(QWidget *window)
{
    // A widget without a native window has no handle, which gives false. Synchronous delivery
    // handles the close before returning, so the result is known at once.
    QWindow *handle = window->windowHandle();
    return handle &&
           QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(handle);
}

QStringList visibleTexts(QWidget *root)
{
    QStringList texts;
    const auto labels = root->findChildren<QLabel *>();
    // Visibility is judged relative to the window, so labels count even while the window itself is
    // not shown.
    for (QLabel *label : labels)
        if (label->isVisibleTo(root->window()) && !label->text().isEmpty())
            texts << label->text();
    return texts;
}

void grabIfAsked(QWidget *widget, const QString &name, int settle)
{
    const QString dir = qEnvironmentVariable("VELMORA_GRAB_DIR");
    if (dir.isEmpty())
        return;
    // qWait() keeps the event loop running, which lets animations advance.
    if (settle > 0)
        QTest::qWait(settle);
    QDir().mkpath(dir);
    widget->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace Ui
