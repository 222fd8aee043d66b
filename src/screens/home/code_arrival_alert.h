#pragma once

#include "services/number_sessions.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

// Tells the user of a code that arrives while they look elsewhere (the window is not the active
// one, or is minimised): the window asks for attention, and, unless the user turned notifications
// off, a desktop notification names the project, the number and the code. Clicking it brings the
// window to the front on the reception page with the card in view; its button "复制验证码" copies the
// code (the SMS when it came without one) privately and leaves the window where it is.
class CodeArrivalAlert : public QObject
{
    Q_OBJECT

public:
    // showReception brings the reception page forward; window is any widget of the window.
    CodeArrivalAlert(NumberSessions *numbers, QWidget *window, std::function<void()> showReception,
                     QObject *parent = nullptr);

private:
    void onArrival(const NumberSessions::SessionPtr &session);

    QPointer<NumberSessions> _numbers;
    QPointer<QWidget> _window;
    std::function<void()> _showReception;
};
