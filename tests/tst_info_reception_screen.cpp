/*
 * Drives the real reception page with mouse and keyboard against an in-process sandbox server and
 * checks what the page shows and which requests it sends. Rented numbers belong to a
 * NumberSessions object that outlives any single page; it polls for codes, releases numbers and
 * keeps running while no page is open. Polling, countdowns and highlights follow a manual clock,
 * so a test moves time itself, usually after waiting until no query is out. The server's SMS delay
 * runs on a separate sandbox clock. Answers can be replaced for good or for the n-th coming
 * request.
 */
#include "models/phone_session_model.h"
#include "platform/file_picker.h"
#include "platform/url_launcher.h"
#include "screens/info_reception/info_reception_screen.h"
#include "screens/info_reception/phone_session_card.h"
#include "screens/info_reception/project_list_view.h"
#include "screens/info_reception/refund_application_dialog.h"
#include "screens/info_reception/refund_result_dialog.h"
#include "screens/info_reception/sms_help_dialog.h"
#include "services/number_sessions.h"
#include "support/log_capture.h"
#include "support/reception_page.h"
#include "support/sandbox_fixture.h"
#include "support/ui.h"
#include "utils/app_config.h"
#include "utils/clock.h"
#include "utils/storage_helper.h"
#include "utils/user_manager.h"
#include "widgets/common/confirm_dialog.h"
#include "widgets/common/message_strip.h"

#include <QAbstractAnimation>
#include <QAbstractButton>
#include <QAccessible>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

using namespace std::chrono_literals;

namespace {

// Wraps a piece of raw JSON as a successful answer: envelope("[]") gives
// {"code":200,"msg":"查询成功","data":[]}. Neither argument is escaped, so a text as data must bring
// its own quotes, and msg must not contain any.
std::string envelope(const std::string &data, const std::string &msg = "查询成功")
{
    return R"({"code":200,"msg":")" + msg + R"(","data":)" + data + "}";
}

// A refusal by the service, not by HTTP: the 500 stands in the body, while the tests send it with
// HTTP status 200. There is no "data" key at all.
std::string refusal(const std::string &msg)
{
    return R"({"code":500,"msg":")" + msg + R"("})";
}

// A code query's answer carrying the SMS with the code 246810.
std::string codeAnswer()
{
    // Leaves out the receive time, which a code does not need in order to be accepted.
    return envelope(R"([{"content":"【星聊】您的验证码是246810","code":"246810","id":77}])");
}

// The count is independent of the number of codes, so a test can announce more projects than it
// lists, or none. Each code becomes a row named "项目" plus the code, and the comma goes before
// every row but the first.
std::string projectPage(int count, const std::vector<std::string> &codes)
{
    std::string list;
    for (const std::string &code : codes)
        list += std::string(list.empty() ? "" : ",") + R"({"id":1,"code":")" + code + R"(","name":"项目)" + code +
                R"(","price":1.5})";
    return envelope(R"({"count":)" + std::to_string(count) + R"(,"list":[)" + list + "]}");
}

using PageWindow = ReceptionPage;

// A plain coroutine that takes its list by value, so the names live in the coroutine itself and
// not in the lambda that calls it.
QCoro::Task<FilePicker::Result> pickFixed(QStringList files)
{
    co_return FilePicker::Result{std::move(files), std::nullopt};
}

// Picks the entry text of a closed drop-down with the arrow keys, as a keyboard user does.
void choose(QComboBox *box, const QString &text)
{
    // Key events act on the focused widget, so the box takes the focus first.
    box->setFocus();
    const int target = box->findText(text);
    // Without this check an unknown text would give -1, which the box never reaches with the arrow
    // keys, and the loop below would not end. A failure returns from this helper only; the calling
    // test goes on, marked as failed.
    QVERIFY(target >= 0);
    // Each key moves the choice by one entry, so going from entry 0 to entry 2 takes two presses
    // of Down.
    while (box->currentIndex() != target)
        QTest::keyClick(box, box->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
}

} // namespace

// Each test builds its own page on the shared NumberSessions of the run. Destroying the page
// stands for the user leaving it; destroying the owner stands for closing the home screen.
class TestInfoReceptionScreen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // Catalogue
    void pagesLoadAsTheListNearsItsEnd();
    void theNotificationSwitchIsRemembered();
    void aCompleteFirstPageAsksForNothingMore_data();
    void aCompleteFirstPageAsksForNothingMore();
    void failedLoadsShowTheErrorView_data();
    void failedLoadsShowTheErrorView();
    void retryLoadsTheFirstPageAgain();
    void searchSendsTheNameAsTyped_data();
    void searchSendsTheNameAsTyped();
    void aSearchWhileAPageLoadsReplacesIt();
    void aListTallerThanItsRowsLoadsTheNextPageItself();

    // Numbers
    void aNumberBecomesACardAtTheTop();
    void theOptionsGoIntoTheNumberRequest();
    void aFailedNumberRequestShowsOnlyInAnEmptyPanel_data();
    void aFailedNumberRequestShowsOnlyInAnEmptyPanel();
    void onlyOneNumberRequestPerProjectAtATime();
    void cardsShowTheOriginLabels_data();
    void cardsShowTheOriginLabels();
    void aNumberAnsweredAfterThePageClosedIsShownWhenItOpens();
    void aFailureShownBesideCardsDoesNotComeBackLater();

    // Polling
    void anArrivedCodeIsShownHighlightedAndReleasedOnce();
    void contentWithoutCodeStopsPollingButKeepsTheCard();
    void theListScrollsToTheCardWhoseCodeCame();
    void aMalformedAnswerIsLoggedAndPollingGoesOn();
    void everyWaitingNumberIsAskedForOnceASecond();
    void aNumberWithoutCodeLeavesAfterTenMinutes();
    void aQueryOutAtTenMinutesIsDecidedByItsAnswer_data();
    void aQueryOutAtTenMinutesIsDecidedByItsAnswer();
    void leavingThePageKeepsEveryNumberAndItsCode();
    void closingTheOwnerEndsThePollingWithoutReleasing();

    // Release and blacklist
    void singleOperationsConfirmThenReport_data();
    void singleOperationsConfirmThenReport();
    void cancellingAConfirmationSendsNothing();
    void aCardThatExpiredDuringTheDialogIsStillReleased();
    void aConfirmationAnsweredAfterTheCodeCameKeepsTheCode_data();
    void aConfirmationAnsweredAfterTheCodeCameKeepsTheCode();
    void batchesSendOneRequestPerProjectInCardOrder_data();
    void batchesSendOneRequestPerProjectInCardOrder();
    void aBatchKeepsCardsItDidNotRelease();
    void removingTheHighlightedCardEndsItsHighlight();
    void searchAndRetryKeepTheCards_data();
    void searchAndRetryKeepTheCards();
    void withoutATokenNothingIsSent();

    // Help and refund
    void helpLeadsToTheCustomerServiceLink_data();
    void helpLeadsToTheCustomerServiceLink();
    void aReceivedCodeCanBeRefundedWithScreenshots();

private:
    // Rents a number for projects[index] from the page and waits for its card.
    bool rentNumber(PageWindow &page, int index);
    // No number has a code query out (also while no page shows them).
    bool numbersIdle() const
    {
        // Looks at the sessions themselves, because the page's own idle() cannot be asked once the
        // page is gone.
        const auto &sessions = _numbers->sessions();
        return std::none_of(sessions.begin(), sessions.end(),
                            [](const auto &session) { return session->queryInFlight; });
    }
    std::vector<sandbox::RecordedRequest> requests(const char *method, const char *path) const
    {
        // Returns a copy, so a result is a snapshot. Tests call this again inside the QTRY macros
        // to see requests that arrived since.
        return _sandbox->server().requestsTo(method, path);
    }

    // Members are destroyed in reverse order, so the sessions go before the clock their timers run
    // on.
    std::unique_ptr<SandboxFixture> _sandbox;
    std::unique_ptr<ManualClock> _clock;
    // The owner of the rented numbers, as the home screen holds it.
    std::unique_ptr<NumberSessions> _numbers;
};

void TestInfoReceptionScreen::initTestCase()
{
    _sandbox = std::make_unique<SandboxFixture>();
}

// Prepares a signed-in user, an empty request record, a clock that moves only when told, and an
// owner without numbers.
void TestInfoReceptionScreen::init()
{
    _sandbox->reset();
    const QString token = _sandbox->signIn();
    QVERIFY(!token.isEmpty());
    UserManager::currentToken = token;
    // Signing in is a request as well; clearing the record lets the tests count from zero.
    _sandbox->server().clearRequests();
    _clock = std::make_unique<ManualClock>();
    // Installed before the sessions are created, so that their timers start on the manual clock.
    Clock::setInstance(_clock.get());
    _numbers = std::make_unique<NumberSessions>();
}

// The first page is closed before the second one opens, so the second can only show the switch as
// it was stored. The temporary settings keep the change away from the user's real ones.
void TestInfoReceptionScreen::theNotificationSwitchIsRemembered()
{
    TemporarySettings settings;
    {
        PageWindow page(_numbers.get());
        auto *toggle = Ui::find<QAbstractButton>(page.screen, QStringLiteral("到码通知"));
        QVERIFY(toggle);
        QVERIFY(toggle->isChecked()); // on until turned off
        QVERIFY(StorageHelper::codeNotificationsEnabled());
        // Through assistive technology's Toggle, as a click would.
        QVERIFY(Ui::act(toggle, QAccessibleActionInterface::toggleAction()));
        QVERIFY(!toggle->isChecked());
        QVERIFY(!StorageHelper::codeNotificationsEnabled());
    }
    // The next page shows what was chosen.
    PageWindow again(_numbers.get());
    auto *toggle = Ui::find<QAbstractButton>(again.screen, QStringLiteral("到码通知"));
    QVERIFY(toggle && !toggle->isChecked());
    QTest::mouseClick(toggle, Qt::LeftButton);
    QVERIFY(StorageHelper::codeNotificationsEnabled());
}

