/*
 * Drives the joined connections page with simulated clicks and accessibility actions, then checks
 * what it displays, which requests reach a sandbox server and what it logs. Each test builds a
 * `PageWindow`, whose construction starts the first load, waits for the rows or the error view,
 * acts through its helpers and reads the recorded requests back. One server serves the whole run,
 * and `init()` resets it, signs in and clears the request record, so request counts start from
 * zero. Canned answers, a missing token and a replaced backend must be in place before the window
 * is built if they are to affect the first load.
 */
#include "screens/joined_connections/connection_operations.h"
#include "screens/joined_connections/joined_connection_list_view.h"
#include "screens/joined_connections/joined_connection_row.h"
#include "screens/joined_connections/joined_connections_page.h"
#include "screens/joined_connections/operation_confirm_dialog.h"
#include "screens/joined_connections/selection_check_box.h"
#include "support/log_capture.h"
#include "support/sandbox_fixture.h"
#include "support/ui.h"
#include "utils/user_manager.h"
#include "widgets/common/message_strip.h"
#include "widgets/common/navigator.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

namespace {

// Listing, changing and leaving share this path, so the tests tell them apart by HTTP method: GET,
// PUT and DELETE.
const char *const kPath = "/api/v1/connection/user";

// `data` is pasted in as raw JSON and `msg` goes between quotes unescaped, so the caller must pass
// well-formed JSON and a message without quotes or backslashes. For example, data `[]` gives
// `{"code":200,"msg":"查询成功","data":[]}`.
std::string envelope(const std::string &data, const std::string &msg = "查询成功")
{
    return R"({"code":200,"msg":")" + msg + R"(","data":)" + data + "}";
}

// The failure lives in the body's `code`. The callers send this body with HTTP status 200, so the
// page has to read the body to notice the refusal. There is no `data` member at all.
std::string refusal(const std::string &msg)
{
    return R"({"code":500,"msg":")" + msg + R"("})";
}

// A page of joined connections with the given codes and statuses.
std::string joinedPage(const std::vector<std::pair<std::string, int>> &rows, int count)
{
    // Stays empty when there are no rows, which still gives a valid `"list":[]` in the envelope.
    std::string list;
    // The comma is put in front of a row once `list` has content, so there is none before the
    // first or after the last. Code `C1` with status 2 gives project code `PC1`, project name
    // `项目C1`, connection code `C1` and `"status":2` as a number.
    for (const auto &[code, status] : rows)
        list += std::string(list.empty() ? "" : ",") + R"({"projectCode":"P)" + code + R"(","projectName":"项目)" + code +
                R"(","userId":7,"connectionCode":")" + code + R"(","status":)" + std::to_string(status) +
                R"(,"createdAt":"2024-12-01 09:05:33","updatedAt":"","price":5,"operators":"移动","origins":"广东",)"
                R"("segment":"170","segmentType":"虚拟","contract":"tg @agent"})";
    // `count` is the total the server claims and need not match the rows given. `pageIndex` and
    // `pageSize` stay 1 and 10 whichever page was asked for.
    return envelope(R"({"list":[)" + list + R"(],"count":)" + std::to_string(count) + R"(,"pageIndex":1,"pageSize":10})");
}

// The joined connections page pushed on a navigator, as the "专属对接" page opens it.
struct PageWindow
{
    // Mutable so that the const helpers can still pass a non-const pointer to it. It owns the
    // navigator through its layout, so the widgets go when the `PageWindow` leaves scope.
    mutable QWidget window;
    Navigator *navigator = nullptr;
    // Guarded pointer: it turns null when the page is deleted, which is how the back arrow test
    // sees that the page is gone. The helpers that go through it need the page alive.
    QPointer<JoinedConnectionsPage> screen;

