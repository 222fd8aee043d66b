/*
 * Puts a real Navigator in a shown window through pushes, pops and replacements, and checks both
 * what the user would see and which screens still exist. Cases that need a navigator build a fresh
 * Shell, install a root with replaceRoot and then start a transition. Screens are held in
 * QPointer, so a deletion shows as a null pointer. Checks straight after a call cover what must
 * hold at once; the QTRY macros keep the event loop running for what takes time. Results of pushes
 * arrive through a shared Outcome, and the memory case swaps in a ManualClock to decide when time
 * passes.
 */
#include "platform/heap_trim.h"
#include "utils/clock.h"
#include "widgets/common/common_style.h"
#include "widgets/common/navigation_helper.h"
#include "widgets/common/navigator.h"
#include "widgets/common/route_animations.h"

#include <QPointer>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace {

// A shown window holding a navigator, as the application has it.
struct Shell
{
    QWidget window;
    Navigator *navigator = nullptr;

    Shell()
    {
        // The cases count on this size: at a width of 1000 an offset of 0.2 puts an entering page
        // at x = 200, and the sampled point (500, 300) lies well inside the navigator.
        window.resize(1000, 600);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        navigator = new Navigator(&window);
        layout->addWidget(navigator);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
};

// Makes a screen without a parent; the caller passes it on to the navigator or the push helper,
// which then takes care of deleting it. The colour goes into the palette's Window role, so that a
// pixel tells which screen is showing.
QWidget *screen(const QString &name, const QColor &colour = Qt::white)
{
    auto *widget = new QWidget();
    widget->setObjectName(name);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    return widget;
}

// The colour the user sees at point of the navigator.
QColor seen(Navigator *navigator, QPoint point)
{
    // grab renders the navigator with its children into a pixmap, so other windows on the desktop
    // do not disturb the pixel.
    return navigator->grab().toImage().pixelColor(point);
}

// True for a colour strictly between two others: neither end itself, and with each channel inside
// the range the ends span. Between red (255, 0, 0) and blue (0, 0, 255), (128, 0, 127) passes,
// while (128, 10, 127) fails because green must stay 0.
bool isBlendOf(const QColor &colour, const QColor &a, const QColor &b)
{
    return colour != a && colour != b && colour.red() >= std::min(a.red(), b.red()) &&
           colour.red() <= std::max(a.red(), b.red()) && colour.green() >= std::min(a.green(), b.green()) &&
           colour.green() <= std::max(a.green(), b.green()) && colour.blue() >= std::min(a.blue(), b.blue()) &&
           colour.blue() <= std::max(a.blue(), b.blue());
}

// A deleted widget counts as closed, and so does one that still exists but has been hidden or
// taken out of the navigator. Loops can therefore poll it across the deletion.
bool isOpenIn(const QPointer<QWidget> &widget, Navigator *navigator)
{
    return widget && widget->parentWidget() == navigator && widget->isVisible();
}

// done is kept apart from value because a push may complete with an invalid QVariant, which would
// otherwise look the same as one still pending.
struct Outcome
{
    bool done = false;
    QVariant value;
};

// The shared pointer is taken by value, so the coroutine keeps the Outcome alive even if a failed
// check ends the test function first. Callers drop the returned task; the coroutine has started by
// then and goes on without it.
QCoro::Task<> pushAndWait(QWidget *context, QWidget *page, std::shared_ptr<Outcome> outcome)
{
    // The value is stored before done is set, so a test that sees done can read the value.
    outcome->value = co_await NavigationHelper::pushWithSlideFade(context, page);
    outcome->done = true;
}

} // namespace

class TestNavigation : public QObject
{
    Q_OBJECT

private slots:
    void slideFadeFrames_data();
    void slideFadeFrames();
    void replaceRootClosesEveryEarlierScreenWithItsTimers();
    void pushSlidesInFromTheRightAndSettles();
    void popCompletesThePushWithTheValue();
    void popDuringTheEntranceReversesFromWhereItStands();
    void fadeReplacementKeepsTheOldScreenUntilTheNewOneHasEntered();
    void replacingAClosedScreenDiscardsTheNewOne();
    void pushResultCompletesEmptyWhenTheScreenIsClosedOtherwise();
    void pushOutsideANavigatorDiscardsThePage();
    // Qt Test runs the slots in the order declared, so this case has to cope with what the
    // transitions of earlier ones left pending.
    void aTransitionHandsItsMemoryBackOnceTheScreensHaveSettled_data();
    void aTransitionHandsItsMemoryBackOnceTheScreensHaveSettled();
};

