/*
 * Checks when LazyLoader runs the coroutine tasks handed to it: after the call has returned, once
 * the page has been drawn, in the order queued, and even if the page is gone. The small coroutines
 * at the top are the tasks; they report through pointers to locals of the test, so each test waits
 * for its result before it returns. Failures are read back from the captured console. Each test
 * gets a fresh exposed window from init, since frames are drawn only for a window on screen.
 */
#include "support/log_capture.h"
#include "widgets/common/lazy_loader.h"

#include <QPointer>
#include <QTest>

#include <qcoro/qcorotimer.h>

#include <stdexcept>

namespace {

// A page that counts the frames it has been drawn in.
class CountingPage : public QWidget
{
public:
    using QWidget::QWidget;
    int frames = 0;

protected:
    void paintEvent(QPaintEvent *) override { ++frames; }
};

// The entry is taken by value so that the coroutine owns its copy, while the log stays the
// caller's and must outlive the task.
QCoro::Task<> record(QStringList *log, QString entry)
{
    log->append(entry);
    co_return;
}

// The QPointer turns null when the page is deleted, and -1 then stands for no page, distinct from
// 0 for a page never drawn.
QCoro::Task<> recordFrames(QPointer<CountingPage> page, int *framesSeen, bool *ran)
{
    *ran = true;
    *framesSeen = page ? page->frames : -1;
    co_return;
}

QCoro::Task<> failAtOnce()
{
    throw std::runtime_error("boom");
    // Never reached, but its presence makes the function a coroutine, so the exception is kept in
    // the task instead of leaving the call itself.
    co_return;
}

QCoro::Task<> failAfterAWait()
{
    // The wait suspends the task, so the exception comes later from the event loop and not during
    // the first run.
    co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    throw std::runtime_error("后来失败");
}

QStringList failureLines(const ConsoleCapture &console)
{
    QStringList out;
    for (const QString &line : console.lines())
        if (line.startsWith(QStringLiteral("LazyLoader task failed: ")))
            out << line;
    return out;
}

} // namespace

class TestLazyLoader : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void runsAfterThePagesFirstFrame();
    void runsTasksInTheOrderQueued();
    void aFailureIsPrintedAndStopsNothingElse();
    void runsEvenWhenThePageClosedBeforeTheFrame();

private:
    QWidget *_window = nullptr;
};

void TestLazyLoader::init()
{
    _window = new QWidget();
    _window->resize(400, 300);
    _window->show();
    QVERIFY(QTest::qWaitForWindowExposed(_window));
}

void TestLazyLoader::cleanup()
{
    // Pages made by a test are children of this window and are deleted with it.
    delete _window;
    _window = nullptr;
}

void TestLazyLoader::runsAfterThePagesFirstFrame()
{
    auto *page = new CountingPage(_window);
    page->resize(200, 200);
    page->show();
    int framesSeen = 0;
    bool ran = false;
    LazyLoader::delayedLoad(
        [page = QPointer<CountingPage>(page), &framesSeen, &ran] { return recordFrames(page, &framesSeen, &ran); });
    QVERIFY(!ran); // returns at once
    QTRY_VERIFY(ran);
    QVERIFY2(framesSeen >= 1, "the task ran before the page had been drawn");
}

void TestLazyLoader::runsTasksInTheOrderQueued()
{
    QStringList log;
    for (const QString &name : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")})
        LazyLoader::delayedLoad([&log, name] { return record(&log, name); });
    QTRY_COMPARE(log, (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
}

void TestLazyLoader::aFailureIsPrintedAndStopsNothingElse()
{
    ConsoleCapture console;
    QStringList log;
    LazyLoader::delayedLoad([] { return failAtOnce(); });
    LazyLoader::delayedLoad([&log] { return record(&log, QStringLiteral("after")); });
    // Tasks run in queue order, so once "after" is logged the failing task before it has already
    // been handled and its line can be compared without waiting.
    QTRY_COMPARE(log, QStringList{QStringLiteral("after")});
    QCOMPARE(failureLines(console), QStringList{QStringLiteral("LazyLoader task failed: boom")});

    LazyLoader::delayedLoad([] { return failAfterAWait(); });
    QTRY_COMPARE(failureLines(console).size(), 2);
    QCOMPARE(failureLines(console).last(), QStringLiteral("LazyLoader task failed: 后来失败"));
    QVERIFY(_window->isVisible());
}

void TestLazyLoader::runsEvenWhenThePageClosedBeforeTheFrame()
{
    auto *page = new CountingPage(_window);
    page->show();
    int framesSeen = 0;
    bool ran = false;
    LazyLoader::delayedLoad(
        [page = QPointer<CountingPage>(page), &framesSeen, &ran] { return recordFrames(page, &framesSeen, &ran); });
    // Deleted before control returns to the event loop, so the queued task cannot have run yet and
    // finds its pointer null.
    delete page;
    QTRY_VERIFY(ran);
    QCOMPARE(framesSeen, -1); // the task saw its page gone and could ignore its results
}

QTEST_MAIN(TestLazyLoader)
#include "tst_lazy_loader.moc"