    // The size decides how many rows fit, and so how many are built at once. The default height is
    // enough for the tests that use rows 0 to 4 without scrolling.
    explicit PageWindow(QSize size = QSize(1200, 740))
    {
        window.resize(size);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        navigator = new Navigator();
        layout->addWidget(navigator);
        // An empty root screen under the page gives the back arrow something to return to.
        navigator->replaceRoot(new QWidget());
        screen = new JoinedConnectionsPage();
        navigator->push(screen);
        window.show();
        // Visibility checks and mouse clicks need a window that is really on screen, so wait for
        // its exposure before the test goes on.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

    JoinedConnectionListView *list() const { return screen->findChild<JoinedConnectionListView *>(); }
    // Holds the rows built so far, not the rows loaded: a low window has fewer of them than the
    // page has connections. Indices passed to the helpers below count within this list.
    QList<JoinedConnectionRow *> rows() const { return list()->builtRows(); }
    // Both halves are needed. Rows can outlive a failed reload behind the error view, and the list
    // could be visible before it has a row.
    bool listShown() const { return list()->isVisible() && !rows().isEmpty(); }
    // `value()` gives null for an index that is not built. `code()` and `ticked()` dereference the
    // result, so wait for the rows before using them.
    JoinedConnectionRow *row(int index) const { return rows().value(index); }
    QString code(int index) const { return row(index)->item().connectionCode; }
    SelectionCheckBox *selectAll() const { return Ui::find<SelectionCheckBox>(screen, QStringLiteral("全选本页")); }
    // Finds a button on the page by name and gives null if there is none. The tests use that null
    // to tell an absent button from a disabled one.
    QAbstractButton *button(const QString &name) const { return Ui::find<QAbstractButton>(screen, name); }
    QAbstractButton *rowButton(int index, const QString &name) const { return Ui::find<QAbstractButton>(row(index), name); }
    // Compares whole texts, not parts: `已选择 2 项` matches only an element that is exactly this
    // string.
    bool shows(const QString &text) const { return Ui::visibleTexts(&window).contains(text); }
    bool ticked(int index) const { return row(index)->selectBox()->isChecked(); }

    // Checks the target first, so a missing or disabled widget is reported at the click instead of
    // as a puzzling timeout further on.
    void click(QWidget *widget) const
    {
        QVERIFY(widget);
        QVERIFY(widget->isEnabled());
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
    }

    // Gives an empty string while there is no strip, so `QTRY_COMPARE` can poll it until the
    // message arrives.
    QString strip() const
    {
        MessageStrip *strip = MessageStrip::current(&window);
        return strip ? strip->text() : QString();
    }

    // The confirmation now open (one that is closing no longer counts).
    OperationConfirmDialog *dialog() const
    {
        // A dialog still opening is passed over too, so waiting for `dialog()` to be non-null also
        // waits until its buttons can be clicked.
        const auto dialogs = window.findChildren<OperationConfirmDialog *>();
        for (OperationConfirmDialog *dialog : dialogs)
            if (dialog->isVisible() && !dialog->isFinished() && !dialog->isOpening())
                return dialog;
        // Null while none is ready, which lets a test wait for a dialog to go as well as to come.
        return nullptr;
    }

    QStringList dialogTexts() const { return dialog() ? Ui::visibleTexts(dialog()) : QStringList(); }
};

} // namespace

// Qt Test runs `initTestCase()` once, then `init()` and `cleanup()` around each test and around
// each data row. A slot ending in `_data` fills the table for the slot of the same name without
// the suffix. The helpers in the plain private section are not slots, so they are not run as
// tests.
class TestJoinedConnectionsPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // Loading
    void theFirstPageLoadsWithPagination();
    void aRowShowsItsConnection();
    void statusesGiveBadgesAndActions_data();
    void statusesGiveBadgesAndActions();
    void failedLoadsShowTheErrorView_data();
    void failedLoadsShowTheErrorView();
    void rowsAreBuiltAsTheyScrollIntoView();

    // Selection
    void theSelectAllBoxFollowsTheSelection();
    void theBoxesToggleThroughAssistiveTechnology();
    void aReloadEmptiesTheSelectionAFailedOneKeepsIt();

    // Operations
    void aBatchPauseSendsOneRequestInSelectionOrder();
    void anExitIsADeleteWithABody();
    void cancellingSendsNothing();
    void aPageEmptiedByAnOperationStepsBack_data();
    void aPageEmptiedByAnOperationStepsBack();
    void failuresNameTheWordOrTheActionCode_data();
    void failuresNameTheWordOrTheActionCode();
    void withoutATokenNothingIsSent();

    // Copy and back
    void theProjectCellCopiesTheCode();
    void theBackArrowClosesThePage();

private:
    // Returns the recorded requests of one method to `kPath`, counted since the record was last
    // cleared in `init()`. The query does not matter for the match: the list requests carry one
    // and are still found.
    std::vector<sandbox::RecordedRequest> requests(const char *method) const
    {
        return _sandbox->server().requestsTo(method, kPath);
    }
    // Gives the page numbers asked for, in request order: opening the page and going forward once
    // yields `{"1", "2"}`. Each list request must carry `pageIndex`, since `at()` has no fallback.
    std::vector<std::string> listedPages() const
    {
        std::vector<std::string> pages;
        for (const auto &request : requests("GET"))
            pages.push_back(request.query.at("pageIndex"));
        return pages;
    }

    // Created once and shared by the tests, so whatever a test changes on the server has to be
    // undone by the reset in `init()`.
    std::unique_ptr<SandboxFixture> _sandbox;
};

void TestJoinedConnectionsPage::initTestCase()
{
    _sandbox = std::make_unique<SandboxFixture>();
}

void TestJoinedConnectionsPage::init()
{
    // The order matters: reset first, so that the sign-in happens on the fresh state, and clear
    // the record last, so that nothing from the set-up is counted in a test.
    _sandbox->reset();
    const QString token = _sandbox->signIn();
    QVERIFY(!token.isEmpty());
    // The token is static state shared with the page's code. Tests for the signed-out case reset
    // it themselves.
    UserManager::currentToken = token;
    _sandbox->server().clearRequests();
}

void TestJoinedConnectionsPage::cleanup()
{
    // Static state outlives a test, so it is taken back here, also after a failed one.
    UserManager::currentToken.reset();
    // An empty backend removes the throwing one that a test may have set. Without this, the row
    // "batch pause refused", which runs after "single pause raises", would never reach the server.
    ConnectionOperations::setBackend({});
}

// ---------------------------------------------------------------------------------------------
// Loading