// Takes things down in dependency order: first flows still waiting on the event loop, then the
// numbers, and the clock last.
void TestInfoReceptionScreen::cleanup()
{
    // Flows still awaiting a dialog that went away with its window finish on the event loop.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    // The sessions have to go while the clock is still installed, because they hold timers on it.
    _numbers.reset();
    UserManager::currentToken.reset();
    Clock::setInstance(nullptr);
    _clock.reset();
}

// Waits for the project's button, clicks it and waits for one more card than before. It reports by
// return value, so that callers can wrap it in QVERIFY and stop at their own line. The new card is
// then at index 0.
bool TestInfoReceptionScreen::rentNumber(PageWindow &page, int index)
{
    const auto before = page.cards().size();
    // The button may be missing while the catalogue loads and disabled while an earlier request
    // for the project is out, so both are waited for.
    if (!QTest::qWaitFor([&] { return page.getNumberButton(index) && page.getNumberButton(index)->isEnabled(); }))
        return false;
    QTest::mouseClick(page.getNumberButton(index), Qt::LeftButton);
    return QTest::qWaitFor([&] { return page.cards().size() == before + 1; });
}

// ---------------------------------------------------------------------------------------------
// Catalogue

void TestInfoReceptionScreen::pagesLoadAsTheListNearsItsEnd()
{
    // The sandbox has 30 projects: three pages of ten.
    PageWindow page(_numbers.get());
    // The first page loads on its own as soon as the screen opens, before any scrolling.
    QTRY_VERIFY(page.listShown());
    QCOMPARE(requests("GET", "/api/v1/project").size(), 1u);
    QCOMPARE(requests("GET", "/api/v1/project")[0].target, std::string("/api/v1/project?pageIndex=1&pageSize=10"));

    QScrollBar *bar = page.list()->verticalScrollBar();
    // Each round scrolls to the end once and expects exactly one further page. Loading must have
    // ended first, or the scroll would fall into a load still under way.
    for (int pageIndex = 2; pageIndex <= 3; ++pageIndex) {
        QTRY_VERIFY(!page.list()->isLoadingMore());
        bar->setValue(bar->maximum());
        QTRY_COMPARE(requests("GET", "/api/v1/project").size(), size_t(pageIndex));
        QCOMPARE(requests("GET", "/api/v1/project").back().query.at("pageIndex"), std::to_string(pageIndex));
        // Rows count from zero, so page 2 ends with row 19 and page 3 with row 29. A range that
        // grew beyond the current position shows just as well that rows were added.
        QTRY_VERIFY(page.list()->rowWidget(pageIndex * 10 - 1) || bar->maximum() > bar->value());
    }
    QTRY_VERIFY(!page.list()->isLoadingMore());
    bar->setValue(bar->maximum());
    QTRY_VERIFY(page.list()->rowWidget(29));
    // Going to the top and back makes a real movement at the end of the list. With all 30 projects
    // loaded it must not ask for a fourth page.
    bar->setValue(0);
    bar->setValue(bar->maximum());
    // Nothing is expected to happen, so there is no condition to wait for; a short pause gives a
    // wrong request time to show up.
    QTest::qWait(100);
    QCOMPARE(requests("GET", "/api/v1/project").size(), 3u);
    Ui::grabIfAsked(&page.window, QStringLiteral("reception-catalogue"), 300);
}

// A count of zero beside three rows contradicts itself, and the list must still stop instead of
// asking on.
void TestInfoReceptionScreen::aCompleteFirstPageAsksForNothingMore_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("count equals the rows") << 3;
    QTest::newRow("count zero with rows") << 0;
}

void TestInfoReceptionScreen::aCompleteFirstPageAsksForNothingMore()
{
    QFETCH(int, count);
    _sandbox->answer("GET", "/api/v1/project", 200, projectPage(count, {"A", "B", "C"}));
    PageWindow page(_numbers.get());
    QTRY_VERIFY(page.listShown());
    QTRY_VERIFY(page.list()->rowWidget(2));
    page.list()->verticalScrollBar()->setValue(page.list()->verticalScrollBar()->maximum());
    // Three rows may fit without a scroll bar, and then setting its value moves nothing. The
    // signal is sent by hand, so the check for a next page runs anyway.
    emit page.list()->scrolled(0, 0); // a scroll movement even when the rows fit
    QTest::qWait(100);
    QCOMPARE(requests("GET", "/api/v1/project").size(), 1u);
}

// An empty third column means that just the error view is expected, without a particular text. In
// the last two rows the reason names the offending key and its value.
void TestInfoReceptionScreen::failedLoadsShowTheErrorView_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("shown");
    QTest::newRow("refused") << 200 << QString::fromStdString(refusal("服务器繁忙")) << "Exception: 服务器繁忙";
    QTest::newRow("data not an object") << 200 << QString::fromStdString(envelope("[]")) << "";
    // A page that does not read is no empty catalogue: it fails with the reason.
    QTest::newRow("count as text") << 200 << QString::fromStdString(envelope(R"({"count":"3","list":[{"code":"A"}]})"))
                                   << "\"count\" 应为整数，实际为文本 \"3\"";
    QTest::newRow("list not an array") << 200 << QString::fromStdString(envelope(R"({"count":3,"list":{"code":"A"}})"))
                                       << "\"list\" 应为数组，实际为对象 {\"code\":\"A\"}";
}

// An unreadable page and a refused one must look alike: the error view with a retry button, and
// one log line.
void TestInfoReceptionScreen::failedLoadsShowTheErrorView()
{
    QFETCH(int, status);
    QFETCH(QString, body);
    QFETCH(QString, shown);
    _sandbox->answer("GET", "/api/v1/project", status, body.toStdString());
    LogCapture log;
    PageWindow page(_numbers.get());
    QTRY_VERIFY(page.shows(QStringLiteral("加载失败")));
    // "No projects found" would be a wrong statement here, because the catalogue is unknown and
    // not empty.
    QVERIFY(!page.shows(QStringLiteral("没有找到项目")));
    QVERIFY(Ui::find<QAbstractButton>(page.screen, QStringLiteral("重试")));
    if (!shown.isEmpty())
        QVERIFY(page.shows(shown));
    QCOMPARE(log.startingWith(QStringLiteral("[InfoReceptionScreen] 加载项目列表失败")).size(), 1);
    Ui::grabIfAsked(&page.window, QStringLiteral("reception-error"), 300);
}

// Without a token the load fails inside the client, so the error view appears although the server
// saw no request. After signing in, retry starts again from page 1.
void TestInfoReceptionScreen::retryLoadsTheFirstPageAgain()
{
    UserManager::currentToken.reset();
    PageWindow page(_numbers.get());
    QTRY_VERIFY(page.shows(QStringLiteral("Exception: 用户未登录")));
    QCOMPARE(requests("GET", "/api/v1/project").size(), 0u);

    UserManager::currentToken = _sandbox->signIn();
    QTest::mouseClick(Ui::find<QAbstractButton>(page.screen, QStringLiteral("重试")), Qt::LeftButton);
    QTRY_VERIFY(page.listShown());
    QCOMPARE(requests("GET", "/api/v1/project").back().query.at("pageIndex"), std::string("1"));
    QVERIFY(!page.shows(QStringLiteral("加载失败")));
}

// The name is sent untrimmed: " a b" keeps its leading blank, and blanks become %20, not a plus
// sign. Chinese text is percent-encoded as UTF-8, three bytes for each of the two characters. An
// empty name leaves the parameter out.
void TestInfoReceptionScreen::searchSendsTheNameAsTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("target");
    QTest::newRow("empty") << ""
                           << "/api/v1/project?pageIndex=1&pageSize=10";
    QTest::newRow("blank inside and around") << " a b"
                                             << "/api/v1/project?pageIndex=1&pageSize=10&name=%20a%20b";
    QTest::newRow("chinese") << "星聊"
                             << "/api/v1/project?pageIndex=1&pageSize=10&name=%E6%98%9F%E8%81%8A";
}

void TestInfoReceptionScreen::searchSendsTheNameAsTyped()
{
    QFETCH(QString, typed);
    QFETCH(QString, target);
    PageWindow page(_numbers.get());
    QTRY_VERIFY(page.listShown());
    auto *field = Ui::find<QLineEdit>(page.screen, QStringLiteral("按项目名称搜索"));
    QVERIFY(field);
    field->setFocus();
    // Typed text as an input method delivers it (keyClicks knows only ASCII keys).
    if (!typed.isEmpty())
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, typed, Qt::NoModifier);
    // Return starts the search even for an empty field, so the second request is expected in every
    // row.
    QTest::keyClick(field, Qt::Key_Return);
    QTRY_COMPARE(requests("GET", "/api/v1/project").size(), 2u);
    QCOMPARE(QString::fromStdString(requests("GET", "/api/v1/project").back().target), target);
    // A typed name may match no sandbox project; either view shows that the search has been
    // answered.
    QTRY_VERIFY(page.listShown() || page.shows(QStringLiteral("没有找到项目")));
}

