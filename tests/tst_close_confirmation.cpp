/*
 * Drives the client's window through every way of closing it while rented numbers still wait for
 * an SMS, against a sandbox server that records requests and gives scripted answers. Each test
 * builds a Shell, rents numbers through the reception page, asks for a close, then checks the
 * dialog, the window and the recorded release requests. Time stands still unless a test advances
 * the manual clock, so polling happens when the test wants it. The sandbox lives for the whole
 * run, while the token, the clock and the request record are set up afresh by init(). A Shell
 * therefore has to be built after init() and be gone before cleanup().
 */
#include "client_routes.h"
#include "models/phone_session_model.h"
#include "platform/window_manager.h"
#include "screens/home/close_confirm_dialog.h"
#include "screens/home/home_screen.h"
#include "screens/info_reception/phone_session_card.h"
#include "screens/info_reception/project_list_view.h"
#include "support/sandbox_fixture.h"
#include "support/ui.h"
#include "utils/clock.h"
#include "utils/user_manager.h"
#include "widgets/common/custom_button.h"
#include "widgets/common/message_strip.h"
#include "widgets/common/navigator.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

using namespace std::chrono_literals;

namespace {

// Request paths, used both to script an answer and to pick out what the server recorded.
const char *const kRelease = "/api/v1/phone/release";
const char *const kCode = "/api/v1/phone/code";

// A code query's answer carrying an SMS with the code 246810.
const std::string kCodeAnswer =
    R"({"code":200,"msg":"查询成功","data":[{"content":"【星聊】您的验证码是246810","code":"246810","id":77}]})";

// The client's window with the home screen signed in, as the client shows it.
struct Shell
{
    // Mutable because const helpers such as strip() pass its address on as a pointer to a
    // non-const widget.
    mutable QWidget window;
    // Created with the window as its parent, so it is deleted with the window and the destructor
    // leaves it alone.
    Navigator *navigator = nullptr;
    HomeScreen *home = nullptr;