void TestJoinedConnectionsPage::theFirstPageLoadsWithPagination()
{
    // The demo user has joined eleven connections: two pages.
    PageWindow page;
    // Loading is asynchronous, so poll until the rows are there before looking at anything that
    // depends on them.
    QTRY_VERIFY(page.listShown());
    QCOMPARE(requests("GET").size(), 1u);
    // The target includes the query, so this pins both the starting page and the page size. Eleven
    // connections at ten a page make the two pages expected below.
    QCOMPARE(requests("GET")[0].target, std::string("/api/v1/connection/user?pageIndex=1&pageSize=10"));
    QVERIFY(page.shows(QStringLiteral("第 1 页，共 2 页")));
    QVERIFY(!page.button(QStringLiteral("上一页"))->isEnabled());
    QVERIFY(page.button(QStringLiteral("下一页"))->isEnabled());

    // Nothing selected: the bar says so and offers nothing.
    QVERIFY(page.shows(QStringLiteral("批量操作")));
    for (const QString &name : {QStringLiteral("批量开启"), QStringLiteral("批量暂停"), QStringLiteral("批量退出")})
        QVERIFY2(!page.button(name)->isEnabled(), qPrintable(name));
    // The clear button is absent with nothing selected, whereas the batch buttons are present but
    // disabled.
    QVERIFY(!page.button(QStringLiteral("清空选择")));
    for (const QString &title : {QStringLiteral("项目信息"), QStringLiteral("价格"), QStringLiteral("运营商/归属地"),
                                QStringLiteral("号段信息"), QStringLiteral("状态"), QStringLiteral("加入时间")})
        QVERIFY2(page.shows(title), qPrintable(title));
    Ui::grabIfAsked(&page.window, QStringLiteral("joined-list"), 300);

    page.click(page.button(QStringLiteral("下一页")));
    QTRY_VERIFY(page.shows(QStringLiteral("第 2 页，共 2 页")));
    QCOMPARE(listedPages(), (std::vector<std::string>{"1", "2"}));
    // Page 2 holds what is left after ten of the eleven.
    QCOMPARE(page.rows().size(), 1);
    QVERIFY(page.button(QStringLiteral("上一页"))->isEnabled());
    QVERIFY(!page.button(QStringLiteral("下一页"))->isEnabled());

    // Refreshing reloads the page being shown, not the first one, so the third request asks for
    // page 2 again.
    page.click(page.button(QStringLiteral("刷新")));
    QTRY_COMPARE(requests("GET").size(), 3u);
    QCOMPARE(listedPages().back(), std::string("2"));
    QTRY_VERIFY(page.listShown());
}

void TestJoinedConnectionsPage::aRowShowsItsConnection()
{
    // This canned answer replaces the demo data, so the texts below follow from `joinedPage()`:
    // price 5 becomes `¥5.00`, and `2024-12-01 09:05:33` loses its seconds.
    _sandbox->answer("GET", kPath, 200, joinedPage({{"C1", 1}}, 1));
    PageWindow page;
    QTRY_VERIFY(page.listShown());
    const QStringList texts = Ui::visibleTexts(page.row(0));
    for (const QString &text : {QStringLiteral("项目C1"), QStringLiteral("对接码: C1"), QStringLiteral("项目码: PC1"),
                               QStringLiteral("¥5.00"), QStringLiteral("运营商: 移动"), QStringLiteral("归属地: 广东"),
                               QStringLiteral("号段: 170"), QStringLiteral("类型: 虚拟"), QStringLiteral("联系: tg @agent"),
                               QStringLiteral("2024-12-01 09:05")})
        QVERIFY2(texts.contains(text), qPrintable(text + QStringLiteral(" in ") + texts.join(QLatin1Char('|'))));
    // One row only: no pagination.
    QVERIFY(!page.button(QStringLiteral("下一页")));
    QVERIFY(!page.row(0)->accessibleName().isEmpty());
}

void TestJoinedConnectionsPage::statusesGiveBadgesAndActions_data()
{
    // `index` picks a row of the three-row answer in the test. `toggle` is the action the row must
    // offer and `absent` the one it must not.
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("badge");
    QTest::addColumn<QString>("toggle");
    QTest::addColumn<QString>("absent");
    QTest::newRow("running") << 0 << "开启" << "暂停" << "开启";
    QTest::newRow("paused") << 1 << "暂停" << "开启" << "暂停";
    // A status that is neither 1 nor 2 gets its own badge but offers a pause, as a running
    // connection does.
    QTest::newRow("unknown") << 2 << "未知" << "暂停" << "开启";
}

void TestJoinedConnectionsPage::statusesGiveBadgesAndActions()
{
    QFETCH(int, index);
    QFETCH(QString, badge);
    QFETCH(QString, toggle);
    QFETCH(QString, absent);
    // The order fixes the indices of the data table: 0 is running, 1 is paused, 2 has status 0.
    _sandbox->answer("GET", kPath, 200, joinedPage({{"C1", 1}, {"C2", 2}, {"C0", 0}}, 3));
    PageWindow page;
    QTRY_COMPARE(page.rows().size(), 3);
    auto *shownBadge = page.row(index)->findChild<QLabel *>(QStringLiteral("statusBadge"));
    QCOMPARE(shownBadge->text(), badge);
    QVERIFY(page.rowButton(index, toggle));
    QVERIFY(page.rowButton(index, QStringLiteral("退出")));
    // The badge shows the same word as the absent button, for instance `开启` on a running row. The
    // search covers buttons only, so the badge label cannot be mistaken for it.
    QVERIFY(!page.rowButton(index, absent));
    // A green pill only for a running connection, orange otherwise.
    const QColor pill = shownBadge->grab().toImage().pixelColor(6, shownBadge->height() / 2);
    // The pixel is taken near the left edge at half height, to hit the pill's fill rather than its
    // text. The comparison works both ways: row 0 must have more green than red, and rows 1 and 2
    // must not.
    QCOMPARE(pill.green() > pill.red(), index == 0);
}