void TestInfoReceptionScreen::aSearchWhileAPageLoadsReplacesIt()
{
    sandbox::Override slow;
    slow.body = projectPage(30, {"OLD1", "OLD2"});
    slow.delay = 400ms;
    // The number counts requests from this call on: 1 is the next one. Only the first page load is
    // slowed down, and the search after it gets the sandbox's normal answer.
    _sandbox->server().script("GET", "/api/v1/project", 1, slow);
    PageWindow page(_numbers.get());
    QTRY_COMPARE(requests("GET", "/api/v1/project").size(), 1u);
    auto *field = Ui::find<QLineEdit>(page.screen, QStringLiteral("按项目名称搜索"));
    QTest::keyClicks(field, QStringLiteral("Nova"));
    QTest::mouseClick(Ui::find<QAbstractButton>(page.screen, QStringLiteral("搜索")), Qt::LeftButton);
    // The search goes out while the first load is still waiting, so a running load does not hold
    // it back.
    QTRY_COMPARE(requests("GET", "/api/v1/project").size(), 2u);
    QCOMPARE(requests("GET", "/api/v1/project").back().query.at("name"), std::string("Nova"));
    // Row 1 is the second row, so both matching projects are in the list.
    QTRY_VERIFY(page.list()->rowWidget(1));
    QTest::qWait(50);
    QVERIFY(!page.list()->rowWidget(2)); // only the two Nova projects, nothing of the page it replaced
    QVERIFY(!page.shows(QStringLiteral("项目OLD1")));
}

void TestInfoReceptionScreen::aListTallerThanItsRowsLoadsTheNextPageItself()
{
    // Ten 66 px rows are shorter than the list of a tall window: without a scroll bar the user could
    // never reach the next page, so the list asks for it until it can scroll.
    PageWindow page(_numbers.get(), QSize(1200, 1300));
    // The second page is requested without any scrolling: ten rows take 660 px, less than the list
    // of this window has.
    QTRY_COMPARE(requests("GET", "/api/v1/project").size(), 2u);
    QCOMPARE(requests("GET", "/api/v1/project")[1].query.at("pageIndex"), std::string("2"));
    QTRY_VERIFY(!page.list()->isLoadingMore());
    // Twenty rows take 1320 px, more than the list can show, so the filling stops here with one
    // page still unread.
    QTRY_VERIFY(page.list()->verticalScrollBar()->maximum() > 0);
    QTest::qWait(100);
    QCOMPARE(requests("GET", "/api/v1/project").size(), 2u);

    // Made taller again, it takes the last page as well; then everything is loaded.
    page.window.resize(1200, 2400);
    QTRY_COMPARE(requests("GET", "/api/v1/project").size(), 3u);
    QTRY_VERIFY(page.list()->rowWidget(29));
    // Thirty rows take 1980 px and no longer fill this window, but the catalogue is complete, so
    // nothing more is requested.
    page.window.resize(1200, 3000);
    QTest::qWait(100);
    QCOMPARE(requests("GET", "/api/v1/project").size(), 3u);
}

// ---------------------------------------------------------------------------------------------
// Numbers

void TestInfoReceptionScreen::aNumberBecomesACardAtTheTop()
{
    // The answer offers three numbers, and just the first becomes a card.
    _sandbox->answer("GET", "/api/v1/phone/search", 200,
                     envelope(R"([{"number":"13800000001","origin":"44","operator":"1"},)"
                              R"({"number":"13800000002","origin":"44","operator":"1"},{"number":"13800000003"}])"));
    PageWindow page(_numbers.get());
    QVERIFY(page.placeholder() == QStringLiteral("暂无号码，请点击右上角获取"));
    auto *batchRelease = Ui::find<QAbstractButton>(page.screen, QStringLiteral("批量释放"));
    // A batch has nothing to work on without cards, so its button stays disabled until the first
    // one appears.
    QVERIFY(batchRelease && !batchRelease->isEnabled());
    QVERIFY(rentNumber(page, 0));
    QCOMPARE(page.cards().size(), 1);
    QCOMPARE(page.number(page.cards()[0]), QStringLiteral("13800000001"));
    QCOMPARE(QString::fromStdString(requests("GET", "/api/v1/phone/search")[0].target),
             QStringLiteral("/api/v1/phone/search?projectCode=P1001&connectionUsed=false"));
    QVERIFY(batchRelease->isEnabled());
    QVERIFY(page.placeholder().isEmpty());

    _sandbox->answer("GET", "/api/v1/phone/search", 200, envelope(R"([{"number":"13900000009"}])"));
    // A number from another project goes on top as well: the order is by time of renting, newest
    // first, and not by project.
    QVERIFY(rentNumber(page, 1));
    QCOMPARE(page.number(page.cards()[0]), QStringLiteral("13900000009"));
    QCOMPARE(page.number(page.cards()[1]), QStringLiteral("13800000001"));
    Ui::grabIfAsked(&page.window, QStringLiteral("reception-cards"), 900);
}

void TestInfoReceptionScreen::theOptionsGoIntoTheNumberRequest()
{
    // Both drop-downs get this same answer, because it is tied to the path alone. One value is a
    // text and the other an integer, and both must end up as plain text in the query.
    _sandbox->answer("GET", "/api/v1/dict-data/option-select", 200,
                     envelope(R"([{"label":"北京","value":"11"},{"label":"联通","value":2}])"));
    // No number is handed out, so no card appears and the panel stays free of polling.
    _sandbox->answer("GET", "/api/v1/phone/search", 200, envelope("[]", "暂无可用号码"));
    PageWindow page(_numbers.get());
    QTRY_VERIFY(page.listShown());
    QTest::mouseClick(Ui::find<QAbstractButton>(page.screen, QStringLiteral("高级选项")), Qt::LeftButton);
    QComboBox *province = nullptr;
    // The drop-downs are looked for until they appear after the click. The assignment has its own
    // parentheses because it sits inside a macro argument.
    QTRY_VERIFY((province = Ui::find<QComboBox>(page.screen, QStringLiteral("归属地"))));
    auto *operatorBox = Ui::find<QComboBox>(page.screen, QStringLiteral("运营商"));
    choose(province, QStringLiteral("北京"));
    choose(operatorBox, QStringLiteral("联通"));
    QTest::mouseClick(Ui::find<QAbstractButton>(page.screen, QStringLiteral("是否开启对接码")), Qt::LeftButton);
    auto *numbers = Ui::find<QLineEdit>(page.screen, QStringLiteral("指定号码"));
    numbers->setFocus();
    QTest::keyClicks(numbers, QStringLiteral("111,222"));

    QTest::mouseClick(page.getNumberButton(0), Qt::LeftButton);
    QTRY_COMPARE(requests("GET", "/api/v1/phone/search").size(), 1u);
    QCOMPARE(QString::fromStdString(requests("GET", "/api/v1/phone/search")[0].target),
             QStringLiteral(
                 "/api/v1/phone/search?projectCode=P1001&origin=11&operator=2&connectionUsed=true&numbers=111%2C222"));

    // Back to no restriction, the switch off and the field cleared: only the code and the switch.
    choose(province, QStringLiteral("不限制"));
    // "No restriction" leaves the parameter out of the request altogether instead of sending an
    // empty one.
    choose(operatorBox, QStringLiteral("不限制"));
    QTest::mouseClick(Ui::find<QAbstractButton>(page.screen, QStringLiteral("是否开启对接码")), Qt::LeftButton);
    numbers->clear();
    // The project's button is disabled while its first request is out, and a click on it then
    // would be lost.
    QTRY_VERIFY(page.getNumberButton(0)->isEnabled());
    QTest::mouseClick(page.getNumberButton(0), Qt::LeftButton);
    QTRY_COMPARE(requests("GET", "/api/v1/phone/search").size(), 2u);
    QCOMPARE(QString::fromStdString(requests("GET", "/api/v1/phone/search")[1].target),
             QStringLiteral("/api/v1/phone/search?projectCode=P1001&connectionUsed=false"));
}

// An answer that succeeds but contains no usable number shows a fixed text. When the data is
// missing or the request is refused, the server's own message is shown instead.
void TestInfoReceptionScreen::aFailedNumberRequestShowsOnlyInAnEmptyPanel_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("shown");
    QTest::newRow("empty list") << 200 << QString::fromStdString(envelope("[]")) << "该项目当前无可用号码";
    QTest::newRow("data not a list") << 200 << QString::fromStdString(envelope(R"({"number":"1"})"))
                                     << "该项目当前无可用号码";
    QTest::newRow("no data") << 200 << R"({"code":200,"msg":"号码已用完"})"
                             << "号码已用完";
    QTest::newRow("refused") << 200 << QString::fromStdString(refusal("余额不足，请先充值")) << "余额不足，请先充值";
}

// The same failure is produced twice, first with an empty panel and then beside a card. The
// panel's text is the only place that reports it, so with a card present it must stay silent.
void TestInfoReceptionScreen::aFailedNumberRequestShowsOnlyInAnEmptyPanel()
{
    QFETCH(int, status);
    QFETCH(QString, body);
    QFETCH(QString, shown);
    PageWindow page(_numbers.get());
    // Affects just the next search. The rental further down gets the sandbox's normal answer, so
    // this has to be prepared again for the third search.
    _sandbox->script("GET", "/api/v1/phone/search", 1, {.status = status, .body = body.toStdString()});
    QTRY_VERIFY(page.getNumberButton(0));
    QTest::mouseClick(page.getNumberButton(0), Qt::LeftButton);
    QTRY_COMPARE(page.placeholder(), shown);
    QVERIFY(page.getNumberButton(0)->isEnabled());

    // With a card shown the same failure shows nothing.
    QVERIFY(rentNumber(page, 0));
    _sandbox->script("GET", "/api/v1/phone/search", 1, {.status = status, .body = body.toStdString()});
    QTest::mouseClick(page.getNumberButton(1), Qt::LeftButton);
    QTRY_COMPARE(requests("GET", "/api/v1/phone/search").size(), 3u);
    // The button becoming enabled shows that the answer was handled; checking for the missing
    // message earlier would prove nothing.
    QTRY_VERIFY(page.getNumberButton(1)->isEnabled());
    QCOMPARE(page.cards().size(), 1);
    QVERIFY(!page.shows(shown));
    QVERIFY(page.strip().isEmpty());
}

