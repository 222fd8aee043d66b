/*
 * Runs the recharge page inside a window against a sandbox server and checks what the user sees,
 * what is requested and what is logged. init() signs in, then installs a hand-driven clock and a
 * launcher that records addresses instead of opening a browser; cleanup() takes both out again. A
 * test usually scripts server answers first, then builds a PageWindow, whose page starts loading
 * records at once, and acts through its helpers while polling for results. Strips move only when
 * the test advances the clock, whereas the delays in scripted answers pass in real time. The JSON
 * builders at the top make the bodies for those answers.
 */
#include "platform/url_launcher.h"
#include "screens/recharge/amount_input.h"
#include "screens/recharge/payment_url_copy_dialog.h"
#include "screens/recharge/payment_warning_dialog.h"
#include "screens/recharge/quick_amount_button.h"
#include "screens/recharge/recharge_page.h"
#include "screens/recharge/recharge_record_row.h"
#include "screens/recharge/recharge_style.h"
#include "support/fake_openers.h"
#include "support/log_capture.h"
#include "support/sandbox_fixture.h"
#include "support/screen_reader.h"
#include "support/ui.h"
#include "utils/clock.h"
#include "utils/user_manager.h"
#include "widgets/common/custom_button.h"
#include "widgets/common/message_strip.h"
#include "widgets/common/pager_bar.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFontInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

using namespace std::chrono_literals;

namespace {

// The same two paths serve to script answers and to count requests, so a test that scripts kCost
// also counts the very requests that the script answers.
const char *kCost = "/api/v1/cost";
const char *kPay = "/api/v1/order/pay";
const QString kPayUrl = QStringLiteral("https://pay.example/p/PAY1");

// data goes in as raw JSON and msg without escaping, so data must be complete JSON text and msg
// must hold no quote or backslash. envelope("null") gives code 200, the default message and a data
// member that is null.
std::string envelope(const std::string &data, const std::string &msg = "查询成功")
{
    return R"({"code":200,"msg":")" + msg + R"(","data":)" + data + "}";
}

// The failure is stated in the body alone: the tests send it with HTTP status 200, so the page has
// to read code and cannot go by the transport status. There is no data member at all.
std::string refusal(const std::string &msg)
{
    return R"({"code":500,"msg":")" + msg + R"("})";
}

// One recharge record: the order number and status, then the members given (JSON text after a comma).
std::string record(const std::string &orderId, int status, const std::string &members = "")
{
    // The separating comma is added here, so callers pass members without a leading one.
    // record("A", 4) ends after the status; record("PAY1", 4, …) with an amount member puts a
    // comma and then the amount behind it.
    return R"({"orderId":")" + orderId + R"(","status":)" + std::to_string(status) +
           (members.empty() ? std::string() : "," + members) + "}";
}

// count is independent of how many records are passed, which lets a test claim 41 records while
// sending two. The body says pageIndex 1 whatever page was asked for, so a page that shows "第 2 页"
// after such an answer took the number from its own request.
std::string recordPage(int count, const std::vector<std::string> &records)
{
    std::string list;
    // The comma goes before each item except the first, which is recognised by the list still
    // being empty. No records give "list":[].
    for (const std::string &item : records)
        list += (list.empty() ? "" : ",") + item;
    return envelope(R"({"count":)" + std::to_string(count) + R"(,"pageIndex":1,"pageSize":20,"list":[)" + list + "]}");
}

// An order answer whose payment page is payUrl; "" leaves "payUrl" out.
std::string orderAnswer(const QString &payUrl)
{
    // An empty payUrl drops the member together with its leading comma, so the object still
    // parses: it then holds nothing but the order number.
    const std::string url = payUrl.isEmpty() ? std::string() : R"(,"payUrl":")" + payUrl.toStdString() + R"(")";
    return envelope(R"({"orderId":"PAY1")" + url + "}", "订单创建成功");
}

// The page alone in a window, as the home screen shows it.
struct PageWindow
{
    // Mutable because the const helpers hand &window to functions that take a non-const pointer.
    // The window owns the page through its layout; the QPointer owns nothing and turns null when
    // the page is deleted first, as aClosedPageShowsNothingLater does.
    mutable QWidget window;
    QPointer<RechargePage> page;

    PageWindow()
    {
        window.resize(1200, 740);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        // The page starts loading its records without being told to, so scripted answers, the
        // token and a LogCapture that should see the first load must be in place before a
        // PageWindow is built.
        page = new RechargePage();
        layout->addWidget(page);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

    bool listShown() const
    {
        // isVisibleTo asks whether the list would show if the window did. It therefore reports the
        // page's own choice between list, error and placeholder, whatever the window system does
        // with the window.
        auto *list = page->findChild<QScrollArea *>(QStringLiteral("rechargeRecordsList"));
        return list && list->isVisibleTo(&window);
    }

    // The record rows from top to bottom.
    QList<RechargeRecordRow *> rows() const
    {
        // findChildren gives no promise about screen position and also returns hidden rows, so the
        // hidden ones are skipped and the rest sorted by y. That y is relative to the row's
        // parent, which means the sort holds for rows that share one parent.
        QList<RechargeRecordRow *> shown;
        for (RechargeRecordRow *row : page->findChildren<RechargeRecordRow *>())
            if (row->isVisibleTo(&window))
                shown << row;
        std::sort(shown.begin(), shown.end(),
                  [](QWidget *a, QWidget *b) { return a->geometry().y() < b->geometry().y(); });
        return shown;
    }

    bool shows(const QString &text) const { return Ui::visibleTexts(&window).contains(text); }

    // The paging text, "" while the bar is hidden.
    QString pageText() const
    {
        auto *bar = page->findChild<PagerBar *>(QStringLiteral("rechargePagination"));
        return bar && bar->isVisibleTo(&window) ? bar->pageText() : QString();
    }

    QString errorText() const
    {
        // The empty string stands for a missing label as well as a hidden one, so waiting for a
        // non-empty result waits for the error view to show.
        auto *error = page->findChild<QLabel *>(QStringLiteral("rechargeErrorText"));
        return error && error->isVisibleTo(&window) ? error->text() : QString();
    }

    // Null means that no such button was found. Tests use that as an answer of its own: after an
    // empty list, button("重试") has to be null.
    QAbstractButton *button(const QString &name) const { return Ui::find<QAbstractButton>(page, name); }

    void click(const QString &name) const
    {
        // QVERIFY2 leaves click() before a null target reaches mouseClick, and names the button
        // that was looked for in the failure.
        QAbstractButton *target = button(name);
        QVERIFY2(target, qPrintable(name));
        QTest::mouseClick(target, Qt::LeftButton);
    }

    QuickAmountButton *quick(const QString &caption) const { return Ui::find<QuickAmountButton>(page, caption); }
    QList<QuickAmountButton *> quickButtons() const { return page->findChildren<QuickAmountButton *>(); }
    AmountInput *field() const { return page->findChild<AmountInput *>(); }
    CustomButton *payButton() const { return page->findChild<CustomButton *>(QStringLiteral("paymentButton")); }

    // Types text into the amount field, key by key.
    void type(const QString &text) const
    {
        // Nothing is cleared first, so the tests call this on an empty field. Every key is an edit
        // of its own and passes through the field's filter separately, which is why typing and
        // pasting the same text can end differently.
        field()->setFocus(Qt::MouseFocusReason);
        QTest::keyClicks(field(), text);
    }

    // Pastes text over the field's content: one edit.
    void paste(const QString &text) const
    {
        // The clipboard is shared by the whole process, so the text stays there after the test.
        // Selecting everything first makes the paste replace the old content instead of adding to
        // it.
        QGuiApplication::clipboard()->setText(text);
        field()->setFocus(Qt::MouseFocusReason);
        field()->selectAll();
        QTest::keySequence(field(), QKeySequence::Paste);
    }

    QString strip() const
    {
        // Looks the strip up from the window and not from the page, so it can still be asked after
        // the page has been deleted. No strip gives "".
        MessageStrip *strip = MessageStrip::current(&window);
        return strip ? strip->text() : QString();
    }

    // Needs a strip to be showing, since the result of current() is used without a null check. The
    // callers check strip() for a text first, and a failed check ends the test before it gets
    // here.
    MessageStrip::Kind stripKind() const { return MessageStrip::current(&window)->kind(); }

    // The open dialog of type T (one that is closing no longer counts).
    template <typename T> T *dialog() const
    {
        // Searches below the window and compares isFinished() because a dialog may remain visible
        // for a while after it has been answered. With that, waiting for a null result means
        // "answered or gone", not "fully faded out".
        for (T *dialog : window.findChildren<T *>())
            if (dialog->isVisible() && !dialog->isFinished())
                return dialog;
        return nullptr;
    }

    // Presses the pay button and waits for the reminder.
    PaymentWarningDialog *openReminder() const
    {
        // Failures come back as nullptr instead of through QVERIFY, which would leave only this
        // helper. The caller verifies the pointer, and so the test function itself stops before
        // using it.
        if (!payButton()->isEnabled())
            return nullptr;
        QTest::mouseClick(payButton(), Qt::LeftButton);
        if (!QTest::qWaitFor([this] { return dialog<PaymentWarningDialog>() != nullptr; }))
            return nullptr;
        return dialog<PaymentWarningDialog>();
    }
};

} // namespace

class TestRechargePage : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase() once, but init() and cleanup() around every test function and
    // every data row. Rows therefore share no token, clock or recorded launches, while the sandbox
    // object is kept and reset.
    void initTestCase();
    void init();
    void cleanup();

    // Records
    void theFirstPageShowsTheRecharges();
    // Qt Test pairs a slot with its _data twin by name and runs the slot once per row the twin
    // adds. Renaming one of the two without the other breaks that link without a compile error.
    void pagingFollowsTheCount_data();
    void pagingFollowsTheCount();
    void statusesShowTheirTextAndColour_data();
    void statusesShowTheirTextAndColour();
    void rowsShowTheRecordsFields_data();
    void rowsShowTheRecordsFields();
    void failedLoadsShowTheErrorView_data();
    void failedLoadsShowTheErrorView();
    void anEmptyListShowsThePlaceholder();
    void retryLoadsPageOneAndRefreshTheCurrentPage();
    void aPageThatComesAfterANewerLoadIsDropped();
    void withoutATokenTheRecordsAskToSignIn();

