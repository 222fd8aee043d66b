/*
 * Tests PagedLoader against a fake server list whose requests hang until the test answers them by
 * index, which lets a test choose the order of answers. loader() connects a PagedLoader to
 * FakeList::fetch and to a callback that counts changes in _changes. A typical test loads a page,
 * answers, lets the event loop run until loading ends, then compares page, error, page number and
 * generation. The signed-in token is global state, so init() sets it and cleanup() clears it
 * around each test.
 */
#include "services/paged_loader.h"
#include "support/log_capture.h"
#include "utils/user_manager.h"

#include <QHash>
#include <QPointer>
#include <QTest>

#include <qcoro/qcorosignal.h>

#include <memory>

namespace {

struct Item
{
    QString code;

    // Ignores its input: the rows in these tests are built by pageOf, not read from JSON.
    static Item fromJson(const Json &) { return {}; }
};

using Result = ApiResult<Page<Item>>;

// A page of count records holding the given codes.
Result pageOf(std::int64_t count, const QStringList &codes)
{
    Result result;
    result.success = true;
    result.message = QStringLiteral("查询成功");
    Page<Item> page;
    // The count is independent of the codes: pageOf(12, {A, B}) is a page of two rows out of
    // twelve records.
    page.count = count;
    for (const QString &code : codes)
        page.list.push_back({code});
    result.record = page;
    return result;
}

// The record stays empty even with success true, which gives an answer that succeeded without a
// page.
Result failureOf(bool success, const QString &message, std::optional<QString> readError = std::nullopt)
{
    Result result;
    result.success = success;
    result.message = message;
    result.readError = std::move(readError);
    return result;
}

// No page and a page without rows both give an empty list, so a test that must tell them apart
// checks page() itself.
QStringList codesOf(const std::optional<Page<Item>> &page)
{
    QStringList codes;
    if (page)
        for (const Item &item : page->list)
            codes << item.code;
    return codes;
}

} // namespace

// The list on the server: every request waits until the test answers it.
class FakeList : public QObject
{
    Q_OBJECT

public:
    QCoro::Task<Result> fetch(int page, QString token)
    {
        // Taken before the append, so the first request gets index 0 and pages[index] is the page
        // it asked for.
        const int index = int(pages.size());
        pages << page;
        tokens << token;
        // The fake may be destroyed while a request waits, so self is checked after every wake-up
        // before a member is touched.
        QPointer<FakeList> self(this);
        // answered() does not say which request it is for: every waiting request wakes and goes
        // back to waiting unless its own answer is there. An answer stored before the request
        // arrives is found at once, without waiting.
        while (self && !_answers.contains(index))
            co_await qCoro(this, &FakeList::answered);
        if (!self)
            co_return Result{};
        co_return _answers.take(index);
    }

    // Answers the index-th request (from 0).
    void answer(int index, Result result)
    {
        // Stored before the signal goes out, because a request woken by it looks in _answers
        // straight away.
        _answers.insert(index, std::move(result));
        emit answered();
    }

    QList<int> pages;
    QStringList tokens;

signals:
    void answered();

private:
    QHash<int, Result> _answers;
};

class TestPagedLoader : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void anAnswerIsTakenInOrShownAsAFailure_data();
    void anAnswerIsTakenInOrShownAsAFailure();
    void aFailureKeepsThePageTakenInBefore();
    void withoutASignedInUserNothingIsSent();
    void theNewestLoadDecides_data();
    void theNewestLoadDecides();
    void anAnswerForALoaderThatHasGoneIsDropped();
    void anEmptyPageBeyondTheFirstStepsBack_data();
    void anEmptyPageBeyondTheFirstStepsBack();
    void pageCountFollowsTheCount_data();
    void pageCountFollowsTheCount();