void TestJoinedConnectionsPage::failedLoadsShowTheErrorView_data()
{
    // An empty `body` leaves the server's own answer in place, and an empty `logged` means that no
    // line with the page's tag may appear. `shown` and `logged` are beginnings of texts, not whole
    // ones.
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("logged");
    QTest::newRow("no token") << false << "" << "用户未登录，请重新登录" << "";
    QTest::newRow("refused") << true << QString::fromStdString(refusal("服务器繁忙")) << "服务器繁忙"
                             << "[JOINED_CONNECTION] 获取已加入对接列表失败: 服务器繁忙";
    // Code 200 alone is not enough: without a `data` object the load counts as failed, and the
    // server's message is shown even though it speaks of success.
    QTest::newRow("no page object") << true << R"({"code":200,"msg":"请求成功"})" << "请求成功"
                                    << "[JOINED_CONNECTION] 获取已加入对接列表失败: 请求成功";
    // A status sent as a string instead of a number makes reading the answer fail. This takes the
    // exception path, with a different wording on screen and in the log.
    QTest::newRow("status as text") << true
                                    << QString::fromStdString(envelope(R"({"list":[{"status":"1"}],"count":1})"))
                                    << "加载失败: " << "[JOINED_CONNECTION] 加载已加入对接列表异常: ";
}

void TestJoinedConnectionsPage::failedLoadsShowTheErrorView()
{
    QFETCH(bool, signedIn);
    QFETCH(QString, body);
    QFETCH(QString, shown);
    QFETCH(QString, logged);
    // Must happen before the window is built, because the first load starts with it.
    if (!signedIn)
        UserManager::currentToken.reset();
    // Only the first load gets this body. The retry further down then meets the server's normal
    // answer and can succeed.
    if (!body.isEmpty())
        _sandbox->script("GET", kPath, 1, {.status = 200, .body = body.toStdString()});
    // Capturing starts before the page exists, so that messages from its first load are not
    // missed.
    LogCapture log;
    PageWindow page;
    // The retry button belongs to the error view, so its appearance marks the end of the failed
    // load.
    QTRY_VERIFY(page.button(QStringLiteral("重试")));
    auto *text = page.screen->findChild<QLabel *>(QStringLiteral("joinedErrorText"));
    // Only the beginning is compared, because the exception case goes on with details that the
    // table does not fix.
    QVERIFY2(text->text().startsWith(shown), qPrintable(text->text()));
    if (logged.isEmpty())
        QVERIFY(log.startingWith(QStringLiteral("[JOINED_CONNECTION]")).isEmpty());
    else
        QCOMPARE(log.startingWith(logged).size(), 1);
    // Without a token the page reports the problem without contacting the server at all.
    QCOMPARE(requests("GET").size(), signedIn ? 1u : 0u);
    // Nothing was ever loaded: no batch bar.
    QVERIFY(!page.shows(QStringLiteral("批量操作")));
    Ui::grabIfAsked(&page.window, QStringLiteral("joined-error"), 300);

    // The retry needs a token again, and the page picks up the new one without being reopened.
    if (!signedIn)
        UserManager::currentToken = _sandbox->signIn();
    page.click(page.button(QStringLiteral("重试")));
    QTRY_VERIFY(page.listShown());
    QCOMPARE(listedPages().back(), std::string("1"));
}

void TestJoinedConnectionsPage::rowsAreBuiltAsTheyScrollIntoView()
{
    // The low window is the point of the test: ten rows are loaded, but they do not all fit.
    PageWindow page(QSize(1200, 520));
    QTRY_VERIFY(page.listShown());
    QVERIFY2(page.rows().size() < 10, qPrintable(QString::number(page.rows().size())));
    QScrollBar *bar = page.list()->verticalScrollBar();
    // Jumping to the end must leave all ten rows built, including those passed over on the way.
    bar->setValue(bar->maximum());
    QTRY_COMPARE(page.rows().size(), 10);
    // Built late, the rows still follow each other for Tab.
    QWidget *last = page.rowButton(8, QStringLiteral("退出"));
    QVERIFY(last);
    // Qt's default focus order follows the order in which widgets were created, so late rows need
    // explicit placing. From the last button of row 8, Tab must lead to the check box of row 9.
    QCOMPARE(last->nextInFocusChain(), page.row(9)->selectBox());
}

// ---------------------------------------------------------------------------------------------
// Selection