    // Choosing the amount
    void theFilterKeepsTheLeadingAmount_data();
    void theFilterKeepsTheLeadingAmount();
    void amountsOutsideTheBoundsCannotBePaid_data();
    void amountsOutsideTheBoundsCannotBePaid();
    void quickAmountsAndTheFieldChooseTogether();
    void theKeyboardFollowsTheVisualOrder();

    // Paying
    void theReminderDecidesBeforeAnythingIsSent_data();
    void theReminderDecidesBeforeAnythingIsSent();
    void aCreatedOrderOpensItsPageAndReloadsTheRecords();
    void theAmountIsSentWithADecimalPoint_data();
    void theAmountIsSentWithADecimalPoint();
    void theButtonWaitsWhileTheOrderIsCreated();
    void refusedOrdersShowTheServersMessage();
    void unreadableOrdersShowTheError();
    void addressesThatAreNoWebPagesAreOfferedForCopying_data();
    void addressesThatAreNoWebPagesAreOfferedForCopying();
    void launchFallsBackToThePlatformDefault_data();
    void launchFallsBackToThePlatformDefault();
    void theOpenersAnswerDecides_data();
    void theOpenersAnswerDecides();
    void aScreenReaderFollowsAPayment_data();
    void aScreenReaderFollowsAPayment();
    void theButtonReturnsBeforeTheRecordsReload();
    void aPageEmptiedMeanwhileStepsBack();
    void theCopyDialogPutsTheAddressOnTheClipboard();
    void theCopyDialogClosesWithoutCopying_data();
    void theCopyDialogClosesWithoutCopying();
    void withoutATokenTheReminderStillComesFirst();
    void aClosedPageShowsNothingLater_data();
    void aClosedPageShowsNothingLater();
    void validPaymentAddresses_data();
    void validPaymentAddresses();

private:
    // Counts run from the clearRequests() call in init(), so the sign-in made there is not among
    // them, and the first load of a page is request number 1 for kCost.
    std::vector<sandbox::RecordedRequest> requests(const char *method, const char *path) const
    {
        return _sandbox->server().requestsTo(method, path);
    }
    // The page number asked for by the latest records request, as text, or "" before the first
    // one. It tells what was requested, not what is on show; pageText() tells the latter.
    std::string lastRecordsPage() const
    {
        const auto list = requests("GET", kCost);
        return list.empty() ? std::string() : list.back().query.at("pageIndex");
    }
    // Goes to page target by the arrows, from page 1.
    void goToPage(PageWindow &page, int target);
    // Chooses amount in the field, confirms the reminder and waits until the order has been answered.
    void payConfirmed(PageWindow &page, const QString &amount);

    // Built once in initTestCase() and reset by init(), so what a test scripts or orders must not
    // be relied on by a later one.
    std::unique_ptr<SandboxFixture> _sandbox;
    // Clock holds a plain pointer to this object while it is installed, so it has to be
    // uninstalled before the object is destroyed or replaced.
    std::unique_ptr<ManualClock> _clock;
    // What the launcher was asked, and how its two modes answer.
    QList<QPair<QUrl, UrlLauncher::Mode>> _launched;
    // No value means that the launch succeeded; a string is the reason why it failed. A test sets
    // these before the order is confirmed, because the launcher reads them at the moment it is
    // called.
    std::optional<QString> _externalFailure;
    std::optional<QString> _platformFailure;
};

void TestRechargePage::initTestCase()
{
    _sandbox = std::make_unique<SandboxFixture>();
}

void TestRechargePage::init()
{
    // The token is taken after the reset, and the request list is cleared after signing in. With
    // the last two swapped, the sign-in would remain in the recorded requests.
    _sandbox->reset();
    const QString token = _sandbox->signIn();
    QVERIFY(!token.isEmpty());
    UserManager::currentToken = token;
    _sandbox->server().clearRequests();
    // Time for the strips now stands still until a test calls advance(). That allows checks one
    // millisecond either side of a limit without depending on how fast the machine is.
    _clock = std::make_unique<ManualClock>();
    Clock::setInstance(_clock.get());
    // Never a real browser.
    _launched.clear();
    _externalFailure.reset();
    _platformFailure.reset();
    // The lambda captures this, so the backend must be replaced before the test object goes;
    // cleanup() does so after each test.
    UrlLauncher::setBackend({.canLaunch = [](const QUrl &) { return true; },
                             .launch = {},
                             .launchIn =
                                 [this](const QUrl &url, UrlLauncher::Mode mode) {
                                     // The attempt is recorded before the answer is chosen, so
                                     // failed launches count as well: with _externalFailure set,
                                     // one order leaves two entries, first externalApplication and
                                     // then platformDefault.
                                     _launched.append({url, mode});
                                     return mode == UrlLauncher::Mode::externalApplication ? _externalFailure
                                                                                           : _platformFailure;
                                 }});
}

void TestRechargePage::cleanup()
{
    // By now the test function has returned and its local PageWindow is destroyed, so no page is
    // left using the clock. The clock is uninstalled first and destroyed second; the other way
    // round Clock would point at a dead object for a moment.
    UrlLauncher::setBackend({});
    UserManager::currentToken.reset();
    Clock::setInstance(nullptr);
    _clock.reset();
}

void TestRechargePage::goToPage(PageWindow &page, int target)
{
    // Starts at 2 because the page is assumed to be on page 1, so a target of 1 does nothing and a
    // target of 3 clicks twice. The arrow is used step by step since a page is reached only
    // through its neighbour here.
    for (int index = 2; index <= target; ++index) {
        // Taken before the click so that exactly one further request is expected: after the first
        // load it is 1, and the click must bring it to 2.
        const auto before = requests("GET", kCost).size();
        QTRY_VERIFY(page.button(QStringLiteral("下一页")) && page.button(QStringLiteral("下一页"))->isEnabled());
        page.click(QStringLiteral("下一页"));
        QTRY_COMPARE(requests("GET", kCost).size(), before + 1);
        QCOMPARE(lastRecordsPage(), std::to_string(index));
        // The request alone is not enough to go on. Waiting for the new page text makes sure that
        // the answer has been applied before the next click or the caller's checks.
        QTRY_VERIFY(page.pageText().startsWith(QStringLiteral("第 %1 页").arg(index)));
    }
}

void TestRechargePage::payConfirmed(PageWindow &page, const QString &amount)
{
    // Any of the three end states will do: rows, error or placeholder. The point is that the first
    // load is over, so its answer cannot be confused with the reload that follows the order.
    QTRY_VERIFY(page.listShown() || !page.errorText().isEmpty() || page.shows(QStringLiteral("暂无充值记录")));
    page.type(amount);
    PaymentWarningDialog *reminder = page.openReminder();
    // A failure here returns from payConfirmed() alone, before a null reminder is used; the
    // calling test is marked as failed but continues with its next line.
    QVERIFY(reminder);
    QTest::mouseClick(reminder->confirmButton(), Qt::LeftButton);
    // The button waits from before the request goes out until the order has been dealt with.
    QTRY_COMPARE(requests("POST", kPay).size(), 1u);
    // The two waits depend on their order. Before the request is seen, isLoading() could be false
    // simply because nothing has begun; after it, false can only mean that the order has been
    // dealt with. The wait for one POST also limits this helper to the first order of a test.
    QTRY_VERIFY(!page.payButton()->isLoading());
}

// ---------------------------------------------------------------------------------------------
// Records

void TestRechargePage::theFirstPageShowsTheRecharges()
{
    // The demo user has 24 recharges of every status.
    LogCapture log;
    // Built after the LogCapture, because the line about starting to load page 1 is written by the
    // load that the new page begins.
    PageWindow page;
    QTRY_VERIFY(page.listShown());
    QCOMPARE(QString::fromStdString(requests("GET", kCost).at(0).target),
             QStringLiteral("/api/v1/cost?pageIndex=1&pageSize=20&type=1"));
    // The 24 seeded recharges at 20 per page fill page 1 and leave four for page 2, which gives
    // the two pages in the text below and the row count checked at the end.
    QCOMPARE(page.rows().size(), 20);
    QCOMPARE(page.pageText(), QStringLiteral("第 1 页，共 2 页"));
    for (const QString &text :
         {QStringLiteral("账户充值"), QStringLiteral("快速选择金额"), QStringLiteral("自定义金额"),
          QStringLiteral("最低充值：¥10，最高充值：¥10000"), QStringLiteral("充值记录")})
        QVERIFY2(page.shows(text), qPrintable(text));
    QCOMPARE(page.field()->placeholderText(), QStringLiteral("请输入充值金额（10-10000）"));
    QCOMPARE(page.payButton()->text(), QStringLiteral("立即支付"));
    QVERIFY(!page.payButton()->isEnabled());
    // These lines are compared in full, marks and counts included, so rewording a log message in
    // the page means changing it here too.
    QVERIFY(log.contains(QStringLiteral("[RECHARGE_RECORDS] 开始获取充值记录列表: page=1")));
    QVERIFY(log.contains(QStringLiteral("[RECHARGE_RECORDS] ✅ 充值记录列表加载成功: 20条")));

    // Every status of the seed is on the first page, with and without a time.
    QSet<QString> statuses;
    bool withTime = false;
    bool withoutTime = false;
    for (RechargeRecordRow *row : page.rows()) {
        statuses << row->statusChip()->text();
        // The time is the last text in a row, the order that rowsShowTheRecordsFields pins down. A
        // "-" there stands for a record without a time, and the conditional picks which of the two
        // flags to set.
        const QString time = Ui::visibleTexts(row).constLast();
        (time == QStringLiteral("-") ? withoutTime : withTime) = true;
    }
    // Comparing sets ignores how often a status occurs but demands exactly these four, so an
    // unexpected fifth text such as "未知状态" fails as well.
    QCOMPARE(statuses, (QSet<QString>{QStringLiteral("未完成充值"), QStringLiteral("已完成充值"),
                                      QStringLiteral("充值失败"), QStringLiteral("订单超时")}));
    QVERIFY(withTime && withoutTime);

    // Named for assistive technology: rows by their content, the icon buttons by their action.
    RechargeRecordRow *first = page.rows()[0];
    const QStringList texts = Ui::visibleTexts(first);
    for (const QString &text : texts)
        QVERIFY2(first->accessibleName().contains(text), qPrintable(first->accessibleName()));
    // The larger amounts are looked up as ¥1000 and ¥5000 although their captions read ¥1k and
    // ¥5k: the name given to assistive technology carries the full number.
    for (const QString &name : {QStringLiteral("刷新"), QStringLiteral("上一页"), QStringLiteral("下一页"),
                                QStringLiteral("¥10"), QStringLiteral("¥1000"), QStringLiteral("¥5000")})
        QVERIFY2(page.button(name), qPrintable(name));
    QCOMPARE(page.field()->accessibleName(), QStringLiteral("自定义金额"));
    QCOMPARE(page.button(QStringLiteral("刷新"))->toolTip(), QStringLiteral("刷新"));

    // The second page holds the last four.
    goToPage(page, 2);
    QCOMPARE(page.rows().size(), 4);
    Ui::grabIfAsked(&page.window, QStringLiteral("recharge-page"), 300);
}