    // Registers the window before showing it and puts the home screen in only once the window is
    // exposed. It is done when the 信息接收 control can be found, so a test may click straight away.
    Shell()
    {
        window.resize(1200, 800);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        navigator = new Navigator(&window);
        layout->addWidget(navigator);
        WindowManager::instance()->setWindow(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        home = new HomeScreen();
        navigator->replaceRoot(home);
        QTRY_VERIFY(Ui::find<QAbstractButton>(home, QStringLiteral("信息接收")));
    }
    // The destructor body runs before the members are destroyed, so the manager lets go of the
    // window while it still exists.
    ~Shell() { WindowManager::instance()->setWindow(nullptr); }

    // The title bar's close control.
    QAbstractButton *closeControl() const { return Ui::find<QAbstractButton>(home, QStringLiteral("关闭")); }

    // The questions open over the window (one that is closing no longer counts).
    QList<CloseConfirmDialog *> dialogs() const
    {
        QList<CloseConfirmDialog *> open;
        for (CloseConfirmDialog *dialog : window.findChildren<CloseConfirmDialog *>())
            if (dialog->isVisible() && !dialog->isFinished())
                open << dialog;
        return open;
    }
    // Null for no open question and also for more than one, so waiting for a dialog here also
    // demands that it is the only one.
    CloseConfirmDialog *dialog() const { return dialogs().size() == 1 ? dialogs().first() : nullptr; }

    // The cards from top to bottom.
    QList<PhoneSessionCard *> cards() const
    {
        QList<PhoneSessionCard *> shown;
        for (PhoneSessionCard *card : home->findChildren<PhoneSessionCard *>())
            if (card->isVisibleTo(&window))
                shown << card;
        // findChildren() returns the cards in object tree order, which need not be the order on
        // screen. The y position is relative to the parent, so the comparison holds for cards laid
        // out in the same parent. The newest card is on top: rentWithArrivedSms() relies on that
        // when it reads first().
        std::sort(shown.begin(), shown.end(),
                  [](QWidget *a, QWidget *b) { return a->geometry().y() < b->geometry().y(); });
        return shown;
    }
    // An empty project code selects every card. The order is that of cards(), newest first, so the
    // result can be compared directly with the numbers in a release request.
    QStringList numbers(const QString &projectCode = {}) const
    {
        QStringList numbers;
        for (PhoneSessionCard *card : cards())
            if (projectCode.isEmpty() || card->session()->projectCode == projectCode)
                numbers << card->session()->phoneInfo.number;
        return numbers;
    }

    // Rents a number of the catalogue's row from the reception page and waits for its card.
    bool rent(int row)
    {
        // Counted before the click, so that the new card is recognised by the count going up by
        // one, whatever was rented earlier.
        const auto before = cards().size();
        QAbstractButton *button = nullptr;
        // List, row and button are looked up again on every round, since the page may still be
        // loading and the button may be disabled for a while.
        const bool ready = QTest::qWaitFor([&] {
            auto *list = home->findChild<ProjectListView *>();
            QWidget *rowWidget = list && list->isVisible() ? list->rowWidget(row) : nullptr;
            button = rowWidget ? rowWidget->findChild<QAbstractButton *>() : nullptr;
            return button && button->isEnabled();
        });
        // Reports failure by its result, so that callers wrap the call in QVERIFY and the failure
        // is noted at their own line.
        if (!ready)
            return false;
        QTest::mouseClick(button, Qt::LeftButton);
        return QTest::qWaitFor([&] { return cards().size() == before + 1; });
    }

    QString strip() const
    {
        // An empty result means that no strip is showing, which lets a test wait for one by
        // waiting for text.
        MessageStrip *strip = MessageStrip::current(&window);
        return strip ? strip->text() : QString();
    }
};

QString accessibleText(QWidget *widget, QAccessible::Text kind)
{
    // The marker tells a widget without an accessible interface from one whose text is merely
    // empty.
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible ? accessible->text(kind) : QStringLiteral("<none>");
}

QStringList numbersIn(const sandbox::RecordedRequest &request)
{
    QStringList numbers;
    // Held in a variable so that it outlives the loop: before C++23, a range-for over
    // request.json()["numbers"] would not keep the temporary body alive. The order of the array is
    // kept, as the tests check it.
    const sandbox::Json body = request.json();
    for (const auto &number : body["numbers"])
        numbers << QString::fromStdString(number.get<std::string>());
    return numbers;
}

std::string projectOf(const sandbox::RecordedRequest &request)
{
    return request.json()["projectCode"].get<std::string>();
}

} // namespace

class TestCloseConfirmation : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void theQuestionCountsOnlyTheWaitingNumbers();
    void everyCloseTheUserAsksForIsHeld_data();
    void everyCloseTheUserAsksForIsHeld();
    void keepingTheWindowKeepsTheNumbers_data();
    void keepingTheWindowKeepsTheNumbers();
    void closingDirectlyReleasesNothing_data();
    void closingDirectlyReleasesNothing();
    void releasingSendsOneRequestPerProjectThenCloses();
    void aFailedReleaseKeepsTheWindowAndNamesTheProject();
    void withoutWaitingNumbersTheWindowClosesAtOnce_data();
    void withoutWaitingNumbersTheWindowClosesAtOnce();
    void closesTheUserDidNotAskForAreNotHeld_data();
    void closesTheUserDidNotAskForAreNotHeld();

private:
    // Rents a number of the catalogue's row whose SMS then arrives (and is handed back with it).
    void rentWithArrivedSms(Shell &shell, int row);
    // A snapshot of what was recorded since the last clearRequests(), so it has to be called again
    // to see later requests.
    std::vector<sandbox::RecordedRequest> requests(const char *method, const char *path) const
    {
        return _sandbox->server().requestsTo(method, path);
    }

    std::unique_ptr<SandboxFixture> _sandbox;
    // Clock is handed only the raw pointer, so this object must stay alive until cleanup() has
    // unset it.
    std::unique_ptr<ManualClock> _clock;
};

void TestCloseConfirmation::initTestCase()
{
    ClientRoutes::install();
    _sandbox = std::make_unique<SandboxFixture>();
}

