// The signed-in client as the polling benchmarks drive it: the real HomeScreen as the root screen of
// a frameless window prepared the way the client prepares its own (WindowManager, the home
// screen's size), with the pages switched by clicking the title bar's entries and numbers rented
// through the home screen's NumberSessions. Waits are timers on the event loop, never a busy loop,
// so that nothing of the shell's own shows in a CPU figure.
#pragma once

#include "models/project_model.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class HomeScreen;
class Navigator;
class NumberSessions;
class QApplication;

namespace bench {

using SteadyClock = std::chrono::steady_clock;

// The organisation, application name and theme of the client's main().
void prepareApplication(QApplication &application);

// Resumes once done() holds (checked every step) or the timeout has passed; false on time-out.
QCoro::Task<bool> waitUntil(std::function<bool()> done, std::chrono::milliseconds timeout,
                            std::chrono::milliseconds step = std::chrono::milliseconds(20));

// Captcha and login through UserApi against the configured server (the captcha answer fixed on
// the server beforehand); on success the token is the signed-in user's (UserManager).
QCoro::Task<std::optional<QString>> signIn(QString account, QString password, QString captchaAnswer);

// Nanoseconds of the steady clock, which on Linux is the same in every process.
long long steadyNs(SteadyClock::time_point at = SteadyClock::now());

// A number rented through the shell, and when its polling started (its queries go out a whole
// number of seconds later).
struct Rented
{
    QString number;
    QString projectCode;
    SteadyClock::time_point at;
};

class HomeShell
{
public:
    HomeShell();
    ~HomeShell();

    HomeScreen *home() const { return _home; }
    NumberSessions *numbers() const;
    QWidget *window() { return &_window; }

    // Until the profile has loaded and the title bar shows the page entries.
    QCoro::Task<bool> waitForProfile(std::chrono::milliseconds timeout);
    // Clicks the title bar entry named title ("信息接收", "专属对接", "账户充值") and resumes once
    // the new page is shown alone (the page before it has gone).
    QCoro::Task<bool> showPage(QString title, std::chrono::milliseconds timeout);

    // Rents count numbers shared out over projects, as a user renting for several services at
    // once: the projects' rentals run side by side, each project's one after the other. The numbers
    // in the order they were rented. A project's rentals stop at the first that brings no number.
    QCoro::Task<std::vector<Rented>> rent(std::vector<Project> projects, int count);
    // Why the last rental brought no number, if it did not.
    const QString &lastFailure() const { return _lastFailure; }

private:
    QWidget *currentPage() const;

    QWidget _window;
    Navigator *_navigator = nullptr;
    QPointer<HomeScreen> _home;
    QString _lastFailure;
};

} // namespace bench
