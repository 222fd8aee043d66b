#pragma once

#include "utils/clock.h"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <functional>

// Runs an asynchronous request on a fixed rhythm (every interval from its start, read from the
// clock seam), but never two at a time: a tick that finds the previous request still out is
// skipped, and the next request goes out at the first tick after the answer. Owned by the widget
// it polls for; stopping it, or deleting its parent, ends the polling, and an answer that comes
// back afterwards starts nothing. A request still out when polling restarts holds back the first
// new one until it has answered.
//
// The request function is kept by the poller, which may go away while a request is out: let it
// return a member coroutine of the widget (e.g. [this] { return _checkCode(); }) rather than be a
// coroutine lambda itself, whose captures would not outlive the poller.
class Poller : public QObject
{
    Q_OBJECT

public:
    using Duration = Clock::Duration;
    using Request = std::function<QCoro::Task<>()>;

    Poller(Duration interval, Request request, QObject *parent);

    // The first request goes out one interval from now.
    void start();
    void stop();
    bool isActive() const { return _timer->isActive(); }
    // A request has gone out and not yet answered.
    bool isBusy() const { return _busy; }
    // Requests sent since start().
    int requestCount() const { return _requests; }

private:
    QCoro::Task<> tick();
    void scheduleNext();

    Duration _interval;
    Request _request;
    ClockTimer *_timer;
    Duration _startedAt{0};
    bool _busy = false;
    int _requests = 0;
};
