#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QString>
#include <QWidget>

#include <functional>

// Finding controls the way a user names them.
namespace Ui {

// The visible widget of type T whose accessible name (or, for buttons and labels, text) is name.
template <typename T = QWidget> T *find(QWidget *root, const QString &name)
{
    const auto candidates = root->findChildren<T *>();
    for (T *widget : candidates) {
        if (!widget->isVisibleTo(root->window()))
            continue;
        QString text;
        if (auto *button = qobject_cast<QAbstractButton *>(widget))
            text = button->text();
        else if (auto *label = qobject_cast<QLabel *>(widget))
            text = label->text();
        if (widget->accessibleName() == name || text == name)
            return widget;
    }
    return nullptr;
}

// Does the accessible action named action (QAccessibleActionInterface::toggleAction(), say) on
// widget, as assistive technology would; false when widget offers no such action.
bool act(QWidget *widget, const QString &action);

// Asks window to close as its window manager's close button or Alt+F4 do: a close request of the
// window system, which the window receives as a spontaneous close event. True when it closed.
bool closeFromWindowSystem(QWidget *window);

// Every visible label text under root, in creation order.
QStringList visibleTexts(QWidget *root);

// Saves a grab of widget as <VELMORA_GRAB_DIR>/<name>.png when that variable is set, after letting
// animations settle for settle milliseconds; without the variable it returns at once.
void grabIfAsked(QWidget *widget, const QString &name, int settle = 0);

} // namespace Ui
