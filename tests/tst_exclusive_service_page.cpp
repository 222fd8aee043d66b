/*
 * Drives the exclusive service page from outside as a Qt Test program: a real window with a
 * navigator holds the page, and a sandbox server answers its requests. A test usually scripts the
 * server's answers, opens a PageWindow, which sets off the first list load, waits until the page
 * settles, and then acts through buttons, dialogs or accessibility actions. It checks the texts in
 * sight, the requests the server recorded and the captured log lines. init() starts every test
 * with a reset sandbox, a fresh token, an empty request record and a manual clock. Request counts
 * therefore start at zero in each test, and strips time out only when a test advances the clock.
 */
#include "client_routes.h"
#include "screens/exclusive_service/exclusive_service_page.h"
#include "screens/exclusive_service/connection_offer_cell.h"
#include "screens/exclusive_service/connection_offer_row.h"
#include "screens/exclusive_service/exclusive_service_style.h"
#include "screens/exclusive_service/join_connection_dialog.h"
#include "screens/exclusive_service/join_progress_strip.h"
#include "screens/joined_connections/joined_connections_page.h"
#include "services/connection_api.h"
#include "support/log_capture.h"
#include "support/outside_text.h"
#include "support/sandbox_fixture.h"
#include "support/screen_reader.h"
#include "support/ui.h"
#include "utils/clock.h"
#include "utils/user_manager.h"
#include "widgets/common/custom_button.h"
#include "widgets/common/message_strip.h"
#include "widgets/common/navigator.h"

#include <QAbstractAnimation>
#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

using namespace std::chrono_literals;

namespace {

// Given without a query: a request matches whatever page it asks for, and lastListPage() reads the
// page number from the recorded query.
const char *kList = "/api/v1/connection";
const char *kJoin = "/api/v1/connection/user";

// data goes in as raw JSON, so it can be an object of any shape, even one the page cannot convert.
// msg is pasted unescaped and must hold no quotes or backslashes.
std::string envelope(const std::string &data, const std::string &msg = "查询成功")
{
    return R"({"code":200,"msg":")" + msg + R"(","data":)" + data + "}";
}

// A refusal lives in the body: the tests send it with HTTP status 200, and only the code 500 and
// the absent data tell it from a success.
std::string refusal(const std::string &msg)
{
    return R"({"code":500,"msg":")" + msg + R"("})";
}

// One code record: the code and its project name, then the members given (JSON text after a comma).
std::string codeRecord(const std::string &code, const std::string &members = "")
{
    // codeRecord("A", R"("price":"5")") gives {"code":"A","projectName":"项目A","price":"5"}.
    // Without members no comma is written, since a trailing one would break the JSON.
    return R"({"code":")" + code + R"(","projectName":"项目)" + code + R"(")" +
           (members.empty() ? std::string() : "," + members) + "}";
}

// count and records are independent on purpose. A test can announce 30 codes and send two, or
// announce 20 and send none, to set the pagination apart from the rows.
std::string codePage(int count, const std::vector<std::string> &records)
{
    std::string list;
    // The comma goes in front of each record but the first, when list is still empty. No records
    // at all give "list":[].
    for (const std::string &record : records)
        list += (list.empty() ? "" : ",") + record;
    return envelope(R"({"count":)" + std::to_string(count) + R"(,"list":[)" + list + "]}");
}

// The page as the home screen shows it: in a window whose navigator takes the pushed pages.
struct PageWindow
{
    // Mutable so that the const helpers can pass &window on as a plain QWidget pointer. Held by
    // value, it takes its child widgets with it when the test's PageWindow goes out of scope.
    mutable QWidget window;
    Navigator *navigator = nullptr;
    // Turns null by itself once the page is deleted, which some tests bring about. rows(),
    // button(), listShown() and pageText() go through it and need a living page; strip(),
    // progress() and dialog() search the window and still work afterwards.
    QPointer<ExclusiveServicePage> page;

    PageWindow()
    {
        window.resize(1200, 740);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        navigator = new Navigator(&window);
        layout->addWidget(navigator);
        page = new ExclusiveServicePage();
        navigator->replaceRoot(page);
        window.show();
        // A failed check here marks the test as failed but returns only from this constructor. The
        // same holds for the checks inside click() and goToPage().
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

    // Tests wait on this as the sign that a load has succeeded: it is false while the list is
    // loading, and also when the error view or the placeholder stands in its place.
    bool listShown() const
    {
        auto *panel = page->findChild<QWidget *>(QStringLiteral("connectionListPanel"));
        return panel && panel->isVisibleTo(&window);
    }

    // The rows from top to bottom.
    QList<ConnectionOfferRow *> rows() const
    {
        // findChildren() gives object tree order and includes hidden rows, so the result is
        // filtered by visibility and then sorted by position.
        QList<ConnectionOfferRow *> shown;
        for (ConnectionOfferRow *row : page->findChildren<ConnectionOfferRow *>())
            if (row->isVisibleTo(&window))
                shown << row;
        // geometry() is relative to the parent widget, so comparing y is meaningful for rows that
        // share one parent.
        std::sort(shown.begin(), shown.end(),
                  [](QWidget *a, QWidget *b) { return a->geometry().y() < b->geometry().y(); });
        return shown;
    }

    // Searches afresh on every call and gives null when no visible row has the code. After a
    // reload, use this rather than a row pointer taken before it.
    ConnectionOfferRow *row(const QString &code) const
    {
        const auto all = rows();
        const auto it = std::find_if(all.begin(), all.end(), [&](ConnectionOfferRow *row) { return row->code() == code; });
        return it == all.end() ? nullptr : *it;
    }

    // Compares whole texts, not parts of them: a label reading "对接码: DJ1" does not match "DJ1".
    bool shows(const QString &text) const { return Ui::visibleTexts(&window).contains(text); }

    // The pagination text, "" while the control is hidden.
    QString pageText() const
    {
        auto *pagination = page->findChild<QWidget *>(QStringLiteral("connectionPagination"));
        if (!pagination || !pagination->isVisibleTo(&window))
            return QString();
        // The first visible text inside the control is taken to be the page text, so a label
        // placed before it would break the pagination checks.
        const QStringList texts = Ui::visibleTexts(pagination);
        return texts.isEmpty() ? QString() : texts.first();
    }

    // Null when nothing is found. Tests use that too, to show that "重试" is not offered.
    QAbstractButton *button(const QString &name) const { return Ui::find<QAbstractButton>(page, name); }

    void click(const QString &name) const
    {
        // The check stops a missing button from reaching mouseClick() and puts the name looked for
        // in the failure message.
        QAbstractButton *target = button(name);
        QVERIFY2(target, qPrintable(name));
        QTest::mouseClick(target, Qt::LeftButton);
    }

    // An empty string stands for no strip, so one comparison covers both whether a strip is up and
    // what it says.
    QString strip() const
    {
        MessageStrip *strip = MessageStrip::current(&window);
        return strip ? strip->text() : QString();
    }

    // Needs a strip in the window, as the pointer is used unchecked. Call it after a comparison of
    // strip() has passed.
    MessageStrip::Kind stripKind() const { return MessageStrip::current(&window)->kind(); }

    // Searches from the window rather than the page, so a test can still ask for the progress
    // after deleting the page.
    JoinProgressStrip *progress() const
    {
        for (JoinProgressStrip *strip : window.findChildren<JoinProgressStrip *>())
            if (strip->isVisible())
                return strip;
        return nullptr;
    }

    // The join dialog now open (one that is closing no longer counts).
    JoinConnectionDialog *dialog() const
    {
        for (JoinConnectionDialog *dialog : window.findChildren<JoinConnectionDialog *>())
            if (dialog->isVisible() && !dialog->isFinished())
                return dialog;
        return nullptr;
    }

    // Presses "加入对接" on the row of code and waits for the dialog.
    JoinConnectionDialog *openJoin(const QString &code) const
    {
        ConnectionOfferRow *target = row(code);
        // Pressing a disabled button would open nothing and only use up the wait below, so a
        // missing or already joined code returns null at once.
        if (!target || !target->joinButton()->isEnabled())
            return nullptr;
        QTest::mouseClick(target->joinButton(), Qt::LeftButton);
        // The dialog is waited for, not expected at once. On a timeout the caller gets null and
        // fails on its own check.
        if (!QTest::qWaitFor([this] { return dialog() != nullptr; }))
            return nullptr;
        return dialog();
    }
};

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot named X_data fills the
// table for X, initTestCase() runs once, and init() and cleanup() surround every test and every
// table row. The helpers under plain private are not run as tests.
class TestExclusiveServicePage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // Dates
    void formatDateTime_data();
    void formatDateTime();