void TestCloseConfirmation::init()
{
    // Comes first, so that the SMS delay and the login set below are in force when the test
    // starts.
    _sandbox->reset();
    // No SMS comes by itself: the tests say which number gets one.
    _sandbox->server().withState([](sandbox::SandboxState &state) { state.smsDelay = std::chrono::hours(1); });
    const QString token = _sandbox->signIn();
    QVERIFY(!token.isEmpty());
    // The fixture signs in without the login screen, so the token is put in place by hand before a
    // test builds its home screen.
    UserManager::currentToken = token;
    // Leaves the record empty, so that a test's counts start at zero.
    _sandbox->server().clearRequests();
    _clock = std::make_unique<ManualClock>();
    Clock::setInstance(_clock.get());
}

// Runs after the test function has returned, also when it failed, so its Shell and window are
// already destroyed.
void TestCloseConfirmation::cleanup()
{
    // Flows still awaiting a dialog that went away with its window finish on the event loop.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    // Token and clock go only after the pending events have run, since code finishing there may
    // still read them. The clock is unset before it is destroyed, which keeps Clock from holding a
    // dangling pointer.
    UserManager::currentToken.reset();
    Clock::setInstance(nullptr);
    _clock.reset();
}

// Meant to be called while no other number is waiting: the scripted answer serves a single code
// query, and another waiting card could take it instead.
void TestCloseConfirmation::rentWithArrivedSms(Shell &shell, int row)
{
    QVERIFY(shell.rent(row));
    // Taken before the SMS arrives, so the wait at the end looks for one further release and not
    // for a fixed total.
    const std::size_t released = requests("POST", kRelease).size();
    _sandbox->script("POST", kCode, 1, {.body = kCodeAnswer});
    // One second on the manual clock makes a waiting card ask for its code once.
    _clock->advance(1s);
    QTRY_VERIFY(Ui::visibleTexts(shell.cards().first()).contains(QStringLiteral("246810")));
    // The number went back with its SMS.
    QTRY_COMPARE(requests("POST", kRelease).size(), released + 1);
}

// Rents three numbers, the first of which gets its SMS and drops out of the count: 3 - 1 = 2,
// across two different projects.
void TestCloseConfirmation::theQuestionCountsOnlyTheWaitingNumbers()
{
    Shell shell;
    rentWithArrivedSms(shell, 0);
    QVERIFY(shell.rent(1));
    QVERIFY(shell.rent(0));
    QTest::mouseClick(shell.closeControl(), Qt::LeftButton);
    CloseConfirmDialog *dialog = nullptr;
    // The assignment is repeated on each retry, so the pointer is set as soon as exactly one
    // question is open. The inner parentheses mark the assignment as intended.
    QTRY_VERIFY((dialog = shell.dialog()));
    QVERIFY(shell.window.isVisible());

    // What the eye reads: the title, the count of the two numbers without an SMS, three buttons.
    const QString message = QStringLiteral("还有 2 个号码正在等待验证码，关闭后将不再接收它们的验证码。");
    QCOMPARE(Ui::visibleTexts(dialog), (QStringList{QStringLiteral("关闭客户端"), message}));
    QStringList buttons;
    for (QAbstractButton *button : dialog->findChildren<QAbstractButton *>())
        if (button->isVisibleTo(dialog))
            buttons << button->text();
    QCOMPARE(buttons,
             (QStringList{QStringLiteral("取消"), QStringLiteral("直接关闭"), QStringLiteral("全部释放并关闭")}));
    QVERIFY(Ui::find<QAbstractButton>(dialog, QStringLiteral("全部释放并关闭"))->isEnabled());

    // What assistive technology reads: a dialog named by its title, described by the message, and
    // buttons named by their texts; "取消" has the focus.
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(dialog);
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), QAccessible::Dialog);
    QCOMPARE(accessibleText(dialog, QAccessible::Name), QStringLiteral("关闭客户端"));
    QCOMPARE(accessibleText(dialog, QAccessible::Description), message);
    for (CustomButton *button : {dialog->cancelButton(), dialog->closeButton(), dialog->releaseButton()})
        QCOMPARE(accessibleText(button, QAccessible::Name), button->text());
    // Asks the window for its focus widget and not the application, which has one only while a
    // window of its own is active.
    QCOMPARE(shell.window.focusWidget(), dialog->cancelButton());
    // Tab goes round the three buttons and stays in the dialog.
    QTest::keyClick(dialog->cancelButton(), Qt::Key_Tab);
    QCOMPARE(shell.window.focusWidget(), dialog->closeButton());
    QTest::keyClick(dialog->closeButton(), Qt::Key_Tab);
    QCOMPARE(shell.window.focusWidget(), dialog->releaseButton());
    QTest::keyClick(dialog->releaseButton(), Qt::Key_Tab);
    QCOMPARE(shell.window.focusWidget(), dialog->cancelButton());
    Ui::grabIfAsked(&shell.window, QStringLiteral("close_confirmation"), 300);
}

