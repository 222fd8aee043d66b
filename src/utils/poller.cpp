/*
 * Repeats a request on a single-shot timer that tick() re-arms before it looks at _busy, so the
 * rhythm continues while a request is out.
 */
#include "utils/poller.h"

#include <QPointer>

Poller::Poller(Duration interval, Request request, QObject *parent)
    : QObject(parent)
    , _interval(interval)
    , _request(std::move(request))
    , _timer(new ClockTimer(this))
{
    _timer->setSingleShot(true);
    connect(_timer, &ClockTimer::timeout, this, [this] { tick(); });
}

void Poller::start()
{
    _requests = 0;
    _startedAt = Clock::instance()->now();
    _timer->startAt(_startedAt + _interval);
}

void Poller::stop()
{
    _timer->stop();
}

void Poller::scheduleNext()
{
    // The next deadline of the rhythm that still lies ahead: busy ticks are skipped, not queued.
    const Duration now = Clock::instance()->now();
    const auto elapsed = (now - _startedAt).count();
    const auto step = std::max<Duration::rep>(_interval.count(), 1);
    // With a step of 3000 and 7200 elapsed, 7200 / 3000 + 1 = 3, so the next tick is 9000 after
    // the start.
    _timer->startAt(_startedAt + Duration((elapsed / step + 1) * step));
}

QCoro::Task<> Poller::tick()
{
    scheduleNext();
    if (_busy)
        co_return;
    QPointer<Poller> self(this);
    _busy = true;
    ++_requests;
    co_await _request();
    // The poller may have been deleted during the wait, and _busy with it.
    if (!self)
        co_return;
    _busy = false;
}