    // The list
    void theFirstPageShowsTenCodes();
    void paginationFollowsTheCount_data();
    void paginationFollowsTheCount();
    void aRowShowsEveryField();
    void cellsShowTheRecordsValues_data();
    void cellsShowTheRecordsValues();
    void failedLoadsShowTheErrorView_data();
    void failedLoadsShowTheErrorView();
    void anEmptyPageShowsThePlaceholder();
    void retryLoadsPageOneAndRefreshTheCurrentPage();
    void withoutATokenNothingIsSent();

    // Copy, join, navigation
    void theCodeCellCopiesTheCode();
    void joiningConfirmsThenReloadsTheCurrentPage();
    void aScreenReaderFollowsAJoin_data();
    void aScreenReaderFollowsAJoin();
    void declinedJoinsSendNothing_data();
    void declinedJoinsSendNothing();
    void joinRefusalsShowTheirTexts_data();
    void joinRefusalsShowTheirTexts();
    void theProgressStripStaysAtMostThirtySeconds();
    void aPageEmptiedMeanwhileStepsBack();
    void aCopyDuringAJoinLeavesItsProgressInSight();
    void aPageThatClosesTakesItsProgressAndShowsNothing();
    void theJoinedButtonOpensTheJoinedConnections();

private:
    std::vector<sandbox::RecordedRequest> requests(const char *method, const char *path) const
    {
        // Holds only what came in since init() cleared the record, in order of arrival; the newest
        // request is the last.
        return _sandbox->server().requestsTo(method, path);
    }
    std::string lastListPage() const
    {
        const auto list = requests("GET", kList);
        // An empty string means that no list request has been made, which matches no page number
        // in a comparison.
        return list.empty() ? std::string() : list.back().query.at("pageIndex");
    }
    // Goes to page target by the arrows, from page 1.
    void goToPage(PageWindow &page, int target);
    // Joins the second row's code with an answer that takes 1.5 s; true once the progress shows.
    bool startSlowJoin(PageWindow &page);