void TestRechargePage::pagingFollowsTheCount_data()
{
    // The number of pages is count divided by 20, rounded up: 20 gives 1, 21 gives 2, 41 gives 3.
    // With a single page the bar is hidden.
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("goTo");
    QTest::addColumn<QString>("text"); // "" when the bar is hidden
    QTest::addColumn<bool>("previous");
    QTest::addColumn<bool>("next");
    QTest::newRow("20: one page") << 20 << 1 << "" << false << false;
    // A count of 0 next to two actual rows must still show the rows; only the bar disappears.
    QTest::newRow("0 with rows") << 0 << 1 << "" << false << false;
    QTest::newRow("21, first page") << 21 << 1 << "第 1 页，共 2 页" << false << true;
    QTest::newRow("21, last page") << 21 << 2 << "第 2 页，共 2 页" << true << false;
    QTest::newRow("41, middle page") << 41 << 2 << "第 2 页，共 3 页" << true << true;
}

void TestRechargePage::pagingFollowsTheCount()
{
    QFETCH(int, count);
    QFETCH(int, goTo);
    QFETCH(QString, text);
    QFETCH(bool, previous);
    QFETCH(bool, next);
    // This answer serves every records request of the test, so each page delivers the same two
    // rows. What differs between pages is the paging text and the arrows, and these are what is
    // checked.
    _sandbox->answer("GET", kCost, 200, recordPage(count, {record("A", 4), record("B", 3)}));
    PageWindow page;
    QTRY_VERIFY(page.listShown());
    goToPage(page, goTo);
    QCOMPARE(page.pageText(), text);
    if (text.isEmpty())
        return;
    QCOMPARE(page.button(QStringLiteral("上一页"))->isEnabled(), previous);
    QCOMPARE(page.button(QStringLiteral("下一页"))->isEnabled(), next);
    if (previous) {
        page.click(QStringLiteral("上一页"));
        // Reaching page goTo has taken goTo requests, the first load and goTo - 1 clicks, and the
        // step back adds one. For goTo 2 that makes 3.
        QTRY_COMPARE(requests("GET", kCost).size(), size_t(goTo + 1));
        QCOMPARE(lastRecordsPage(), std::to_string(goTo - 1));
        // The first four characters are "第", a blank, the digit and a blank, so the comparison
        // works for page numbers of one digit.
        QTRY_COMPARE(page.pageText().left(4), QStringLiteral("第 %1 ").arg(goTo - 1));
    }
}

void TestRechargePage::statusesShowTheirTextAndColour_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text");
    // The chip's text and the badge's icon use different shades for the statuses 3, 4 and 5, hence
    // two columns. The values 0 and 7 lie on either side of the known range and share the grey of
    // a timed-out order.
    QTest::addColumn<QString>("colour");     // the chip's text
    QTest::addColumn<QString>("iconColour"); // the badge's icon
    QTest::newRow("3 pending") << 3 << "未完成充值"
                               << "#c2410c"
                               << "#f97316";
    QTest::newRow("4 done") << 4 << "已完成充值"
                            << "#047857"
                            << "#10b981";
    QTest::newRow("5 failed") << 5 << "充值失败"
                              << "#dc2626"
                              << "#ef4444";
    QTest::newRow("6 timed out") << 6 << "订单超时"
                                 << "#6b7280"
                                 << "#6b7280";
    QTest::newRow("0 unknown") << 0 << "未知状态"
                               << "#6b7280"
                               << "#6b7280";
    QTest::newRow("7 unknown") << 7 << "未知状态"
                               << "#6b7280"
                               << "#6b7280";
}

void TestRechargePage::statusesShowTheirTextAndColour()
{
    QFETCH(int, status);
    QFETCH(QString, text);
    QFETCH(QString, colour);
    QFETCH(QString, iconColour);
    _sandbox->answer("GET", kCost, 200, recordPage(1, {record("PAY1", status, R"("amount":100)")}));
    PageWindow page;
    // Waiting for one row rather than for the list makes rows()[0] valid on the next line.
    QTRY_COMPARE(page.rows().size(), 1);
    RechargeRecordRow *row = page.rows()[0];
    QCOMPARE(row->statusChip()->text(), text);
    QCOMPARE(row->statusChip()->textColour().name(), colour);
    QVERIFY(row->accessibleName().contains(text));
    // The badge's icon is drawn in the status colour.
    auto *badge = row->findChild<QWidget *>(QStringLiteral("rechargeStatusBadge"));
    QVERIFY(badge);
    const QImage image = badge->grab().toImage();
    const QColor expected(iconColour);
    // The icon's edges blend with the background, so pixels are counted by closeness: the three
    // channel differences must add up to less than 30. For #f97316 (249, 115, 22), a pixel of
    // (244, 120, 30) differs by 5 + 5 + 8 = 18 and counts. More than ten such pixels are needed,
    // so a few chance matches do not pass.
    int inColour = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (qAbs(pixel.red() - expected.red()) + qAbs(pixel.green() - expected.green()) +
                    qAbs(pixel.blue() - expected.blue()) <
                30)
                ++inColour;
        }
    QVERIFY2(inColour > 10, qPrintable(QString::number(inColour)));
}

void TestRechargePage::rowsShowTheRecordsFields_data()
{
    QTest::addColumn<QString>("members");
    QTest::addColumn<QStringList>("texts");
    // Builds the complete list of texts in the order in which the row shows them; amount and time
    // are the parts that vary between the data rows.
    const auto texts = [](const char *amount, const char *time) {
        return QStringList{QString::fromUtf8(amount), QStringLiteral("已完成充值"), QStringLiteral("USDT-TRC20"),
                           QStringLiteral("订单号: PAY1"), QString::fromUtf8(time)};
    };
    QTest::newRow("seconds dropped") << R"("amount":100,"deductionTime":"2024-03-05 08:07:09")"
                                     << texts("¥100.00", "2024-03-05 08:07");
    // The time is converted to UTC before it is cut to minutes: 06:07:09 at +08:00 is 22:07:09 on
    // the day before, so the date changes too.
    QTest::newRow("zone: UTC fields") << R"("amount":88.5,"deductionTime":"2024-03-05T06:07:09+08:00")"
                                      << texts("¥88.50", "2024-03-04 22:07");
    QTest::newRow("empty time") << R"("amount":10,"deductionTime":"")" << texts("¥10.00", "-");
    QTest::newRow("absent time") << R"("amount":10)" << texts("¥10.00", "-");
    // An unreadable time is shown as it came instead of being replaced by "-". The amount is
    // rounded for display, 12.345 to 12.35, whereas the input filter cuts the same digits to
    // 12.34.
    QTest::newRow("a word") << R"("amount":12.345,"deductionTime":"yesterday")" << texts("¥12.35", "yesterday");
}

void TestRechargePage::rowsShowTheRecordsFields()
{
    QFETCH(QString, members);
    QFETCH(QStringList, texts);
    // The source member ends in a comma of its own, so members must never be empty here or the
    // record would not be valid JSON.
    _sandbox->answer("GET", kCost, 200,
                     recordPage(1, {record("PAY1", 4, R"("source":"USDT-TRC20",)" + members.toStdString())}));
    PageWindow page;
    QTRY_COMPARE(page.rows().size(), 1);
    // The whole list is compared, so a text added to the row, dropped from it or moved fails this
    // check.
    QCOMPARE(Ui::visibleTexts(page.rows()[0]), texts);
    Ui::grabIfAsked(&page.window, QStringLiteral("recharge-row"), 300);
}

void TestRechargePage::failedLoadsShowTheErrorView_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("shown"); // ending in ": " when the conversion's words follow
    QTest::addColumn<QString>("logged");
    // A code of 200 is not enough for a successful load: without data, or with data null, the
    // server's message is shown as an error even when it reads like a success.
    QTest::newRow("success without data") << R"({"code":200,"msg":"请求成功"})"
                                          << "请求成功"
                                          << "[RECHARGE_RECORDS] 获取充值记录列表失败: 请求成功";
    QTest::newRow("data null") << R"({"code":200,"msg":"暂无","data":null})"
                               << "暂无"
                               << "[RECHARGE_RECORDS] 获取充值记录列表失败: 暂无";
    QTest::newRow("refused") << QString::fromStdString(refusal("服务器繁忙")) << "服务器繁忙"
                             << "[RECHARGE_RECORDS] 获取充值记录列表失败: 服务器繁忙";
    // The envelope is sound in this row and the next; the conversion of the content fails. Such
    // errors get a prefix of their own and a different log line from refusals by the server.
    QTest::newRow("amount as text") << QString::fromStdString(recordPage(1, {record("PAY1", 4, R"("amount":"100")")}))
                                    << "加载失败: "
                                    << "[RECHARGE_RECORDS] 加载充值记录列表异常: ";
    QTest::newRow("list not an array") << QString::fromStdString(envelope(R"({"count":1,"list":{}})")) << "加载失败: "
                                       << "[RECHARGE_RECORDS] 加载充值记录列表异常: ";
}

void TestRechargePage::failedLoadsShowTheErrorView()
{
    QFETCH(QString, body);
    QFETCH(QString, shown);
    QFETCH(QString, logged);
    _sandbox->answer("GET", kCost, 200, body.toStdString());
    LogCapture log;
    PageWindow page;
    QTRY_VERIFY(!page.errorText().isEmpty());
    // The words after the prefix come from the conversion and are not pinned down. It is only
    // required that something follows, and that the failure is logged exactly once.
    if (shown.endsWith(QStringLiteral(": "))) {
        QVERIFY2(page.errorText().startsWith(shown) && page.errorText().size() > shown.size(),
                 qPrintable(page.errorText()));
        QCOMPARE(log.startingWith(logged).size(), 1);
    } else {
        QCOMPARE(page.errorText(), shown);
        QVERIFY(log.contains(logged));
    }
    QVERIFY(page.button(QStringLiteral("重试")));
    QVERIFY(!page.listShown());
    Ui::grabIfAsked(&page.window, QStringLiteral("recharge-error"), 300);
}

