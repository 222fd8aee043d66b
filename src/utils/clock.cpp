/*
 * Drives timers from a replaceable clock. A ClockTimer arms itself on the clock installed at that
 * moment and remembers it in _clock, which is null while the timer is inactive. That clock later
 * calls fire(), which re-arms a repeating timer and emits timeout. SystemClock hands the waiting
 * to a QTimer, while ManualClock keeps a multimap sorted by deadline that advance() works through.
 */
#include "utils/clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <qcoro/qcorosignal.h>

#include <unordered_map>

namespace {

// The system's steady clock, with one QTimer per armed ClockTimer.
class SystemClock : public Clock
{
public:
    SystemClock() { _elapsed.start(); }

    Duration now() const override { return Duration(_elapsed.elapsed()); }

protected:
    void arm(ClockTimer *timer, Duration deadline) override
    {
        QTimer *&native = _timers[timer];
        if (!native) {
            // Owned by the ClockTimer, so it goes when the ClockTimer does.
            native = new QTimer(timer);
            native->setSingleShot(true);
            native->setTimerType(Qt::PreciseTimer);
            QObject::connect(native, &QTimer::timeout, timer, [timer] { fire(timer); });
            QObject::connect(timer, &QObject::destroyed, native, [this, timer] { _timers.erase(timer); });
        }
        // A deadline already past gives 0, which fires on a later pass of the event loop. Starting
        // a running QTimer restarts it, so the earlier arming is replaced.
        native->start(std::max(Duration(0), deadline - now()));
    }

    void disarm(ClockTimer *timer) override
    {
        const auto it = _timers.find(timer);
        if (it != _timers.end())
            it->second->stop();
    }

private:
    QElapsedTimer _elapsed;
    std::unordered_map<ClockTimer *, QTimer *> _timers;
};

Clock *gInstalled = nullptr;

} // namespace

Clock *Clock::instance()
{
    static SystemClock system;
    return gInstalled ? gInstalled : &system;
}

void Clock::setInstance(Clock *clock)
{
    gInstalled = clock;
}

void Clock::fire(ClockTimer *timer)
{
    timer->fire();
}

ManualClock::ManualClock(Duration start)
    : _now(start)
{}

ManualClock::~ManualClock()
{
    if (gInstalled == this)
        gInstalled = nullptr;
    // Timers still armed here will never fire; leave them inactive.
    const auto armed = std::move(_armed);
    for (const auto &[deadline, timer] : armed) {
        Q_UNUSED(deadline);
        // Without this, the timer's own stop() or destructor would call disarm() on a destroyed
        // clock.
        timer->_clock = nullptr;
    }
}

void ManualClock::advance(Duration step)
{
    const Duration end = _now + std::max(Duration(0), step);
    // begin() is read afresh each round because a fired timer may arm or stop others. From 1000,
    // advance(250) with a 100 ms repeating timer due at 1100 fires at 1100 and 1200, finds 1300
    // beyond 1250 and ends at 1250.
    while (!_armed.empty() && _armed.begin()->first <= end) {
        const auto first = _armed.begin();
        ClockTimer *timer = first->second;
        _now = std::max(_now, first->first);
        _armed.erase(first);
        fire(timer);
        // Let what the timer set off run (queued calls, awaiting coroutines) before time moves on.
        QCoreApplication::processEvents();
    }
    _now = end;
    QCoreApplication::processEvents();
}

void ManualClock::arm(ClockTimer *timer, Duration deadline)
{
    // The multimap would accept the same timer twice, and it would then fire for both deadlines.
    disarm(timer);
    _armed.emplace(deadline, timer);
}

void ManualClock::disarm(ClockTimer *timer)
{
    for (auto it = _armed.begin(); it != _armed.end();) {
        if (it->second == timer)
            it = _armed.erase(it);
        else
            ++it;
    }
}

ClockTimer::ClockTimer(QObject *parent)
    : QObject(parent)
{}

ClockTimer::~ClockTimer()
{
    stop();
}

void ClockTimer::start()
{
    start(_interval);
}

void ClockTimer::start(Duration interval)
{
    _interval = interval;
    startAt(Clock::instance()->now() + interval);
}

void ClockTimer::startAt(Duration deadline)
{
    stop();
    _clock = Clock::instance();
    _deadline = deadline;
    _clock->arm(this, deadline);
}

void ClockTimer::stop()
{
    if (_clock) {
        Clock *clock = _clock;
        _clock = nullptr;
        clock->disarm(this);
    }
}

ClockTimer::Duration ClockTimer::remaining() const
{
    if (!_clock)
        return Duration(0);
    return std::max(Duration(0), _deadline - _clock->now());
}

void ClockTimer::fire()
{
    Clock *clock = _clock;
    _clock = nullptr;
    if (!clock)
        return;
    // A repeating timer keeps its rhythm from its previous deadline, not from when it fired.
    if (!_singleShot && _interval.count() > 0) {
        // Due at 1100 with an interval of 100 but run at 1350, the next deadline becomes 1200 and
        // is armed for 1350, so missed ticks follow one by one until it has caught up.
        _deadline += _interval;
        _clock = clock;
        clock->arm(this, std::max(_deadline, clock->now()));
    }
    // Emitted last, with the re-arming done, so a slot that stops or restarts the timer has the
    // last word.
    emit timeout();
}

void ClockTimer::singleShot(Duration delay, QObject *context, std::function<void()> action)
{
    auto *timer = new ClockTimer(context);
    timer->setSingleShot(true);
    QObject::connect(timer, &ClockTimer::timeout, context, [timer, action = std::move(action)] {
        timer->deleteLater();
        action();
    });
    timer->start(delay);
}

QCoro::Task<> ClockTimer::wait(Duration delay)
{
    ClockTimer timer;
    timer.setSingleShot(true);
    timer.start(delay);
    co_await qCoro(&timer, &ClockTimer::timeout);
}