    // Lives through the whole run and is only reset between tests, whereas the clock below is made
    // anew for each.
    std::unique_ptr<SandboxFixture> _sandbox;
    // Owned here while Clock only receives the bare pointer, so cleanup() has to detach it before
    // freeing it.
    std::unique_ptr<ManualClock> _clock;
};

void TestExclusiveServicePage::initTestCase()
{
    // The screens the routes lead to, as the client has them.
    ClientRoutes::install();
    // One server serves all the tests. Whatever a test scripts on it has to be undone by the reset
    // in init().
    _sandbox = std::make_unique<SandboxFixture>();
}

void TestExclusiveServicePage::init()
{
    // Reset comes first, since the token must belong to the state the test will run against.
    _sandbox->reset();
    const QString token = _sandbox->signIn();
    QVERIFY(!token.isEmpty());
    UserManager::currentToken = token;
    // Cleared after the sign-in, so that the counts in the tests cover the page's own requests and
    // nothing from the setup.
    _sandbox->server().clearRequests();
    _clock = std::make_unique<ManualClock>();
    // Installed before any page exists, so the strips a test brings up are timed by this clock and
    // not by real time.
    Clock::setInstance(_clock.get());
}

void TestExclusiveServicePage::cleanup()
{
    // Leaves no session behind for the next test; withoutATokenNothingIsSent() depends on an empty
    // token meaning signed out.
    UserManager::currentToken.reset();
    // Detached before the reset below, otherwise Clock would keep a pointer to a destroyed object.
    Clock::setInstance(nullptr);
    _clock.reset();
}

// Steps one page at a time and waits for each to settle. Target 3 means two clicks, for pages 2
// and 3, while target 1 does nothing. After it, target list requests have been made in all, the
// first load included, and later counts in the tests build on that.
void TestExclusiveServicePage::goToPage(PageWindow &page, int target)
{
    for (int index = 2; index <= target; ++index) {
        // Taken before the click, so the comparison below proves that one click sent exactly one
        // request.
        const auto before = requests("GET", kList).size();
        // The arrow may be missing or disabled until the previous answer has been shown, so it is
        // waited for before each click.
        QTRY_VERIFY(page.button(QStringLiteral("下一页")) && page.button(QStringLiteral("下一页"))->isEnabled());
        page.click(QStringLiteral("下一页"));
        QTRY_COMPARE(requests("GET", kList).size(), before + 1);
        QCOMPARE(lastListPage(), std::to_string(index));
        // The request having gone out is not enough: the new page text shows that the answer has
        // arrived, and only then may the next round or the test go on.
        QTRY_VERIFY(page.pageText().startsWith(QStringLiteral("第 %1 页").arg(index)));
    }
}

bool TestExclusiveServicePage::startSlowJoin(PageWindow &page)
{
    // The delay runs in real time on the server while the progress strip is timed by the manual
    // clock. A test can therefore let 30 seconds pass for the strip while the answer is still on
    // its way.
    sandbox::Override slow;
    slow.body = R"({"code":200,"msg":"加入对接成功"})";
    slow.delay = 1500ms;
    _sandbox->server().script("POST", kJoin, 1, slow);
    // The list must be in sight, as the second row is taken unchecked. The sandbox's first code is
    // already joined and its second is free, which theFirstPageShowsTenCodes() verifies.
    JoinConnectionDialog *dialog = page.openJoin(page.rows()[1]->code());
    if (!dialog)
        return false;
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    // Returning only once the progress shows gives the caller a join that is surely under way.
    return QTest::qWaitFor([&page] { return page.progress() != nullptr; });
}

// ---------------------------------------------------------------------------------------------
// Dates

void TestExclusiveServicePage::formatDateTime_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    // Times without a zone are shown as written. Those with an offset are converted to UTC, and
    // seconds are cut off, not rounded.
    QTest::newRow("T, no zone") << "2024-03-05T08:07:00" << "2024-03-05 08:07";
    QTest::newRow("space, no zone") << "2024-12-01 09:05:33" << "2024-12-01 09:05";
    QTest::newRow("no seconds") << "2024-12-01T09:05" << "2024-12-01 09:05";
    // 09:05:59.999999 stays 09:05; rounding would give 09:06.
    QTest::newRow("fraction") << "2024-12-01T09:05:59.999999" << "2024-12-01 09:05";
    QTest::newRow("Z") << "2024-12-01T09:05:33Z" << "2024-12-01 09:05";
    // 01:05 less 8 hours is 17:05 on the day before, so the month changes as well.
    QTest::newRow("east of UTC, day before") << "2024-12-01T01:05:33+08:00" << "2024-11-30 17:05";
    // A negative offset is added: 23:30 plus 2 hours is 01:30 on the first day of the next year.
    QTest::newRow("west of UTC, next year") << "2024-12-31T23:30:00-02:00" << "2025-01-01 01:30";
    // 09:05 less 5 hours 30 minutes is 03:35. The fraction in front of the offset must not hinder
    // finding it.
    QTest::newRow("offset without colon") << "2024-12-01T09:05:33.5+0530" << "2024-12-01 03:35";
    QTest::newRow("offset in hours") << "2024-12-01 09:05+01" << "2024-12-01 08:05";
    // From here on, text that is not a complete, valid date and time comes back unchanged instead
    // of being blanked or half converted.
    QTest::newRow("not a date") << "abc" << "abc";
    QTest::newRow("empty") << "" << "";
    // The shape is right but the day does not exist. It must not roll over into March.
    QTest::newRow("no such day") << "2024-02-30 10:00:00" << "2024-02-30 10:00:00";
    QTest::newRow("hour 24") << "2024-12-01 24:00:00" << "2024-12-01 24:00:00";
    QTest::newRow("date alone") << "2024-12-01" << "2024-12-01";
    // A valid beginning is not enough: the whole text has to match, or the trailing words would be
    // lost without notice.
    QTest::newRow("trailing text") << "2024-12-01 09:05:33 tomorrow" << "2024-12-01 09:05:33 tomorrow";
}

void TestExclusiveServicePage::formatDateTime()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(ExclusiveServicePage::_formatDateTime(text), shown);
}

// ---------------------------------------------------------------------------------------------
// The list

void TestExclusiveServicePage::theFirstPageShowsTenCodes()
{
    // The sandbox offers 25 codes; the demo user has joined some of them.
    LogCapture log;
    // Opened after the capture has started, because the log lines of the first load are checked
    // below.
    PageWindow page;
    QTRY_VERIFY(page.listShown());
    // Compares the whole target, query included, so the parameter names, their order and the page
    // size are all fixed here.
    QCOMPARE(QString::fromStdString(requests("GET", kList).at(0).target),
             QStringLiteral("/api/v1/connection?pageIndex=1&pageSize=10"));
    QCOMPARE(page.rows().size(), 10);
    // 25 codes at 10 a page make 3 pages, the last with 5 rows.
    QCOMPARE(page.pageText(), QStringLiteral("第 1 页，共 3 页"));
    for (const QString &title : {QStringLiteral("专属对接"), QStringLiteral("项目信息"), QStringLiteral("价格"),
                                 QStringLiteral("运营商/归属地"), QStringLiteral("号段信息"), QStringLiteral("供卡状态"),
                                 QStringLiteral("创建时间")})
        QVERIFY2(page.shows(title), qPrintable(title));
    QVERIFY(log.contains(QStringLiteral("[CONNECTION] 开始获取专属对接列表: page=1")));
    QVERIFY(log.contains(QStringLiteral("[CONNECTION] ✅ 专属对接列表加载成功: 10条")));

    // Joined codes cannot be joined again; the others can.
    const auto rows = page.rows();
    // Other tests rely on this order: they join rows()[1] because row 0 is taken and row 1 is
    // free.
    QCOMPARE(rows[0]->joinButton()->text(), QStringLiteral("已加入"));
    QVERIFY(!rows[0]->joinButton()->isEnabled());
    QCOMPARE(rows[1]->joinButton()->text(), QStringLiteral("加入对接"));
    QVERIFY(rows[1]->joinButton()->isEnabled());

    // Named for assistive technology: rows, the copy cells and the icon buttons.
    QVERIFY(rows[1]->accessibleName().endsWith(QStringLiteral("对接码: ") + rows[1]->code()));
    // The cell's name carries the code itself, so that a screen reader can tell the copy cells of
    // different rows apart.
    QCOMPARE(rows[1]->codeCell()->accessibleName(), QStringLiteral("复制对接码 ") + rows[1]->code());
    for (const QString &name : {QStringLiteral("刷新"), QStringLiteral("上一页"), QStringLiteral("下一页"),
                                QStringLiteral("已加入的对接")})
        QVERIFY2(page.button(name), qPrintable(name));
    Ui::grabIfAsked(&page.window, QStringLiteral("exclusive-list"), 300);
}