void TestRechargePage::anEmptyListShowsThePlaceholder()
{
    _sandbox->answer("GET", kCost, 200, recordPage(0, {}));
    PageWindow page;
    // An empty list is a successful load: it has a placeholder of its own, and the missing retry
    // button tells it apart from the error view.
    QTRY_VERIFY(page.shows(QStringLiteral("暂无充值记录")));
    QVERIFY(!page.listShown());
    QVERIFY(!page.button(QStringLiteral("重试")));
    QVERIFY(page.pageText().isEmpty());
    Ui::grabIfAsked(&page.window, QStringLiteral("recharge-empty"), 300);
}

void TestRechargePage::retryLoadsPageOneAndRefreshTheCurrentPage()
{
    PageWindow page;
    QTRY_VERIFY(page.listShown());
    goToPage(page, 2);
    QCOMPARE(page.rows().size(), 4);

    page.click(QStringLiteral("刷新"));
    // Request 1 was the first load, 2 the step to page 2, and this refresh is 3. It must ask for
    // page 2 again instead of starting over.
    QTRY_COMPARE(requests("GET", kCost).size(), 3u);
    QCOMPARE(lastRecordsPage(), std::string("2"));
    QTRY_COMPARE(page.pageText(), QStringLiteral("第 2 页，共 2 页"));

    // A failed refresh shows the error; the retry goes back to the first page.
    _sandbox->script("GET", kCost, 1, {.status = 200, .body = refusal("服务器繁忙")});
    // The scripted refusal is used up by this one request, number 4, so the retry below meets the
    // sandbox's normal records again.
    page.click(QStringLiteral("刷新"));
    QTRY_COMPARE(page.errorText(), QStringLiteral("服务器繁忙"));
    QCOMPARE(lastRecordsPage(), std::string("2"));
    QVERIFY(!page.listShown());
    page.click(QStringLiteral("重试"));
    // The retry is request 5 and asks for page 1, although the refresh that failed was for page 2.
    QTRY_COMPARE(requests("GET", kCost).size(), 5u);
    QCOMPARE(lastRecordsPage(), std::string("1"));
    QTRY_COMPARE(page.pageText(), QStringLiteral("第 1 页，共 2 页"));
    QCOMPARE(page.rows().size(), 20);
}

void TestRechargePage::aPageThatComesAfterANewerLoadIsDropped()
{
    PageWindow page;
    QTRY_VERIFY(page.listShown());
    // The second page is slow; the refresh, sent after it, of the page on show is not.
    _sandbox->script("GET", kCost, 1, {.status = 200, .body = recordPage(24, {record("LATE", 4)}), .delay = 800ms});
    page.click(QStringLiteral("下一页"));
    // The refresh may be clicked only after the slow request is out. Otherwise the refresh could
    // take the delayed answer, and the order that is being tested would be lost.
    QTRY_COMPARE(requests("GET", kCost).size(), 2u);
    page.click(QStringLiteral("刷新"));
    QTRY_COMPARE(requests("GET", kCost).size(), 3u);
    // The refresh asks for page 1 because page 2 has not arrived: the current page changes with an
    // answer, not with the click on the arrow.
    QCOMPARE(lastRecordsPage(), std::string("1"));
    QTRY_VERIFY(page.listShown());
    QCOMPARE(page.pageText(), QStringLiteral("第 1 页，共 2 页"));
    // The second page's answer comes last and changes nothing.
    QTest::qWait(1200);
    // The wait of 1200 ms outlasts the 800 ms delay, so the late answer has come in by now. Had it
    // been applied, the text would name page 2 and the single row LATE would have replaced the 20
    // rows.
    QCOMPARE(page.pageText(), QStringLiteral("第 1 页，共 2 页"));
    QCOMPARE(page.rows().size(), 20);
    QVERIFY(!page.shows(QStringLiteral("订单号: LATE")));
}

void TestRechargePage::withoutATokenTheRecordsAskToSignIn()
{
    UserManager::currentToken.reset();
    PageWindow page;
    QTRY_COMPARE(page.errorText(), QStringLiteral("用户未登录，请重新登录"));
    // The missing token is noticed before anything is sent, so the message comes from the page
    // itself and not from a refusal by the server.
    QCOMPARE(requests("GET", kCost).size(), 0u);

    // Signed in again, the retry loads the records.
    UserManager::currentToken = _sandbox->signIn();
    page.click(QStringLiteral("重试"));
    QTRY_VERIFY(page.listShown());
    QCOMPARE(requests("GET", kCost).size(), 1u);
}

// ---------------------------------------------------------------------------------------------
// Choosing the amount

void TestRechargePage::theFilterKeepsTheLeadingAmount_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("pasted"); // one edit; otherwise typed key by key
    QTest::addColumn<QString>("kept");
    QTest::addColumn<QString>("caption");
    // The third decimal is cut, not rounded, whether it is typed or pasted.
    QTest::newRow("typed 12.345") << "12.345" << false << "12.34"
                                  << "立即支付 ¥12.34";
    QTest::newRow("pasted 12.345") << "12.345" << true << "12.34"
                                   << "立即支付 ¥12.34";
    QTest::newRow("typed abc") << "abc" << false << ""
                               << "立即支付";
    QTest::newRow("pasted abc") << "abc" << true << ""
                                << "立即支付";
    QTest::newRow("pasted .5") << ".5" << true << ""
                               << "立即支付";
    // Key by key the point alone is dropped first; the 5 that follows is a text of its own.
    QTest::newRow("typed .5") << ".5" << false << "5"
                              << "立即支付";
    QTest::newRow("pasted 100abc") << "100abc" << true << "100"
                                   << "立即支付 ¥100.00";
    // Typed, the text grows to "1.2", the second point is dropped, and the 3 then lands behind the
    // 2 as a second decimal: "1.23". That is below the minimum of 10, so the caption shows no
    // amount.
    QTest::newRow("typed 1.2.3") << "1.2.3" << false << "1.23"
                                 << "立即支付";
    // Pasted, the text is judged as a whole: the longest amount at its start is kept, "20.5", and
    // everything from the second point on is discarded. Typed key by key, the 1 would have been
    // kept, as in the row above.
    QTest::newRow("pasted 20.5.1") << "20.5.1" << true << "20.5"
                                   << "立即支付 ¥20.50";
    QTest::newRow("pasted with a blank") << "50 0" << true << "50"
                                         << "立即支付 ¥50.00";
    // These characters are digits in Unicode but not the ASCII ones, and the filter accepts ASCII
    // digits alone.
    QTest::newRow("full-width digits") << "１００" << true << ""
                                       << "立即支付";
}

void TestRechargePage::theFilterKeepsTheLeadingAmount()
{
    QFETCH(QString, input);
    QFETCH(bool, pasted);
    QFETCH(QString, kept);
    QFETCH(QString, caption);
    PageWindow page;
    if (pasted)
        page.paste(input);
    else
        page.type(input);
    QCOMPARE(page.field()->text(), kept);
    QCOMPARE(page.payButton()->text(), caption);
    // The caption carries an amount exactly when the button can be pressed, so the enabled state
    // is derived from the caption and needs no column.
    QCOMPARE(page.payButton()->isEnabled(), caption != QStringLiteral("立即支付"));
}

void TestRechargePage::amountsOutsideTheBoundsCannotBePaid_data()
{
    // Both bounds are included: 10 and 10000 can be paid, while 9.99 and 10000.01, one cent beyond
    // them, cannot.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("9.99") << "9.99"
                          << "立即支付" << false;
    QTest::newRow("10") << "10"
                        << "立即支付 ¥10.00" << true;
    QTest::newRow("10.5") << "10.5"
                          << "立即支付 ¥10.50" << true;
    QTest::newRow("10000") << "10000"
                           << "立即支付 ¥10000.00" << true;
    QTest::newRow("10000.01") << "10000.01"
                              << "立即支付" << false;
    QTest::newRow("0") << "0"
                       << "立即支付" << false;
    // The point stays in the field while the user is still typing, and "10." already counts as 10.
    QTest::newRow("a trailing point") << "10."
                                      << "立即支付 ¥10.00" << true;
}

void TestRechargePage::amountsOutsideTheBoundsCannotBePaid()
{
    QFETCH(QString, typed);
    QFETCH(QString, caption);
    QFETCH(bool, enabled);
    PageWindow page;
    QTRY_VERIFY(page.listShown());
    page.type(typed);
    QCOMPARE(page.payButton()->text(), caption);
    QCOMPARE(page.payButton()->isEnabled(), enabled);
    // A disabled button opens nothing.
    QTest::mouseClick(page.payButton(), Qt::LeftButton);
    // Compared without waiting, so for a valid amount the reminder has to exist as soon as the
    // click returns. For an invalid one the click must have had no effect.
    QCOMPARE(page.dialog<PaymentWarningDialog>() != nullptr, enabled);
    if (auto *reminder = page.dialog<PaymentWarningDialog>())
        QTest::mouseClick(reminder->cancelButton(), Qt::LeftButton);
    QTRY_VERIFY(!page.dialog<PaymentWarningDialog>());

    // Erased again, nothing is chosen.
    page.field()->selectAll();
    QTest::keyClick(page.field(), Qt::Key_Backspace);
    QCOMPARE(page.payButton()->text(), QStringLiteral("立即支付"));
    QVERIFY(!page.payButton()->isEnabled());
}