void TestNavigation::slideFadeFrames_data()
{
    // t is the route's progress from 0 (closed) to 1 (open). The offset is a share of the width,
    // 0.2 being a fifth of it to the right of the final place.
    QTest::addColumn<qreal>("t");
    QTest::addColumn<qreal>("offset");
    QTest::addColumn<qreal>("opacity");
    QTest::newRow("closed") << 0.0 << 0.2 << 0.0;
    // Opacity is complete at 80 % of the route, the slide only at its end.
    QTest::newRow("at 80 %") << 0.8 << 0.2 * (1.0 - RouteAnimations::standardCurve().valueForProgress(0.8)) << 1.0;
    QTest::newRow("open") << 1.0 << 0.0 << 1.0;
}

void TestNavigation::slideFadeFrames()
{
    QFETCH(qreal, t);
    QFETCH(qreal, offset);
    QFETCH(qreal, opacity);
    // The page is not handed to a navigator, so it can live on the stack.
    QWidget page;
    const ScreenRoute route = RouteAnimations::slideFadeTransition(&page);
    QCOMPARE(route.transition.duration, Theme::routeSlideFadeDuration);
    QCOMPARE(route.transition.reverseDuration, Theme::routeSlideFadeDuration);
    const TransitionFrame frame = route.transition.frame(t);
    // The tolerance is absolute because the expected offset or opacity can be 0, where a relative
    // comparison would demand exact equality.
    QVERIFY(qAbs(frame.offset.x() - offset) < 1e-6);
    QCOMPARE(frame.offset.y(), 0.0);
    QVERIFY(qAbs(frame.opacity - opacity) < 1e-6);
}

void TestNavigation::replaceRootClosesEveryEarlierScreenWithItsTimers()
{
    Shell shell;
    QPointer<QWidget> first = screen(QStringLiteral("first"));
    // As a child of the screen the timer goes when the screen is deleted, which the guarded
    // pointer makes visible.
    QPointer<QTimer> timer = new QTimer(first);
    timer->start(1000);
    shell.navigator->replaceRoot(first);
    QPointer<QWidget> second = screen(QStringLiteral("second"));
    shell.navigator->push(second);
    QCOMPARE(shell.navigator->currentScreen(), second.data());

    QWidget *third = screen(QStringLiteral("third"));
    shell.navigator->replaceRoot(third);
    // Closed at once: no longer in the window, so late results of theirs cannot reach it.
    QVERIFY(!isOpenIn(first, shell.navigator));
    QVERIFY(!Navigator::of(first));
    // Deletion is awaited separately from closing, since it may need a turn of the event loop.
    QTRY_VERIFY(!first && !second && !timer);
    QCOMPARE(shell.navigator->screens(), QList<QWidget *>{third});
    QCOMPARE(third->geometry(), shell.navigator->rect());
}

void TestNavigation::pushSlidesInFromTheRightAndSettles()
{
    Shell shell;
    QWidget *root = screen(QStringLiteral("root"), Qt::red);
    shell.navigator->replaceRoot(root);
    QPointer<QWidget> page = screen(QStringLiteral("page"), Qt::blue);
    auto outcome = std::make_shared<Outcome>();
    // The push runs up to its first suspension inside this call, which lets the opening frame be
    // checked before the event loop turns.
    pushAndWait(root, page, outcome);
    // With x = 200 at the start, the page already covers the middle, so red there must come from
    // its opacity and not from its position.
    const QPoint middle = shell.navigator->rect().center();

    QCOMPARE(shell.navigator->currentScreen(), page.data());
    QCOMPARE(page->x(), qRound(0.2 * shell.navigator->width()));
    QCOMPARE(seen(shell.navigator, middle), QColor(Qt::red)); // fully transparent at first
    QTRY_VERIFY(isBlendOf(seen(shell.navigator, middle), Qt::red, Qt::blue));
    QTRY_COMPARE(page->pos(), QPoint(0, 0));
    QTRY_COMPARE(seen(shell.navigator, middle), QColor(Qt::blue));
    QCOMPARE(page->size(), shell.navigator->size());
    QVERIFY(root->isVisible()); // still below the pushed page
    // The push stays pending after the entrance has ended; closing the page is what completes it.
    QVERIFY(!outcome->done);
}