void TestExclusiveServicePage::paginationFollowsTheCount_data()
{
    // The page's size is 10, so the counts sit around that limit. The last two columns are not
    // looked at when the text is empty, since a hidden control has no arrows to check.
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("goTo");
    QTest::addColumn<QString>("text"); // "" when the control is hidden
    QTest::addColumn<bool>("previous");
    QTest::addColumn<bool>("next");
    QTest::newRow("10: one page") << 10 << 1 << "" << false << false;
    // The rows decide whether the list shows and the count decides about the pagination: two
    // records with a count of 0 still give a list, just without the control.
    QTest::newRow("0 with rows") << 0 << 1 << "" << false << false;
    QTest::newRow("11, first page") << 11 << 1 << "第 1 页，共 2 页" << false << true;
    QTest::newRow("11, last page") << 11 << 2 << "第 2 页，共 2 页" << true << false;
    // 30 is an exact multiple of 10 and must give 3 pages, not a fourth empty one.
    QTest::newRow("30, middle page") << 30 << 2 << "第 2 页，共 3 页" << true << true;
}

void TestExclusiveServicePage::paginationFollowsTheCount()
{
    QFETCH(int, count);
    QFETCH(int, goTo);
    QFETCH(QString, text);
    QFETCH(bool, previous);
    QFETCH(bool, next);
    // The same two records answer every request, whichever page is asked for, so differences
    // between the pages come from the count and the page number alone.
    _sandbox->answer("GET", kList, 200, codePage(count, {codeRecord("A"), codeRecord("B")}));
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
        // Reaching page goTo took goTo requests, and the step back adds one. With goTo 2 that is
        // the first load, one step forward and one back: 3.
        QTRY_COMPARE(requests("GET", kList).size(), size_t(goTo + 1));
        QCOMPARE(lastListPage(), std::to_string(goTo - 1));
        // The first four characters of "第 1 页，共 2 页" are "第 1 ", with the closing space, which is
        // enough to tell the page number. The text is waited for because it changes only when the
        // answer is in.
        QTRY_COMPARE(page.pageText().left(4), QStringLiteral("第 %1 ").arg(goTo - 1));
    }
}

void TestExclusiveServicePage::aRowShowsEveryField()
{
    // The second record is written out by hand because codeRecord() would add a project name, and
    // that has to be absent here too.
    _sandbox->answer(
        "GET", kList, 200,
        codePage(2, {codeRecord("DJ1", R"("projectCode":"P1001","price":0.5,"operators":"移动,联通","origins":"广东",)"
                                       R"("segment":"170","segmentType":"虚拟","type":2,"cardStatus":"正常供卡",)"
                                       R"("createdAt":"2024-11-28T09:00:33","contract":"@agent","joined":false)"),
                     // Everything absent but the code: defaults, and no creation time at all.
                     R"({"code":"DJ2"})"}));
    PageWindow page;
    QTRY_COMPARE(page.rows().size(), 2);
    // The complete list is compared, so the order counts and an extra label fails the test. The
    // "contract" sent above is not among the texts, and joiningConfirmsThenReloadsTheCurrentPage()
    // picks the name and the price by their positions in this order.
    QCOMPARE(Ui::visibleTexts(page.rows()[0]),
             (QStringList{QStringLiteral("项目DJ1"), QStringLiteral("对接码: DJ1"), QStringLiteral("项目码: P1001"),
                          QStringLiteral("¥0.50"), QStringLiteral("运营商: 移动,联通"), QStringLiteral("归属地: 广东"),
                          QStringLiteral("号段: 170"), QStringLiteral("类型: 虚拟"), QStringLiteral("对接: 私有"),
                          QStringLiteral("正常供卡"), QStringLiteral("2024-11-28 09:00")}));
    // Absent fields fall into two groups. The project name, card status and creation time leave no
    // text at all, while the others keep their label with an empty value, a price of ¥0.00 or the
    // type 未知.
    QCOMPARE(Ui::visibleTexts(page.rows()[1]),
             (QStringList{QStringLiteral("对接码: DJ2"), QStringLiteral("项目码: "), QStringLiteral("¥0.00"),
                          QStringLiteral("运营商: "), QStringLiteral("归属地: "), QStringLiteral("号段: "),
                          QStringLiteral("类型: "), QStringLiteral("对接: 未知")}));
    // A count of 2 fits on one page, so the pagination stays hidden.
    QVERIFY(page.pageText().isEmpty());
    Ui::grabIfAsked(&page.window, QStringLiteral("exclusive-fields"), 300);
}

void TestExclusiveServicePage::cellsShowTheRecordsValues_data()
{
    QTest::addColumn<QString>("members");
    QTest::addColumn<QString>("shown");
    QTest::newRow("type 1") << R"("type":1)" << "对接: 公开";
    QTest::newRow("type 2") << R"("type":2)" << "对接: 私有";
    // Only 1 and 2 have a name. 0 and 7 stand for the values below and above them, which fall back
    // to 未知.
    QTest::newRow("type 0") << R"("type":0)" << "对接: 未知";
    QTest::newRow("type 7") << R"("type":7)" << "对接: 未知";
    QTest::newRow("integer price") << R"("price":5)" << "¥5.00";
    // Prices have two decimals and are rounded, not cut: 12.345 becomes 12.35 and not 12.34.
    QTest::newRow("price rounds") << R"("price":12.345)" << "¥12.35";
    QTest::newRow("date with seconds") << R"("createdAt":"2024-12-01 09:05:33")" << "2024-12-01 09:05";
    // The cell applies the same conversion as the date table: 09:05 less 8 hours is 01:05.
    QTest::newRow("date with zone") << R"("createdAt":"2024-12-01T09:05:33+08:00")" << "2024-12-01 01:05";
    QTest::newRow("not a date") << R"("createdAt":"abc")" << "abc";
}

void TestExclusiveServicePage::cellsShowTheRecordsValues()
{
    QFETCH(QString, members);
    QFETCH(QString, shown);
    _sandbox->answer("GET", kList, 200, codePage(1, {codeRecord("DJ1", members.toStdString())}));
    PageWindow page;
    QTRY_COMPARE(page.rows().size(), 1);
    // Only the one text in question is looked for. On a failure the message lists everything the
    // row shows.
    QVERIFY2(Ui::visibleTexts(page.rows()[0]).contains(shown),
             qPrintable(Ui::visibleTexts(page.rows()[0]).join(QLatin1Char('|'))));
}

