/*
 * Feeds JSON texts to Page<Item>::fromJson and checks either the page that comes out or the member
 * that JsonReadError names. Each _data function fills a table, and Qt Test runs the test function
 * of the same name once per row. Texts pass through Json::parse first, so the rows are well-formed
 * JSON and the verdict tested is the page reader's.
 */
#include "models/json_reader.h"
#include "models/page.h"

#include <QStringList>
#include <QTest>

namespace {

// The smallest record a page can hold: a text "code", strictly read.
struct Item
{
    QString code;

    static Item fromJson(const Json &json) { return {JsonReader::text(JsonReader::object(json, "Item"), "code")}; }
};

} // namespace

// One page of a paged list, as every list of the platform sends it.
class TestPage : public QObject
{
    Q_OBJECT

private slots:
    void readsAPage_data();
    void readsAPage();
    void refusesWhatIsNoPage_data();
    void refusesWhatIsNoPage();
};

void TestPage::readsAPage_data()
{
    // The column types must match those given to QFETCH, which is why the numbers below are
    // wrapped in qint64.
    QTest::addColumn<QString>("json");
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<qint64>("count");
    QTest::addColumn<qint64>("pageIndex");
    QTest::addColumn<qint64>("pageSize");
    QTest::newRow("page") << R"({"list":[{"code":"B"},{"code":"A"}],"count":25,"pageIndex":3,"pageSize":20})"
                          << QStringList{QStringLiteral("B"), QStringLiteral("A")} << qint64(25) << qint64(3)
                          << qint64(20);
    // An absent member and a null one give the same defaults: no rows, count 0, page 1, size 10.
    QTest::newRow("absent") << "{}" << QStringList{} << qint64(0) << qint64(1) << qint64(10);
    QTest::newRow("null") << R"({"list":null,"count":null,"pageIndex":null,"pageSize":null})" << QStringList{}
                          << qint64(0) << qint64(1) << qint64(10);
    QTest::newRow("empty list") << R"({"list":[],"count":0})" << QStringList{} << qint64(0) << qint64(1) << qint64(10);
    // The count is what the server says, not the rows of this page.
    QTest::newRow("count 10^9") << R"({"count":1000000000})" << QStringList{} << qint64(1000000000) << qint64(1)
                                << qint64(10);
    QTest::newRow("count zero keeps the list") << R"({"count":0,"list":[{"code":"A"}]})"
                                               << QStringList{QStringLiteral("A")} << qint64(0) << qint64(1)
                                               << qint64(10);
}

void TestPage::readsAPage()
{
    QFETCH(QString, json);
    QFETCH(QStringList, codes);
    QFETCH(qint64, count);
    QFETCH(qint64, pageIndex);
    QFETCH(qint64, pageSize);
    const Page<Item> page = Page<Item>::fromJson(Json::parse(json.toStdString()));
    QStringList read;
    // Read in list order, so the comparison also fails when rows are reordered: the first row
    // expects B before A.
    for (const Item &item : page.list)
        read << item.code;
    QCOMPARE(read, codes);
    QCOMPARE(page.count, count);
    QCOMPARE(page.pageIndex, pageIndex);
    QCOMPARE(page.pageSize, pageSize);
}

void TestPage::refusesWhatIsNoPage_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("member"); // the member the error names
    // The outermost value has no member name, so the error calls it "page".
    QTest::newRow("not an object") << "[]" << "page";
    QTest::newRow("list an object") << R"({"list":{"code":"A"}})" << "list";
    QTest::newRow("list a text") << R"({"list":"A"})" << "list";
    // Indexes count from 0: the 7 is the second element, hence list[1].
    QTest::newRow("element a number") << R"({"list":[{"code":"A"},7]})" << "list[1]";
    QTest::newRow("element a text") << R"({"list":["A"]})" << "list[0]";
    QTest::newRow("element with a wrong member") << R"({"list":[{"code":"A"},{"code":5}]})" << "code";
    QTest::newRow("count as text") << R"({"list":[],"count":"3"})" << "count";
    QTest::newRow("count as decimal") << R"({"count":1.5})" << "count";
    // Fits a qint64, yet is refused: the limit is 10^9, not the range of the type. The next row is
    // the first value past that limit.
    QTest::newRow("count 2^63 - 1") << R"({"count":9223372036854775807})" << "count";
    QTest::newRow("count past 10^9") << R"({"count":1000000001})" << "count";
    QTest::newRow("count negative") << R"({"count":-1})" << "count";
    QTest::newRow("pageIndex as text") << R"({"count":1,"list":[],"pageIndex":"1"})" << "pageIndex";
    // 1.0 equals a whole number, but it is written as a decimal and that alone refuses it.
    QTest::newRow("pageIndex as decimal") << R"({"pageIndex":1.0})" << "pageIndex";
    QTest::newRow("pageSize as text") << R"({"pageSize":"10"})" << "pageSize";
    QTest::newRow("pageSize as decimal") << R"({"count":1,"list":[],"pageSize":20.0})" << "pageSize";
}

void TestPage::refusesWhatIsNoPage()
{
    QFETCH(QString, json);
    QFETCH(QString, member);
    try {
        Page<Item>::fromJson(Json::parse(json.toStdString()));
        // Reached only when fromJson returned normally. Other exception types are not caught, so
        // they cannot pass for a refusal.
        QFAIL("no JsonReadError");
    } catch (const JsonReadError &error) {
        QCOMPARE(QString::fromStdString(error.member()), member);
    }
}

QTEST_GUILESS_MAIN(TestPage)
#include "tst_page.moc"