void TestRechargePage::quickAmountsAndTheFieldChooseTogether()
{
    PageWindow page;
    // Two rows of three equally wide buttons, 50 px high.
    QStringList captions;
    // The captions are compared in the order findChildren returns them, and the index checks below
    // rest on the same order: 0 to 2 are the upper row, 3 to 5 the lower one.
    for (QuickAmountButton *button : page.quickButtons())
        captions << button->text();
    QCOMPARE(captions, (QStringList{QStringLiteral("¥10"), QStringLiteral("¥50"), QStringLiteral("¥100"),
                                    QStringLiteral("¥500"), QStringLiteral("¥1k"), QStringLiteral("¥5k")}));
    const auto buttons = page.quickButtons();
    for (int index = 0; index < buttons.size(); ++index) {
        QCOMPARE(buttons[index]->height(), 50);
        // Equal shares; the grid hands out the odd pixel.
        QVERIFY(qAbs(buttons[index]->width() - buttons[0]->width()) <= 1);
        // Compares each button with the first one of its own row: index 2 with button 0, index 4
        // with button 3. The check after the loop then makes sure that the second row really lies
        // lower.
        QCOMPARE(buttons[index]->y(), buttons[index < 3 ? 0 : 3]->y());
    }
    QVERIFY(buttons[3]->y() > buttons[0]->y());
    // Collects every selected button instead of the first one found, so two buttons selected at
    // once would show up as a list of two.
    const auto selected = [&page] {
        QStringList chosen;
        for (QuickAmountButton *button : page.quickButtons())
            if (button->isSelected())
                chosen << button->text();
        return chosen;
    };

    // A typed amount that equals a quick amount selects its button.
    page.type(QStringLiteral("100"));
    QCOMPARE(selected(), QStringList{QStringLiteral("¥100")});
    QCOMPARE(page.payButton()->text(), QStringLiteral("立即支付 ¥100.00"));
    Ui::grabIfAsked(&page.window, QStringLiteral("recharge-typed-100"), 300);

    // A quick amount empties the field.
    QTest::mouseClick(page.quick(QStringLiteral("¥500")), Qt::LeftButton);
    QCOMPARE(page.field()->text(), QString());
    QCOMPARE(selected(), QStringList{QStringLiteral("¥500")});
    QCOMPARE(page.payButton()->text(), QStringLiteral("立即支付 ¥500.00"));
    QVERIFY(page.payButton()->isEnabled());

    // Clicked again it stays chosen; thousands are paid in full.
    QTest::mouseClick(page.quick(QStringLiteral("¥500")), Qt::LeftButton);
    QCOMPARE(selected(), QStringList{QStringLiteral("¥500")});
    QTest::mouseClick(page.quick(QStringLiteral("¥1k")), Qt::LeftButton);
    QCOMPARE(selected(), QStringList{QStringLiteral("¥1k")});
    QCOMPARE(page.payButton()->text(), QStringLiteral("立即支付 ¥1000.00"));

    // Typing another amount leaves no button chosen.
    page.type(QStringLiteral("88"));
    QCOMPARE(selected(), QStringList());
    QCOMPARE(page.payButton()->text(), QStringLiteral("立即支付 ¥88.00"));

    // Assistive technology offers the checkable amounts "Toggle": it chooses as a click does,
    // also on the amount already chosen.
    const auto toggle = [](QWidget *button) {
        // Goes through the accessibility interface alone, without mouse or key events. The checks
        // return from the lambda before a null interface is used.
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(button);
        QVERIFY(accessible && accessible->actionInterface());
        QVERIFY(accessible->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
        accessible->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    };
    // The second pass is the one that matters: a plain checkable button would be switched off by
    // toggling it again, whereas an amount has to remain chosen.
    for (int time = 1; time <= 2; ++time) {
        toggle(page.quick(QStringLiteral("¥50")));
        QCOMPARE(selected(), QStringList{QStringLiteral("¥50")});
        QCOMPARE(page.field()->text(), QString());
        QCOMPARE(page.payButton()->text(), QStringLiteral("立即支付 ¥50.00"));
        QVERIFY(page.payButton()->isEnabled());
    }
}

void TestRechargePage::theKeyboardFollowsTheVisualOrder()
{
    PageWindow page;
    QTRY_VERIFY(page.listShown());
    const auto buttons = page.quickButtons();
    // The six amounts in creation order and then the field: seven stops, so six presses of Tab
    // lead from the first to the last.
    QList<QWidget *> expected;
    for (QuickAmountButton *button : buttons)
        expected << button;
    expected << page.field();

    // Tab goes through the amounts row by row, then to the field; the disabled pay button is skipped.
    buttons[0]->setFocus(Qt::TabFocusReason);
    QList<QWidget *> visited{QApplication::focusWidget()};
    for (int step = 1; step < expected.size(); ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget();
    }
    QCOMPARE(visited, expected);
    for (int index = 1; index < expected.size(); ++index) {
        // Positions are mapped to the window because the buttons and the field need not share a
        // parent. Each stop must lie lower than the one before it, or at the same height and
        // further right.
        const QPoint before = expected[index - 1]->mapTo(&page.window, QPoint());
        const QPoint here = expected[index]->mapTo(&page.window, QPoint());
        QVERIFY(here.y() > before.y() || (here.y() == before.y() && here.x() > before.x()));
    }
    QTest::keyClick(page.field(), Qt::Key_Tab);
    // Nothing is chosen yet, so the pay button is disabled and cannot take the focus. Once an
    // amount has been typed, the same Tab press below must land on it.
    QVERIFY(QApplication::focusWidget() != page.payButton());

    // With an amount chosen the pay button follows the field; Shift+Tab goes back.
    page.type(QStringLiteral("100"));
    QTest::keyClick(page.field(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), page.payButton());
    QTest::keyClick(page.payButton(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), page.field());
    QTest::keyClick(page.field(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), buttons[5]);

    // Space chooses an amount; Space on the pay button opens the reminder, whose 取消 has the focus.
    QTest::keyClick(buttons[5], Qt::Key_Space);
    QCOMPARE(page.payButton()->text(), QStringLiteral("立即支付 ¥5000.00"));
    page.payButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(page.payButton(), Qt::Key_Space);
    QTRY_VERIFY(page.dialog<PaymentWarningDialog>());
    PaymentWarningDialog *reminder = page.dialog<PaymentWarningDialog>();
    // With the focus on 取消, a second press of Space right after the first declines the payment
    // instead of confirming it, and the check at the end finds that no order was sent.
    QTRY_COMPARE(QApplication::focusWidget(), reminder->cancelButton());
    QTest::keyClick(reminder->cancelButton(), Qt::Key_Space);
    QTRY_VERIFY(!page.dialog<PaymentWarningDialog>());
    QCOMPARE(requests("POST", kPay).size(), 0u);
}

// ---------------------------------------------------------------------------------------------
// Paying

void TestRechargePage::theReminderDecidesBeforeAnythingIsSent_data()
{
    QTest::addColumn<QString>("before"); // what is tried before 取消: nothing, Escape, a click outside
    QTest::newRow("取消") << "";
    QTest::newRow("Escape first") << "escape";
    QTest::newRow("click outside first") << "outside";
}

void TestRechargePage::theReminderDecidesBeforeAnythingIsSent()
{
    QFETCH(QString, before);
    PageWindow page;
    QTRY_VERIFY(page.listShown());
    page.type(QStringLiteral("100"));
    PaymentWarningDialog *reminder = page.openReminder();
    QVERIFY(reminder);
    // The button captions are not part of this list; the confirming button's text is compared
    // separately below.
    QCOMPARE(Ui::visibleTexts(reminder),
             (QStringList{QStringLiteral("支付提醒"), QStringLiteral("充值金额：¥100.00"), QStringLiteral("重要提醒："),
                          QStringLiteral("• 本系统仅支持 USDT 充值"),
                          QStringLiteral("• 请按照支付页面中的 USDT 实际展示金额进行转账"),
                          QStringLiteral("• 转账金额不一致可能导致无法到账"),
                          QStringLiteral("• 请确保在有效期内完成支付")}));
    QCOMPARE(reminder->panelGeometry().width(), 400);
    auto *mismatch = reminder->findChild<QLabel *>(QStringLiteral("paymentWarningMismatch"));
    QCOMPARE(mismatch->palette().color(QPalette::WindowText).name(), QStringLiteral("#dc2626"));
    QCOMPARE(reminder->confirmButton()->text(), QStringLiteral("我已知晓，继续支付"));
    // The later steps need the panel at rest: the picture shows it in its final place, and the
    // point (5, 5) lies in the dialog's area beside the panel.
    QTRY_VERIFY(!reminder->isOpening());
    Ui::grabIfAsked(&page.window, QStringLiteral("recharge-reminder"), 300);

    // Neither Escape nor a click outside closes it.
    if (before == QStringLiteral("escape"))
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    else if (before == QStringLiteral("outside"))
        QTest::mouseClick(reminder, Qt::LeftButton, {}, QPoint(5, 5));
    // dialog() skips a dialog that has been answered, so getting the same pointer back shows that
    // the attempt did not close it.
    QCOMPARE(page.dialog<PaymentWarningDialog>(), reminder);

    QTest::mouseClick(reminder->cancelButton(), Qt::LeftButton);
    QTRY_VERIFY(!page.dialog<PaymentWarningDialog>());
    QVERIFY(page.strip().isEmpty());
    QCOMPARE(page.payButton()->text(), QStringLiteral("立即支付 ¥100.00"));
    QVERIFY(page.payButton()->isEnabled());
    // A refresh after it: the only requests are the two loads.
    page.click(QStringLiteral("刷新"));
    QTRY_COMPARE(requests("GET", kCost).size(), 2u);
    QTRY_VERIFY(page.listShown());
    // The refresh serves as a marker. A later request has been sent and answered by now, so an
    // order triggered by cancelling would have had time to appear in the count.
    QCOMPARE(requests("POST", kPay).size(), 0u);
    QVERIFY(_launched.isEmpty());
}

void TestRechargePage::aCreatedOrderOpensItsPageAndReloadsTheRecords()
{
    LogCapture log;
    PageWindow page;
    payConfirmed(page, QStringLiteral("100"));

    const auto orders = requests("POST", kPay);
    QCOMPARE(orders.size(), 1u);
    // Compared as text, since parsing would make 100 and 100.0 equal.
    QCOMPARE(QString::fromStdString(orders[0].body), QStringLiteral(R"({"amount":100.0})"));
    // The sandbox's own order: its payment page opens in the browser.
    QCOMPARE(_launched.size(), 1);
    const QUrl payUrl = _launched[0].first;
    QCOMPARE(_launched[0].second, UrlLauncher::Mode::externalApplication);
    QVERIFY(payUrl.toString().startsWith(_sandbox->baseUrl() + QStringLiteral("/pay/PAY")));
    // The order number is the last section of the address path, taken from the launched address
    // because the sandbox chose it. It is looked for again in the records and in the log.
    const QString orderId = payUrl.path().section(QLatin1Char('/'), -1);
    // The order's strip has its time before the browser's result replaces it.
    QCOMPARE(page.strip(), QStringLiteral("支付订单创建成功，即将打开支付页面"));
    // The browser's answer is already there, but its strip is held back until the first notice has
    // had 1500 ms: at 1499 the old text must still stand, and one more millisecond brings the new
    // one.
    _clock->advance(1499ms);
    QCoreApplication::processEvents();
    QCOMPARE(page.strip(), QStringLiteral("支付订单创建成功，即将打开支付页面"));
    _clock->advance(1ms);
    QTRY_COMPARE(page.strip(), QStringLiteral("支付页面已在浏览器中打开"));
    QCOMPARE(page.stripKind(), MessageStrip::Kind::Success);

    // The records reload and start with the new, unpaid order.
    QTRY_COMPARE(requests("GET", kCost).size(), 2u);
    QCOMPARE(lastRecordsPage(), std::string("1"));
    QTRY_VERIFY(page.listShown());
    QCOMPARE(Ui::visibleTexts(page.rows()[0]).mid(0, 2),
             (QStringList{QStringLiteral("¥100.00"), QStringLiteral("未完成充值")}));
    QVERIFY(Ui::visibleTexts(page.rows()[0]).contains(QStringLiteral("订单号: ") + orderId));
    // The new order makes 25 records, which still fit on two pages of 20.
    QCOMPARE(page.pageText(), QStringLiteral("第 1 页，共 2 页"));

    // The chosen amount stays.
    QCOMPARE(page.payButton()->text(), QStringLiteral("立即支付 ¥100.00"));
    QVERIFY(page.payButton()->isEnabled());
    QCOMPARE(page.field()->text(), QStringLiteral("100"));

    const QString url = payUrl.toString();
    for (const QString &line : QStringList{
             QStringLiteral("[PAYMENT_ORDER] 开始创建支付订单: ¥100.0"),
             QStringLiteral("[PAYMENT_ORDER] ✅ 支付订单创建成功: ") + orderId,
             QStringLiteral("[PAYMENT] 准备打开支付链接: ") + url, QStringLiteral("[PAYMENT] 解析URI成功: ") + url,
             QStringLiteral("[PAYMENT] URI方案: ") + payUrl.scheme() + QStringLiteral(", 主机: ") + payUrl.host(),
             QStringLiteral("[PAYMENT] 已使用 externalApplication 模式打开支付页面")})
        QVERIFY2(log.contains(line), qPrintable(line + QStringLiteral("\n") + log.lines().join(QLatin1Char('\n'))));
    // Gone after three seconds.
    _clock->advance(2999ms);
    // The clock has not moved since the result strip appeared, however long the reload took in
    // real time. The strip's three seconds therefore begin at this advance, and at 2999 ms it must
    // still be there.
    QVERIFY(!page.strip().isEmpty());
    _clock->advance(1ms);
    QTRY_VERIFY(page.strip().isEmpty());
    Ui::grabIfAsked(&page.window, QStringLiteral("recharge-after-order"), 300);
}

void TestRechargePage::theAmountIsSentWithADecimalPoint_data()
{
    QTest::addColumn<QString>("typed"); // "" for the quick amount ¥50
    QTest::addColumn<QString>("body");
    // Whole amounts must go out with a decimal point, 100 as 100.0 and 10000 as 10000.0, while
    // 12.5 and 12.34 go out as typed. The body is compared as text to tell these apart.
    QTest::newRow("typed 100") << "100"
                               << R"({"amount":100.0})";
    QTest::newRow("quick 50") << ""
                              << R"({"amount":50.0})";
    QTest::newRow("typed 12.5") << "12.5"
                                << R"({"amount":12.5})";
    QTest::newRow("typed 12.34") << "12.34"
                                 << R"({"amount":12.34})";
    QTest::newRow("typed 10000") << "10000"
                                 << R"({"amount":10000.0})";
}

void TestRechargePage::theAmountIsSentWithADecimalPoint()
{
    QFETCH(QString, typed);
    QFETCH(QString, body);
    // The amount sent is all that matters here, so each order gets the same ready-made answer and
    // its address goes to the recording launcher.
    _sandbox->answer("POST", kPay, 200, orderAnswer(kPayUrl));
    PageWindow page;
    QTRY_VERIFY(page.listShown());
    if (typed.isEmpty())
        QTest::mouseClick(page.quick(QStringLiteral("¥50")), Qt::LeftButton);
    else
        page.type(typed);
    PaymentWarningDialog *reminder = page.openReminder();
    QVERIFY(reminder);
    QTest::mouseClick(reminder->confirmButton(), Qt::LeftButton);
    QTRY_COMPARE(requests("POST", kPay).size(), 1u);
    QCOMPARE(QString::fromStdString(requests("POST", kPay)[0].body), body);
    QTRY_VERIFY(!page.payButton()->isLoading());
}

void TestRechargePage::theButtonWaitsWhileTheOrderIsCreated()
{
    PageWindow page;
    QTRY_VERIFY(page.listShown());
    _sandbox->script("POST", kPay, 1, {.status = 200, .body = orderAnswer(kPayUrl), .delay = 300ms});
    page.type(QStringLiteral("12.5"));
    PaymentWarningDialog *reminder = page.openReminder();
    QVERIFY(reminder);
    QTest::mouseClick(reminder->confirmButton(), Qt::LeftButton);
    // This caption exists only while the answer is held back, 300 ms of real time. The delay is
    // what gives the polling a chance to see it.
    QTRY_COMPARE(page.payButton()->text(), QStringLiteral("正在创建订单..."));
    QVERIFY(page.payButton()->isLoading());
    QVERIFY(!page.payButton()->isEnabled());
    Ui::grabIfAsked(&page.window, QStringLiteral("recharge-creating"));
    QTRY_COMPARE(page.payButton()->text(), QStringLiteral("立即支付 ¥12.50"));
    QVERIFY(page.payButton()->isEnabled());
    QCOMPARE(_launched.size(), 1);
    QCOMPARE(_launched[0].first, QUrl(kPayUrl));
}

void TestRechargePage::theButtonReturnsBeforeTheRecordsReload()
{
    PageWindow page;
    // The first load must be over before the slow answer is scripted, because the script goes to
    // the next records request, whichever that is. Here it has to be the reload.
    QTRY_VERIFY(page.listShown());
    // The reload after the order answers late.
    _sandbox->script("GET", kCost, 1,
                     {.status = 200, .body = recordPage(1, {record("SLOW1", 3)}), .delay = 2000ms});
    payConfirmed(page, QStringLiteral("100"));
    // Back as soon as the order is in, while the records are still on their way.
    QCOMPARE(page.payButton()->text(), QStringLiteral("立即支付 ¥100.00"));
    QVERIFY(page.payButton()->isEnabled());
    // The reload's answer takes two seconds, so its row cannot be on show yet although the button
    // is usable again.
    QVERIFY(!page.shows(QStringLiteral("订单号: SLOW1")));
    QTRY_COMPARE(requests("GET", kCost).size(), 2u);
    QTRY_VERIFY(page.listShown() && page.shows(QStringLiteral("订单号: SLOW1")));
}

void TestRechargePage::aPageEmptiedMeanwhileStepsBack()
{
    PageWindow page;
    QTRY_VERIFY(page.listShown());
    // Being on page 2 is what the case needs: the reload asks for the current page, and that is
    // the one found empty.
    goToPage(page, 2);
    // Records were removed meanwhile: the reload after the order finds page 2 empty.
    _sandbox->script("GET", kCost, 1, {.body = recordPage(20, {})});
    payConfirmed(page, QStringLiteral("100"));

    // The last page that has rows is shown instead of an empty one.
    QTRY_COMPARE(requests("GET", kCost).size(), 4u);
    // Requests 1 and 2 loaded the two pages, 3 was the reload that found page 2 empty, and 4 steps
    // back. A count of 20 leaves one page, so page 1 is the one to ask for.
    QCOMPARE(lastRecordsPage(), std::string("1"));
    QTRY_VERIFY(page.listShown());
    QVERIFY(!page.rows().isEmpty());
    QVERIFY(!page.shows(QStringLiteral("暂无充值记录")));
}

void TestRechargePage::refusedOrdersShowTheServersMessage()
{
    LogCapture log;
    PageWindow page;
    QTRY_VERIFY(page.listShown());
    const QStringList before = Ui::visibleTexts(page.rows()[0]);
    // HTTP status 200 with a refusing code in the body: the text behind the prefix in the strip is
    // the server's own message.
    _sandbox->script("POST", kPay, 1, {.status = 200, .body = refusal("充值通道维护中")});
    payConfirmed(page, QStringLiteral("100"));
    QCOMPARE(page.strip(), QStringLiteral("创建支付订单失败: 充值通道维护中"));
    QCOMPARE(page.stripKind(), MessageStrip::Kind::Error);
    QVERIFY(log.contains(QStringLiteral("[PAYMENT_ORDER] 创建支付订单失败: 充值通道维护中")));
    QVERIFY(_launched.isEmpty());
    // The records stay as they were; the amount stays chosen.
    QCOMPARE(requests("GET", kCost).size(), 1u);
    // No reload was made for a refused order, so the first row must read exactly as it did before.
    QCOMPARE(Ui::visibleTexts(page.rows()[0]), before);
    QCOMPARE(page.payButton()->text(), QStringLiteral("立即支付 ¥100.00"));
    QVERIFY(page.payButton()->isEnabled());
    Ui::grabIfAsked(&page.window, QStringLiteral("recharge-refused"));
}

void TestRechargePage::unreadableOrdersShowTheError()
{
    LogCapture log;
    PageWindow page;
    // A success code without an order in it is treated as a failure of its own kind: the strip
    // speaks of an exception, not of a refusal, and the records are not reloaded.
    _sandbox->script("POST", kPay, 1, {.status = 200, .body = R"({"code":200,"msg":"ok","data":null})"});
    payConfirmed(page, QStringLiteral("100"));
    QVERIFY2(page.strip().startsWith(QStringLiteral("创建支付订单异常: ")), qPrintable(page.strip()));
    QCOMPARE(page.stripKind(), MessageStrip::Kind::Error);
    QCOMPARE(log.startingWith(QStringLiteral("[PAYMENT_ORDER] 创建支付订单异常: ")).size(), 1);
    QVERIFY(_launched.isEmpty());
    QCOMPARE(requests("GET", kCost).size(), 1u);
    QVERIFY(page.payButton()->isEnabled());
}

void TestRechargePage::addressesThatAreNoWebPagesAreOfferedForCopying_data()
{
    QTest::addColumn<QString>("payUrl"); // "" leaves it out of the answer
    // The answer has no address at all, yet the order exists, so the dialog opens with an empty
    // address instead of the payment ending without a word.
    QTest::newRow("missing") << "";
    QTest::newRow("ftp") << "ftp://files.example/p/PAY1";
    QTest::newRow("no host") << "https:///p/PAY1";
    QTest::newRow("no scheme") << "pay.example/p/PAY1";
    QTest::newRow("script") << "javascript:alert(1)";
}

void TestRechargePage::addressesThatAreNoWebPagesAreOfferedForCopying()
{
    QFETCH(QString, payUrl);
    _sandbox->answer("POST", kPay, 200, orderAnswer(payUrl));
    LogCapture log;
    PageWindow page;
    payConfirmed(page, QStringLiteral("100"));
    QTRY_VERIFY(page.dialog<PaymentUrlCopyDialog>());
    PaymentUrlCopyDialog *dialog = page.dialog<PaymentUrlCopyDialog>();
    QCOMPARE(dialog->url(), payUrl);
    QCOMPARE(dialog->findChild<QTextEdit *>()->toPlainText(), payUrl);
    // Enter copies at once.
    QTRY_COMPARE(QApplication::focusWidget(), Ui::find<CustomButton>(dialog, QStringLiteral("复制链接")));
    QVERIFY(_launched.isEmpty());
    QVERIFY(log.contains(QStringLiteral("[PAYMENT] 准备打开支付链接: ") + payUrl));
    QVERIFY(log.contains(QStringLiteral("[PAYMENT] 无效的支付链接格式: ") + payUrl));
    // The clock has not been advanced, so the notice about the created order still stands while
    // the dialog is open.
    QCOMPARE(page.strip(), QStringLiteral("支付订单创建成功，即将打开支付页面"));
    // The records reload all the same.
    QTRY_COMPARE(requests("GET", kCost).size(), 2u);
}

void TestRechargePage::launchFallsBackToThePlatformDefault_data()
{
    QTest::addColumn<bool>("externalFails");
    QTest::addColumn<bool>("platformFails");
    QTest::addColumn<QString>("strip"); // "" when the copy dialog opens instead
    QTest::addColumn<QStringList>("logged");
    QTest::newRow("external application")
        << false << false << "支付页面已在浏览器中打开"
        << QStringList{QStringLiteral("[PAYMENT] 已使用 externalApplication 模式打开支付页面")};
    QTest::newRow("platform default")
        << true << false << "支付页面已在默认浏览器中打开"
        << QStringList{QStringLiteral("[PAYMENT] externalApplication 模式失败，尝试 platformDefault"),
                       QStringLiteral("[PAYMENT] platformDefault 模式启动成功")};
    // With both modes failing, the reason that reaches the log is the one given by the second
    // attempt, the platform default.
    QTest::newRow("neither") << true << true << ""
                             << QStringList{
                                    QStringLiteral("[PAYMENT] externalApplication 模式失败，尝试 platformDefault"),
                                    QStringLiteral("[PAYMENT] 所有启动模式都失败: 没有默认浏览器")};
}

void TestRechargePage::launchFallsBackToThePlatformDefault()
{
    QFETCH(bool, externalFails);
    QFETCH(bool, platformFails);
    QFETCH(QString, strip);
    QFETCH(QStringList, logged);
    if (externalFails)
        _externalFailure = QStringLiteral("没有浏览器");
    if (platformFails)
        _platformFailure = QStringLiteral("没有默认浏览器");
    _sandbox->answer("POST", kPay, 200, orderAnswer(kPayUrl));
    LogCapture log;
    PageWindow page;
    payConfirmed(page, QStringLiteral("100"));

    QList<UrlLauncher::Mode> modes;
    for (const auto &launch : _launched) {
        QCOMPARE(launch.first, QUrl(kPayUrl));
        modes << launch.second;
    }
    // The second mode is tried only after the first has failed, so a success leaves one entry.
    // Both attempts must carry the same address.
    QCOMPARE(modes.size(), externalFails ? 2 : 1);
    QCOMPARE(modes[0], UrlLauncher::Mode::externalApplication);
    if (externalFails)
        QCOMPARE(modes[1], UrlLauncher::Mode::platformDefault);
    for (const QString &line : logged)
        QVERIFY2(log.contains(line), qPrintable(line + QStringLiteral("\n") + log.lines().join(QLatin1Char('\n'))));
    if (strip.isEmpty()) {
        QTRY_VERIFY(page.dialog<PaymentUrlCopyDialog>());
        QCOMPARE(page.dialog<PaymentUrlCopyDialog>()->url(), kPayUrl);
    } else {
        // The result strip waits until the first notice has had its time, so the clock must be
        // moved to see it. The copy dialog above opens without any advance.
        _clock->advance(Theme::rechargeCreatedNoticeTime);
        QTRY_COMPARE(page.strip(), strip);
        QCOMPARE(page.stripKind(), MessageStrip::Kind::Success);
        QVERIFY(!page.dialog<PaymentUrlCopyDialog>());
    }
}

void TestRechargePage::theOpenersAnswerDecides_data()
{
    // The real launcher with the helper programs it starts replaced by scripts: the exit codes of
    // xdg-open and gio (-1: not there; 99: still running long after the wait).
    QTest::addColumn<int>("xdgOpen");
    QTest::addColumn<int>("gio");
    QTest::addColumn<QString>("strip"); // "" when the copy dialog opens instead
    QTest::newRow("xdg-open opens it") << 0 << -1 << "支付页面已在浏览器中打开";
    // gio takes the place of the platform default mode, so its success is reported with the text
    // for the default browser.
    QTest::newRow("xdg-open fails, gio opens it") << 4 << 0 << "支付页面已在默认浏览器中打开";
    QTest::newRow("both fail") << 3 << 1 << "";
    QTest::newRow("neither is there") << -1 << -1 << "";
    QTest::newRow("xdg-open stays with the browser") << 99 << -1 << "支付页面已在浏览器中打开";
}

void TestRechargePage::theOpenersAnswerDecides()
{
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    QSKIP("the helper programs are those of other Unix systems");
#else
    QFETCH(int, xdgOpen);
    QFETCH(int, gio);
    QFETCH(QString, strip);
    FakeOpeners openers;
    // A negative code leaves the program out altogether, which is different from one that starts
    // and fails.
    for (const auto &[program, exitCode] : {std::pair{QStringLiteral("xdg-open"), xdgOpen},
                                            std::pair{QStringLiteral("gio"), gio}})
        if (exitCode >= 0)
            QVERIFY(openers.add(program, exitCode == 99 ? FakeOpeners::keepsRunning : exitCode));
    // Replaces the recording backend from init() with the launcher's own behaviour. _launched
    // stays empty in this test, and the calls are read from the fake programs instead.
    UrlLauncher::setBackend({});

    _sandbox->answer("POST", kPay, 200, orderAnswer(kPayUrl));
    PageWindow page;
    payConfirmed(page, QStringLiteral("100"));
    if (strip.isEmpty()) {
        QTRY_VERIFY(page.dialog<PaymentUrlCopyDialog>());
        QCOMPARE(page.dialog<PaymentUrlCopyDialog>()->url(), kPayUrl);
        QCOMPARE(page.strip(), QStringLiteral("支付订单创建成功，即将打开支付页面"));
    } else {
        // Nothing is claimed before the opener has answered.
        QTRY_VERIFY_WITH_TIMEOUT(!openers.calls().isEmpty(), 10000);
        // Two conditions hold the result strip back: the notice's time and the opener's answer.
        // The clock settles the first, and the long timeouts leave room for the second, which
        // comes from a process running in real time.
        _clock->advance(Theme::rechargeCreatedNoticeTime);
        if (xdgOpen == 99) {
            // Still running: nothing is claimed until the wait for its answer is over.
            QCoreApplication::processEvents();
            QCOMPARE(page.strip(), QStringLiteral("支付订单创建成功，即将打开支付页面"));
        }
        QTRY_COMPARE_WITH_TIMEOUT(page.strip(), strip, 10000);
        QVERIFY(!page.dialog<PaymentUrlCopyDialog>());
    }
    QStringList expected;
    if (xdgOpen >= 0)
        expected << QStringLiteral("xdg-open ") + kPayUrl;
    // gio is expected only after xdg-open has failed. Codes 4 and 0 give both calls in this order,
    // code 99 gives xdg-open alone, and two missing programs give an empty list.
    if (gio >= 0 && xdgOpen != 0 && xdgOpen != 99)
        expected << QStringLiteral("gio open ") + kPayUrl;
    QCOMPARE(openers.calls(), expected);
#endif
}

void TestRechargePage::aScreenReaderFollowsAPayment_data()
{
    // How the browser's opener answers (at once, or as a program whose end the page awaits) and
    // when the records' reload answers: while the result strip shows, after the strips have gone,
    // or after the page itself has gone.
    QTest::addColumn<bool>("openerProgram");
    QTest::addColumn<QString>("reload");
    QTest::newRow("opener answers at once, reload while the strip shows") << false << "before";
    QTest::newRow("opener program, reload while the strip shows") << true << "before";
    QTest::newRow("opener program, reload after the strips") << true << "after";
    QTest::newRow("opener answers at once, page closed meanwhile") << false << "closed";
}

void TestRechargePage::aScreenReaderFollowsAPayment()
{
    // ¥100, "立即支付" and "我已知晓，继续支付" pressed through the accessibility interfaces, as a
    // screen reader user does, while the reader keeps asking about the rows and strips being
    // replaced.
    QFETCH(bool, openerProgram);
    QFETCH(QString, reload);
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    if (openerProgram)
        QSKIP("the opener programs are those of other Unix systems");
#endif
    FakeOpeners openers;
    if (openerProgram) {
        QVERIFY(openers.add(QStringLiteral("xdg-open"), 0));
        UrlLauncher::setBackend({});
    }
    _sandbox->answer("POST", kPay, 200, orderAnswer(kPayUrl));
    // Held by pointer because the row "closed" has to destroy the window and its page halfway
    // through the test.
    auto page = std::make_unique<PageWindow>();
    ScreenReader reader(&page->window);
    QTRY_VERIFY(page->listShown());
    // The records overflow the list: its scroll bar shows until the reload hides the list.
    QTRY_VERIFY(
        page->page->findChild<QScrollArea *>(QStringLiteral("rechargeRecordsList"))->verticalScrollBar()->isVisible());
    // The delayed answer is scripted after the first load, so it goes to the reload. Three seconds
    // leave time to see the strips go, or to close the page, before it arrives.
    if (reload != QLatin1String("before"))
        _sandbox->script("GET", kCost, 1, {.status = 200, .body = recordPage(1, {record("LATE", 1)}), .delay = 3000ms});

    // A choice among the amounts: toggled, as assistive technology offers it.
    QVERIFY(Ui::act(page->quick(QStringLiteral("¥100")), QAccessibleActionInterface::toggleAction()));
    QTRY_VERIFY(page->payButton()->isEnabled());
    QVERIFY(Ui::act(page->payButton(), QAccessibleActionInterface::pressAction()));
    PaymentWarningDialog *reminder = nullptr;
    // The assignment is repeated with every poll, so reminder holds the dialog found by the
    // successful one. The extra parentheses mark the assignment as intended.
    QTRY_VERIFY((reminder = page->dialog<PaymentWarningDialog>()));
    QVERIFY(Ui::act(reminder->confirmButton(), QAccessibleActionInterface::pressAction()));
    QTRY_COMPARE(page->strip(), QStringLiteral("支付订单创建成功，即将打开支付页面"));

    if (reload == QLatin1String("closed")) {
        // The list is hidden once the reload has begun. Waiting for that ensures that the page is
        // destroyed with its request still unanswered.
        QTRY_VERIFY(!page->listShown());
        page.reset();
    } else {
        if (openerProgram)
            QTRY_VERIFY_WITH_TIMEOUT(!openers.calls().isEmpty(), 10000);
        _clock->advance(Theme::rechargeCreatedNoticeTime);
        QTRY_COMPARE_WITH_TIMEOUT(page->strip(), QStringLiteral("支付页面已在浏览器中打开"), 10000);
        if (reload == QLatin1String("after")) {
            // The strips go while the reload is out.
            QVERIFY(!page->listShown());
            _clock->advance(Theme::rechargeStripDuration);
            QTRY_COMPARE(page->strip(), QString());
        }
        // For the delayed reload this wait covers the rest of the three seconds; the default limit
        // of five is enough for it.
        QTRY_VERIFY(page->listShown());
    }
    // Once more after the change, as the reader's next requests come.
    reader.walk();
    // Without this check a reader that had found nothing to read would pass with an empty list of
    // faults.
    QVERIFY(reader.objectsRead() > 0);
    QVERIFY2(reader.faults().isEmpty(), qPrintable(reader.faults().join(QLatin1Char('\n'))));
}

void TestRechargePage::theCopyDialogPutsTheAddressOnTheClipboard()
{
    _externalFailure = QStringLiteral("没有浏览器");
    _platformFailure = QStringLiteral("没有默认浏览器");
    _sandbox->answer("POST", kPay, 200, orderAnswer(kPayUrl));
    PageWindow page;
    payConfirmed(page, QStringLiteral("100"));
    QTRY_VERIFY(page.dialog<PaymentUrlCopyDialog>());
    PaymentUrlCopyDialog *dialog = page.dialog<PaymentUrlCopyDialog>();
    // The address itself and the button captions are not in this list, so the address is read from
    // the text field below.
    QCOMPARE(Ui::visibleTexts(dialog), (QStringList{QStringLiteral("无法自动打开支付页面"),
                                                    QStringLiteral("请手动复制以下链接到浏览器中打开：")}));
    auto *address = dialog->findChild<QTextEdit *>();
    QCOMPARE(address->toPlainText(), kPayUrl);
    QVERIFY(address->isReadOnly());
    QVERIFY(address->textInteractionFlags() & Qt::TextSelectableByMouse);
    QVERIFY(QFontInfo(address->font()).fixedPitch());
    QTRY_VERIFY(!dialog->isOpening());
    Ui::grabIfAsked(&page.window, QStringLiteral("recharge-copy-dialog"), 300);

    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::mouseClick(dialog->copyButton(), Qt::LeftButton);
    // Checked straight after the click, so the copy must be made in the click itself and not when
    // the dialog has finished closing.
    QCOMPARE(QGuiApplication::clipboard()->text(), kPayUrl);
    QTRY_VERIFY(!page.dialog<PaymentUrlCopyDialog>());
    QCOMPARE(page.strip(), QStringLiteral("链接已复制到剪贴板"));
    QCOMPARE(page.stripKind(), MessageStrip::Kind::Success);
    // Gone after three seconds.
    _clock->advance(2999ms);
    // The three seconds of the copy notice start with the copy, since the clock has not been moved
    // before this point.
    QVERIFY(!page.strip().isEmpty());
    _clock->advance(1ms);
    QTRY_VERIFY(page.strip().isEmpty());
}

void TestRechargePage::theCopyDialogClosesWithoutCopying_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("关闭") << "close";
    QTest::newRow("click outside") << "outside";
    QTest::newRow("Escape") << "escape";
}

