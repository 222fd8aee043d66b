#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

class NumberSessions;

// Holds a close of the window that the user asked for while numbers still wait for their codes,
// and asks first (CloseConfirmDialog); the window closes only when the user chooses so. A close
// the user asked for is one from the window system (its close button, Alt+F4: a spontaneous close
// event) or one made by closeByUser() (the title bar's close control). Every other close passes (a
// programme closing the window, the windows closed as the application quits; the client ending for
// the updater closes none), and so does every close while no number waits. While the question is
// open a further close is held without a second question.
class CloseGuard : public QObject
{
    Q_OBJECT

public:
    // Guards the window screen is shown in (from its first showing on).
    CloseGuard(QWidget *screen, NumberSessions *numbers);

    // Closes the window (through the WindowManager) as the user's own request.
    void closeByUser();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<> _confirmClose();
    void watch(QWidget *window);
    void closeWindow();

    QPointer<QWidget> _screen;
    QPointer<NumberSessions> _numbers;
    QPointer<QWidget> _window;
    bool _userClose = false;
    bool _asking = false;
    // The user chose to close: that close passes.
    bool _closing = false;
};