void TestJoinedConnectionsPage::theSelectAllBoxFollowsTheSelection()
{
    _sandbox->answer("GET", kPath, 200, joinedPage({{"C1", 1}, {"C2", 2}, {"C0", 0}}, 3));
    PageWindow page;
    QTRY_COMPARE(page.rows().size(), 3);
    SelectionCheckBox *all = page.selectAll();
    QVERIFY(all);
    QCOMPARE(all->checkState(), Qt::Unchecked);

    // Queries the accessible state afresh at each call, so it can be compared after each step. A
    // screen reader learns of the mixed state from here, not from the drawing.
    const auto mixed = [all] { return QAccessible::queryAccessibleInterface(all)->state().checkStateMixed; };
    page.click(page.row(0)->selectBox());
    page.click(page.row(1)->selectBox());
    // Two of three rows ticked gives the mixed state. The third row turns it into fully checked,
    // and unticking any one of them brings it back.
    QCOMPARE(all->checkState(), Qt::PartiallyChecked);
    QVERIFY(mixed());
    QVERIFY(page.shows(QStringLiteral("已选择 2 项")));
    QVERIFY(page.button(QStringLiteral("批量暂停"))->isEnabled());
    QVERIFY(page.button(QStringLiteral("清空选择")));

    page.click(page.row(2)->selectBox());
    QCOMPARE(all->checkState(), Qt::Checked);
    QVERIFY(!mixed());
    Ui::grabIfAsked(&page.window, QStringLiteral("joined-all-selected"), 300);

    page.click(page.row(1)->selectBox());
    QCOMPARE(all->checkState(), Qt::PartiallyChecked);
    QVERIFY(page.ticked(0) && !page.ticked(1) && page.ticked(2));

    // A click on the mixed box empties the selection...
    page.click(all);
    QCOMPARE(all->checkState(), Qt::Unchecked);
    QVERIFY(!page.ticked(0) && !page.ticked(1) && !page.ticked(2));
    QVERIFY(page.shows(QStringLiteral("批量操作")));
    QVERIFY(!page.button(QStringLiteral("批量退出"))->isEnabled());

    // ... and one on the empty box selects the whole page.
    page.click(all);
    QCOMPARE(all->checkState(), Qt::Checked);
    QVERIFY(page.ticked(0) && page.ticked(1) && page.ticked(2));
    QVERIFY(page.shows(QStringLiteral("已选择 3 项")));

    page.click(page.button(QStringLiteral("清空选择")));
    QCOMPARE(all->checkState(), Qt::Unchecked);
    QVERIFY(!page.button(QStringLiteral("清空选择")));
}

void TestJoinedConnectionsPage::theBoxesToggleThroughAssistiveTechnology()
{
    // A screen reader's Toggle changes a box's state without a click: it selects as a click does.
    _sandbox->answer("GET", kPath, 200, joinedPage({{"C1", 1}, {"C2", 2}, {"C0", 0}}, 3));
    PageWindow page;
    QTRY_COMPARE(page.rows().size(), 3);
    SelectionCheckBox *all = page.selectAll();
    // The standard name of the toggle action, which `Ui::act()` triggers through the accessibility
    // interface instead of a mouse event.
    const QString toggle = QAccessibleActionInterface::toggleAction();

    QVERIFY(Ui::act(page.row(1)->selectBox(), toggle));
    QVERIFY(page.shows(QStringLiteral("已选择 1 项")));
    QVERIFY(!page.ticked(0) && page.ticked(1) && !page.ticked(2));
    QCOMPARE(all->checkState(), Qt::PartiallyChecked);
    QVERIFY(page.button(QStringLiteral("批量暂停"))->isEnabled());

    // The mixed box empties the selection, the empty one selects the page, as by clicks.
    QVERIFY(Ui::act(all, toggle));
    QCOMPARE(all->checkState(), Qt::Unchecked);
    QVERIFY(!page.ticked(0) && !page.ticked(1) && !page.ticked(2));
    QVERIFY(page.shows(QStringLiteral("批量操作")));
    QVERIFY(Ui::act(all, toggle));
    QCOMPARE(all->checkState(), Qt::Checked);
    QVERIFY(page.ticked(0) && page.ticked(1) && page.ticked(2));
    QVERIFY(page.shows(QStringLiteral("已选择 3 项")));

    // With the whole page selected, toggling one row takes it out: three minus one leaves two, and
    // the upper box becomes mixed again.
    QVERIFY(Ui::act(page.row(0)->selectBox(), toggle));
    QVERIFY(page.shows(QStringLiteral("已选择 2 项")));
    QCOMPARE(all->checkState(), Qt::PartiallyChecked);
    QVERIFY(!page.ticked(0) && page.ticked(1) && page.ticked(2));
}

void TestJoinedConnectionsPage::aReloadEmptiesTheSelectionAFailedOneKeepsIt()
{
    PageWindow page;
    QTRY_VERIFY(page.listShown());
    page.click(page.row(0)->selectBox());
    page.click(page.row(3)->selectBox());
    QVERIFY(page.shows(QStringLiteral("已选择 2 项")));

    // Set after the first load, so it answers the next refresh only. The second refresh gets the
    // normal list.
    _sandbox->script("GET", kPath, 1, {.status = 200, .body = refusal("服务器繁忙")});
    page.click(page.button(QStringLiteral("刷新")));
    QTRY_VERIFY(page.shows(QStringLiteral("服务器繁忙")));
    // The rows are still there behind the error: the bar stays with the selection.
    QVERIFY(page.shows(QStringLiteral("已选择 2 项")));

    // This time the load succeeds, and new rows come with an empty selection. Keeping the old one
    // could leave codes selected that the reloaded page no longer shows.
    page.click(page.button(QStringLiteral("刷新")));
    QTRY_VERIFY(page.listShown());
    QVERIFY(page.shows(QStringLiteral("批量操作")));
    QCOMPARE(page.selectAll()->checkState(), Qt::Unchecked);
    QVERIFY(!page.ticked(0) && !page.ticked(3));
}

// ---------------------------------------------------------------------------------------------
// Operations

