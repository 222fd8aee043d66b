/*
 * Checks timers and polling against a clock that the tests move by hand, so seconds pass without
 * waiting and timestamps compare exactly. init() installs a ManualClock standing at 10 s, and
 * advance() fires whatever falls due on the way, which is why expected times read 10100 or 11000.
 * SlowServer plays the remote side for the poller tests: its answers are timed by the same clock,
 * so requests and answers interleave predictably. One test goes back to the system clock and waits
 * in real time.
 */
#include "utils/clock.h"
#include "utils/poller.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <memory>

using namespace std::chrono_literals;

// A request that answers a fixed time of the clock after it was sent.
class SlowServer : public QObject
{
    Q_OBJECT

public:
    explicit SlowServer(Clock::Duration answerAfter)
        : _answerAfter(answerAfter)
    {}

    // The send time is noted at once; the coroutine then sleeps until its timer fires and notes
    // the answer time. With a delay of 100 ms, a request sent at 11000 is answered at 11100.
    QCoro::Task<> request()
    {
        sent << Clock::instance()->now().count();
        auto *answer = new ClockTimer(this);
        answer->setSingleShot(true);
        answer->start(_answerAfter);
        co_await qCoro(answer, &ClockTimer::timeout);
        answered << Clock::instance()->now().count();
        // The coroutine resumes from the timer's own timeout, so the timer must not be deleted on
        // the spot.
        answer->deleteLater();
    }

    // Clock times in milliseconds. While a request is out, this list is one entry longer than
    // answered.
    QList<qint64> sent;
    QList<qint64> answered;

private:
    Clock::Duration _answerAfter;
};

class TestClock : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void timersFireInDeadlineOrderAtTheirOwnTime();
    void repeatingTimerKeepsItsRhythm();
    void stoppedOrDeletedTimersNeverFire();
    void singleShotDiesWithItsContext();
    void systemClockTimerFires();

    void pollerSendsOnItsRhythm();
    void pollerNeverOverlapsRequests();
    void pollerStopsWithItsOwner();

private:
    std::unique_ptr<ManualClock> _clock;
};

void TestClock::init()
{
    _clock = std::make_unique<ManualClock>(10s);
    Clock::setInstance(_clock.get());
}

void TestClock::cleanup()
{
    // The clock is installed as a raw pointer, so it is taken out before the object behind it is
    // destroyed.
    Clock::setInstance(nullptr);
    _clock.reset();
}

void TestClock::timersFireInDeadlineOrderAtTheirOwnTime()
{
    QObject owner;
    QStringList fired;
    // Started in the order c, a, b, so that firing as a, b, c can come only from the deadlines.
    for (const auto &[name, delay] : {std::pair{"c", 300ms}, std::pair{"a", 100ms}, std::pair{"b", 200ms}}) {
        auto *timer = new ClockTimer(&owner);
        timer->setSingleShot(true);
        connect(timer, &ClockTimer::timeout, &owner, [&fired, name = QString::fromLatin1(name), this] {
            fired << name + QLatin1Char('@') + QString::number(_clock->now().count());
        });
        timer->start(delay);
    }
    _clock->advance(150ms);
    QCOMPARE(fired, QStringList{QStringLiteral("a@10100")});
    // One jump passes two deadlines, yet each handler must read its own time, 10200 and 10300, and
    // not the final 20150.
    _clock->advance(10s);
    QCOMPARE(fired, (QStringList{QStringLiteral("a@10100"), QStringLiteral("b@10200"), QStringLiteral("c@10300")}));
    QCOMPARE(_clock->now(), 20150ms);
    QCOMPARE(_clock->pendingTimers(), 0);
}

void TestClock::repeatingTimerKeepsItsRhythm()
{
    ClockTimer timer;
    QList<qint64> ticks;
    connect(&timer, &ClockTimer::timeout, this, [&] { ticks << _clock->now().count(); });
    timer.start(1s);
    _clock->advance(3500ms);
    QCOMPARE(ticks, (QList<qint64>{11000, 12000, 13000}));
    // The next tick is due at 14000 and the clock stands at 13500.
    QCOMPARE(timer.remaining(), 500ms);
    timer.stop();
    _clock->advance(5s);
    QCOMPARE(ticks.size(), 3);
    QVERIFY(!timer.isActive());
}

