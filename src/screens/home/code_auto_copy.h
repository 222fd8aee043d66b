#pragma once

#include "services/number_sessions.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

// "到码自动复制": while it is on, every arriving code (the SMS where there is no code) is copied
// privately at once, whether the window is in front or not; of several arriving together the
// last one stays on the clipboard. While the reception page is shown, a strip says which code was
// copied; the card's announcement says so too (the session is marked before the page hears of it).
class CodeAutoCopy : public QObject
{
    Q_OBJECT

public:
    // receptionShown: the widget to show the strip on while the reception page is in front, else
    // nullptr.
    CodeAutoCopy(NumberSessions *numbers, std::function<QWidget *()> receptionShown, QObject *parent = nullptr);

private:
    void onArrival(const NumberSessions::SessionPtr &session);

    std::function<QWidget *()> _receptionShown;
};