void TestExclusiveServicePage::failedLoadsShowTheErrorView_data()
{
    // Two kinds of failure share this table. A refusal or missing data shows the server's own msg,
    // while data of the wrong type fails in the conversion and shows a prefix followed by the
    // conversion's words.
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("logged");
    // Code 200 alone is not a success: without data there is nothing to list, so the msg is shown
    // as an error even though it reads like good news.
    QTest::newRow("success without data") << R"({"code":200,"msg":"请求成功"})" << "请求成功"
                                          << "[CONNECTION] 获取专属对接列表失败: 请求成功";
    QTest::newRow("data null") << R"({"code":200,"msg":"暂无","data":null})" << "暂无"
                               << "[CONNECTION] 获取专属对接列表失败: 暂无";
    QTest::newRow("refused") << QString::fromStdString(refusal("服务器繁忙")) << "服务器繁忙"
                             << "[CONNECTION] 获取专属对接列表失败: 服务器繁忙";
    // The msg must appear character by character. If the label took it as rich text, the tags
    // would vanish and the image could stretch the view.
    QTest::newRow("refused in markup") << QString::fromStdString(refusal("<b>bold</b><img src=x width=4000>"))
                                       << "<b>bold</b><img src=x width=4000>"
                                       << "[CONNECTION] 获取专属对接列表失败: <b>bold</b><img src=x width=4000>";
    // A number sent as a string is not converted silently. The expected texts end in ": ", which
    // tells the test to compare beginnings only.
    QTest::newRow("count as text") << QString::fromStdString(envelope(R"({"count":"3","list":[]})")) << "加载失败: "
                                   << "[CONNECTION] 加载专属对接列表异常: ";
    // One bad field in one record fails the whole load; the remaining rows are not shown in part.
    QTest::newRow("price as text") << QString::fromStdString(codePage(1, {codeRecord("A", R"("price":"5")")}))
                                   << "加载失败: " << "[CONNECTION] 加载专属对接列表异常: ";
}

void TestExclusiveServicePage::failedLoadsShowTheErrorView()
{
    QFETCH(QString, body);
    QFETCH(QString, shown);
    QFETCH(QString, logged);
    // Every case arrives with HTTP status 200, so the failure has to be recognised from the body.
    _sandbox->answer("GET", kList, 200, body.toStdString());
    LogCapture log;
    PageWindow page;
    // The label can be found as soon as the window is open, so its existence says nothing about
    // the load. The wait below is for it to become visible.
    auto *error = page.page->findChild<QLabel *>(QStringLiteral("exclusiveErrorText"));
    QVERIFY(error);
    QTRY_VERIFY(error->isVisibleTo(&page.window));
    // The ending ": " marks the rows whose message goes on with words from the JSON conversion.
    // Those words are required to be there but are not fixed by the test.
    if (shown.endsWith(QStringLiteral(": "))) {
        // The conversion's own words follow.
        QVERIFY2(error->text().startsWith(shown) && error->text().size() > shown.size(), qPrintable(error->text()));
        QCOMPARE(log.startingWith(logged).size(), 1);
    } else {
        // Compared through OutsideText, so the markup row has to come back as exactly the
        // characters that were sent.
        QCOMPARE(OutsideText::readable(error), shown);
        QVERIFY(log.contains(logged));
    }
    QVERIFY(page.button(QStringLiteral("重试")));
    QVERIFY(!page.listShown());
    Ui::grabIfAsked(&page.window, QStringLiteral("exclusive-error"), 300);
}

void TestExclusiveServicePage::anEmptyPageShowsThePlaceholder()
{
    // A successful answer with no records is not an error: the placeholder is shown and no retry
    // is offered.
    _sandbox->answer("GET", kList, 200, codePage(0, {}));
    PageWindow page;
    QTRY_VERIFY(page.shows(QStringLiteral("暂无专属对接数据")));
    QVERIFY(!page.listShown());
    QVERIFY(!page.button(QStringLiteral("重试")));
    Ui::grabIfAsked(&page.window, QStringLiteral("exclusive-empty"), 300);
}

void TestExclusiveServicePage::retryLoadsPageOneAndRefreshTheCurrentPage()
{
    PageWindow page;
    QTRY_VERIFY(page.listShown());
    goToPage(page, 3);
    // 25 codes less the 20 on the first two pages leave 5.
    QCOMPARE(page.rows().size(), 5);

    page.click(QStringLiteral("刷新"));
    // Three loads led to page 3, and the refresh is the fourth.
    QTRY_COMPARE(requests("GET", kList).size(), 4u);
    QCOMPARE(lastListPage(), std::string("3"));
    QTRY_COMPARE(page.pageText(), QStringLiteral("第 3 页，共 3 页"));

    // A failed refresh shows the error; the retry goes back to the first page.
    _sandbox->script("GET", kList, 1, {.status = 200, .body = refusal("服务器繁忙")});
    // This fifth request gets the single scripted refusal. The retry after it is answered from the
    // sandbox again.
    page.click(QStringLiteral("刷新"));
    QTRY_VERIFY(page.shows(QStringLiteral("服务器繁忙")));
    QCOMPARE(lastListPage(), std::string("3"));
    QVERIFY(!page.listShown());
    page.click(QStringLiteral("重试"));
    QTRY_COMPARE(requests("GET", kList).size(), 6u);
    // Page 3 was current when the refresh failed, yet the retry asks for page 1, unlike the
    // refresh button.
    QCOMPARE(lastListPage(), std::string("1"));
    QTRY_COMPARE(page.pageText(), QStringLiteral("第 1 页，共 3 页"));
    QCOMPARE(page.rows().size(), 10);
}

void TestExclusiveServicePage::withoutATokenNothingIsSent()
{
    // Signed out before the page is created, so its very first load already runs without a token.
    UserManager::currentToken.reset();
    PageWindow page;
    QTRY_VERIFY(page.shows(QStringLiteral("用户未登录，请重新登录")));
    QVERIFY(page.button(QStringLiteral("重试")));

    // Signed in again, the list loads; signed out once more, a join is refused before sending.
    UserManager::currentToken = _sandbox->signIn();
    page.click(QStringLiteral("重试"));
    QTRY_VERIFY(page.listShown());
    const QString code = page.rows()[1]->code();
    UserManager::currentToken.reset();
    // The dialog opens without a token as well. The session is looked at only after the
    // confirmation, and the refusal then comes as a strip while the list stays.
    JoinConnectionDialog *dialog = page.openJoin(code);
    QVERIFY(dialog);
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    QTRY_COMPARE(page.strip(), QStringLiteral("用户未登录，请重新登录"));
    QCOMPARE(page.stripKind(), MessageStrip::Kind::Error);
    QVERIFY(!page.progress());
    QCOMPARE(requests("POST", kJoin).size(), 0u);
    // The single request is the one from the retry: neither the load without a token nor the
    // refused join reached the server.
    QCOMPARE(requests("GET", kList).size(), 1u);
}