void TestCloseConfirmation::everyCloseTheUserAsksForIsHeld_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("title bar control, clicked") << "click";
    QTest::newRow("title bar control, Space") << "key";
    QTest::newRow("window manager or Alt+F4") << "system";
}

void TestCloseConfirmation::everyCloseTheUserAsksForIsHeld()
{
    QFETCH(QString, way);
    Shell shell;
    QVERIFY(shell.rent(0));
    if (way == QLatin1String("click")) {
        QTest::mouseClick(shell.closeControl(), Qt::LeftButton);
    } else if (way == QLatin1String("key")) {
        shell.closeControl()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(shell.closeControl(), Qt::Key_Space);
    } else {
        // False means that the window refused the close, so it is held before the dialog is even
        // looked for.
        QVERIFY(!Ui::closeFromWindowSystem(&shell.window));
    }
    QTRY_VERIFY(shell.dialog());
    QVERIFY(shell.window.isVisible());

    // Asked again while the question is open (Alt+F4 once more): still one question.
    QVERIFY(!Ui::closeFromWindowSystem(&shell.window));
    // Gives a second question the chance to appear; without it the count could be read too early
    // and pass wrongly.
    QCoreApplication::processEvents();
    QCOMPARE(shell.dialogs().size(), 1);
    QVERIFY(shell.window.isVisible());
}

void TestCloseConfirmation::keepingTheWindowKeepsTheNumbers_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("取消 clicked") << "click";
    QTest::newRow("取消 pressed by assistive technology") << "press";
    QTest::newRow("Escape") << "escape";
    QTest::newRow("click outside") << "outside";
}

void TestCloseConfirmation::keepingTheWindowKeepsTheNumbers()
{
    QFETCH(QString, way);
    Shell shell;
    QVERIFY(shell.rent(0));
    QVERIFY(shell.rent(1));
    const QStringList numbers = shell.numbers();
    QVERIFY(!Ui::closeFromWindowSystem(&shell.window));
    CloseConfirmDialog *dialog = nullptr;
    QTRY_VERIFY((dialog = shell.dialog()));
    // The click outside goes to the dialog widget itself: it reaches beyond its visible panel, so
    // the point (10, 10) near its corner counts as outside.
    if (way == QLatin1String("click"))
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    else if (way == QLatin1String("press"))
        QVERIFY(Ui::act(dialog->cancelButton(), QAccessibleActionInterface::pressAction()));
    else if (way == QLatin1String("escape"))
        QTest::keyClick(shell.window.focusWidget(), Qt::Key_Escape);
    else
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(10, 10));
    QTRY_VERIFY(shell.dialogs().isEmpty());

    // The window, the cards and their polling stay; nothing was released.
    QVERIFY(shell.window.isVisible());
    QCOMPARE(shell.numbers(), numbers);
    // From an empty record, one second of clock time must bring exactly two code queries, one for
    // each card, which shows that both are still polling.
    _sandbox->server().clearRequests();
    _clock->advance(1s);
    QTRY_COMPARE(requests("POST", kCode).size(), 2u);
    QCOMPARE(requests("POST", kRelease).size(), 0u);

    // The next close asks again.
    QTest::mouseClick(shell.closeControl(), Qt::LeftButton);
    QTRY_VERIFY(shell.dialog());
}

void TestCloseConfirmation::closingDirectlyReleasesNothing_data()
{
    QTest::addColumn<bool>("keyboard");
    QTest::newRow("clicked") << false;
    QTest::newRow("Tab, then Enter") << true;
}

