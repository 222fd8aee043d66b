/*
 * Watches a control's focus events through an event filter and remembers whether the latest focus
 * came from the keyboard.
 */
#include "widgets/common/keyboard_focus.h"

#include "widgets/common/focus_ring.h"

#include <QAbstractScrollArea>
#include <QFocusEvent>
#include <QWidget>

KeyboardFocus::KeyboardFocus(QWidget *control, Qt::FocusPolicy policy)
    : QObject(control)
    , _control(control)
{
    control->setFocusPolicy(policy);
    control->installEventFilter(this);
}

bool KeyboardFocus::isShown() const
{
    return _fromKeyboard && _control->hasFocus();
}

bool KeyboardFocus::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _control && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        // Losing the focus clears the flag, and so does gaining it for a reason that is not a
        // keyboard one.
        _fromKeyboard = event->type() == QEvent::FocusIn &&
                        FocusRing::isKeyboardReason(static_cast<QFocusEvent *>(event)->reason());
        // A scroll area draws its content on the viewport, which its own update() does not
        // repaint.
        if (auto *area = qobject_cast<QAbstractScrollArea *>(_control))
            area->viewport()->update();
        else
            _control->update();
        emit changed();
    }
    return QObject::eventFilter(watched, event);
}