// ---------------------------------------------------------------------------------------------
// Copy, join, navigation

void TestExclusiveServicePage::theCodeCellCopiesTheCode()
{
    LogCapture log;
    PageWindow page;
    QTRY_VERIFY(page.listShown());
    ConnectionOfferRow *row = page.rows()[2];
    const QString code = row->code();
    QTest::mouseClick(row->codeCell(), Qt::LeftButton);
    // Compared without waiting: the copy has to be complete when the click returns.
    QCOMPARE(QGuiApplication::clipboard()->text(), code);
    QCOMPARE(page.strip(), QStringLiteral("对接码 \"") + code + QStringLiteral("\" 已复制到剪切板"));
    QCOMPARE(page.stripKind(), MessageStrip::Kind::Success);
    QVERIFY(log.contains(QStringLiteral("[COPY] 对接码复制成功: ") + code));
    Ui::grabIfAsked(&page.window, QStringLiteral("exclusive-copied"));
    // Gone after two seconds.
    _clock->advance(1900ms);
    QVERIFY(!page.strip().isEmpty());
    // 1900 ms and 100 ms add up to the full two seconds. The check in between shows that the strip
    // does not leave early, and its disappearance is waited for because it need not happen within
    // advance().
    _clock->advance(100ms);
    QTRY_VERIFY(page.strip().isEmpty());

    // From the keyboard as well.
    ConnectionOfferRow *other = page.rows()[3];
    // Emptied first, so that the code found afterwards can only have come from the key press.
    QGuiApplication::clipboard()->clear();
    other->codeCell()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(other->codeCell(), Qt::Key_Space);
    QCOMPARE(QGuiApplication::clipboard()->text(), other->code());
}

void TestExclusiveServicePage::joiningConfirmsThenReloadsTheCurrentPage()
{
    LogCapture log;
    PageWindow page;
    QTRY_VERIFY(page.listShown());
    goToPage(page, 2);
    const auto rows = page.rows();
    // Which codes on page 2 are already joined is not fixed by this test, so it takes the first
    // row that can still be joined.
    const auto target = std::find_if(rows.begin(), rows.end(),
                                     [](ConnectionOfferRow *row) { return row->joinButton()->isEnabled(); });
    QVERIFY(target != rows.end());
    const QString code = (*target)->code();
    // Read before the dialog opens, to compare the dialog with what the row showed. Index 0 is the
    // project name and index 3 the price.
    const QStringList rowTexts = Ui::visibleTexts(*target);

    JoinConnectionDialog *dialog = page.openJoin(code);
    QVERIFY(dialog);
    const QStringList lines = Ui::visibleTexts(dialog);
    // Fixing the number of lines first makes sure that the four indexes below exist and that
    // nothing else is displayed.
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[0], QStringLiteral("加入对接"));
    QCOMPARE(lines[1], QStringLiteral("确定要加入对接码 \"") + code + QStringLiteral("\" 吗？"));
    QCOMPARE(lines[2], QStringLiteral("项目：") + rowTexts[0]);
    QCOMPARE(lines[3], QStringLiteral("价格：") + rowTexts[3]);
    Ui::grabIfAsked(&page.window, QStringLiteral("exclusive-join-dialog"), 400);

    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    QTRY_COMPARE(page.strip(), QStringLiteral("加入对接成功！"));
    QCOMPARE(page.stripKind(), MessageStrip::Kind::Success);
    QVERIFY(!page.progress());
    const auto joins = requests("POST", kJoin);
    QCOMPARE(joins.size(), 1u);
    // The code travels in an array even when there is only one, and the body holds no other
    // member.
    QCOMPARE(QString::fromStdString(joins[0].json().dump()),
             QStringLiteral(R"({"connectionCodes":[")") + code + QStringLiteral(R"("]})"));
    QVERIFY(log.contains(QStringLiteral("[CONNECTION_JOIN] 开始加入对接: ") + code));
    QVERIFY(log.contains(QStringLiteral("[CONNECTION_JOIN] ✅ 加入对接成功: ") + code));

    // The current page reloads and now shows the code as joined.
    QTRY_COMPARE(requests("GET", kList).size(), 3u);
    // Page 1, page 2 and the reload make three requests. The last asks for page 2 again, so the
    // user is not thrown back to the start.
    QCOMPARE(lastListPage(), std::string("2"));
    // The row is searched anew on each try. It is null while the list is reloading, hence the test
    // for it before the button is used.
    QTRY_VERIFY(page.row(code) && page.row(code)->joinButton()->text() == QStringLiteral("已加入"));
    QVERIFY(!page.row(code)->joinButton()->isEnabled());
    QCOMPARE(page.pageText(), QStringLiteral("第 2 页，共 3 页"));
}

void TestExclusiveServicePage::aScreenReaderFollowsAJoin_data()
{
    // When the list's reload answers: while the success strip shows, after the strip has gone, or
    // after the page itself has gone.
    QTest::addColumn<QString>("reload");
    QTest::newRow("reload while the strip shows") << "before";
    QTest::newRow("reload after the strip") << "after";
    QTest::newRow("page closed meanwhile") << "closed";
}