void TestInfoReceptionScreen::onlyOneNumberRequestPerProjectAtATime()
{
    // The delay keeps the first request open long enough to look at the button and click it again.
    sandbox::Override slow;
    slow.body = envelope(R"([{"number":"13800000001"}])");
    slow.delay = 300ms;
    _sandbox->server().setOverride("GET", "/api/v1/phone/search", slow);
    PageWindow page(_numbers.get());
    QTRY_VERIFY(page.getNumberButton(1));
    QTest::mouseClick(page.getNumberButton(0), Qt::LeftButton);
    // Read right after the click without waiting, so the button must change before the request is
    // answered.
    QCOMPARE(page.getNumberButton(0)->text(), QStringLiteral("获取中"));
    QVERIFY(!page.getNumberButton(0)->isEnabled());
    // The second click meets a disabled button. Three clicks in this test lead to two requests,
    // one for each project.
    QTest::mouseClick(page.getNumberButton(0), Qt::LeftButton);
    QVERIFY(page.getNumberButton(1)->isEnabled());
    QTest::mouseClick(page.getNumberButton(1), Qt::LeftButton);
    QTRY_COMPARE(page.cards().size(), 2);
    const auto searches = requests("GET", "/api/v1/phone/search");
    QCOMPARE(searches.size(), 2u);
    // One per project; the two go out together, on two connections, and may arrive either way round.
    std::vector<std::string> projects{searches[0].query.at("projectCode"), searches[1].query.at("projectCode")};
    std::sort(projects.begin(), projects.end());
    QCOMPARE(projects, (std::vector<std::string>{"P1001", "P1002"}));
    QTRY_COMPARE(page.getNumberButton(0)->text(), QStringLiteral("获取号码"));
}

// Each row is one record as the server might send it, with the label expected on the card. A code
// missing from the dictionaries is shown as it is, while a code of the wrong type becomes "未知". A
// number sent as an integer is still usable.
void TestInfoReceptionScreen::cardsShowTheOriginLabels_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("labels");
    // The sandbox's dictionaries name province 44; operator 9 is in none and shows as its code.
    QTest::newRow("codes as texts") << R"({"number":"13800000001","origin":"44","operator":"9"})" << "广东 / 9";
    // A code of another type costs that code only: the rented number is shown and polled.
    QTest::newRow("origin an integer") << R"({"number":"13800000001","origin":44,"operator":"9"})" << "未知 / 9";
    QTest::newRow("number an integer, operator an object")
        << R"({"number":13800000001,"origin":"44","operator":{"code":"9"}})" << "广东 / 未知";
}

// The oddly typed fields must not cost the user a number that is already rented, so the test
// checks the label and then that polling works for it.
void TestInfoReceptionScreen::cardsShowTheOriginLabels()
{
    QFETCH(QString, record);
    QFETCH(QString, labels);
    _sandbox->answer("GET", "/api/v1/phone/search", 200, envelope("[" + record.toStdString() + "]"));
    _sandbox->answer("POST", "/api/v1/phone/code", 200, envelope("[]"));
    PageWindow page(_numbers.get());
    QVERIFY(rentNumber(page, 0));
    QTRY_VERIFY(Ui::visibleTexts(page.cards()[0]).contains(labels));
    QVERIFY(Ui::visibleTexts(page.cards()[0]).contains(QStringLiteral("13800000001")));
    QVERIFY(!page.shows(QStringLiteral("解析失败")));

    // The number asked for its code is the one rented.
    _clock->advance(1s);
    // The code query spells its key "Numbers" with a capital letter, whereas the release request
    // uses "numbers".
    QTRY_COMPARE(requests("POST", "/api/v1/phone/code").size(), 1u);
    QCOMPARE(requests("POST", "/api/v1/phone/code")[0].json().dump(),
             std::string(R"({"Numbers":["13800000001"],"projectCode":"P1001"})"));
}

// The search is still open when the page is destroyed, so its answer has to end up with the owner
// of the numbers and not with the page.
void TestInfoReceptionScreen::aNumberAnsweredAfterThePageClosedIsShownWhenItOpens()
{
    sandbox::Override slow;
    slow.body = envelope(R"([{"number":"13800000001"}])");
    slow.delay = 300ms;
    _sandbox->server().setOverride("GET", "/api/v1/phone/search", slow);
    auto page = std::make_unique<PageWindow>(_numbers.get());
    QTRY_VERIFY(page->getNumberButton(0));
    QTest::mouseClick(page->getNumberButton(0), Qt::LeftButton);
    QTRY_COMPARE(requests("GET", "/api/v1/phone/search").size(), 1u);
    page.reset(); // the user leaves before the number is there

    // The number is rented and charged: it is polled, and the page shows it when it opens.
    QTRY_COMPARE(_numbers->sessions().size(), 1u);
    _clock->advance(1s);
    QTRY_COMPARE(requests("POST", "/api/v1/phone/code").size(), 1u);
    PageWindow again(_numbers.get());
    // Checked without waiting: a new page shows existing numbers from the start.
    QCOMPARE(again.cards().size(), 1);
    QCOMPARE(again.number(again.cards()[0]), QStringLiteral("13800000001"));
    // The entry animation is for numbers that have just arrived, not for those that were there
    // before the page opened.
    QVERIFY(again.cards()[0]->entryAnimation()->state() != QAbstractAnimation::Running);
    QTRY_VERIFY(again.getNumberButton(0));
    // The request began on the old page, so the button of the new one must not be stuck in its
    // waiting text.
    QCOMPARE(again.getNumberButton(0)->text(), QStringLiteral("获取号码"));
}

// The refusal arrives while a card is shown and is therefore not displayed. It must be dropped
// then, not kept for the moment the panel becomes empty.
void TestInfoReceptionScreen::aFailureShownBesideCardsDoesNotComeBackLater()
{
    _sandbox->answer("POST", "/api/v1/phone/code", 200, envelope("[]"));
    PageWindow page(_numbers.get());
    QVERIFY(rentNumber(page, 0));
    _sandbox->script("GET", "/api/v1/phone/search", 1, {.body = refusal("余额不足，请先充值")});
    QTest::mouseClick(page.getNumberButton(1), Qt::LeftButton);
    QTRY_COMPARE(requests("GET", "/api/v1/phone/search").size(), 2u);
    QTRY_VERIFY(page.getNumberButton(1)->isEnabled());

    // Ten minutes later the last card goes: the panel is empty, and the old failure is not news.
    _clock->advance(600s);
    QTRY_COMPARE(page.cards().size(), 0);
    QCOMPARE(page.placeholder(), QStringLiteral("暂无号码，请点击右上角获取"));
}

// ---------------------------------------------------------------------------------------------
// Polling

void TestInfoReceptionScreen::anArrivedCodeIsShownHighlightedAndReleasedOnce()
{
    // Follows one number through its life: a first query without a result, a second with the code,
    // one release, and three seconds of highlight.
    PageWindow page(_numbers.get());
    QVERIFY(rentNumber(page, 0));
    PhoneSessionCard *card = page.cards()[0];
    const QString number = page.number(card);
    // The second query from now brings the code; the first gets the sandbox's normal answer, with
    // no SMS yet.
    _sandbox->script("POST", "/api/v1/phone/code", 2,
                     {.body = envelope(R"([{"content":"【星聊】您的验证码是246810","code":"246810","id":77,)"
                                       R"("receiveTime":"2026-12-15 12:00:05"}])")});
    _clock->advance(1s);
    QTRY_COMPARE(requests("POST", "/api/v1/phone/code").size(), 1u);
    // Waiting for the first answer matters: the clock may move on only when the number is free for
    // its second query.
    QTRY_VERIFY(page.idle());
    QVERIFY(!card->isHighlighted());
    _clock->advance(1s);
    QTRY_VERIFY(Ui::visibleTexts(card).contains(QStringLiteral("246810")));
    QVERIFY(Ui::visibleTexts(card).contains(QStringLiteral("【星聊】您的验证码是246810")));
    QVERIFY(card->isHighlighted());
    QCOMPARE(card->session()->id, std::optional<std::int64_t>(77));
    // Nobody clicked anything; the arrived code alone makes the client hand the number back.
    QTRY_COMPARE(requests("POST", "/api/v1/phone/release").size(), 1u);
    QCOMPARE(requests("POST", "/api/v1/phone/release")[0].json()["numbers"][0].get<std::string>(),
             number.toStdString());

    // The highlight lasts three seconds of clock time: still on after two, gone after one more.
    _clock->advance(2s);
    QVERIFY(card->isHighlighted());
    _clock->advance(1s);
    QVERIFY(!card->isHighlighted());
    // Ten more seconds must add neither a query nor a release, so the counts of two and one are
    // final.
    _clock->advance(10s);
    QTest::qWait(50);
    QCOMPARE(requests("POST", "/api/v1/phone/code").size(), 2u);
    QCOMPARE(requests("POST", "/api/v1/phone/release").size(), 1u);
    QCOMPARE(page.cards().size(), 1); // a card with its code stays
}

// An SMS text counts as received even when no code could be taken from it. The number is then
// released and no longer polled, just as with a code.
void TestInfoReceptionScreen::contentWithoutCodeStopsPollingButKeepsTheCard()
{
    PageWindow page(_numbers.get());
    QVERIFY(rentNumber(page, 0));
    PhoneSessionCard *card = page.cards()[0];
    // Until the SMS comes, the record is empty and so is its time: no SMS yet, and nothing to log.
    _sandbox->script("POST", "/api/v1/phone/code", 1,
                     {.body = envelope(R"([{"content":"","code":"","receiveTime":""}])")});
    _sandbox->script("POST", "/api/v1/phone/code", 2,
                     {.body = envelope(R"([{"content":"只有短信内容","code":null}])")});
    LogCapture log;
    _clock->advance(1s);
    QTRY_COMPARE(requests("POST", "/api/v1/phone/code").size(), 1u);
    QTRY_VERIFY(page.idle());
    QVERIFY(!Ui::visibleTexts(card).contains(QStringLiteral("只有短信内容")));
    // The empty receive time belongs to a record without an SMS, so it must not be logged as a
    // failed query.
    QCOMPARE(log.startingWith(QStringLiteral("[CodeCheck] 查询验证码失败")).size(), 0);
    _clock->advance(1s);
    QTRY_VERIFY(Ui::visibleTexts(card).contains(QStringLiteral("只有短信内容")));
    QVERIFY(card->isHighlighted());
    QTRY_COMPARE(requests("POST", "/api/v1/phone/release").size(), 1u);
    // The code's place shows the masked text, because there is a message but no code in it.
    QVERIFY(Ui::visibleTexts(card).contains(QStringLiteral("******")));
    // Ten minutes pass, and the card stays: the time limit applies only to numbers still waiting.
    _clock->advance(600s);
    QTest::qWait(50);
    QCOMPARE(requests("POST", "/api/v1/phone/code").size(), 2u);
    QCOMPARE(page.cards().size(), 1);
    QVERIFY(Ui::visibleTexts(card).contains(QStringLiteral("已收到")));
}