private:
    std::unique_ptr<PagedLoader<Item>> loader(PagedLoader<Item>::Options options = {});
    // Waits until the fake has received that many requests.
    bool requested(int count) const
    {
        // Runs the event loop while waiting, so a request that starts only later still gets
        // through. Returns false on timeout.
        return QTest::qWaitFor([&] { return _list->pages.size() >= count; });
    }

    std::unique_ptr<FakeList> _list;
    int _changes = 0;
};

void TestPagedLoader::init()
{
    // A new fake for each test makes request indexes start at 0 again.
    _list = std::make_unique<FakeList>();
    _changes = 0;
    UserManager::currentToken = QStringLiteral("tok");
}

void TestPagedLoader::cleanup()
{
    UserManager::currentToken.reset();
}

std::unique_ptr<PagedLoader<Item>> TestPagedLoader::loader(PagedLoader<Item>::Options options)
{
    // Only empty names are filled in, so a test can pass {.pageSize = 10} alone and still get the
    // log texts it expects.
    if (options.listName.isEmpty())
        options.listName = QStringLiteral("测试列表");
    if (options.logTag.isEmpty())
        options.logTag = QStringLiteral("LIST");
    // Both callbacks capture the test object, not the loader, so _changes can still be read after
    // a loader has been destroyed.
    return std::make_unique<PagedLoader<Item>>(
        [this](int page, QString token) { return _list->fetch(page, std::move(token)); }, options,
        [this] { ++_changes; }, nullptr);
}

void TestPagedLoader::anAnswerIsTakenInOrShownAsAFailure_data()
{
    QTest::addColumn<bool>("success");
    QTest::addColumn<bool>("withPage");
    QTest::addColumn<QString>("readError"); // "" for none
    QTest::addColumn<QString>("error");     // "" when the page is taken in
    QTest::addColumn<QString>("logged");
    // The logged 2 is the number of rows on the page, not the count of 12 that the answer carries.
    QTest::newRow("a page") << true << true << "" << "" << "[LIST] ✅ 测试列表加载成功: 2条";
    QTest::newRow("refused") << false << false << "" << "服务器繁忙" << "[LIST] 获取测试列表失败: 服务器繁忙";
    // The answer also carries the server's message, but for a successful request the read error is
    // what the user sees, behind a prefix.
    QTest::newRow("a page that did not read") << true << false << "\"count\" 应为整数" << "加载失败: \"count\" 应为整数"
                                              << "[LIST] 加载测试列表异常: \"count\" 应为整数";
    // The request succeeded without any page: no success.
    QTest::newRow("no page") << true << false << "" << "服务器繁忙" << "[LIST] 获取测试列表失败: 服务器繁忙";
    // A refusal is a refusal, whatever else its answer holds: its message is what the user reads.
    QTest::newRow("refused with a reason") << false << false << "\"count\" 应为整数" << "服务器繁忙"
                                           << "[LIST] 获取测试列表失败: 服务器繁忙";
    QTest::newRow("refused with a page") << false << true << "" << "服务器繁忙" << "[LIST] 获取测试列表失败: 服务器繁忙";
}