void TestCloseConfirmation::closingDirectlyReleasesNothing()
{
    QFETCH(bool, keyboard);
    Shell shell;
    QVERIFY(shell.rent(0));
    QVERIFY(shell.rent(1));
    QTest::mouseClick(shell.closeControl(), Qt::LeftButton);
    CloseConfirmDialog *dialog = nullptr;
    QTRY_VERIFY((dialog = shell.dialog()));
    // The focus starts on 取消, so a single Tab reaches 直接关闭 and Enter presses it.
    if (keyboard) {
        QTest::keyClick(shell.window.focusWidget(), Qt::Key_Tab);
        QCOMPARE(shell.window.focusWidget(), dialog->closeButton());
        QTest::keyClick(dialog->closeButton(), Qt::Key_Return);
    } else {
        QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
    }
    QTRY_VERIFY(!shell.window.isVisible());
    // Nothing in this test clears the record, so this covers everything since init().
    QCOMPARE(requests("POST", kRelease).size(), 0u);
}

void TestCloseConfirmation::releasingSendsOneRequestPerProjectThenCloses()
{
    Shell shell;
    // Oldest first: a number of 星聊 whose SMS came, then 云购商城, 星聊, 云购商城 still waiting.
    rentWithArrivedSms(shell, 0);
    // There is just one card at this point, so first() is the number that had its SMS.
    const QString arrived = shell.numbers().first();
    QVERIFY(shell.rent(1));
    QVERIFY(shell.rent(0));
    QVERIFY(shell.rent(1));
    // With A for P1001 and B for P1002, the numbers were rented as A1, B1, A2, B2 and the cards
    // read B2, A2, B1, A1. P1002 therefore comes first with B2, B1, and P1001 follows with A2
    // alone, as A1 already went back.
    const QStringList waitingB = shell.numbers(QStringLiteral("P1002"));
    QStringList waitingA = shell.numbers(QStringLiteral("P1001"));
    // The card of a number stays after its SMS has come, so the number has to be taken out of the
    // expected list: two entries become one.
    waitingA.removeAll(arrived);
    QCOMPARE(waitingB.size(), 2);
    QCOMPARE(waitingA.size(), 1);
    // Drops the release that came with the arrived SMS, which would otherwise be counted among
    // those the dialog sends.
    _sandbox->server().clearRequests();

    // The first request takes its time, so that the dialog can be watched while it runs.
    sandbox::Override slow;
    slow.body = R"({"code":200,"msg":"释放成功","data":null})";
    slow.delay = 400ms;
    // Scripted for one request only, so the second project's release gets the server's ordinary
    // answer.
    _sandbox->script("POST", kRelease, 1, slow);
    QTest::mouseClick(shell.closeControl(), Qt::LeftButton);
    CloseConfirmDialog *dialog = nullptr;
    QTRY_VERIFY((dialog = shell.dialog()));
    QVERIFY(Ui::act(dialog->releaseButton(), QAccessibleActionInterface::pressAction()));
    QTRY_COMPARE(requests("POST", kRelease).size(), 1u);

    // While it runs: the release button is busy, the others take no input, and neither Escape, a
    // click outside nor another close leaves the dialog.
    QVERIFY(dialog->releaseButton()->isLoading());
    QVERIFY(!dialog->cancelButton()->isEnabled());
    QVERIFY(!dialog->closeButton()->isEnabled());
    Ui::grabIfAsked(&shell.window, QStringLiteral("close_releasing"));
    QTest::keyClick(shell.window.focusWidget(), Qt::Key_Escape);
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(10, 10));
    QVERIFY(!Ui::closeFromWindowSystem(&shell.window));
    // Compares the pointer too: it has to be the same dialog, not a new one opened in its place.
    QCOMPARE(shell.dialogs(), QList<CloseConfirmDialog *>{dialog});
    QVERIFY(shell.window.isVisible());

    // One request per project, the projects in the order of their newest number, numbers newest
    // first, the number that had its SMS in none; then the window closes.
    QTRY_VERIFY(!shell.window.isVisible());
    const auto sent = requests("POST", kRelease);
    QCOMPARE(sent.size(), 2u);
    QCOMPARE(projectOf(sent[0]), std::string("P1002"));
    QCOMPARE(numbersIn(sent[0]), waitingB);
    QCOMPARE(projectOf(sent[1]), std::string("P1001"));
    QCOMPARE(numbersIn(sent[1]), waitingA);
}