void TestInfoReceptionScreen::theListScrollsToTheCardWhoseCodeCame()
{
    PageWindow page(_numbers.get());
    // Ten numbers from five projects, two from each, make more cards than the panel can show at
    // once.
    for (int rental = 0; rental < 10; ++rental)
        QVERIFY(rentNumber(page, rental % 5));
    // Only the eighth card from the top gets its SMS: the platform has it ready, the others never.
    PhoneSessionCard *card = page.cards()[7];
    const std::string number = page.number(card).toStdString();
    _sandbox->server().withState([&](sandbox::SandboxState &state) {
        state.smsDelay = std::chrono::hours(1);
        // The server's delay is one hour. Moving this number's first query two hours back makes
        // its SMS overdue, while the others stay far from theirs.
        for (sandbox::Rental &rental : state.rentals)
            if (rental.number == number)
                rental.firstQueryAt = state.clock.now() - std::chrono::hours(2);
    });
    _clock->advance(1s);
    QTRY_VERIFY(card->session()->hasReceivedCode());

    // It comes to the top of the list, whole, whatever the heights of the cards above it.
    auto *list = page.screen->findChild<QScrollArea *>(QStringLiteral("cardList"));
    QWidget *viewport = list->viewport();
    // Zero means that the card's upper edge meets the upper edge of the visible area. The scroll
    // may take a moment, so the position is waited for.
    QTRY_COMPARE(card->mapTo(viewport, QPoint(0, 0)).y(), 0);
    QVERIFY(viewport->rect().contains(QRect(card->mapTo(viewport, QPoint(0, 0)), card->size())));
    QVERIFY(card->isHighlighted());
}

void TestInfoReceptionScreen::aMalformedAnswerIsLoggedAndPollingGoesOn()
{
    PageWindow page(_numbers.get());
    QVERIFY(rentNumber(page, 0));
    LogCapture log;
    // The receive time is an integer where a text is expected. That spoils the whole answer, so
    // the code 1234 in it is not taken over.
    _sandbox->script("POST", "/api/v1/phone/code", 1,
                     {.body = envelope(R"([{"content":"短信","code":"1234","receiveTime":20261215}])")});
    _sandbox->script("POST", "/api/v1/phone/code", 2, {.status = 200, .body = refusal("查询太频繁")});
    _clock->advance(1s);
    QTRY_COMPARE(log.startingWith(QStringLiteral("[CodeCheck] 查询验证码失败")).size(), 1);
    // The second query is refused and the third gets the sandbox's normal answer. Each still goes
    // out a second after the one before, so no failure stops the polling.
    for (std::size_t queries = 2; queries <= 3; ++queries) {
        QTRY_VERIFY(page.idle());
        _clock->advance(1s);
        QTRY_COMPARE(requests("POST", "/api/v1/phone/code").size(), queries);
    }
    QVERIFY(!page.cards()[0]->session()->hasReceivedCode());
    // Only a received code triggers a release, and a broken answer is not one.
    QCOMPARE(requests("POST", "/api/v1/phone/release").size(), 0u);
}

void TestInfoReceptionScreen::everyWaitingNumberIsAskedForOnceASecond()
{
    PageWindow page(_numbers.get());
    for (int index = 0; index < 3; ++index)
        QVERIFY(rentNumber(page, index));
    // Leaves just the code queries to be counted, without the catalogue and rental requests.
    _sandbox->server().clearRequests();
    // The cards were rented at the same clock time, so their timers tick together.
    for (int second = 1; second <= 3; ++second) {
        QTRY_VERIFY(page.idle());
        _clock->advance(1s);
        // Three numbers and one query each per second give 3, 6 and 9 requests in total.
        QTRY_COMPARE(requests("POST", "/api/v1/phone/code").size(), size_t(3 * second));
    }
    QSet<std::string> asked;
    for (const auto &request : requests("POST", "/api/v1/phone/code"))
        asked.insert(request.json()["Numbers"][0].get<std::string>());
    // Nine requests could also come from one number asked too often; three different numbers show
    // that each had its turn.
    QCOMPARE(asked.size(), 3);
}

void TestInfoReceptionScreen::aNumberWithoutCodeLeavesAfterTenMinutes()
{
    // The last sandbox project never sends an SMS.
    _sandbox->answer("GET", "/api/v1/phone/search", 200, envelope(R"([{"number":"13800000001"}])"));
    _sandbox->answer("POST", "/api/v1/phone/code", 200, envelope("[]"));
    PageWindow page(_numbers.get());
    QVERIFY(rentNumber(page, 0));
    // One second short of the ten minutes, so the card must still be there with 00:01 left.
    _clock->advance(599s);
    QTRY_COMPARE(page.cards().size(), 1);
    QVERIFY(Ui::visibleTexts(page.cards()[0]).contains(QStringLiteral("00:01")));
    _clock->advance(1s);
    QTRY_COMPARE(page.cards().size(), 0);
    QCOMPARE(page.placeholder(), QStringLiteral("暂无号码，请点击右上角获取"));
    // An expired number leaves without a release request from the client.
    QCOMPARE(requests("POST", "/api/v1/phone/release").size(), 0u);
}

// The two rows differ only in what the late answer contains, and that decides between keeping the
// card and dropping it.
void TestInfoReceptionScreen::aQueryOutAtTenMinutesIsDecidedByItsAnswer_data()
{
    QTest::addColumn<bool>("withCode");
    QTest::newRow("the answer brings the code") << true;
    QTest::newRow("the answer brings nothing") << false;
}

// Stops the clock at 598 s, lets the query of second 599 hang, and then passes 600 s while it is
// still out.
void TestInfoReceptionScreen::aQueryOutAtTenMinutesIsDecidedByItsAnswer()
{
    QFETCH(bool, withCode);
    _sandbox->answer("POST", "/api/v1/phone/code", 200, envelope("[]"));
    PageWindow page(_numbers.get());
    QVERIFY(rentNumber(page, 0));
    _clock->advance(598s);
    QTRY_VERIFY(page.idle());

    // The query of the last second is slow: the ten minutes run out while it is out.
    sandbox::Override slow;
    slow.body = withCode ? codeAnswer() : envelope("[]");
    slow.delay = 400ms;
    _sandbox->script("POST", "/api/v1/phone/code", 1, slow);
    _clock->advance(1s);
    // Makes sure that the slow query is really under way before the clock crosses the limit.
    QTRY_VERIFY(!page.idle());
    _clock->advance(1s);
    // The limit has passed, yet the card stays as long as an answer might still bring its code.
    QCOMPARE(page.cards().size(), 1);
    QTRY_VERIFY(page.idle());

    if (!withCode) {
        QTRY_COMPARE(page.cards().size(), 0);
        QCOMPARE(requests("POST", "/api/v1/phone/release").size(), 0u);
        return;
    }
    // The code is paid for: it is shown, highlighted, and the number handed back once.
    PhoneSessionCard *card = page.cards()[0];
    QTRY_VERIFY(Ui::visibleTexts(card).contains(QStringLiteral("246810")));
    QVERIFY(card->isHighlighted());
    QTRY_COMPARE(requests("POST", "/api/v1/phone/release").size(), 1u);
    // Taken as the baseline, because the many queries before this point are of no interest; none
    // may be added.
    const auto queries = requests("POST", "/api/v1/phone/code").size();
    _clock->advance(5s);
    QTest::qWait(50);
    QCOMPARE(page.cards().size(), 1);
    QCOMPARE(requests("POST", "/api/v1/phone/code").size(), queries);
    QCOMPARE(requests("POST", "/api/v1/phone/release").size(), 1u);
}