void TestExclusiveServicePage::aScreenReaderFollowsAJoin()
{
    // Pressed, confirmed and followed through the accessibility interfaces, as a screen reader
    // user does, while the reader keeps asking about the rows and the strips being replaced.
    QFETCH(QString, reload);
    PageWindow page;
    // Attached before the list has loaded, so the reader also follows the rows as they appear.
    ScreenReader reader(&page.window);
    QTRY_VERIFY(page.listShown());
    // The rows overflow the list: its scroll bar shows until the reload hides the list.
    QTRY_VERIFY(
        page.page->findChild<QScrollArea *>(QStringLiteral("connectionRows"))->verticalScrollBar()->isVisible());
    const auto rows = page.rows();
    const auto target =
        std::find_if(rows.begin(), rows.end(), [](ConnectionOfferRow *row) { return row->joinButton()->isEnabled(); });
    QVERIFY(target != rows.end());
    const QString code = (*target)->code();
    // Scripted once the first load is done, so the single delayed answer goes to the reload after
    // the join. In the "before" case the sandbox answers without delay.
    if (reload != QLatin1String("before"))
        _sandbox->script(
            "GET", kList, 1,
            {.status = 200, .body = codePage(1, {codeRecord(code.toStdString(), R"("joined":true)")}), .delay = 2000ms});

    (*target)->joinButton()->setFocus();
    // Goes through the accessible action and not a mouse event, so a button that cannot be pressed
    // by assistive technology fails here.
    QVERIFY(Ui::act((*target)->joinButton(), QAccessibleActionInterface::pressAction()));
    JoinConnectionDialog *dialog = nullptr;
    // The assignment inside the condition is deliberate: each try looks for the dialog again, and
    // the last one found is kept.
    QTRY_VERIFY((dialog = page.dialog()));
    QVERIFY(Ui::act(dialog->confirmButton(), QAccessibleActionInterface::pressAction()));
    QTRY_COMPARE(page.strip(), QStringLiteral("加入对接成功！"));
    QTRY_VERIFY(reader.alerts().contains(QStringLiteral("加入对接成功！")));

    if (reload == QLatin1String("after")) {
        // The strip goes while the reload is out.
        QTRY_VERIFY(!page.listShown());
        // Moves the manual clock past the strip's lifetime while the reload still has its 2 real
        // seconds to wait, so the strip is sure to go first.
        _clock->advance(Theme::exclusiveStripDuration);
        QTRY_COMPARE(page.strip(), QString());
    } else if (reload == QLatin1String("closed")) {
        QTRY_VERIFY(!page.listShown());
        page.navigator->replaceRoot(new QWidget);
        // The QPointer turning null proves that the page was really destroyed and not just taken
        // out of sight.
        QTRY_VERIFY(!page.page);
    }
    if (reload != QLatin1String("closed"))
        QTRY_VERIFY(page.row(code) && page.row(code)->joinButton()->text() == QStringLiteral("已加入"));
    // Once more after the change, as the reader's next requests come.
    reader.walk();
    // Without this, a reader that never read anything would have no faults either and the test
    // would pass for nothing.
    QVERIFY(reader.objectsRead() > 0);
    QVERIFY2(reader.faults().isEmpty(), qPrintable(reader.faults().join(QLatin1Char('\n'))));
}

void TestExclusiveServicePage::declinedJoinsSendNothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("取消") << "cancel";
    QTest::newRow("click outside") << "outside";
    QTest::newRow("Escape") << "escape";
}

void TestExclusiveServicePage::declinedJoinsSendNothing()
{
    QFETCH(QString, how);
    PageWindow page;
    QTRY_VERIFY(page.listShown());
    JoinConnectionDialog *dialog = page.openJoin(page.rows()[1]->code());
    QVERIFY(dialog);
    // The input is held back until the opening has ended, so each way of declining meets a dialog
    // that is fully open.
    QTRY_VERIFY(!dialog->isOpening());
    // The click outside is sent to the dialog widget itself at (5, 5): that widget also receives
    // clicks in the area around its box.
    if (how == QStringLiteral("cancel"))
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    else if (how == QStringLiteral("outside"))
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
    else
        QTest::keyClick(dialog, Qt::Key_Escape);
    // dialog() skips a dialog that has finished, so this does not depend on how long the closing
    // takes on screen.
    QTRY_VERIFY(!page.dialog());
    QVERIFY(!page.progress());
    QVERIFY(page.strip().isEmpty());
    // A refresh after it: the only requests are the two loads.
    page.click(QStringLiteral("刷新"));
    QTRY_COMPARE(requests("GET", kList).size(), 2u);
    QTRY_VERIFY(page.listShown());
    QCOMPARE(requests("POST", kJoin).size(), 0u);
}

void TestExclusiveServicePage::joinRefusalsShowTheirTexts_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    // Known refusals are recognised by words in the server's message and replaced by a fixed text,
    // which drops the code DJ9.
    QTest::newRow("unknown code") << "对接码 DJ9 不存在" << "对接码不存在，请检查后重试";
    QTest::newRow("joined already") << "您已经加入过对接码 DJ9" << "您已经加入过此对接";
    // When a message contains both phrases, the missing code wins over the one already joined.
    QTest::newRow("both words") << "已经加入的对接码不存在" << "对接码不存在，请检查后重试";
    // A message that is not recognised is shown as the server sent it.
    QTest::newRow("other") << "余额不足" << "余额不足";
}

void TestExclusiveServicePage::joinRefusalsShowTheirTexts()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    LogCapture log;
    PageWindow page;
    QTRY_VERIFY(page.listShown());
    // Scripted for one request only. The refusal comes with HTTP status 200, so the page has to
    // read it from the body.
    _sandbox->script("POST", kJoin, 1, {.status = 200, .body = refusal(message.toStdString())});
    JoinConnectionDialog *dialog = page.openJoin(page.rows()[1]->code());
    QVERIFY(dialog);
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    QTRY_COMPARE(page.strip(), shown);
    QCOMPARE(page.stripKind(), MessageStrip::Kind::Error);
    QVERIFY(!page.progress());
    // The log keeps the server's original wording, even where the strip shows a replacement.
    QVERIFY(log.contains(QStringLiteral("[CONNECTION_JOIN] 加入对接失败: ") + message));
    // A refusal reloads nothing.
    QCOMPARE(requests("GET", kList).size(), 1u);
    Ui::grabIfAsked(&page.window, QStringLiteral("exclusive-join-refused"));
}

void TestExclusiveServicePage::theProgressStripStaysAtMostThirtySeconds()
{
    PageWindow page;
    QTRY_VERIFY(page.listShown());
    QVERIFY(startSlowJoin(page));
    QCOMPARE(page.progress()->text(), QStringLiteral("正在加入对接..."));
    QVERIFY(page.strip().isEmpty());
    Ui::grabIfAsked(&page.window, QStringLiteral("exclusive-join-progress"), 100);
    // 29 and 1 seconds on the manual clock make up the limit of 30. In real time hardly anything
    // passes, so the answer delayed by 1.5 s is still out and cannot be what removes the progress.
    _clock->advance(29s);
    QVERIFY(page.progress());
    _clock->advance(1s);
    QTRY_VERIFY(!page.progress());
    // The answer still comes and is reported.
    QTRY_COMPARE(page.strip(), QStringLiteral("加入对接成功！"));
}