void TestNavigation::popCompletesThePushWithTheValue()
{
    Shell shell;
    QWidget *root = screen(QStringLiteral("root"));
    shell.navigator->replaceRoot(root);
    QPointer<QWidget> page = screen(QStringLiteral("page"));
    auto outcome = std::make_shared<Outcome>();
    pushAndWait(root, page, outcome);
    QTRY_COMPARE(page->pos(), QPoint(0, 0));

    QVERIFY(shell.navigator->pop(42));
    // The screen below is current at once, while the popped page may still be sliding out.
    QCOMPARE(shell.navigator->currentScreen(), root);
    QTRY_VERIFY(outcome->done);
    QCOMPARE(outcome->value, QVariant(42));
    QTRY_VERIFY(!page);
    QVERIFY(!shell.navigator->pop()); // the root stays
}

void TestNavigation::popDuringTheEntranceReversesFromWhereItStands()
{
    Shell shell;
    QWidget *root = screen(QStringLiteral("root"));
    shell.navigator->replaceRoot(root);
    QPointer<QWidget> page = screen(QStringLiteral("page"));
    shell.navigator->push(RouteAnimations::slideFadeTransition(page));
    const int start = page->x();
    QVERIFY(start > 0);
    // Let the entrance get under way, but not to its end.
    QTRY_VERIFY_WITH_TIMEOUT(page->x() < start * 3 / 4, 2000);
    // For a start at 200 the wait above ends below 150. A position above 0 confirms that the
    // entrance is still unfinished, so the pop really interrupts it.
    const int atPop = page->x();
    QVERIFY(atPop > 0);

    QVERIFY(shell.navigator->pop());
    QList<int> positions;
    // Sample the leaving page on each turn of the event loop; the bound stops a page that stays
    // open from hanging the test.
    while (isOpenIn(page, shell.navigator)) {
        positions << page->x();
        QTest::qWait(1);
        QVERIFY2(positions.size() < 5000, "the page never left");
    }
    QVERIFY(!positions.isEmpty());
    // Back from where it stood: never nearer its place than at the pop, moving only outwards.
    for (int i = 0; i < positions.size(); ++i) {
        // With a pop at x = 140, a sample of 120 would fail here, and a step from 170 back to 160
        // would fail below.
        QVERIFY2(positions[i] >= atPop, qPrintable(QStringLiteral("x %1 < %2").arg(positions[i]).arg(atPop)));
        if (i > 0)
            QVERIFY(positions[i] >= positions[i - 1]);
    }
    QTRY_VERIFY(!page);
    QCOMPARE(shell.navigator->currentScreen(), root);
}

void TestNavigation::fadeReplacementKeepsTheOldScreenUntilTheNewOneHasEntered()
{
    Shell shell;
    QPointer<QWidget> old = screen(QStringLiteral("old"), Qt::red);
    shell.navigator->replaceRoot(old);
    QPointer<QWidget> pushed = screen(QStringLiteral("pushed"));
    shell.navigator->push(pushed);

    // The new screen holds an opaque child, as scroll areas and pages are.
    QPointer<QWidget> next = screen(QStringLiteral("next"), Qt::blue);
    auto *panel = new QWidget(next);
    panel->setAutoFillBackground(true);
    QPalette green = panel->palette();
    green.setColor(QPalette::Window, Qt::green);
    panel->setPalette(green);
    panel->setGeometry(0, 0, 200, 200);
    // The 400 ms leave room to catch frames in the middle of the fade.
    shell.navigator->replace(old, RouteAnimations::fadeTransition(next, std::chrono::milliseconds(400)));
    QCOMPARE(shell.navigator->currentScreen(), next.data());
    // The list of screens drops the old one immediately, although its widget stays up as a
    // backdrop.
    QCOMPARE(shell.navigator->screens(), QList<QWidget *>{next.data()});
    QVERIFY(!isOpenIn(pushed, shell.navigator)); // what stood on the replaced screen goes with it
    QVERIFY(isOpenIn(old, shell.navigator));     // still visible below while the new one fades in
    QCOMPARE(seen(shell.navigator, QPoint(500, 300)), QColor(Qt::red));

    // Half-way, the old screen shows through the new one everywhere, its opaque child included.
    QTRY_VERIFY(isBlendOf(seen(shell.navigator, QPoint(100, 100)), Qt::red, Qt::green) &&
                isBlendOf(seen(shell.navigator, QPoint(500, 300)), Qt::red, Qt::blue));

    QTRY_VERIFY(!old);
    QVERIFY(!pushed);
    QTRY_COMPARE(seen(shell.navigator, QPoint(500, 300)), QColor(Qt::blue));
    QCOMPARE(seen(shell.navigator, QPoint(100, 100)), QColor(Qt::green));
    QVERIFY(isOpenIn(next, shell.navigator));
}