void TestClock::stoppedOrDeletedTimersNeverFire()
{
    auto *stopped = new ClockTimer(this);
    auto *deleted = new ClockTimer(this);
    QSignalSpy stoppedSpy(stopped, &ClockTimer::timeout);
    stopped->start(100ms);
    deleted->start(100ms);
    bool deletedFired = false;
    connect(deleted, &ClockTimer::timeout, this, [&] { deletedFired = true; });
    stopped->stop();
    // Deleted while still armed: the clock has to forget it, or advance() would reach a destroyed
    // timer.
    delete deleted;
    _clock->advance(1s);
    QCOMPARE(stoppedSpy.count(), 0);
    QVERIFY(!deletedFired);
    QCOMPARE(_clock->pendingTimers(), 0);
    delete stopped;
}

void TestClock::singleShotDiesWithItsContext()
{
    int runs = 0;
    auto context = std::make_unique<QObject>();
    ClockTimer::singleShot(200ms, context.get(), [&] { ++runs; });
    // The control case: its context stays alive, so it accounts for the single run expected below.
    ClockTimer::singleShot(100ms, this, [&] { ++runs; });
    context.reset();
    _clock->advance(1s);
    QCOMPARE(runs, 1);
}

void TestClock::systemClockTimerFires()
{
    // Back to real time; the spy's wait() runs the event loop that the timer needs.
    Clock::setInstance(nullptr);
    ClockTimer timer;
    timer.setSingleShot(true);
    QSignalSpy spy(&timer, &ClockTimer::timeout);
    // Read before the timer starts, so the measured span can't come out shorter than the delay.
    const auto before = Clock::instance()->now();
    timer.start(20ms);
    QVERIFY(spy.wait());
    QVERIFY(Clock::instance()->now() - before >= 20ms);
    QVERIFY(!timer.isActive());
}

void TestClock::pollerSendsOnItsRhythm()
{
    SlowServer server(100ms);
    // A Poller is destroyed with its owner, so this one on the stack is declared after the server
    // that owns it and goes first.
    Poller poller(
        1s, [&server] { return server.request(); }, &server);
    poller.start();
    _clock->advance(999ms);
    // The first request waits a full interval; start() itself sends nothing.
    QCOMPARE(poller.requestCount(), 0);
    // Brings the clock to exactly 14000: the fourth request has just gone out, and its answer is
    // due at 14100.
    _clock->advance(3001ms);
    // One request a second, each on its deadline from the start, answered before the next.
    QCOMPARE(server.sent, (QList<qint64>{11000, 12000, 13000, 14000}));
    QCOMPARE(server.answered, (QList<qint64>{11100, 12100, 13100}));
    // The request still out answers; nothing goes out after stop().
    poller.stop();
    _clock->advance(5s);
    QCOMPARE(server.answered.size(), 4);
    QCOMPARE(server.sent.size(), 4);
}

void TestClock::pollerNeverOverlapsRequests()
{
    // Answers take 2.5 s: the ticks at 2 s and 3 s find a request out and are skipped; the next
    // request goes out at the first tick after the answer (4 s), not at the answer itself.
    SlowServer server(2500ms);
    Poller poller(
        1s, [&server] { return server.request(); }, &server);
    poller.start();
    _clock->advance(5s);
    QCOMPARE(server.sent, (QList<qint64>{11000, 14000}));
    QCOMPARE(server.answered, (QList<qint64>{13500}));
    QVERIFY(poller.isBusy());
    // Restarting while a request is out still waits for its answer (due at 16.5 s).
    poller.stop();
    poller.start();
    // The restart at 15000 puts the next tick at 16000, which is skipped because the answer is due
    // at 16500. The tick at 17000 then sends.
    _clock->advance(1s);
    QCOMPARE(server.sent.size(), 2);
    _clock->advance(1s);
    QCOMPARE(server.answered, (QList<qint64>{13500, 16500}));
    QCOMPARE(server.sent, (QList<qint64>{11000, 14000, 17000}));
    poller.stop();
    _clock->advance(5s);
    // stop() doesn't cancel the request sent at 17000; its answer still arrives at 19500.
    QCOMPARE(server.answered.size(), 3);
}

void TestClock::pollerStopsWithItsOwner()
{
    SlowServer server(500ms);
    // The owner is separate from the server, so the Poller can die while the server lives on to
    // finish the request sent at 11000 and due at 11500.
    auto owner = std::make_unique<QObject>();
    QPointer<Poller> poller = new Poller(
        1s, [&server] { return server.request(); }, owner.get());
    poller->start();
    _clock->advance(1200ms); // a request is out
    QCOMPARE(server.sent.size(), 1);
    owner.reset();
    QVERIFY(!poller);
    _clock->advance(10s); // its answer comes back; nothing else is sent
    QCOMPARE(server.answered.size(), 1);
    QCOMPARE(server.sent.size(), 1);
}

// No widgets are needed, but the system clock test needs the application object for its event
// loop.
QTEST_GUILESS_MAIN(TestClock)
#include "tst_clock.moc"