void TestRechargePage::theCopyDialogClosesWithoutCopying()
{
    QFETCH(QString, how);
    _externalFailure = QStringLiteral("没有浏览器");
    _platformFailure = QStringLiteral("没有默认浏览器");
    _sandbox->answer("POST", kPay, 200, orderAnswer(kPayUrl));
    PageWindow page;
    payConfirmed(page, QStringLiteral("100"));
    QTRY_VERIFY(page.dialog<PaymentUrlCopyDialog>());
    PaymentUrlCopyDialog *dialog = page.dialog<PaymentUrlCopyDialog>();
    // The dialog has to be fully open before it is dismissed, so that the click at (5, 5) falls
    // beside the panel in its final place.
    QTRY_VERIFY(!dialog->isOpening());
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    if (how == QStringLiteral("close"))
        QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
    else if (how == QStringLiteral("outside"))
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
    else
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!page.dialog<PaymentUrlCopyDialog>());
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    // The strip need not be empty: the notice about the created order may still be showing. Only
    // the message about copying is ruled out.
    QVERIFY(page.strip() != QStringLiteral("链接已复制到剪贴板"));
}

void TestRechargePage::withoutATokenTheReminderStillComesFirst()
{
    LogCapture log;
    PageWindow page;
    QTRY_VERIFY(page.listShown());
    // The token is removed after the records have loaded, so the page is in its normal state and
    // the payment is the first to notice the lack.
    UserManager::currentToken.reset();
    page.type(QStringLiteral("100"));
    PaymentWarningDialog *reminder = page.openReminder();
    QVERIFY(reminder);
    QTest::mouseClick(reminder->confirmButton(), Qt::LeftButton);
    QTRY_COMPARE(page.strip(), QStringLiteral("用户未登录，请重新登录"));
    QCOMPARE(page.stripKind(), MessageStrip::Kind::Error);
    QCOMPARE(page.payButton()->text(), QStringLiteral("立即支付 ¥100.00"));
    QVERIFY(page.payButton()->isEnabled());
    QCOMPARE(requests("POST", kPay).size(), 0u);
    // Not even the starting line is logged, which shows that the token is checked before the order
    // is begun; the reminder, however, comes before that check.
    QVERIFY(log.startingWith(QStringLiteral("[PAYMENT_ORDER] 开始创建支付订单")).isEmpty());
}