void TestJoinedConnectionsPage::aBatchPauseSendsOneRequestInSelectionOrder()
{
    PageWindow page;
    QTRY_VERIFY(page.listShown());
    // Noted before the operation, because the reload replaces the rows. The order 4, 0, 2 differs
    // from the order on screen, so sending the codes in list order would fail the comparison
    // below.
    const QStringList order{page.code(4), page.code(0), page.code(2)};
    page.click(page.row(4)->selectBox());
    page.click(page.row(0)->selectBox());
    page.click(page.row(2)->selectBox());
    page.click(page.button(QStringLiteral("批量暂停")));
    QTRY_VERIFY(page.dialog());
    QVERIFY(page.dialogTexts().contains(QStringLiteral("批量暂停")));
    QVERIFY(page.dialogTexts().contains(QStringLiteral("确定要暂停选中的 3 个对接吗？")));
    Ui::grabIfAsked(&page.window, QStringLiteral("joined-batch-dialog"), 300);
    LogCapture log;
    page.click(Ui::find<QAbstractButton>(page.dialog(), QStringLiteral("确定暂停")));

    QTRY_COMPARE(page.strip(), QStringLiteral("批量暂停成功"));
    // Three connections, one request: a batch is not split into single calls.
    QCOMPARE(requests("PUT").size(), 1u);
    sandbox::Json codes = sandbox::Json::array();
    for (const QString &code : order)
        codes.push_back(code.toStdString());
    const sandbox::Json sent = requests("PUT")[0].json();
    // Compares the whole body, so a missing or additional field fails too. The action number 2
    // stands for the pause and equals the status of a paused row.
    QVERIFY2(sent == (sandbox::Json{{"connectionCodes", codes}, {"action", 2}}), sent.dump().c_str());
    QVERIFY(log.contains(QStringLiteral("[CONNECTION_BATCH] 开始批量暂停对接: 3个")));
    QVERIFY(log.contains(QStringLiteral("[CONNECTION_BATCH] ✅ 批量暂停对接成功: 3个")));

    // The reload shows the new states and empties the selection.
    QTRY_COMPARE(requests("GET").size(), 2u);
    QTRY_VERIFY(page.listShown());
    QVERIFY(page.shows(QStringLiteral("批量操作")));
    // A row that offers `开启` is paused, so this shows that the server applied the change to the
    // three rows and that the page reloaded it.
    for (int index : {0, 2, 4}) {
        QVERIFY(!page.ticked(index));
        QVERIFY(page.rowButton(index, QStringLiteral("开启")));
    }
}

void TestJoinedConnectionsPage::anExitIsADeleteWithABody()
{
    PageWindow page;
    QTRY_VERIFY(page.listShown());
    // Taken before the exit, since the row disappears with the reload.
    const QString code = page.code(1);
    const QString project = page.row(1)->item().projectName;
    page.click(page.rowButton(1, QStringLiteral("退出")));
    QTRY_VERIFY(page.dialog());
    // The full list is compared in order: title, question, project. Any other visible text in the
    // dialog would fail the test.
    QCOMPARE(page.dialogTexts(),
             (QStringList{QStringLiteral("退出对接"), QStringLiteral("确定要退出对接码 \"") + code + QStringLiteral("\" 吗？"),
                          QStringLiteral("项目：") + project}));
    Ui::grabIfAsked(&page.window, QStringLiteral("joined-exit-dialog"), 300);
    page.click(Ui::find<QAbstractButton>(page.dialog(), QStringLiteral("确定退出")));

    QTRY_COMPARE(page.strip(), QStringLiteral("退出成功"));
    QCOMPARE(requests("DELETE").size(), 1u);
    // The target is the bare path without a query, so the code travels in the body alone.
    QCOMPARE(requests("DELETE")[0].target, std::string(kPath));
    const sandbox::Json sent = requests("DELETE")[0].json();
    // A single exit sends its code as a list of one, in the same field as a batch, and without an
    // `action`.
    QVERIFY2(sent == (sandbox::Json{{"connectionCodes", {code.toStdString()}}}), sent.dump().c_str());
    // Ten joined connections are left: one page.
    QTRY_COMPARE(requests("GET").size(), 2u);
    QTRY_VERIFY(page.listShown());
    QVERIFY(!page.button(QStringLiteral("下一页")));
    const QList<JoinedConnectionRow *> rows = page.rows();
    QVERIFY(std::none_of(rows.begin(), rows.end(),
                         [&](JoinedConnectionRow *row) { return row->item().connectionCode == code; }));
}