// Two numbers are left alone by closing the page. One gets its code meanwhile, the other goes on
// waiting, and a later page must show both as they then are.
void TestInfoReceptionScreen::leavingThePageKeepsEveryNumberAndItsCode()
{
    auto page = std::make_unique<PageWindow>(_numbers.get());
    QVERIFY(rentNumber(*page, 0));
    _clock->advance(1s); // the first number's first query: its SMS is due sixty seconds later
    QTRY_VERIFY(page->idle());
    // Rented one second after the first, which later explains the countdown of the waiting card.
    QVERIFY(rentNumber(*page, 1));
    // Both numbers are read now, because the cards go away with the page. The older number is the
    // lower card.
    const QString withCode = page->number(page->cards()[1]);
    const QString waiting = page->number(page->cards()[0]);

    // The user switches to another page; the numbers are asked for without it.
    page.reset();
    // Moves the sandbox's clock, which decides when the SMS is due. The client's clock is separate
    // and is advanced below.
    _sandbox->advance(60s);
    _sandbox->server().clearRequests();
    _clock->advance(1s);
    QTRY_COMPARE(requests("POST", "/api/v1/phone/release").size(), 1u);
    QCOMPARE(requests("POST", "/api/v1/phone/release")[0].json()["numbers"][0].get<std::string>(),
             withCode.toStdString());
    // The release above came from the first tick after the page had gone. Five more ticks follow,
    // each after the answers of the one before.
    for (int second = 1; second <= 5; ++second) {
        QTRY_VERIFY(numbersIdle());
        _clock->advance(1s);
    }
    QTRY_VERIFY(numbersIdle());
    QSet<std::string> asked;
    for (const auto &request : requests("POST", "/api/v1/phone/code"))
        asked.insert(request.json()["Numbers"][0].get<std::string>());
    // The first tick asks for both numbers, and the next five only for the one still waiting,
    // which makes seven.
    QCOMPARE(requests("POST", "/api/v1/phone/code").size(), 2u + 5u); // both once, then the waiting one
    QCOMPARE(asked.size(), 2);
    QCOMPARE(requests("POST", "/api/v1/phone/release").size(), 1u);

    // Back on the page: both cards in their order, the code shown and highlighted as if it had just
    // come, the countdown where time has brought it; the catalogue starts over.
    PageWindow again(_numbers.get());
    QCOMPARE(again.cards().size(), 2);
    QCOMPARE(again.number(again.cards()[0]), waiting);
    QCOMPARE(again.number(again.cards()[1]), withCode);
    PhoneSessionCard *received = again.cards()[1];
    QVERIFY(received->session()->hasReceivedCode());
    QVERIFY(Ui::visibleTexts(received).contains(*received->session()->code));
    // The code came five clock seconds ago, longer than a highlight lasts, so the highlight starts
    // anew when the page opens.
    QVERIFY(received->isHighlighted());
    QVERIFY(!again.cards()[0]->isHighlighted());
    // The waiting number has lived through 1 + 5 = 6 seconds, and 600 - 6 = 594 seconds are 09:54.
    QVERIFY(Ui::visibleTexts(again.cards()[0]).contains(QStringLiteral("09:54")));
    for (PhoneSessionCard *card : again.cards())
        QVERIFY(card->entryAnimation()->state() != QAbstractAnimation::Running);
    QTRY_COMPARE(requests("GET", "/api/v1/project").size(), 1u);
    QCOMPARE(requests("GET", "/api/v1/project")[0].query.at("pageIndex"), std::string("1"));
    _clock->advance(3s);
    QVERIFY(!received->isHighlighted());
    // Showing a received code again must not hand the number back a second time.
    QCOMPARE(requests("POST", "/api/v1/phone/release").size(), 1u);
}

// The page goes first and the owner after it, the order in which the window closes. Whatever is
// still waiting stops there; the numbers are not given back.
void TestInfoReceptionScreen::closingTheOwnerEndsThePollingWithoutReleasing()
{
    {
        PageWindow page(_numbers.get());
        QVERIFY(rentNumber(page, 0));
        _clock->advance(1s);
        QTRY_COMPARE(requests("POST", "/api/v1/phone/code").size(), 1u);
        QTRY_VERIFY(page.idle());
    }
    // The home screen closes with the window.
    _numbers.reset();
    _clock->advance(5s);
    QTest::qWait(100);
    QCOMPARE(requests("POST", "/api/v1/phone/code").size(), 1u);
    QCOMPARE(requests("POST", "/api/v1/phone/release").size(), 0u);
    // A timer left behind would fire into a destroyed object at the next movement of the clock.
    QCOMPARE(_clock->pendingTimers(), 0);
}
// ---------------------------------------------------------------------------------------------
// Release and blacklist

void TestInfoReceptionScreen::singleOperationsConfirmThenReport_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("strip");
    QTest::addColumn<int>("kind");
    const int success = int(MessageStrip::Kind::Success);
    const int error = int(MessageStrip::Kind::Error);
    QTest::newRow("release") << "释放"
                             << "确定释放"
                             << "/api/v1/phone/release" << false << "已释放手机号 %1" << success;
    QTest::newRow("release refused") << "释放"
                                     << "确定释放"
                                     << "/api/v1/phone/release" << true << "释放失败: 号码状态异常" << error;
    // A successful blacklisting is reported in the error kind, unlike a successful release, so the
    // kind alone does not tell whether the request failed.
    QTest::newRow("blacklist") << "拉黑"
                               << "确定拉黑"
                               << "/api/v1/phone/black" << false << "已拉黑手机号 %1" << error;
    QTest::newRow("blacklist refused") << "拉黑"
                                       << "确定拉黑"
                                       << "/api/v1/phone/black" << true << "拉黑失败: 号码状态异常" << error;
}

// Runs one operation from the card's button through the question to the message, and checks that
// the card goes only on success.
void TestInfoReceptionScreen::singleOperationsConfirmThenReport()
{
    QFETCH(QString, button);
    QFETCH(QString, confirm);
    QFETCH(QString, path);
    QFETCH(bool, refused);
    QFETCH(QString, strip);
    QFETCH(int, kind);
    PageWindow page(_numbers.get());
    QVERIFY(rentNumber(page, 0));
    PhoneSessionCard *card = page.cards()[0];
    const QString number = page.number(card);
    auto *action = Ui::find<QAbstractButton>(card, button);
    // Right after renting both buttons are disabled; they can be used from the tenth second on.
    QVERIFY(action && !action->isEnabled());
    _clock->advance(10s);
    QTRY_VERIFY(action->isEnabled());

    if (refused)
        _sandbox->answer("POST", path.toUtf8().constData(), 200, refusal("号码状态异常"));
    QTest::mouseClick(action, Qt::LeftButton);
    QTRY_VERIFY(page.dialog());
    const QString question = button == QStringLiteral("释放")
                                 ? QStringLiteral("确定要释放手机号 %1 吗？").arg(number)
                                 : QStringLiteral("确定要拉黑手机号 %1 吗？\n拉黑后将无法再使用此号码。").arg(number);
    QVERIFY2(page.dialogMessage().contains(question), qPrintable(page.dialogMessage()));
    QVERIFY(page.answerDialog(confirm));
    // The number is filled in only where the text has a %1, because QString::arg() warns about a
    // text without a placeholder.
    QTRY_COMPARE(page.strip(), strip.contains(QStringLiteral("%1")) ? strip.arg(number) : strip);
    QCOMPARE(int(page.stripKind()), kind);
    QCOMPARE(requests("POST", path.toUtf8().constData()).size(), 1u);
    // A refused number is still rented, so its card must stay within reach.
    QCOMPARE(page.cards().size(), refused ? 1 : 0);
    if (!refused) {
        // A released card polls no more.
        const auto queries = requests("POST", "/api/v1/phone/code").size();
        _clock->advance(3s);
        QTest::qWait(50);
        QCOMPARE(requests("POST", "/api/v1/phone/code").size(), queries);
    }
}

// Declines twice in different ways, once with the cancel button on a single release and once with
// Escape on a batch.
void TestInfoReceptionScreen::cancellingAConfirmationSendsNothing()
{
    PageWindow page(_numbers.get());
    QVERIFY(rentNumber(page, 0));
    _clock->advance(10s);
    auto *release = Ui::find<QAbstractButton>(page.cards()[0], QStringLiteral("释放"));
    QTRY_VERIFY(release->isEnabled());
    QTest::mouseClick(release, Qt::LeftButton);
    QTRY_VERIFY(page.dialog());
    QVERIFY(page.answerDialog(QStringLiteral("取消")));
    // The dialog may be gone or merely hidden at this point. The batch dialog is opened only then,
    // so the two are not mixed up.
    QTRY_VERIFY(!page.dialog() || !page.dialog()->isVisible());

    QTest::mouseClick(Ui::find<QAbstractButton>(page.screen, QStringLiteral("批量拉黑")), Qt::LeftButton);
    QTRY_VERIFY(page.dialogMessage().contains(QStringLiteral("确定要拉黑所有 1 个手机号吗？")));
    QTest::keyClick(page.dialog(), Qt::Key_Escape);
    QTest::qWait(100);
    QCOMPARE(requests("POST", "/api/v1/phone/release").size(), 0u);
    QCOMPARE(requests("POST", "/api/v1/phone/black").size(), 0u);
    QCOMPARE(page.cards().size(), 1);
}

// The question is asked at 590 s and answered after 600 s, when the card has already left. The
// confirmed release must still go out for its number.
void TestInfoReceptionScreen::aCardThatExpiredDuringTheDialogIsStillReleased()
{
    _sandbox->answer("POST", "/api/v1/phone/code", 200, envelope("[]"));
    PageWindow page(_numbers.get());
    QVERIFY(rentNumber(page, 0));
    // Saved before the card expires, because the card cannot be asked afterwards.
    const QString number = page.number(page.cards()[0]);
    _clock->advance(590s);
    auto *release = Ui::find<QAbstractButton>(page.cards()[0], QStringLiteral("释放"));
    QTRY_VERIFY(release->isEnabled());
    QTest::mouseClick(release, Qt::LeftButton);
    QTRY_VERIFY(page.dialog());
    _clock->advance(10s);
    QTRY_COMPARE(page.cards().size(), 0);
    QVERIFY(page.answerDialog(QStringLiteral("确定释放")));
    QTRY_COMPARE(page.strip(), QStringLiteral("已释放手机号 ") + number);
    QCOMPARE(requests("POST", "/api/v1/phone/release").size(), 1u);
}

void TestInfoReceptionScreen::aConfirmationAnsweredAfterTheCodeCameKeepsTheCode_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<QString>("strip");
    QTest::addColumn<int>("blacklists");
    // The number went back with its code: a release sends nothing more. A blacklist is still
    // what the user wants.
    QTest::newRow("release") << "释放"
                             << "确定释放"
                             << "已释放手机号 %1" << 0;
    QTest::newRow("blacklist") << "拉黑"
                               << "确定拉黑"
                               << "已拉黑手机号 %1" << 1;
}