// Rents one number of P1001 and then two of P1002, so P1002 holds the newest number and its
// request goes out first. That one fails and the other succeeds, which leaves exactly the two
// P1002 cards.
void TestCloseConfirmation::aFailedReleaseKeepsTheWindowAndNamesTheProject()
{
    Shell shell;
    QVERIFY(shell.rent(0));
    QVERIFY(shell.rent(1));
    QVERIFY(shell.rent(1));
    const QStringList waitingB = shell.numbers(QStringLiteral("P1002"));
    // 云购商城's request (the first) fails on the server.
    _sandbox->script("POST", kRelease, 1, {.status = 500, .body = R"({"code":500,"msg":"号码池维护中"})"});
    QTest::mouseClick(shell.closeControl(), Qt::LeftButton);
    CloseConfirmDialog *dialog = nullptr;
    QTRY_VERIFY((dialog = shell.dialog()));
    QTest::mouseClick(dialog->releaseButton(), Qt::LeftButton);

    // The window stays, with the numbers that could not be released; a red strip says whose and why.
    QTRY_VERIFY(!shell.strip().isEmpty());
    // Both requests are out by the time the strip shows: a failure for one project does not keep
    // the next from being released.
    QCOMPARE(requests("POST", kRelease).size(), 2u);
    // Compared as integers, so that a mismatch prints readable values.
    QCOMPARE(int(MessageStrip::current(&shell.window)->kind()), int(MessageStrip::Kind::Error));
    QCOMPARE(shell.strip(), QStringLiteral("释放号码失败，客户端未关闭:\n云购商城: 号码池维护中"));
    QTRY_VERIFY(shell.dialogs().isEmpty());
    QVERIFY(shell.window.isVisible());
    QCOMPARE(shell.numbers(), waitingB);
    Ui::grabIfAsked(&shell.window, QStringLiteral("close_release_failed"), 300);

    // They still wait: the next close asks about them.
    QTest::mouseClick(shell.closeControl(), Qt::LeftButton);
    // Fetched anew, as the earlier dialog has finished and its pointer must not be used again.
    QTRY_VERIFY((dialog = shell.dialog()));
    QVERIFY(Ui::visibleTexts(dialog).contains(
        QStringLiteral("还有 2 个号码正在等待验证码，关闭后将不再接收它们的验证码。")));
}

void TestCloseConfirmation::withoutWaitingNumbersTheWindowClosesAtOnce_data()
{
    QTest::addColumn<bool>("withArrivedSms");
    QTest::newRow("no number") << false;
    QTest::newRow("only numbers whose SMS came") << true;
}

void TestCloseConfirmation::withoutWaitingNumbersTheWindowClosesAtOnce()
{
    QFETCH(bool, withArrivedSms);
    Shell shell;
    if (withArrivedSms)
        rentWithArrivedSms(shell, 0);
    QTest::mouseClick(shell.closeControl(), Qt::LeftButton);
    // Checked without waiting: with no number waiting, the window has to be closed by the time the
    // click returns.
    QVERIFY(!shell.window.isVisible());
    // Searches for dialog objects directly, because dialogs() leaves out hidden and finished ones
    // and would miss a question that was created and dropped.
    QVERIFY(shell.window.findChildren<CloseConfirmDialog *>().isEmpty());
}

void TestCloseConfirmation::closesTheUserDidNotAskForAreNotHeld_data()
{
    QTest::addColumn<bool>("allWindows");
    QTest::newRow("the window's close()") << false;
    QTest::newRow("every window closed, as the application quitting does") << true;
}

// A number is waiting in both rows, so a question would be due if the user had asked. A close
// requested by code must go through at once and open none.
void TestCloseConfirmation::closesTheUserDidNotAskForAreNotHeld()
{
    QFETCH(bool, allWindows);
    Shell shell;
    QVERIFY(shell.rent(0));
    if (allWindows)
        QApplication::closeAllWindows();
    else
        QVERIFY(shell.window.close());
    // Covers both branches, as closeAllWindows() returns nothing that could be checked.
    QVERIFY(!shell.window.isVisible());
    QVERIFY(shell.window.findChildren<CloseConfirmDialog *>().isEmpty());
}

// All tests run in one process with one QApplication, which is why the window manager's window,
// the token and the clock have to be put back after each test.
QTEST_MAIN(TestCloseConfirmation)
#include "tst_close_confirmation.moc"