void TestPagedLoader::anAnswerIsTakenInOrShownAsAFailure()
{
    QFETCH(bool, success);
    QFETCH(bool, withPage);
    QFETCH(QString, readError);
    QFETCH(QString, error);
    QFETCH(QString, logged);
    auto list = loader();
    // A new loader reports loading even before the first load().
    QVERIFY(list->isLoading());
    LogCapture log;
    list->load(2);
    QVERIFY(requested(1));
    QCOMPARE(_list->pages, QList<int>{2});
    QCOMPARE(_list->tokens, QStringList{QStringLiteral("tok")});
    QVERIFY(log.contains(QStringLiteral("[LIST] 开始获取测试列表: page=2")));
    QVERIFY(list->isLoading());

    // Every row then gets the same server message, so the "a page" row also shows that a message
    // on a good answer is no error.
    Result result = withPage ? pageOf(12, {QStringLiteral("A"), QStringLiteral("B")}) : failureOf(success, QString());
    result.success = success;
    result.message = QStringLiteral("服务器繁忙");
    if (!readError.isEmpty())
        result.readError = readError;
    _list->answer(0, result);
    QTRY_VERIFY(!list->isLoading());
    QCOMPARE(list->error().value_or(QString()), error);
    QVERIFY2(log.contains(logged), qPrintable(log.lines().join(QLatin1Char('\n'))));
    if (error.isEmpty()) {
        QCOMPARE(codesOf(list->page()), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
        QCOMPARE(list->currentPage(), 2);
        QCOMPARE(list->pageGeneration(), 1);
    } else {
        QVERIFY(!list->page());
        // load(2) alone does not move the current page: it stays 1 until a page is taken in.
        QCOMPARE(list->currentPage(), 1);
        QCOMPARE(list->pageGeneration(), 0);
    }
    // Started, then decided.
    QCOMPARE(_changes, 2);
}

void TestPagedLoader::aFailureKeepsThePageTakenInBefore()
{
    auto list = loader();
    list->load(1);
    // No need to wait for the request first: the fake keeps the answer until request 0 asks for
    // it.
    _list->answer(0, pageOf(3, {QStringLiteral("A")}));
    QTRY_VERIFY(list->page());
    list->load(2);
    QVERIFY(list->isLoading());
    QVERIFY(!list->error());
    _list->answer(1, failureOf(false, QStringLiteral("网络连接失败")));
    QTRY_VERIFY(!list->isLoading());
    QCOMPARE(list->error(), std::optional<QString>(QStringLiteral("网络连接失败")));
    QCOMPARE(codesOf(list->page()), QStringList{QStringLiteral("A")});
    QCOMPARE(list->currentPage(), 1);
    // The generation counts pages taken in, not loads: two loads with one failure leave it at 1.
    QCOMPARE(list->pageGeneration(), 1);
    // The next load starts without the error.
    list->load(1);
    QVERIFY(!list->error());
    _list->answer(2, pageOf(3, {QStringLiteral("B")}));
    QTRY_VERIFY(!list->isLoading());
    QCOMPARE(codesOf(list->page()), QStringList{QStringLiteral("B")});
}

void TestPagedLoader::withoutASignedInUserNothingIsSent()
{
    UserManager::currentToken.reset();
    auto list = loader();
    LogCapture log;
    // Decided inside load() itself: the next checks run without the event loop, and both changes,
    // start and end, have already been reported.
    list->load(1);
    QVERIFY(!list->isLoading());
    QCOMPARE(list->error(), std::optional<QString>(UserManager::notSignedInText));
    QCOMPARE(_changes, 2);
    // Gives a request sent late the time to show up before its absence is checked.
    QTest::qWait(20);
    QVERIFY(_list->pages.isEmpty());
    QVERIFY(log.startingWith(QStringLiteral("[LIST]")).isEmpty());
}

void TestPagedLoader::theNewestLoadDecides_data()
{
    QTest::addColumn<bool>("newestAnswersFirst");
    QTest::newRow("the older answer comes last") << true;
    QTest::newRow("the older answer comes first") << false;
}

void TestPagedLoader::theNewestLoadDecides()
{
    QFETCH(bool, newestAnswersFirst);
    auto list = loader();
    list->load(2);
    list->load(3);
    // Both requests must have arrived, so that index 0 stands for page 2 and index 1 for page 3.
    QVERIFY(requested(2));
    const Result older = pageOf(30, {QStringLiteral("page 2")});
    const Result newer = pageOf(30, {QStringLiteral("page 3")});
    if (newestAnswersFirst) {
        _list->answer(1, newer);
        QTRY_VERIFY(!list->isLoading());
        const int changes = _changes;
        _list->answer(0, older);
        QTest::qWait(20);
        // Nothing moved: no redraw, no new page.
        QCOMPARE(_changes, changes);
    } else {
        _list->answer(0, older);
        QTest::qWait(20);
        // The newer load is still on its way: the spinner stays.
        QVERIFY(list->isLoading());
        QVERIFY(!list->page());
        _list->answer(1, newer);
        QTRY_VERIFY(!list->isLoading());
    }
    QCOMPARE(codesOf(list->page()), QStringList{QStringLiteral("page 3")});
    QCOMPARE(list->currentPage(), 3);
    // 1 and not 2: the older answer was not taken in, in either order.
    QCOMPARE(list->pageGeneration(), 1);
}

void TestPagedLoader::anAnswerForALoaderThatHasGoneIsDropped()
{
    auto list = loader();
    list->load(1);
    QVERIFY(requested(1));
    // Only the loader goes. The fake lives on with the request still waiting, so the answer below
    // really arrives for a loader that is no longer there.
    list.reset();
    const int changes = _changes;
    _list->answer(0, pageOf(1, {QStringLiteral("A")}));
    QTest::qWait(20);
    QCOMPARE(_changes, changes);
}

void TestPagedLoader::anEmptyPageBeyondTheFirstStepsBack_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("requested");
    // 25 records at 10 a page make 3 pages, so an empty page 4 leads straight to page 3.
    QTest::newRow("to the last page with rows") << 4 << 25 << QList<int>{4, 3};
    // 45 records would make 5 pages, yet page 3 came back empty. The step goes to page 2, never
    // forward or to the same page again.
    QTest::newRow("to the page before") << 3 << 45 << QList<int>{3, 2};
    QTest::newRow("to the first when none is left") << 2 << 0 << QList<int>{2, 1};
    // An empty first page is a valid result: it is taken in and no second request follows.
    QTest::newRow("not the first page") << 1 << 0 << QList<int>{1};
}

