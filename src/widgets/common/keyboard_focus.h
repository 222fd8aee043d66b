#pragma once

#include <QObject>
#include <Qt>

class QWidget;

// Keyboard focus of a painted control: gives the control its focus policy and tells whether its
// focus came from the keyboard (Tab, Shift+Tab, a shortcut; see FocusRing), the only focus for
// which the control shows its ring. When the focus comes or goes the control is repainted (a
// scroll area: its viewport) and changed is emitted. A child of the control.
//
//     _focus = new KeyboardFocus(this);
//     ...
//     if (_focus->isShown())
//         FocusRing::paint(painter, QRectF(rect()), radius);
class KeyboardFocus : public QObject
{
    Q_OBJECT

public:
    explicit KeyboardFocus(QWidget *control, Qt::FocusPolicy policy = Qt::StrongFocus);

    // The control has the focus, and it came from the keyboard.
    bool isShown() const;

signals:
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *_control;
    bool _fromKeyboard = false;
};