void TestNavigation::replacingAClosedScreenDiscardsTheNewOne()
{
    Shell shell;
    QPointer<QWidget> old = screen(QStringLiteral("old"));
    shell.navigator->replaceRoot(old);
    QWidget *current = screen(QStringLiteral("current"));
    shell.navigator->replaceRoot(current);

    QPointer<QWidget> late = screen(QStringLiteral("late"));
    // old was closed by the second replaceRoot, so there is no place left for its successor. The
    // navigator must delete late, which has no other owner here.
    shell.navigator->replace(old, RouteAnimations::platformTransition(late));
    QTRY_VERIFY(!late);
    QCOMPARE(shell.navigator->currentScreen(), current);
}

void TestNavigation::pushResultCompletesEmptyWhenTheScreenIsClosedOtherwise()
{
    Shell shell;
    QWidget *root = screen(QStringLiteral("root"));
    shell.navigator->replaceRoot(root);
    auto outcome = std::make_shared<Outcome>();
    pushAndWait(root, screen(QStringLiteral("page")), outcome);
    shell.navigator->replaceRoot(screen(QStringLiteral("other")));
    QTRY_VERIFY(outcome->done);
    // An invalid value tells the waiting caller that the page went away without a pop that
    // returned something.
    QVERIFY(!outcome->value.isValid());
}

void TestNavigation::pushOutsideANavigatorDiscardsThePage()
{
    QWidget loose;
    QPointer<QWidget> page = screen(QStringLiteral("page"));
    auto outcome = std::make_shared<Outcome>();
    pushAndWait(&loose, page, outcome);
    // Checked without waiting: with no navigator around the context, the push has to complete
    // within the call.
    QVERIFY(outcome->done);
    QVERIFY(!outcome->value.isValid());
    QTRY_VERIFY(!page);
}

void TestNavigation::aTransitionHandsItsMemoryBackOnceTheScreensHaveSettled_data()
{
    QTest::addColumn<int>("transitions");
    QTest::addColumn<bool>("animated");
    QTest::newRow("a screen fades in over the last") << 1 << true;
    QTest::newRow("a second fade right after the first") << 2 << true;
    QTest::newRow("a root replaced at once") << 1 << false;
}

// Every frame of a transition snapshots the screens, each as large as the navigator; once they are
// freed the allocator keeps the memory unless asked. It is handed back once, a moment after the
// last transition of a run has ended.
void TestNavigation::aTransitionHandsItsMemoryBackOnceTheScreensHaveSettled()
{
    QFETCH(int, transitions);
    QFETCH(bool, animated);
    ManualClock clock;
    Clock::setInstance(&clock);
    // Declared after the clock and before the shell, so on leaving, the shell goes first, then the
    // global instance is reset, and the clock is destroyed last. This also holds when a failed
    // check returns early.
    const auto restore = qScopeGuard([] { Clock::setInstance(nullptr); });
    Shell shell;
    shell.navigator->replaceRoot(screen(QStringLiteral("root"), Qt::red));
    // A moment asked for before (on the system clock, by the transitions of earlier cases) moves
    // onto this clock and passes first.
    HeapTrim::releaseFreedMemorySoon();
    clock.advance(HeapTrim::settleDelay);
    const int before = HeapTrim::releases();

    for (int i = 0; i < transitions; ++i) {
        // The colours alternate, starting with blue over the red root, so each new screen differs
        // from the one it replaces.
        QWidget *next = screen(QStringLiteral("next"), i % 2 ? Qt::red : Qt::blue);
        if (animated) {
            QPointer<QWidget> old = shell.navigator->currentScreen();
            shell.navigator->replace(old, RouteAnimations::fadeTransition(next, std::chrono::milliseconds(200)));
            // The old screen goes once the new one has faded in.
            QTRY_VERIFY(!old);
            // The next transition begins before the moment has come.
            clock.advance(HeapTrim::settleDelay / 2);
        } else {
            shell.navigator->replaceRoot(next);
        }
    }
    // In the row with two fades, two half delays have passed since the first one ended. An
    // unchanged count shows that the second transition put the release off.
    QCOMPARE(HeapTrim::releases(), before);
    clock.advance(HeapTrim::settleDelay);
    QCOMPARE(HeapTrim::releases(), before + (animated ? 1 : 0));
    // A further full delay shows that the release does not repeat.
    clock.advance(HeapTrim::settleDelay);
    QCOMPARE(HeapTrim::releases(), before + (animated ? 1 : 0));
}

QTEST_MAIN(TestNavigation)
#include "tst_navigation.moc"