// A code arrives behind the open question and the number is released automatically. The later
// confirmation must neither release it again nor take the paid code off the page.
void TestInfoReceptionScreen::aConfirmationAnsweredAfterTheCodeCameKeepsTheCode()
{
    QFETCH(QString, button);
    QFETCH(QString, confirm);
    QFETCH(QString, strip);
    QFETCH(int, blacklists);
    _sandbox->answer("POST", "/api/v1/phone/code", 200, envelope("[]"));
    PageWindow page(_numbers.get());
    QVERIFY(rentNumber(page, 0));
    PhoneSessionCard *card = page.cards()[0];
    const QString number = page.number(card);
    _clock->advance(10s);
    auto *action = Ui::find<QAbstractButton>(card, button);
    QTRY_VERIFY(action->isEnabled());
    QTest::mouseClick(action, Qt::LeftButton);
    QTRY_VERIFY(page.dialog());

    // The code comes while the confirmation is open.
    QTRY_VERIFY(page.idle());
    // Prepared only when no query is out, so that it answers the query of the next second.
    _sandbox->script("POST", "/api/v1/phone/code", 1, {.body = codeAnswer()});
    _clock->advance(1s);
    QTRY_VERIFY(Ui::visibleTexts(card).contains(QStringLiteral("246810")));
    // This is the automatic release that comes with the code, and the one the final count refers
    // to.
    QTRY_COMPARE(requests("POST", "/api/v1/phone/release").size(), 1u);
    QTRY_VERIFY(page.idle());

    QVERIFY(page.answerDialog(confirm));
    QTRY_COMPARE(page.strip(), strip.arg(number));
    // Still one: a confirmed release reports success without sending anything, because the number
    // has already gone back.
    QCOMPARE(requests("POST", "/api/v1/phone/release").size(), 1u);
    QCOMPARE(requests("POST", "/api/v1/phone/black").size(), std::size_t(blacklists));
    QCOMPARE(page.cards().size(), 1);
    QVERIFY(Ui::visibleTexts(page.cards()[0]).contains(QStringLiteral("246810")));
}

// Project A has three numbers and project B two, so refusing B gives 3 successes and 2 failures. A
// mixed result is a warning for both operations.
void TestInfoReceptionScreen::batchesSendOneRequestPerProjectInCardOrder_data()
{
    QTest::addColumn<bool>("blacklist");
    QTest::addColumn<bool>("refuseB");
    QTest::addColumn<QString>("strip");
    QTest::addColumn<int>("kind");
    // A refused project's numbers stay rented: their cards stay, so they can still be released.
    QTest::newRow("release, B refused") << false << true << "批量释放完成: 成功3个, 失败2个"
                                        << int(MessageStrip::Kind::Warning);
    QTest::newRow("release") << false << false << "批量释放完成: 成功5个" << int(MessageStrip::Kind::Success);
    QTest::newRow("blacklist") << true << false << "批量拉黑完成: 成功5个" << int(MessageStrip::Kind::Error);
    QTest::newRow("blacklist, B refused")
        << true << true << "批量拉黑完成: 成功3个, 失败2个" << int(MessageStrip::Kind::Warning);
}

// Rents numbers from two projects in turn and checks that a batch groups them by project while
// keeping the order of the cards within each group.
void TestInfoReceptionScreen::batchesSendOneRequestPerProjectInCardOrder()
{
    QFETCH(bool, blacklist);
    QFETCH(bool, refuseB);
    QFETCH(QString, strip);
    QFETCH(int, kind);
    PageWindow page(_numbers.get());
    // Oldest first: A, B, A, B, A, so the cards read A, B, A, B, A from the top.
    for (int index : {0, 1, 0, 1, 0})
        QVERIFY(rentNumber(page, index));
    QStringList numbersA;
    QStringList numbersB;
    // Walks the cards from the top, so each list has the order in which the numbers are expected
    // in the request.
    for (PhoneSessionCard *card : page.cards())
        (card->session()->projectCode == QStringLiteral("P1001") ? numbersA : numbersB) << page.number(card);
    QCOMPARE(numbersA.size(), 3);

    const char *path = blacklist ? "/api/v1/phone/black" : "/api/v1/phone/release";
    // Requests go out in the order in which the projects first appear among the cards. A is on
    // top, so the second request is B's.
    if (refuseB)
        _sandbox->script("POST", path, 2, {.body = refusal("项目维护中")});
    LogCapture log;
    QTest::mouseClick(
        Ui::find<QAbstractButton>(page.screen, blacklist ? QStringLiteral("批量拉黑") : QStringLiteral("批量释放")),
        Qt::LeftButton);
    QTRY_VERIFY(page.dialog());
    QVERIFY(page.dialogMessage().contains(
        blacklist ? QStringLiteral("确定要拉黑所有 5 个手机号吗？\n拉黑后将无法再使用这些号码。")
                  : QStringLiteral("确定要释放所有 5 个手机号吗？")));
    QVERIFY(page.answerDialog(blacklist ? QStringLiteral("确定拉黑") : QStringLiteral("确定释放")));
    QTRY_COMPARE(page.strip(), strip);
    QCOMPARE(int(page.stripKind()), kind);
    QStringList left;
    for (PhoneSessionCard *card : page.cards())
        left << page.number(card);
    // The cards of a refused project stay in their order, and without a refusal none are left.
    QCOMPARE(left, refuseB ? numbersB : QStringList());

    const auto sent = requests("POST", path);
    QCOMPARE(sent.size(), 2u);
    // Reads the numbers of a request body in the order sent, so that the comparison covers the
    // order too.
    const auto listOf = [](const sandbox::Json &body) {
        QStringList numbers;
        for (const auto &number : body["numbers"])
            numbers << QString::fromStdString(number.get<std::string>());
        return numbers;
    };
    QCOMPARE(sent[0].json()["projectCode"].get<std::string>(), std::string("P1001"));
    QCOMPARE(listOf(sent[0].json()), numbersA);
    QCOMPARE(sent[1].json()["projectCode"].get<std::string>(), std::string("P1002"));
    QCOMPARE(listOf(sent[1].json()), numbersB);
    if (refuseB)
        QCOMPARE(log.startingWith(blacklist ? QStringLiteral("[BatchBlacklist] 批量拉黑失败[P1002]: 项目维护中")
                                            : QStringLiteral("[BatchRelease] 批量释放失败[P1002]: 项目维护中"))
                     .size(),
                 1);
}

// A batch must remove exactly the cards whose release succeeded. Two others have to survive it:
// one of a refused project, and one rented while the batch was running.
void TestInfoReceptionScreen::aBatchKeepsCardsItDidNotRelease()
{
    PageWindow page(_numbers.get());
    for (int index : {0, 1, 0})
        QVERIFY(rentNumber(page, index));
    QStringList numbersB;
    for (PhoneSessionCard *card : page.cards())
        if (card->session()->projectCode == QStringLiteral("P1002"))
            numbersB << page.number(card);

    // Project A's request is slow; B is refused.
    sandbox::Override slowA;
    slowA.body = envelope("null", "释放成功");
    slowA.delay = 400ms;
    // The first request is held back for 400 ms, which leaves time to rent another number before
    // the batch ends.
    _sandbox->script("POST", "/api/v1/phone/release", 1, slowA);
    _sandbox->script("POST", "/api/v1/phone/release", 2, {.body = refusal("项目维护中")});
    QTest::mouseClick(Ui::find<QAbstractButton>(page.screen, QStringLiteral("批量释放")), Qt::LeftButton);
    QTRY_VERIFY(page.dialog());
    QVERIFY(page.answerDialog(QStringLiteral("确定释放")));
    // Wait until the batch has really started, so that its list of numbers is settled before the
    // next one is rented.
    QTRY_COMPARE(requests("POST", "/api/v1/phone/release").size(), 1u);

    // A number rented while the batch runs was in no request.
    QVERIFY(rentNumber(page, 2));
    const QString rentedMeanwhile = page.number(page.cards()[0]);
    // Two numbers of project A and one of project B; the number rented meanwhile is counted
    // nowhere.
    QTRY_COMPARE(page.strip(), QStringLiteral("批量释放完成: 成功2个, 失败1个"));
    QStringList left;
    for (PhoneSessionCard *card : page.cards())
        left << page.number(card);
    // The newest card is on top and B's older one follows.
    QCOMPARE(left, QStringList{rentedMeanwhile} + numbersB);

    // Both go on waiting for their codes.
    QTRY_VERIFY(page.idle());
    _sandbox->server().clearRequests();
    _clock->advance(1s);
    // One query for each remaining card shows that the batch did not stop their polling.
    QTRY_COMPARE(requests("POST", "/api/v1/phone/code").size(), 2u);
}

// The clock stands still after the code arrives, so the three seconds have not passed when the
// card is removed. The next card appears within them and must not take over the highlight.
void TestInfoReceptionScreen::removingTheHighlightedCardEndsItsHighlight()
{
    PageWindow page(_numbers.get());
    QVERIFY(rentNumber(page, 0));
    _sandbox->script("POST", "/api/v1/phone/code", 1, {.body = codeAnswer()});
    _clock->advance(1s);
    QTRY_VERIFY(page.cards()[0]->isHighlighted());
    // The number went back with its code (a batch leaves a number out while that is on its way).
    QTRY_VERIFY(page.idle());

    // Within its three seconds the highlighted card goes; the next card is no old code's.
    QTest::mouseClick(Ui::find<QAbstractButton>(page.screen, QStringLiteral("批量释放")), Qt::LeftButton);
    QTRY_VERIFY(page.dialog());
    QVERIFY(page.answerDialog(QStringLiteral("确定释放")));
    QTRY_COMPARE(page.cards().size(), 0);
    QVERIFY(rentNumber(page, 1));
    QVERIFY(!page.cards()[0]->isHighlighted());
}

void TestInfoReceptionScreen::searchAndRetryKeepTheCards_data()
{
    QTest::addColumn<bool>("failFirst");
    QTest::newRow("search") << false;
    QTest::newRow("search fails, then retry") << true;
}