void TestRechargePage::aClosedPageShowsNothingLater_data()
{
    QTest::addColumn<bool>("duringTheOrder"); // otherwise while the reminder is open
    QTest::newRow("reminder open") << false;
    QTest::newRow("order under way") << true;
}

void TestRechargePage::aClosedPageShowsNothingLater()
{
    QFETCH(bool, duringTheOrder);
    LogCapture log;
    PageWindow page;
    QTRY_VERIFY(page.listShown());
    // In the row "reminder open" this answer is never fetched. In the other, the 200 ms leave time
    // to delete the page while the order is under way.
    _sandbox->script("POST", kPay, 1, {.status = 200, .body = orderAnswer(kPayUrl), .delay = 200ms});
    page.type(QStringLiteral("100"));
    PaymentWarningDialog *reminder = page.openReminder();
    QVERIFY(reminder);
    if (duringTheOrder) {
        QTest::mouseClick(reminder->confirmButton(), Qt::LeftButton);
        QTRY_COMPARE(page.payButton()->text(), QStringLiteral("正在创建订单..."));
    }
    // Deleting the page sets the QPointer to null while the window lives on. From here on only
    // helpers that work through the window, such as dialog() and strip(), may be called.
    delete page.page.data();
    QTRY_VERIFY(!page.dialog<PaymentWarningDialog>());
    if (duringTheOrder) {
        // The answer still comes; the page that asked for it is gone.
        QTRY_VERIFY(log.contains(QStringLiteral("[PAYMENT_ORDER] 创建支付订单响应: 成功 - 订单创建成功")));
        // Delivers whatever the answer may have queued, so that a strip or launch caused by it
        // would be visible to the checks below.
        QCoreApplication::processEvents();
    } else {
        QCOMPARE(requests("POST", kPay).size(), 0u);
    }
    QVERIFY(page.strip().isEmpty());
    QVERIFY(_launched.isEmpty());
    QVERIFY(!page.dialog<PaymentUrlCopyDialog>());
}