void TestExclusiveServicePage::aPageEmptiedMeanwhileStepsBack()
{
    PageWindow page;
    QTRY_VERIFY(page.listShown());
    goToPage(page, 3);
    const auto rows = page.rows();
    // Taken from page 3, so the reload after the join asks for the page that is about to turn up
    // empty.
    const auto target = std::find_if(rows.begin(), rows.end(),
                                     [](ConnectionOfferRow *row) { return row->joinButton()->isEnabled(); });
    QVERIFY(target != rows.end());
    // Codes were withdrawn meanwhile: the reload after the join finds page 3 empty.
    _sandbox->script("GET", kList, 1, {.body = codePage(ConnectionApi::pageSize * 2, {})});
    // The scripted answer announces 20 codes and sends none: at 10 a page there are two pages
    // left, and page 3 lies beyond the end.
    JoinConnectionDialog *dialog = page.openJoin((*target)->code());
    QVERIFY(dialog);
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);

    // The last page that has rows is shown instead of an empty one.
    QTRY_COMPARE(requests("GET", kList).size(), 5u);
    // Pages 1, 2 and 3, the reload of page 3 that came back empty, and then page 2 make the five
    // requests.
    QCOMPARE(lastListPage(), std::string("2"));
    QTRY_VERIFY(page.listShown());
    // The fifth request is no longer scripted, so page 2 comes with the sandbox's own rows.
    QVERIFY(!page.rows().isEmpty());
    QVERIFY(!page.shows(QStringLiteral("暂无专属对接数据")));
    QVERIFY(page.pageText().startsWith(QStringLiteral("第 2 页")));
}

void TestExclusiveServicePage::aCopyDuringAJoinLeavesItsProgressInSight()
{
    PageWindow page;
    QTRY_VERIFY(page.listShown());
    // The join has to be still running for the copy, which is what the delayed answer provides.
    QVERIFY(startSlowJoin(page));

    const QString code = page.rows()[2]->code();
    QTest::mouseClick(page.rows()[2]->codeCell(), Qt::LeftButton);
    QCOMPARE(page.strip(), QStringLiteral("对接码 \"") + code + QStringLiteral("\" 已复制到剪切板"));
    // Both are in sight, the copy's message above the progress, neither covering the other.
    JoinProgressStrip *progress = page.progress();
    QVERIFY(progress && progress->isVisible());
    MessageStrip *strip = MessageStrip::current(&page.window);
    // The strict comparison leaves no shared pixel row between the two. The next check makes sure
    // that the upper one was not pushed out of the window to achieve that.
    QVERIFY(strip->geometry().bottom() < progress->geometry().top());
    QVERIFY(strip->geometry().top() >= 0);
    Ui::grabIfAsked(&page.window, QStringLiteral("exclusive-copy-during-join"), 100);
    // The join's own result takes the progress's place.
    QTRY_COMPARE(page.strip(), QStringLiteral("加入对接成功！"));
    // Checked as soon as the result is up, so the progress and the result are never left standing
    // together.
    QVERIFY(!page.progress());
}

void TestExclusiveServicePage::aPageThatClosesTakesItsProgressAndShowsNothing()
{
    PageWindow page;
    QTRY_VERIFY(page.listShown());
    // Not done through startSlowJoin() because the list request needs the same delay, so that two
    // answers are out when the page goes.
    sandbox::Override slow;
    slow.body = R"({"code":200,"msg":"加入对接成功"})";
    slow.delay = 300ms;
    _sandbox->server().script("POST", kJoin, 1, slow);
    _sandbox->server().setOverride("GET", kList, slow); // a load under way as well
    LogCapture log;
    // Copied while the page exists: the row is destroyed with it, but the code is needed for the
    // log check afterwards.
    const QString code = page.rows()[1]->code();
    JoinConnectionDialog *dialog = page.openJoin(code);
    QVERIFY(dialog);
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    QTRY_VERIFY(page.progress());
    page.click(QStringLiteral("刷新"));
    // Deleted directly instead of through the navigator, so the progress must be gone at once,
    // without a turn of the event loop.
    delete page.page;
    QVERIFY(!page.progress());
    // Both answers come after the page has gone: the join is still logged, nothing is shown.
    QTRY_VERIFY(log.contains(QStringLiteral("[CONNECTION_JOIN] ✅ 加入对接成功: ") + code));
    // The capture began after the first load, so the one line counted belongs to the refresh whose
    // answer found no page.
    QTRY_COMPARE(log.startingWith(QStringLiteral("[CONNECTION] 获取专属对接列表响应: ")).size(), 1);
    // Lets anything the two answers have queued run first; otherwise a late strip would slip past
    // the checks below.
    QCoreApplication::processEvents();
    QVERIFY(page.strip().isEmpty());
    QVERIFY(!page.progress());
    // The first load and the refresh. The join succeeded, but with its page gone it must not
    // trigger a reload.
    QCOMPARE(requests("GET", kList).size(), 2u);
}

void TestExclusiveServicePage::theJoinedButtonOpensTheJoinedConnections()
{
    PageWindow page;
    QTRY_VERIFY(page.listShown());
    page.click(QStringLiteral("已加入的对接"));
    QTRY_COMPARE(page.navigator->screens().size(), 2);
    QWidget *joined = page.navigator->screens().last();
    QVERIFY(qobject_cast<JoinedConnectionsPage *>(joined));
    // The page stays beneath the new screen instead of being replaced, which is why it can come
    // back without loading again.
    QCOMPARE(page.navigator->screens().first(), page.page.data());
    // Its entrance has played.
    QTRY_VERIFY(!joined->findChild<QAbstractAnimation *>(QStringLiteral("routeAnimation")) ||
                joined->findChild<QAbstractAnimation *>(QStringLiteral("routeAnimation"))->state() ==
                    QAbstractAnimation::Stopped);

    // Back on the page, nothing has reloaded.
    QVERIFY(page.navigator->pop());
    QTRY_COMPARE(page.navigator->screens().size(), 1);
    QCoreApplication::processEvents(); // the push's own ending
    QVERIFY(page.listShown());
    QCOMPARE(requests("GET", kList).size(), 1u);
}

// Supplies main() with an application object and runs the slots above. The .moc include after it
// is needed because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestExclusiveServicePage)
#include "tst_exclusive_service_page.moc"
