#pragma once

#include <QObject>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <map>

class ClockTimer;

// The time that every countdown, poll, highlight and delayed step reads: a monotonic "now" and the
// timers that fire against it. The client runs on the system's steady clock; a test installs a
// ManualClock and moves it forward instead of waiting.
class Clock
{
public:
    using Duration = std::chrono::milliseconds;

    virtual ~Clock() = default;

    // The clock in use; the system clock unless a test installed another.
    static Clock *instance();
    // Installs clock (not owned); nullptr goes back to the system clock. Timers armed on the
    // previous clock stay with it, so install a clock before the timers that should follow it.
    static void setInstance(Clock *clock);

    // Monotonic time since an arbitrary start.
    virtual Duration now() const = 0;

protected:
    friend class ClockTimer;
    // Makes timer fire (ClockTimer::fire) at deadline, replacing an earlier arming of the same timer.
    virtual void arm(ClockTimer *timer, Duration deadline) = 0;
    virtual void disarm(ClockTimer *timer) = 0;
    static void fire(ClockTimer *timer);
};

// A clock that stands still until advance() moves it; timers fire in the order of their deadlines,
// each with now() at its own deadline.
class ManualClock : public Clock
{
public:
    explicit ManualClock(Duration start = Duration(1000));
    ~ManualClock() override;

    Duration now() const override { return _now; }
    // Moves the clock forward by step, firing every timer that falls due on the way (timers armed
    // while it moves fire too when their deadline is still within the step). Pending events are
    // processed after each timer, so what a timer sets off has run before time moves on.
    void advance(Duration step);
    // Timers waiting to fire.
    int pendingTimers() const { return int(_armed.size()); }

protected:
    void arm(ClockTimer *timer, Duration deadline) override;
    void disarm(ClockTimer *timer) override;

private:
    Duration _now;
    std::multimap<Duration, ClockTimer *> _armed;
};

// A timer against the clock in use when it is started: single-shot or repeating, owned by its
// parent like any QObject, so it stops when its widget goes away.
class ClockTimer : public QObject
{
    Q_OBJECT

public:
    using Duration = Clock::Duration;

    explicit ClockTimer(QObject *parent = nullptr);
    ~ClockTimer() override;

    void setSingleShot(bool singleShot) { _singleShot = singleShot; }
    void setInterval(Duration interval) { _interval = interval; }
    Duration interval() const { return _interval; }

    void start();
    void start(Duration interval);
    // Fires once at deadline (a time of the clock) rather than after an interval.
    void startAt(Duration deadline);
    void stop();
    bool isActive() const { return _clock != nullptr; }
    // Time left until it fires; zero when it is not active.
    Duration remaining() const;

    // Runs action once after delay, unless context is destroyed first.
    static void singleShot(Duration delay, QObject *context, std::function<void()> action);
    // Completes after delay on the clock in use. The timer lives in the awaiting coroutine, so the
    // coroutine always resumes: a screen checks that it still exists after the co_await.
    static QCoro::Task<> wait(Duration delay);

signals:
    void timeout();

private:
    friend class Clock;
    friend class ManualClock;
    void fire();

    Clock *_clock = nullptr; // the clock it is armed on, while active
    Duration _deadline{0};
    Duration _interval{0};
    bool _singleShot = false;
};