void TestRechargePage::validPaymentAddresses_data()
{
    // An address is accepted when its scheme is http or https, in either case of letters, and it
    // has a host. A port, path or query does not matter, and a blank in the host makes the whole
    // address invalid.
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("valid");
    QTest::newRow("https") << "https://pay.example/p/1?o=2" << true;
    QTest::newRow("http with port") << "http://127.0.0.1:8080/pay/1" << true;
    QTest::newRow("scheme in capitals") << "HTTPS://pay.example/p/1" << true;
    QTest::newRow("ftp") << "ftp://pay.example/p/1" << false;
    QTest::newRow("no host") << "https:///p/1" << false;
    QTest::newRow("scheme only") << "https://" << false;
    QTest::newRow("no scheme") << "pay.example/p/1" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("blank in the host") << "https://pay example/p" << false;
}

void TestRechargePage::validPaymentAddresses()
{
    QFETCH(QString, url);
    QFETCH(bool, valid);
    // Called as a static function, so these rows need neither a page nor an answer from the
    // sandbox.
    QCOMPARE(RechargePage::_isValidUrl(url), valid);
}

// Provides main() with the QApplication that the widgets need. The include after it is required
// because the Q_OBJECT class is defined in a .cpp file: its generated code has to be compiled
// where the class is visible.
QTEST_MAIN(TestRechargePage)
#include "tst_recharge_page.moc"