void TestPagedLoader::anEmptyPageBeyondTheFirstStepsBack()
{
    QFETCH(int, page);
    QFETCH(int, count);
    QFETCH(QList<int>, requested);
    auto list = loader({.pageSize = 10});
    list->load(page);
    _list->answer(0, pageOf(count, {}));
    if (requested.size() > 1) {
        // The fetched list requested hides the method of the same name, hence this->.
        QVERIFY(this->requested(2));
        // The empty page is never taken in.
        QVERIFY(list->isLoading());
        QVERIFY(!list->page());
        _list->answer(1, pageOf(count, {QStringLiteral("A")}));
    }
    QTRY_VERIFY(!list->isLoading());
    QCOMPARE(_list->pages, requested);
    QCOMPARE(list->currentPage(), requested.last());
    // Two requests but one generation, as the empty page did not count.
    QCOMPARE(list->pageGeneration(), 1);
}

void TestPagedLoader::pageCountFollowsTheCount_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("pages");
    QTest::newRow("none") << 0 << 0;
    QTest::newRow("one row") << 1 << 1;
    // The division rounds up: 20 records at 20 a page are 1 page, 21 are 2.
    QTest::newRow("a full page") << 20 << 1;
    QTest::newRow("one more") << 21 << 2;
    QTest::newRow("three pages") << 60 << 3;
}

void TestPagedLoader::pageCountFollowsTheCount()
{
    QFETCH(int, count);
    QFETCH(int, pages);
    auto list = loader({.pageSize = 20});
    // Without a page there is no count yet, so the loader reports no pages.
    QCOMPARE(list->pageCount(), 0);
    list->load(1);
    // The page has no rows even when the count is 60: on page 1 that causes no step back, and the
    // page count comes from the count alone.
    _list->answer(0, pageOf(count, {}));
    QTRY_VERIFY(list->page());
    QCOMPARE(list->pageCount(), pages);
}

QTEST_GUILESS_MAIN(TestPagedLoader)
#include "tst_paged_loader.moc"