void TestJoinedConnectionsPage::cancellingSendsNothing()
{
    PageWindow page;
    QTRY_VERIFY(page.listShown());
    page.click(page.rowButton(0, QStringLiteral("退出")));
    QTRY_VERIFY(page.dialog());
    page.click(Ui::find<QAbstractButton>(page.dialog(), QStringLiteral("取消")));
    // Wait until the first dialog no longer counts, so that the next `dialog()` cannot return it.
    QTRY_VERIFY(!page.dialog());

    page.click(page.row(0)->selectBox());
    page.click(page.button(QStringLiteral("批量退出")));
    QTRY_VERIFY(page.dialog());
    // A click outside the panel closes it as "取消" does.
    QTest::mouseClick(page.dialog(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // Stricter than `dialog()` being null: the closed dialogs must have been removed from the
    // window, not merely be on their way out.
    QTRY_VERIFY(page.window.findChildren<OperationConfirmDialog *>().isEmpty());
    QVERIFY(requests("PUT").empty());
    QVERIFY(requests("DELETE").empty());
    // Cancelling leaves the selection as it was, so the user can pick another action for the same
    // rows.
    QVERIFY(page.shows(QStringLiteral("已选择 1 项")));
}

void TestJoinedConnectionsPage::aPageEmptiedByAnOperationStepsBack_data()
{
    // `countLeft` is what the server still holds after the exit: eleven minus one is ten, or
    // nothing if the others have gone too. It is compared only when `rowsLeft` is true.
    QTest::addColumn<int>("countLeft");
    QTest::addColumn<bool>("rowsLeft");
    QTest::newRow("rows on page 1") << 10 << true;
    QTest::newRow("nothing left") << 0 << false;
}

void TestJoinedConnectionsPage::aPageEmptiedByAnOperationStepsBack()
{
    QFETCH(int, countLeft);
    QFETCH(bool, rowsLeft);
    PageWindow page;
    QTRY_VERIFY(page.listShown());
    page.click(page.button(QStringLiteral("下一页")));
    QTRY_VERIFY(page.shows(QStringLiteral("第 2 页，共 2 页")));
    QTRY_COMPARE(page.rows().size(), 1);
    // Set up after pages 1 and 2 have been loaded, so the two empty answers go to the reload of
    // page 2 and to the step back to page 1.
    if (!rowsLeft) {
        // Someone else left the other ten meanwhile.
        _sandbox->script("GET", kPath, 1, {.body = joinedPage({}, 0)});
        _sandbox->script("GET", kPath, 2, {.body = joinedPage({}, 0)});
    }
    page.click(page.rowButton(0, QStringLiteral("退出")));
    QTRY_VERIFY(page.dialog());
    page.click(Ui::find<QAbstractButton>(page.dialog(), QStringLiteral("确定退出")));

    // Page 2 came back empty: the last page that has rows is shown instead.
    QTRY_COMPARE(requests("GET").size(), 4u);
    // The first two entries come from opening the page and going forward. The second `2` is the
    // reload after the exit, which finds the page empty, and the last `1` is the step back.
    QCOMPARE(listedPages(), (std::vector<std::string>{"1", "2", "2", "1"}));
    if (rowsLeft) {
        QTRY_VERIFY(page.listShown());
        // `rowCount()` gives the loaded rows, including those not built yet, so the window's
        // height does not affect it.
        QCOMPARE(page.list()->rowCount(), countLeft);
        QVERIFY(!page.shows(QStringLiteral("暂无已加入的对接")));
    } else {
        QTRY_VERIFY(page.shows(QStringLiteral("暂无已加入的对接")));
        QVERIFY(!page.shows(QStringLiteral("批量操作")));
        Ui::grabIfAsked(&page.window, QStringLiteral("joined-empty"), 300);
    }
    QVERIFY(!page.button(QStringLiteral("下一页")));
    page.click(page.button(QStringLiteral("刷新")));
    QTRY_COMPARE(requests("GET").size(), 5u);
    // The page has to remember that it stepped back: refreshing asks for page 1, not for the
    // emptied page 2.
    QCOMPARE(listedPages().back(), std::string("1"));
}

void TestJoinedConnectionsPage::failuresNameTheWordOrTheActionCode_data()
{
    // Two kinds of failure are told apart. A refusal by the server is named with the Chinese word,
    // as in `退出失败`, while an exception is named with the action code, as in `exit操作失败`.
    QTest::addColumn<bool>("batch");
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("raises");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("logged");
    QTest::newRow("single exit refused") << false << "exit" << false << "退出失败: 服务器繁忙"
                                         << "[CONNECTION_SINGLE] 退出对接失败: 服务器繁忙";
    QTest::newRow("single start refused") << false << "start" << false << "开启失败: 服务器繁忙"
                                          << "[CONNECTION_SINGLE] 开启对接失败: 服务器繁忙";
    QTest::newRow("single exit raises") << false << "exit" << true << "exit操作失败: 连接中断"
                                        << "[CONNECTION_SINGLE] 单个操作异常: 连接中断";
    QTest::newRow("single pause raises") << false << "pause" << true << "pause操作失败: 连接中断"
                                         << "[CONNECTION_SINGLE] 单个操作异常: 连接中断";
    QTest::newRow("batch pause refused") << true << "pause" << false << "批量暂停失败: 服务器繁忙"
                                         << "[CONNECTION_BATCH] 批量暂停对接失败: 服务器繁忙";
    QTest::newRow("batch exit refused") << true << "exit" << false << "批量退出失败: 服务器繁忙"
                                        << "[CONNECTION_BATCH] 批量退出对接失败: 服务器繁忙";
    QTest::newRow("batch start raises") << true << "start" << true << "批量start操作失败: 连接中断"
                                        << "[CONNECTION_BATCH] 批量操作异常: 连接中断";
    QTest::newRow("batch exit raises") << true << "exit" << true << "批量exit操作失败: 连接中断"
                                       << "[CONNECTION_BATCH] 批量操作异常: 连接中断";
}

void TestJoinedConnectionsPage::failuresNameTheWordOrTheActionCode()
{
    QFETCH(bool, batch);
    QFETCH(QString, action);
    QFETCH(bool, raises);
    QFETCH(QString, shown);
    QFETCH(QString, logged);
    // The row to act on: paused for a start, running otherwise.
    _sandbox->answer("GET", kPath, 200, joinedPage({{"C1", 1}, {"C2", 2}}, 2));
    if (raises) {
        // The `co_return` after the throw is never reached, but it makes the lambda a coroutine.
        // The exception is therefore kept in the task and comes out when the task is awaited, as
        // with a real failure during sending.
        ConnectionOperations::setBackend([](QString, QStringList, QString) -> QCoro::Task<ApiOutcome> {
            throw std::runtime_error("连接中断");
            co_return ApiOutcome();
        });
    } else {
        // Both methods are refused because the action decides which one is used: an exit sends a
        // DELETE, a start or pause a PUT.
        _sandbox->answer("PUT", kPath, 200, refusal("服务器繁忙"));
        _sandbox->answer("DELETE", kPath, 200, refusal("服务器繁忙"));
    }
    const QString word = action == QLatin1String("start") ? QStringLiteral("开启")
                         : action == QLatin1String("pause") ? QStringLiteral("暂停")
                                                            : QStringLiteral("退出");
    PageWindow page;
    QTRY_COMPARE(page.rows().size(), 2);
    if (batch) {
        page.click(page.selectAll());
        page.click(page.button(QStringLiteral("批量") + word));
    } else {
        // Only a paused row offers `开启`, so a start acts on row 1 (`C2`, status 2). Pause and exit
        // use row 0 (`C1`, status 1).
        page.click(page.rowButton(action == QLatin1String("start") ? 1 : 0, word));
    }
    QTRY_VERIFY(page.dialog());
    // Capturing starts after the load, so that only messages of the operation are searched.
    LogCapture log;
    page.click(Ui::find<QAbstractButton>(page.dialog(), QStringLiteral("确定") + word));

    QTRY_COMPARE(page.strip(), shown);
    QCOMPARE(MessageStrip::current(&page.window)->kind(), MessageStrip::Kind::Error);
    QTRY_COMPARE(log.startingWith(logged).size(), 1);
    // No reload after a failure; a batch keeps its selection.
    QTest::qWait(50);
    // The short wait gives an unwanted reload time to show up. The single request is the first
    // load.
    QCOMPARE(requests("GET").size(), 1u);
    if (batch)
        QVERIFY(page.shows(QStringLiteral("已选择 2 项")));
    // When the backend throws, nothing goes to the server, so there is no request to count. A
    // refused operation must have been sent exactly once, without a second try.
    if (!raises)
        QCOMPARE(requests(action == QLatin1String("exit") ? "DELETE" : "PUT").size(), 1u);
}

void TestJoinedConnectionsPage::withoutATokenNothingIsSent()
{
    PageWindow page;
    QTRY_VERIFY(page.listShown());
    // Dropped after the list has loaded, so the page is in normal use when the token goes. The
    // dialog still opens, and the missing token is noticed only on confirming.
    UserManager::currentToken.reset();
    page.click(page.rowButton(0, QStringLiteral("退出")));
    QTRY_VERIFY(page.dialog());
    page.click(Ui::find<QAbstractButton>(page.dialog(), QStringLiteral("确定退出")));
    QTRY_COMPARE(page.strip(), QStringLiteral("用户未登录，请重新登录"));
    QCOMPARE(MessageStrip::current(&page.window)->kind(), MessageStrip::Kind::Error);
    QVERIFY(requests("DELETE").empty());
    QCOMPARE(requests("GET").size(), 1u);
}

// ---------------------------------------------------------------------------------------------
// Copy and back

void TestJoinedConnectionsPage::theProjectCellCopiesTheCode()
{
    PageWindow page;
    QTRY_VERIFY(page.listShown());
    const QString code = page.code(2);
    LogCapture log;
    // The button's name contains the code, so a match also shows that the row offers its own code
    // and not a neighbour's.
    page.click(Ui::find<QAbstractButton>(page.row(2), QStringLiteral("复制对接码 ") + code));
    // Read straight after the click without polling: the copy and its message must be done by the
    // time the click returns.
    QCOMPARE(QGuiApplication::clipboard()->text(), code);
    QCOMPARE(page.strip(), QStringLiteral("对接码 \"") + code + QStringLiteral("\" 已复制到剪切板"));
    QCOMPARE(MessageStrip::current(&page.window)->kind(), MessageStrip::Kind::Success);
    QVERIFY(log.contains(QStringLiteral("[COPY] 对接码复制成功: ") + code));
    // Copying selects nothing.
    QVERIFY(page.shows(QStringLiteral("批量操作")));
}

void TestJoinedConnectionsPage::theBackArrowClosesThePage()
{
    PageWindow page;
    QTRY_VERIFY(page.listShown());
    page.click(page.button(QStringLiteral("返回")));
    // The pointer clears itself once the page is destroyed, so this waits for the deletion and not
    // just for the page to be hidden. Helpers that use `screen` must not be called after this.
    QTRY_VERIFY(!page.screen);
    // Only the empty root screen from the `PageWindow` constructor is left.
    QCOMPARE(page.navigator->screens().size(), 1);
}

// Creates the application object and runs the test slots. The moc include after it is needed
// because the `Q_OBJECT` class is defined in a source file instead of a header.
QTEST_MAIN(TestJoinedConnectionsPage)
#include "tst_joined_connections_page.moc"