// Searches with an empty field, either successfully or with a failure and a retry. Both rebuild
// the catalogue, and neither may touch the rented numbers.
void TestInfoReceptionScreen::searchAndRetryKeepTheCards()
{
    QFETCH(bool, failFirst);
    PageWindow page(_numbers.get());
    QVERIFY(rentNumber(page, 0));
    QVERIFY(rentNumber(page, 1));
    const QStringList before{page.number(page.cards()[0]), page.number(page.cards()[1])};
    if (failFirst)
        _sandbox->script("GET", "/api/v1/project", 1, {.body = refusal("服务器繁忙")});
    QTest::mouseClick(Ui::find<QAbstractButton>(page.screen, QStringLiteral("搜索")), Qt::LeftButton);
    if (failFirst) {
        QTRY_VERIFY(page.shows(QStringLiteral("加载失败")));
        QTest::mouseClick(Ui::find<QAbstractButton>(page.screen, QStringLiteral("重试")), Qt::LeftButton);
    }
    // The opening load and the search make two requests, and the retry adds a third.
    QTRY_COMPARE(requests("GET", "/api/v1/project").size(), failFirst ? 3u : 2u);
    QTRY_VERIFY(page.listShown());

    // The catalogue started over; the numbers did not.
    QCOMPARE(page.cards().size(), 2);
    QCOMPARE((QStringList{page.number(page.cards()[0]), page.number(page.cards()[1])}), before);
    QTRY_VERIFY(page.idle());
    _sandbox->server().clearRequests();
    _clock->advance(1s);
    // Both numbers are asked for after the reload, so it has not interrupted their polling either.
    QTRY_COMPARE(requests("POST", "/api/v1/phone/code").size(), 2u);
    QCOMPARE(requests("POST", "/api/v1/phone/release").size(), 0u);
}
// Rents a number while signed in and then takes the token away. Release, batch release and a new
// rental must each fail inside the client and leave the card in place.
void TestInfoReceptionScreen::withoutATokenNothingIsSent()
{
    PageWindow page(_numbers.get());
    QVERIFY(rentNumber(page, 0));
    UserManager::currentToken.reset();
    _sandbox->server().clearRequests();
    // Ten seconds of polling pass as well, so the empty request record at the end also covers the
    // code queries.
    _clock->advance(10s);
    auto *release = Ui::find<QAbstractButton>(page.cards()[0], QStringLiteral("释放"));
    QTRY_VERIFY(release->isEnabled());
    QTest::mouseClick(release, Qt::LeftButton);
    QTRY_VERIFY(page.dialog());
    QVERIFY(page.answerDialog(QStringLiteral("确定释放")));
    QTRY_COMPARE(page.strip(), QStringLiteral("释放手机号失败: Exception: 用户未登录"));
    QTest::mouseClick(Ui::find<QAbstractButton>(page.screen, QStringLiteral("批量释放")), Qt::LeftButton);
    QTRY_VERIFY(page.dialog());
    QVERIFY(page.answerDialog(QStringLiteral("确定释放")));
    QTRY_COMPARE(page.strip(), QStringLiteral("批量释放失败: Exception: 用户未登录"));
    QCOMPARE(page.cards().size(), 1);
    QTest::mouseClick(page.getNumberButton(1), Qt::LeftButton);
    // The button returns to its normal text, so a request that failed before it was sent does not
    // block the project.
    QTRY_COMPARE(page.getNumberButton(1)->text(), QStringLiteral("获取号码"));
    QCOMPARE(page.cards().size(), 1);
    // Looks at all paths at once, and not just those of the operations tried here.
    QVERIFY(_sandbox->server().requests().empty());
}

// The middle row shows that a negative canLaunch() does not stop the attempt; it only changes the
// log line. A strip is expected only when opening itself fails.
void TestInfoReceptionScreen::helpLeadsToTheCustomerServiceLink_data()
{
    QTest::addColumn<bool>("canLaunch");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QString>("log");
    QTest::newRow("opened") << true << true << "[CustomerService] 已打开Telegram客服群组";
    QTest::newRow("no handler, opened anyway") << false << true << "[CustomerService] 使用浏览器打开客服链接";
    QTest::newRow("cannot be opened") << true << false << "[CustomerService] 打开客服链接失败: 没有浏览器";
}

// Leads from the page's help link through the dialog to the opener, which a backend replaces so
// that no real program starts.
void TestInfoReceptionScreen::helpLeadsToTheCustomerServiceLink()
{
    QFETCH(bool, canLaunch);
    QFETCH(bool, opens);
    QFETCH(QString, log);
    QList<QUrl> launched;
    UrlLauncher::setBackend({[canLaunch](const QUrl &) { return canLaunch; },
                             [&launched, opens](const QUrl &url) -> std::optional<QString> {
                                 launched << url;
                                 return opens ? std::nullopt : std::optional<QString>(QStringLiteral("没有浏览器"));
                             }});
    LogCapture capture;
    PageWindow page(_numbers.get());
    QTest::mouseClick(Ui::find<QAbstractButton>(page.screen, QStringLiteral("收到的验证码有问题？")), Qt::LeftButton);
    SmsHelpDialog *help = nullptr;
    QTRY_VERIFY((help = page.window.findChild<SmsHelpDialog *>()));
    QVERIFY(Ui::visibleTexts(help).contains(QStringLiteral("• 验证码格式异常")));
    QTest::mouseClick(Ui::find<QAbstractButton>(help, QStringLiteral("联系客服")), Qt::LeftButton);
    QTRY_COMPARE(launched.size(), 1);
    QCOMPARE(launched[0], QUrl(AppConfig::customerServiceUrl()));
    QVERIFY2(capture.lines().contains(log), qPrintable(capture.lines().join(QLatin1Char('\n'))));
    // Nothing is reported after success. After a failure the strip spells out the address, so that
    // the user can open it by hand.
    QCOMPARE(page.strip(),
             opens ? QString() : QStringLiteral("无法打开客服链接，请手动访问：") + AppConfig::customerServiceUrl());
    if (!opens) {
        // The strip disappears after exactly five seconds of clock time: still there at 4999 ms,
        // gone one millisecond later.
        _clock->advance(4999ms);
        QVERIFY(!page.strip().isEmpty());
        _clock->advance(1ms);
        QTRY_VERIFY(page.strip().isEmpty());
    }
    // The backend refers to the local list above, so it must be gone before the test returns.
    UrlLauncher::setBackend({});
}

// The complete path of a refund through the interface: receive a code, open the application,
// choose a picture, submit it, and read the voucher.
void TestInfoReceptionScreen::aReceivedCodeCanBeRefundedWithScreenshots()
{
    QTemporaryDir dir;
    const QString screenshot = dir.filePath(QStringLiteral("screenshot.png"));
    // A real picture is written, because the sandbox refuses uploads whose content is not an
    // image.
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::red);
    QVERIFY(image.save(screenshot));
    // Takes the place of the system dialog and returns the same file whatever is asked for. The
    // path is captured by value, so it does not depend on the local variable.
    FilePicker::setBackend([screenshot](QWidget *, FilePicker::TypeGroup, bool) { return pickFixed({screenshot}); });

    PageWindow page(_numbers.get());
    QVERIFY(rentNumber(page, 0));
    PhoneSessionCard *card = page.cards()[0];
    // Without a received code there is nothing to complain about, so the card offers no feedback
    // button yet.
    QVERIFY(!Ui::find<QAbstractButton>(card, QStringLiteral("问题反馈")));
    // The first query starts the sandbox's sixty-second wait, so both it and the jump of the
    // sandbox's clock have to come before the query that brings the code.
    _clock->advance(1s);
    QTRY_COMPARE(requests("POST", "/api/v1/phone/code").size(), 1u);
    QTRY_VERIFY(page.idle());
    _sandbox->advance(60s); // the SMS is due by the next query
    _clock->advance(1s);
    QTRY_VERIFY(card->session()->hasReceivedCode());
    QAbstractButton *feedback = nullptr;
    QTRY_VERIFY((feedback = Ui::find<QAbstractButton>(card, QStringLiteral("问题反馈"))));

    QTest::mouseClick(feedback, Qt::LeftButton);
    RefundApplicationDialog *refund = nullptr;
    QTRY_VERIFY((refund = page.window.findChild<RefundApplicationDialog *>()));
    QVERIFY(Ui::visibleTexts(refund).contains(QStringLiteral("退款申请 - ") + page.number(card)));
    QTest::mouseClick(Ui::find<QAbstractButton>(refund, QStringLiteral("选择图片")), Qt::LeftButton);
    QTRY_COMPARE(refund->selectedImages(), QStringList{screenshot});
    QTest::mouseClick(Ui::find<QAbstractButton>(refund, QStringLiteral("提交申请")), Qt::LeftButton);

    RefundResultDialog *result = nullptr;
    QTRY_VERIFY((result = page.window.findChild<RefundResultDialog *>()));
    QVERIFY(!result->voucher().isEmpty());
    QVERIFY(Ui::visibleTexts(result).contains(result->voucher()));
    // One chosen picture means one upload, and its path then goes into the application as the
    // single file.
    QCOMPARE(requests("POST", "/api/v1/public/uploadFile").size(), 1u);
    const auto applied = requests("POST", "/api/v1/balance/refund");
    QCOMPARE(applied.size(), 1u);
    // The session in the application is the id that came with the code, not anything taken from
    // the rental.
    QCOMPARE(applied[0].json()["sessionId"].get<std::int64_t>(), *card->session()->id);
    QCOMPARE(applied[0].json()["files"].size(), 1u);
    Ui::grabIfAsked(&page.window, QStringLiteral("reception-refund-result"), 400);
    FilePicker::setBackend({});
}

// As the class is declared in this source file, its meta-object code is included directly after
// this line.
QTEST_MAIN(TestInfoReceptionScreen)
#include "tst_info_reception_screen.moc"
