/*
 * Checks the two record types of the exclusive-connection pages and the API calls that fetch and
 * change them. The record tests feed JSON text to fromJson() and compare the members, the labels
 * and the JSON written back. The call tests run against a local sandbox server, which records each
 * request, keeps state for each user and can be told to give a fixed answer. init() resets that
 * server and signs in before every data row, so a test may join, pause or leave connections
 * without affecting the next one.
 */
#include "models/connection_model.h"
#include "models/joined_connection_model.h"
#include "models/json_reader.h"
#include "services/connection_api.h"
#include "support/log_capture.h"
#include "support/sandbox_fixture.h"

#include <QTest>

#include <qcoro/qcorotask.h>

#include <memory>

namespace {

// Runs the event loop until the task has finished and returns its result, so the tests can be
// written as plain sequential code. The task is moved in because a coroutine handle has one owner.
template <typename T> T call(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

// Throws on malformed text, so a typing error in a test literal ends the test instead of passing
// as an empty value.
Json parse(const QString &text)
{
    return Json::parse(text.toStdString());
}

// Compact text with the members in their stored order. Comparing two dumps therefore checks the
// order and the number format as well as the values.
QString dump(const Json &json)
{
    return QString::fromStdString(json.dump());
}

const QString kUserPath = QStringLiteral("/api/v1/connection/user");

// The lines of one level that start with prefix.
QStringList linesOf(const LogCapture &log, LogLevel level, const QString &prefix)
{
    // Keeps the order in which the lines were logged.
    QStringList lines;
    for (const LogEvent &event : log.events())
        if (event.level == level && event.line.startsWith(prefix))
            lines << event.line;
    return lines;
}

} // namespace

// The records of the exclusive-connection pages, and the five calls that carry them, against the sandbox.
class TestConnectionApi : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before all tests, and init() before every test and again before every
    // data row.
    void initTestCase();
    void init();

    // Records.
    void connectionCodeReadsEveryMember();
    // A slot whose name ends in _data supplies the rows for the slot of the same name without that
    // ending, so the two have to be renamed together.
    void connectionCodeDefaults_data();
    void connectionCodeDefaults();
    void connectionCodeRefusesWrongTypes_data();
    void connectionCodeRefusesWrongTypes();
    void connectionCodePrice_data();
    void connectionCodePrice();
    void connectionCodeTypeLabel_data();
    void connectionCodeTypeLabel();
    void connectionCodeToJsonKeepsTheTableOrder();
    void joinedItemReadsEveryMember();
    void joinedItemDefaults();
    void joinedItemRefusesWrongTypes_data();
    void joinedItemRefusesWrongTypes();
    void joinedItemStatusLabel_data();
    void joinedItemStatusLabel();
    void joinedItemToJsonKeepsTheTableOrder();

    // Calls.
    void listRequestsTenRowsOfThePage();
    void listReadsTheSandboxPages();
    void listResults_data();
    void listResults();
    void joinedListResults_data();
    void joinedListResults();
    void failedListHasNoRecord();
    void joinPostsOneCode();
    void joinRefusals_data();
    void joinRefusals();
    void joinedFlagIsPerUser();
    void joinedListIsNewestFirstAndPaged();
    void togglePutsTheCodesAndTheAction_data();
    void togglePutsTheCodesAndTheAction();
    void exitIsADeleteWithABody();
    void operationsRefuseCodesNotJoined_data();
    void operationsRefuseCodesNotJoined();
    void logLines();

private:
    std::unique_ptr<SandboxFixture> _sandbox;
    // The token of the demo user, new for each row because the reset comes before the sign-in.
    QString _token;
};

void TestConnectionApi::initTestCase()
{
    _sandbox = std::make_unique<SandboxFixture>();
}

void TestConnectionApi::init()
{
    _sandbox->reset();
    // Signing in follows the reset, so that the session belongs to the state the test will see.
    _token = _sandbox->signIn();
    // An empty token means the sign-in failed. Stopping here keeps the row from failing later with
    // a misleading refusal.
    QVERIFY(!_token.isEmpty());
    // The sign-in is a request too. Clearing the record lets the tests count their own requests
    // from zero.
    _sandbox->server().clearRequests();
}

// ---------------------------------------------------------------------------------------------
// Records

void TestConnectionApi::connectionCodeReadsEveryMember()
{
    // The members stand in the order toJson() writes them and the price is a decimal, because the
    // last check compares this text with the record written back.
    const Json json = parse(QStringLiteral(
        R"({"id":301,"code":"DJAB12CD","projectCode":"P1001","price":1.5,"operators":"移动,联通","origins":"广东",
            "segment":"138,139","segmentType":"实卡","contract":"Telegram @a","status":1,"type":2,"cardStatus":"正常供卡",
            "lastUsedTime":"2024-12-14 08:00:00","createdAt":"2024-11-28 09:00:33","updatedAt":"2024-12-01 10:00:10",
            "createBy":3,"updateBy":4,"projectName":"星聊","joined":true})"));
    const ConnectionCode code = ConnectionCode::fromJson(json);
    QCOMPARE(code.id, 301);
    QCOMPARE(code.code, QStringLiteral("DJAB12CD"));
    QCOMPARE(code.projectCode, QStringLiteral("P1001"));
    QCOMPARE(code.price, 1.5);
    QCOMPARE(code.operators, QStringLiteral("移动,联通"));
    QCOMPARE(code.origins, QStringLiteral("广东"));
    QCOMPARE(code.segment, QStringLiteral("138,139"));
    QCOMPARE(code.segmentType, QStringLiteral("实卡"));
    QCOMPARE(code.contract, QStringLiteral("Telegram @a"));
    QCOMPARE(code.status, 1);
    QCOMPARE(code.type, 2);
    QCOMPARE(code.cardStatus, QStringLiteral("正常供卡"));
    // An optional, unlike the other texts, so a time that was not given stays distinct from an
    // empty one.
    QCOMPARE(code.lastUsedTime, std::optional<QString>(QStringLiteral("2024-12-14 08:00:00")));
    QCOMPARE(code.createdAt, QStringLiteral("2024-11-28 09:00:33"));
    QCOMPARE(code.updatedAt, QStringLiteral("2024-12-01 10:00:10"));
    QCOMPARE(code.createBy, 3);
    QCOMPARE(code.updateBy, 4);
    QCOMPARE(code.projectName, QStringLiteral("星聊"));
    QCOMPARE(code.joined, true);
    QCOMPARE(code.typeLabel(), QStringLiteral("私有"));
    // Written back unchanged, member for member.
    QCOMPARE(dump(code.toJson()), dump(json));
}

void TestConnectionApi::connectionCodeDefaults_data()
{
    QTest::addColumn<QString>("json");
    // Both rows lead to the same defaults: a member set to null counts as a member that is
    // missing.
    QTest::newRow("absent") << QStringLiteral("{}");
    QTest::newRow("null") << QStringLiteral(
        R"({"id":null,"code":null,"projectCode":null,"price":null,"operators":null,"origins":null,"segment":null,
            "segmentType":null,"contract":null,"status":null,"type":null,"cardStatus":null,"lastUsedTime":null,
            "createdAt":null,"updatedAt":null,"createBy":null,"updateBy":null,"projectName":null,"joined":null})");
}

void TestConnectionApi::connectionCodeDefaults()
{
    QFETCH(QString, json);
    const ConnectionCode code = ConnectionCode::fromJson(parse(json));
    QCOMPARE(code.id, 0);
    QCOMPARE(code.code, QString());
    QCOMPARE(code.projectCode, QString());
    QCOMPARE(code.price, 0.0);
    QCOMPARE(code.operators, QString());
    QCOMPARE(code.origins, QString());
    QCOMPARE(code.segment, QString());
    QCOMPARE(code.segmentType, QString());
    QCOMPARE(code.contract, QString());
    QCOMPARE(code.status, 0);
    QCOMPARE(code.type, 0);
    QCOMPARE(code.cardStatus, QString());
    // The one member without a plain default: it stays unset.
    QVERIFY(!code.lastUsedTime);
    QCOMPARE(code.createdAt, QString());
    QCOMPARE(code.updatedAt, QString());
    QCOMPARE(code.createBy, 0);
    QCOMPARE(code.updateBy, 0);
    QCOMPARE(code.projectName, QString());
    QCOMPARE(code.joined, false);
    // Type 0, the default, belongs to neither named type and so gets the label for unknown.
    QCOMPARE(code.typeLabel(), QStringLiteral("未知"));
}

void TestConnectionApi::connectionCodeRefusesWrongTypes_data()
{
    QTest::addColumn<QString>("json");
    // The name the error has to carry, so that a log tells which member was wrong.
    QTest::addColumn<QString>("member");
    // Digits inside a text are not converted to a number.
    QTest::newRow("id as text") << R"({"id":"1"})" << "id";
    QTest::newRow("id as decimal") << R"({"id":1.5})" << "id";
    QTest::newRow("code as number") << R"({"code":12})" << "code";
    QTest::newRow("projectCode as boolean") << R"({"projectCode":true})" << "projectCode";
    QTest::newRow("price as text") << R"({"price":"0.5"})" << "price";
    QTest::newRow("operators as array") << R"({"operators":["移动"]})" << "operators";
    QTest::newRow("origins as number") << R"({"origins":1})" << "origins";
    QTest::newRow("segment as number") << R"({"segment":138})" << "segment";
    QTest::newRow("segmentType as object") << R"({"segmentType":{}})" << "segmentType";
    QTest::newRow("contract as number") << R"({"contract":5})" << "contract";
    QTest::newRow("status as text") << R"({"status":"1"})" << "status";
    // Refused although the value is whole: the decimal point makes the parser store a
    // floating-point number, and the integer members accept integers alone.
    QTest::newRow("type as decimal") << R"({"type":1.0})" << "type";
    QTest::newRow("cardStatus as number") << R"({"cardStatus":1})" << "cardStatus";
    QTest::newRow("lastUsedTime as number") << R"({"lastUsedTime":20241214})" << "lastUsedTime";
    QTest::newRow("createdAt as number") << R"({"createdAt":1733000000})" << "createdAt";
    QTest::newRow("updatedAt as boolean") << R"({"updatedAt":false})" << "updatedAt";
    QTest::newRow("createBy as text") << R"({"createBy":"1"})" << "createBy";
    QTest::newRow("updateBy as decimal") << R"({"updateBy":0.5})" << "updateBy";
    QTest::newRow("projectName as number") << R"({"projectName":7})" << "projectName";
    // No truth value is derived from a number, not even from 1.
    QTest::newRow("joined as number") << R"({"joined":1})" << "joined";
    QTest::newRow("joined as text") << R"({"joined":"true"})" << "joined";
    // There is no member to name when the whole value is of the wrong kind, so the error carries
    // the name of the record type.
    QTest::newRow("not an object") << R"([1])" << "ConnectionCode";
}

void TestConnectionApi::connectionCodeRefusesWrongTypes()
{
    QFETCH(QString, json);
    QFETCH(QString, member);
    try {
        ConnectionCode::fromJson(parse(json));
        // Reached when fromJson() accepted the value. QFAIL records the failure and returns from
        // the function; it does not throw into the handler below.
        QFAIL("no error");
    } catch (const JsonReadError &error) {
        QCOMPARE(QString::fromStdString(error.member()), member);
        // The message opens with the quoted member name, for example "id" in quotes for the first
        // row.
        QVERIFY(QString::fromUtf8(error.what()).startsWith(QLatin1Char('"') + member + QLatin1Char('"')));
    }
}

void TestConnectionApi::connectionCodePrice_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<double>("price");
    QTest::newRow("decimal") << R"({"price":0.5})" << 0.5;
    // The price is laxer than the integer members: a whole number is taken as a decimal, 5 as 5.0.
    QTest::newRow("integer") << R"({"price":5})" << 5.0;
    QTest::newRow("twelve") << R"({"price":12})" << 12.0;
    QTest::newRow("three decimals") << R"({"price":1.005})" << 1.005;
    // A record without a price reads as 0.0, the same as one with null.
    QTest::newRow("absent") << R"({})" << 0.0;
    QTest::newRow("null") << R"({"price":null})" << 0.0;
}

void TestConnectionApi::connectionCodePrice()
{
    QFETCH(QString, json);
    QFETCH(double, price);
    const ConnectionCode code = ConnectionCode::fromJson(parse(json));
    QCOMPARE(code.price, price);
    // The price is written back as a decimal number, whatever it was received as.
    QVERIFY(code.toJson()["price"].is_number_float());
    // The joined record follows the same rule for prices, so the rows serve both types.
    const JoinedConnectionItem item = JoinedConnectionItem::fromJson(parse(json));
    QCOMPARE(item.price, price);
}

void TestConnectionApi::connectionCodeTypeLabel_data()
{
    // QTest checks the type of each streamed value against its column, hence the explicit qint64
    // in every row.
    QTest::addColumn<qint64>("type");
    QTest::addColumn<QString>("label");
    QTest::newRow("public") << qint64(1) << "公开";
    QTest::newRow("private") << qint64(2) << "私有";
    QTest::newRow("zero") << qint64(0) << "未知";
    QTest::newRow("three") << qint64(3) << "未知";
    QTest::newRow("negative") << qint64(-1) << "未知";
}

void TestConnectionApi::connectionCodeTypeLabel()
{
    QFETCH(qint64, type);
    QFETCH(QString, label);
    Json json = Json::object();
    // Written as an integer, the kind of number fromJson() asks for here.
    json["type"] = type;
    QCOMPARE(ConnectionCode::fromJson(json).typeLabel(), label);
}

void TestConnectionApi::connectionCodeToJsonKeepsTheTableOrder()
{
    ConnectionCode code;
    // A whole price on purpose: the text expected below shows it as 3.0 and not 3.
    code.price = 3;
    const Json json = code.toJson();
    QStringList keys;
    // Walks the members in stored order, which requires a JSON type that keeps the order of
    // insertion instead of sorting by key.
    for (auto it = json.begin(); it != json.end(); ++it)
        keys << QString::fromStdString(it.key());
    // Adding a member to the record means adding it here and in the text below, at the place where
    // toJson() writes it.
    QCOMPARE(keys, QStringLiteral("id code projectCode price operators origins segment segmentType contract status "
                                  "type cardStatus lastUsedTime createdAt updatedAt createBy updateBy projectName joined")
                       .split(QLatin1Char(' ')));
    // Empty texts are written as "" and zeros as 0, while the unset time becomes null. No member
    // is left out.
    QCOMPARE(dump(json),
             QStringLiteral(R"({"id":0,"code":"","projectCode":"","price":3.0,"operators":"","origins":"","segment":"",)"
                            R"("segmentType":"","contract":"","status":0,"type":0,"cardStatus":"","lastUsedTime":null,)"
                            R"("createdAt":"","updatedAt":"","createBy":0,"updateBy":0,"projectName":"","joined":false})"));
    code.lastUsedTime = QStringLiteral("2024-12-14 08:00:00");
    QCOMPARE(dump(code.toJson()["lastUsedTime"]), QStringLiteral(R"("2024-12-14 08:00:00")"));
    // What toJson writes, fromJson reads back.
    code.code = QStringLiteral("DJ1");
    code.joined = true;
    // Goes through the JSON once and back. Comparing dumps covers every member without listing
    // them again.
    const ConnectionCode again = ConnectionCode::fromJson(code.toJson());
    QCOMPARE(dump(again.toJson()), dump(code.toJson()));
}

void TestConnectionApi::joinedItemReadsEveryMember()
{
    // As with the other record, the members stand in the order toJson() uses, since the text is
    // compared with the output at the end.
    const Json json = parse(QStringLiteral(
        R"({"projectCode":"P1001","projectName":"星聊","userId":10001,"connectionCode":"DJAB12CD","status":2,
            "createdAt":"2024-12-02 10:00:00","updatedAt":"2024-12-03 11:00:00","price":2.5,"operators":"移动",
            "origins":"广东","segment":"138,139","segmentType":"虚拟卡","contract":"Telegram @b"})"));
    const JoinedConnectionItem item = JoinedConnectionItem::fromJson(json);
    QCOMPARE(item.projectCode, QStringLiteral("P1001"));
    QCOMPARE(item.projectName, QStringLiteral("星聊"));
    QCOMPARE(item.userId, 10001);
    QCOMPARE(item.connectionCode, QStringLiteral("DJAB12CD"));
    QCOMPARE(item.status, 2);
    QCOMPARE(item.createdAt, QStringLiteral("2024-12-02 10:00:00"));
    QCOMPARE(item.updatedAt, QStringLiteral("2024-12-03 11:00:00"));
    QCOMPARE(item.price, 2.5);
    QCOMPARE(item.operators, QStringLiteral("移动"));
    QCOMPARE(item.origins, QStringLiteral("广东"));
    QCOMPARE(item.segment, QStringLiteral("138,139"));
    QCOMPARE(item.segmentType, QStringLiteral("虚拟卡"));
    QCOMPARE(item.contract, QStringLiteral("Telegram @b"));
    // For a joined connection, status 2 means paused.
    QCOMPARE(item.statusLabel(), QStringLiteral("暂停"));
    QCOMPARE(dump(item.toJson()), dump(json));
}

void TestConnectionApi::joinedItemDefaults()
{
    // An empty object and one with every member null have to give the same record.
    for (const char *text :
         {"{}", R"({"projectCode":null,"projectName":null,"userId":null,"connectionCode":null,"status":null,
                   "createdAt":null,"updatedAt":null,"price":null,"operators":null,"origins":null,"segment":null,
                   "segmentType":null,"contract":null})"}) {
        const JoinedConnectionItem item = JoinedConnectionItem::fromJson(Json::parse(text));
        QCOMPARE(item.projectCode, QString());
        QCOMPARE(item.projectName, QString());
        QCOMPARE(item.userId, 0);
        QCOMPARE(item.connectionCode, QString());
        QCOMPARE(item.status, 0);
        QCOMPARE(item.createdAt, QString());
        QCOMPARE(item.updatedAt, QString());
        QCOMPARE(item.price, 0.0);
        QCOMPARE(item.operators, QString());
        QCOMPARE(item.origins, QString());
        QCOMPARE(item.segment, QString());
        QCOMPARE(item.segmentType, QString());
        QCOMPARE(item.contract, QString());
        // Status 0, the default, is neither running nor paused.
        QCOMPARE(item.statusLabel(), QStringLiteral("未知"));
    }
}

void TestConnectionApi::joinedItemRefusesWrongTypes_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("member");
    QTest::newRow("projectCode as number") << R"({"projectCode":1})" << "projectCode";
    QTest::newRow("projectName as boolean") << R"({"projectName":true})" << "projectName";
    QTest::newRow("userId as text") << R"({"userId":"1"})" << "userId";
    // The user id has to be an integer; 1.5 is refused and not rounded.
    QTest::newRow("userId as decimal") << R"({"userId":1.5})" << "userId";
    QTest::newRow("connectionCode as number") << R"({"connectionCode":12})" << "connectionCode";
    QTest::newRow("status as text") << R"({"status":"1"})" << "status";
    // As with the type of a code, 2.0 is refused because it is stored as a decimal.
    QTest::newRow("status as decimal") << R"({"status":2.0})" << "status";
    QTest::newRow("createdAt as number") << R"({"createdAt":1})" << "createdAt";
    QTest::newRow("updatedAt as array") << R"({"updatedAt":[]})" << "updatedAt";
    QTest::newRow("price as text") << R"({"price":"2"})" << "price";
    QTest::newRow("operators as number") << R"({"operators":1})" << "operators";
    QTest::newRow("origins as object") << R"({"origins":{}})" << "origins";
    QTest::newRow("segment as number") << R"({"segment":138})" << "segment";
    QTest::newRow("segmentType as boolean") << R"({"segmentType":false})" << "segmentType";
    QTest::newRow("contract as number") << R"({"contract":1})" << "contract";
    // A bare text in place of an object is reported under the name of the record type.
    QTest::newRow("not an object") << R"("DJ1")" << "JoinedConnectionItem";
}

void TestConnectionApi::joinedItemRefusesWrongTypes()
{
    QFETCH(QString, json);
    QFETCH(QString, member);
    try {
        JoinedConnectionItem::fromJson(parse(json));
        // Entered when no exception came; the handler takes JsonReadError alone, so an exception
        // of another type ends the test as unexpected.
        QFAIL("no error");
    } catch (const JsonReadError &error) {
        QCOMPARE(QString::fromStdString(error.member()), member);
    }
}

void TestConnectionApi::joinedItemStatusLabel_data()
{
    QTest::addColumn<qint64>("status");
    QTest::addColumn<QString>("label");
    // The same two numbers serve as actions in toggleConnection(): 1 starts and 2 pauses.
    QTest::newRow("running") << qint64(1) << "开启";
    QTest::newRow("paused") << qint64(2) << "暂停";
    QTest::newRow("zero") << qint64(0) << "未知";
    QTest::newRow("three") << qint64(3) << "未知";
}

void TestConnectionApi::joinedItemStatusLabel()
{
    QFETCH(qint64, status);
    QFETCH(QString, label);
    Json json = Json::object();
    json["status"] = status;
    QCOMPARE(JoinedConnectionItem::fromJson(json).statusLabel(), label);
}

void TestConnectionApi::joinedItemToJsonKeepsTheTableOrder()
{
    JoinedConnectionItem item;
    // A whole number again, to see it written as 5.0.
    item.price = 5;
    QCOMPARE(dump(item.toJson()),
             QStringLiteral(R"({"projectCode":"","projectName":"","userId":0,"connectionCode":"","status":0,)"
                            R"("createdAt":"","updatedAt":"","price":5.0,"operators":"","origins":"","segment":"",)"
                            R"("segmentType":"","contract":""})"));
}

// ---------------------------------------------------------------------------------------------
// Calls

void TestConnectionApi::listRequestsTenRowsOfThePage()
{
    // Pinned because the page arithmetic in the tests below counts on ten rows.
    QCOMPARE(ConnectionApi::pageSize, 10);
    QCOMPARE(ConnectionApi::connectionListPath(3), QStringLiteral("/api/v1/connection?pageIndex=3&pageSize=10"));
    QCOMPARE(ConnectionApi::joinedConnectionListPath(2),
             QStringLiteral("/api/v1/connection/user?pageIndex=2&pageSize=10"));

    // The results are dropped: this test looks at what the server received.
    call(ConnectionApi::getConnectionList(2, _token));
    call(ConnectionApi::getJoinedConnectionList(1, _token));
    // The lookup goes by method and path without the query, and matches the path in full. The
    // request for the joined list, whose path starts the same, is therefore not counted here.
    const auto offers = _sandbox->server().requestsTo("GET", "/api/v1/connection");
    QCOMPARE(offers.size(), size_t(1));
    // The target is the path together with its query, so the page number and the page size are
    // both checked.
    QCOMPARE(offers[0].target, std::string("/api/v1/connection?pageIndex=2&pageSize=10"));
    QCOMPARE(offers[0].header("Authorization"), "Bearer " + _token.toStdString());
    // A GET carries everything in the query and sends no body.
    QCOMPARE(offers[0].body, std::string());
    const auto joined = _sandbox->server().requestsTo("GET", "/api/v1/connection/user");
    QCOMPARE(joined.size(), size_t(1));
    QCOMPARE(joined[0].target, std::string("/api/v1/connection/user?pageIndex=1&pageSize=10"));
    QCOMPARE(joined[0].header("Authorization"), "Bearer " + _token.toStdString());
    QCOMPARE(joined[0].body, std::string());
}

void TestConnectionApi::listReadsTheSandboxPages()
{
    QStringList seen;
    // Starts at an impossible total, so a loop that read nothing could not pass for an empty list.
    qint64 count = -1;
    // One page more than there is data for, to see that a page past the end is a success with an
    // empty list and not an error.
    for (int page = 1; page <= 4; ++page) {
        const ApiResult<ConnectionData> result = call(ConnectionApi::getConnectionList(page, _token));
        QVERIFY2(result.success && result.record, qPrintable(result.message));
        QVERIFY(!result.readError);
        QCOMPARE(result.statusCode, std::optional<int>(200));
        QCOMPARE(result.record->pageIndex, page);
        QCOMPARE(result.record->pageSize, 10);
        // Full pages first, then the rest: 10, 10, 5 and 0 rows, 25 in all.
        QCOMPARE(int(result.record->list.size()), page <= 2 ? 10 : page == 3 ? 5 : 0);
        // The total over all pages, not the number of rows on this one; it is compared with what
        // the pages added up to.
        count = result.record->count;
        for (const ConnectionCode &code : result.record->list) {
            QVERIFY(!code.code.isEmpty());
            QVERIFY(!code.projectName.isEmpty());
            QVERIFY(code.type == 1 || code.type == 2);
            seen << code.code;
        }
    }
    // At least three pages of codes, each listed once.
    QVERIFY(count >= 25);
    // The rows collected over the pages must add up to the total the server reports, so none is
    // lost between two pages.
    QCOMPARE(seen.size(), count);
    // A set drops duplicates, so equal sizes mean that no code appeared on two pages.
    QCOMPARE(QSet<QString>(seen.begin(), seen.end()).size(), seen.size());
}

void TestConnectionApi::listResults_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("success");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("record");
    // Tells an answer whose data could not be read from one that simply carries no data; both come
    // without a record.
    QTest::addColumn<QString>("readError"); // "" for none
    QTest::newRow("page") << R"({"code":200,"msg":"查询成功","data":{"list":[{"code":"A","price":5}],"count":1}})"
                          << true << "查询成功" << true << "";
    // Without a "msg" the result gets a default text, so the user is not shown an empty message.
    QTest::newRow("no data") << R"({"code":200})" << true << "请求成功" << false << "";
    // Null data is treated like missing data: success, no record and no read error.
    QTest::newRow("data null") << R"({"code":200,"msg":"好","data":null})" << true << "好" << false << "";
    // The server did say yes, so success stays true. The unreadable data shows in readError and in
    // the missing record, which a caller has to check separately.
    QTest::newRow("data an array") << R"({"code":200,"msg":"好","data":[]})" << true << "好" << false
                                   << "\"data\" 应为JSON对象，实际为数组 []";
    // An error in a list names the index of the element. One bad element costs the whole record;
    // no partial list is returned.
    QTest::newRow("element of the wrong type") << R"({"code":200,"msg":"好","data":{"list":[1]}})" << true << "好"
                                               << false << "\"list[0]\" 应为JSON对象，实际为整数 1";
    // Here the element is an object and the fault lies in a member, so the error names that member
    // without its index.
    QTest::newRow("member of the wrong type") << R"({"code":200,"msg":"好","data":{"list":[{"joined":1}]}})" << true
                                              << "好" << false << "\"joined\" 应为布尔值，实际为整数 1";
    QTest::newRow("count of the wrong type") << R"({"code":200,"msg":"好","data":{"count":"3"}})" << true << "好"
                                             << false << "\"count\" 应为整数，实际为文本 \"3\"";
    // When the server refuses, the data is not turned into a record, and no read error is reported
    // for it.
    QTest::newRow("refused") << R"({"code":500,"msg":"服务繁忙","data":{"list":[]}})" << false << "服务繁忙" << false
                             << "";
}

void TestConnectionApi::listResults()
{
    QFETCH(QString, body);
    QFETCH(bool, success);
    QFETCH(QString, message);
    QFETCH(bool, record);
    QFETCH(QString, readError);
    // Replaces the sandbox's own answer for this path. The HTTP status is 200 in every row, also
    // where the body says 500.
    _sandbox->answer("GET", "/api/v1/connection", 200, body.toStdString());
    const ApiResult<ConnectionData> result = call(ConnectionApi::getConnectionList(1, _token));
    QCOMPARE(result.success, success);
    QCOMPARE(result.message, message);
    // The HTTP status, not the "code" of the body: the refused row has 500 in its body and still
    // expects 200 here.
    QCOMPARE(result.statusCode, std::optional<int>(200));
    QCOMPARE(bool(result.record), record);
    // No error and an empty text compare equal, which lets the rows write "" for none.
    QCOMPARE(result.readError.value_or(QString()), readError);
    // The record may be read in the rows that promise one; in the others the optional is empty.
    if (record) {
        QCOMPARE(result.record->list.size(), size_t(1));
        QCOMPARE(result.record->list[0].price, 5.0);
    }
}

void TestConnectionApi::joinedListResults_data()
{
    // Shares the rows, so that both lists are held to the same handling of answers.
    listResults_data();
}

void TestConnectionApi::joinedListResults()
{
    QFETCH(QString, body);
    QFETCH(bool, success);
    QFETCH(QString, message);
    QFETCH(bool, record);
    QFETCH(QString, readError);
    // The joined records know no "joined" member but call "status" an integer as well.
    body.replace(QStringLiteral(R"({"joined":1})"), QStringLiteral(R"({"status":true})"));
    // The expected error follows the changed body. In the other rows neither text is found and
    // both replacements leave the row as it was. The first row keeps its member "code", which this
    // record type does not have and passes over.
    readError.replace(QStringLiteral("\"joined\" 应为布尔值，实际为整数 1"),
                      QStringLiteral("\"status\" 应为整数，实际为布尔值 true"));
    _sandbox->answer("GET", "/api/v1/connection/user", 200, body.toStdString());
    const ApiResult<JoinedConnectionData> result = call(ConnectionApi::getJoinedConnectionList(1, _token));
    QCOMPARE(result.success, success);
    QCOMPARE(result.message, message);
    QCOMPARE(bool(result.record), record);
    QCOMPARE(result.readError.value_or(QString()), readError);
}

void TestConnectionApi::failedListHasNoRecord()
{
    // Without a valid token the sandbox refuses with "code" 401.
    const ApiResult<ConnectionData> offers = call(ConnectionApi::getConnectionList(1, QStringLiteral("nobody")));
    // The refusal comes in the "code" of the body and has to arrive as a failed result, not as an
    // exception.
    QVERIFY(!offers.success);
    // A refusal is not a reading problem, so readError stays empty as well.
    QVERIFY(!offers.record && !offers.readError);
    const ApiResult<JoinedConnectionData> joined =
        call(ConnectionApi::getJoinedConnectionList(1, QStringLiteral("nobody")));
    QVERIFY(!joined.success);
    QVERIFY(!joined.record && !joined.readError);
    // The calls that change something return an outcome without a record, and are refused for a
    // bad token in the same way.
    const ApiOutcome join = call(ConnectionApi::joinConnection(QStringLiteral("DJ1"), QStringLiteral("nobody")));
    QVERIFY(!join.success);
}

void TestConnectionApi::joinPostsOneCode()
{
    const ApiResult<ConnectionData> before = call(ConnectionApi::getConnectionList(1, _token));
    QVERIFY(before.record);
    // Takes the first code on the page not yet joined. Trying to join a joined one would be
    // refused.
    std::optional<ConnectionCode> free;
    for (const ConnectionCode &code : before.record->list)
        if (!code.joined && !free)
            free = code;
    // Fails here, with a clear cause, if the first page has no code left to join.
    QVERIFY(free);

    const ApiOutcome joined = call(ConnectionApi::joinConnection(free->code, _token));
    QVERIFY2(joined.success, qPrintable(joined.message));
    // The list request above was a GET, so filtering by POST leaves the join alone without
    // clearing the record first.
    const auto sent = _sandbox->server().requestsTo("POST", "/api/v1/connection/user");
    QCOMPARE(sent.size(), size_t(1));
    QCOMPARE(sent[0].target, std::string("/api/v1/connection/user"));
    // Even a single code travels as a list. The comparison is on the exact text, so spaces or
    // another member order would fail it.
    QCOMPARE(sent[0].body, R"({"connectionCodes":[")" + free->code.toStdString() + R"("]})");
    QCOMPARE(sent[0].header("Content-Type"), std::string("application/json; charset=UTF-8"));
    QCOMPARE(sent[0].header("Authorization"), "Bearer " + _token.toStdString());

    // Listed as joined now, and first among the joined connections, running.
    const ApiResult<ConnectionData> after = call(ConnectionApi::getConnectionList(1, _token));
    for (const ConnectionCode &code : after.record->list)
        if (code.code == free->code)
            QVERIFY(code.joined);
    const ApiResult<JoinedConnectionData> mine = call(ConnectionApi::getJoinedConnectionList(1, _token));
    QVERIFY(mine.record && !mine.record->list.empty());
    // The joined list shows the newest first, which puts the code just joined at the front.
    QCOMPARE(mine.record->list.front().connectionCode, free->code);
    QCOMPARE(mine.record->list.front().status, 1);
    // Name and price of the joined record have to match those of the offer the code was taken
    // from.
    QCOMPARE(mine.record->list.front().projectName, free->projectName);
    QCOMPARE(mine.record->list.front().price, free->price);
}

void TestConnectionApi::joinRefusals_data()
{
    QTest::addColumn<bool>("joinedAlready");
    // A part of the server's message that belongs to this refusal alone.
    QTest::addColumn<QString>("words");
    QTest::newRow("unknown code") << false << QStringLiteral("不存在");
    QTest::newRow("joined code") << true << QStringLiteral("已经加入");
}

void TestConnectionApi::joinRefusals()
{
    QFETCH(bool, joinedAlready);
    QFETCH(QString, words);
    // A code the sandbox does not have.
    QString code = QStringLiteral("DJ000000");
    if (joinedAlready) {
        const ApiResult<JoinedConnectionData> mine = call(ConnectionApi::getJoinedConnectionList(1, _token));
        QVERIFY(mine.record && !mine.record->list.empty());
        // Any joined code would do; the last one on the first page exists whenever the list is not
        // empty.
        code = mine.record->list.back().connectionCode;
    }
    // The count is the total over all pages, so a join that slipped through would show wherever it
    // was sorted in.
    const int joinedBefore = int(call(ConnectionApi::getJoinedConnectionList(1, _token)).record->count);
    const ApiOutcome result = call(ConnectionApi::joinConnection(code, _token));
    QVERIFY(!result.success);
    QVERIFY2(result.message.contains(words), qPrintable(result.message));
    // The message of the other refusal must not appear, so the user can tell a wrong code from one
    // that is already joined.
    QVERIFY(!result.message.contains(joinedAlready ? QStringLiteral("不存在") : QStringLiteral("已经加入")));
    QCOMPARE(int(call(ConnectionApi::getJoinedConnectionList(1, _token)).record->count), joinedBefore);
}

void TestConnectionApi::joinedFlagIsPerUser()
{
    // Collects the codes flagged as joined from the offers. Three pages are enough for the 25
    // offers of the sandbox.
    const auto joinedCodes = [this](const QString &token) {
        QStringList codes;
        for (int page = 1; page <= 3; ++page) {
            const ApiResult<ConnectionData> result = call(ConnectionApi::getConnectionList(page, token));
            for (const ConnectionCode &code : result.record->list)
                if (code.joined)
                    codes << code.code;
        }
        // The offers and the joined connections come in different orders; sorting makes the two
        // lists comparable.
        codes.sort();
        return codes;
    };
    // Collects the same codes from the other side, the user's own list.
    const auto mine = [this](const QString &token) {
        QStringList codes;
        const ApiResult<JoinedConnectionData> first = call(ConnectionApi::getJoinedConnectionList(1, token));
        // Rounds up to whole pages of ten: 12 connections give 21 / 10 = 2 pages, 10 give 19 / 10
        // = 1, and none gives 0, so the loop does not run.
        const int pages = int((first.record->count + 9) / 10);
        for (int page = 1; page <= pages; ++page) {
            const ApiResult<JoinedConnectionData> result = call(ConnectionApi::getJoinedConnectionList(page, token));
            for (const JoinedConnectionItem &item : result.record->list)
                codes << item.connectionCode;
        }
        codes.sort();
        return codes;
    };
    const QStringList demo = joinedCodes(_token);
    // Two empty lists would compare equal and show nothing, so the demo user has to have joined
    // something.
    QVERIFY(!demo.isEmpty());
    // The flag on the offers and the user's own list have to tell the same story.
    QCOMPARE(demo, mine(_token));

    // A second account signed in alongside the first. Both tokens stay valid, which lets the test
    // switch between the users call by call.
    const QString other = _sandbox->signIn(QStringLiteral("vipdemo"), QStringLiteral("vip12345"));
    QVERIFY(!other.isEmpty());
    // This account starts without connections, so whatever the demo user has joined must not show
    // up in its flags.
    QCOMPARE(joinedCodes(other), QStringList());
    QCOMPARE(mine(other), QStringList());
    // The other user can join a code the demo user holds; the demo user's list is unchanged.
    QVERIFY(call(ConnectionApi::joinConnection(demo.front(), other)).success);
    // Exactly the one code, so joining it did not bring along others the demo user holds.
    QCOMPARE(joinedCodes(other), QStringList{demo.front()});
    QCOMPARE(joinedCodes(_token), demo);
    // Leaving it affects the other user only.
    QVERIFY(call(ConnectionApi::exitConnection(QStringList{demo.front()}, other)).success);
    QCOMPARE(joinedCodes(other), QStringList());
    QCOMPARE(joinedCodes(_token), demo);
}

void TestConnectionApi::joinedListIsNewestFirstAndPaged()
{
    const ApiResult<JoinedConnectionData> first = call(ConnectionApi::getJoinedConnectionList(1, _token));
    QVERIFY(first.record);
    // More than one page is needed to see the order carry over from page one to page two.
    QVERIFY(first.record->count > 10);
    QCOMPARE(first.record->list.size(), size_t(10));
    const ApiResult<JoinedConnectionData> second = call(ConnectionApi::getJoinedConnectionList(2, _token));
    // The second page holds all the rest, so the seed has to stay at 20 connections or fewer for
    // this test.
    QCOMPARE(int(second.record->list.size()), int(first.record->count - 10));
    std::vector<JoinedConnectionItem> all = first.record->list;
    // Both pages are put together so that the last row of the first is compared with the first row
    // of the second.
    all.insert(all.end(), second.record->list.begin(), second.record->list.end());
    bool running = false;
    bool paused = false;
    for (size_t i = 0; i < all.size(); ++i) {
        // The first element has no predecessor. The times are written from year down to second
        // with fixed widths, so comparing them as text orders them by time, and equal times are
        // allowed.
        if (i > 0)
            QVERIFY2(all[i - 1].createdAt >= all[i].createdAt, qPrintable(all[i].createdAt));
        running = running || all[i].status == 1;
        paused = paused || all[i].status == 2;
        QVERIFY(!all[i].projectName.isEmpty());
    }
    // The seed offers both states, for both buttons of the page.
    QVERIFY(running && paused);
}

void TestConnectionApi::togglePutsTheCodesAndTheAction_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("logLine");
    // The action picks the wording of the log line too, so each row brings its own.
    QTest::newRow("pause") << 2 << QStringLiteral("[CONNECTION_TOGGLE] 暂停对接响应: 成功 - 暂停成功");
    QTest::newRow("start") << 1 << QStringLiteral("[CONNECTION_TOGGLE] 开启对接响应: 成功 - 开启成功");
}

void TestConnectionApi::togglePutsTheCodesAndTheAction()
{
    QFETCH(int, action);
    QFETCH(QString, logLine);
    const ApiResult<JoinedConnectionData> before = call(ConnectionApi::getJoinedConnectionList(1, _token));
    // The indices 0 to 2 are used just below.
    QVERIFY(before.record && before.record->list.size() >= 3);
    // Three codes, in an order of the caller's choosing.
    const QStringList codes{before.record->list[2].connectionCode, before.record->list[0].connectionCode,
                            before.record->list[1].connectionCode};
    // Leaves out the reads made so far; the request under test starts a new record.
    _sandbox->server().clearRequests();
    // Starts capturing after the preparation, so the list call above adds no line.
    LogCapture log;
    const ApiOutcome result = call(ConnectionApi::toggleConnection(action, codes, _token));
    QVERIFY2(result.success, qPrintable(result.message));
    // One line for the whole batch, not one for each code.
    QCOMPARE(linesOf(log, LogLevel::Debug, QStringLiteral("[CONNECTION_TOGGLE]")), QStringList{logLine});

    const auto sent = _sandbox->server().requestsTo("PUT", "/api/v1/connection/user");
    // Three codes and one request: the batch is not split up.
    QCOMPARE(sent.size(), size_t(1));
    QCOMPARE(sent[0].method, std::string("PUT"));
    QCOMPARE(sent[0].target, std::string("/api/v1/connection/user"));
    // The codes have to arrive in the order given, third, first, second, so sorting them would
    // show. The action is filled in by a separate arg() call, which takes the lowest placeholder
    // still open, %4.
    QCOMPARE(sent[0].body, QStringLiteral(R"({"connectionCodes":["%1","%2","%3"],"action":%4})")
                               .arg(codes[0], codes[1], codes[2])
                               .arg(action)
                               .toStdString());
    QCOMPARE(sent[0].header("Content-Type"), std::string("application/json; charset=UTF-8"));
    QCOMPARE(sent[0].header("Authorization"), "Bearer " + _token.toStdString());

    const ApiResult<JoinedConnectionData> after = call(ConnectionApi::getJoinedConnectionList(1, _token));
    // The action is stored as the new status, which is why one number can be compared with the
    // other. Rows outside the batch are not looked at.
    for (const JoinedConnectionItem &item : after.record->list)
        if (codes.contains(item.connectionCode))
            QCOMPARE(item.status, action);
}

void TestConnectionApi::exitIsADeleteWithABody()
{
    const ApiResult<JoinedConnectionData> before = call(ConnectionApi::getJoinedConnectionList(1, _token));
    QVERIFY(before.record && before.record->list.size() >= 2);
    // Second before first, so the body shows that the caller's order is kept.
    const QStringList codes{before.record->list[1].connectionCode, before.record->list[0].connectionCode};
    _sandbox->server().clearRequests();
    const ApiOutcome result = call(ConnectionApi::exitConnection(codes, _token));
    QVERIFY2(result.success, qPrintable(result.message));

    const auto sent = _sandbox->server().requestsTo("DELETE", "/api/v1/connection/user");
    QCOMPARE(sent.size(), size_t(1));
    QCOMPARE(sent[0].method, std::string("DELETE"));
    // The codes travel in the body, never in a query string.
    QCOMPARE(sent[0].target, std::string("/api/v1/connection/user"));
    // Checked next to the target because many clients send a DELETE without a body and would put
    // the codes here.
    QVERIFY(sent[0].query.empty());
    QCOMPARE(sent[0].body, QStringLiteral(R"({"connectionCodes":["%1","%2"]})").arg(codes[0], codes[1]).toStdString());
    QCOMPARE(sent[0].header("Content-Type"), std::string("application/json; charset=UTF-8"));
    QCOMPARE(sent[0].header("Authorization"), "Bearer " + _token.toStdString());

    const ApiResult<JoinedConnectionData> after = call(ConnectionApi::getJoinedConnectionList(1, _token));
    // Two codes were left, so the total falls by exactly two; the server has not dropped or kept
    // more than it was asked to.
    QCOMPARE(after.record->count, before.record->count - 2);
    for (const JoinedConnectionItem &item : after.record->list)
        QVERIFY(!codes.contains(item.connectionCode));
    // The codes are on offer still, no longer joined.
    for (int page = 1; page <= 3; ++page) {
        // The codes may be on any page of the offers, so all three are searched.
        const ApiResult<ConnectionData> offers = call(ConnectionApi::getConnectionList(page, _token));
        for (const ConnectionCode &code : offers.record->list)
            if (codes.contains(code.code))
                QVERIFY(!code.joined);
    }
}

void TestConnectionApi::operationsRefuseCodesNotJoined_data()
{
    QTest::addColumn<QString>("operation");
    // False stands for a code the sandbox does not have, true for one on offer that the user has
    // not joined.
    QTest::addColumn<bool>("knownCode");
    QTest::newRow("start, unknown code") << "start" << false;
    QTest::newRow("pause, code not joined") << "pause" << true;
    QTest::newRow("exit, unknown code") << "exit" << false;
    QTest::newRow("exit, code not joined") << "exit" << true;
}

void TestConnectionApi::operationsRefuseCodesNotJoined()
{
    QFETCH(QString, operation);
    QFETCH(bool, knownCode);
    // Used as it is in the rows with an unknown code, replaced below in the others.
    QString stranger = QStringLiteral("DJ000000");
    if (knownCode) {
        const ApiResult<ConnectionData> offers = call(ConnectionApi::getConnectionList(1, _token));
        for (const ConnectionCode &code : offers.record->list)
            if (!code.joined)
                stranger = code.code;
        // Still the placeholder if the first page had no such code; the row would then silently
        // repeat the other one.
        QVERIFY(stranger != QStringLiteral("DJ000000"));
    }
    const ApiResult<JoinedConnectionData> before = call(ConnectionApi::getJoinedConnectionList(1, _token));
    // A copy, so it can still be compared after the operation with what the server lists then.
    const JoinedConnectionItem mine = before.record->list.front();
    // One joined code and one that is not: nothing is done at all.
    const QStringList codes{mine.connectionCode, stranger};
    const ApiOutcome result = operation == QLatin1String("exit")
                                  ? call(ConnectionApi::exitConnection(codes, _token))
                                  : call(ConnectionApi::toggleConnection(operation == QLatin1String("start") ? 1 : 2,
                                                                         codes, _token));
    QVERIFY(!result.success);
    // The message names the offending code, so the user knows which one of the batch to take out.
    QVERIFY2(result.message.contains(stranger), qPrintable(result.message));
    const ApiResult<JoinedConnectionData> after = call(ConnectionApi::getJoinedConnectionList(1, _token));
    QCOMPARE(after.record->count, before.record->count);
    // With the total unchanged and the same code still in front, the joined one was not left along
    // the way.
    QCOMPARE(after.record->list.front().connectionCode, mine.connectionCode);
    QCOMPARE(after.record->list.front().status, mine.status);
    // An empty list and an unknown action are refused as well.
    QVERIFY(!call(ConnectionApi::exitConnection(QStringList{}, _token)).success);
    // The code is a joined one, so the action 3 is the only thing left to refuse.
    QVERIFY(!call(ConnectionApi::toggleConnection(3, QStringList{mine.connectionCode}, _token)).success);
}

void TestConnectionApi::logLines()
{
    LogCapture log;
    call(ConnectionApi::getConnectionList(1, _token));
    call(ConnectionApi::getJoinedConnectionList(1, _token));
    // The code does not exist, so this call and the three after it are refused, which is enough to
    // see the failure wording without changing the user's connections.
    call(ConnectionApi::joinConnection(QStringLiteral("DJ000000"), _token));
    call(ConnectionApi::toggleConnection(2, QStringList{QStringLiteral("DJ000000")}, _token));
    call(ConnectionApi::toggleConnection(1, QStringList{QStringLiteral("DJ000000")}, _token));
    call(ConnectionApi::exitConnection(QStringList{QStringLiteral("DJ000000")}, _token));
    // Set after the first list call, so that one gets the real answer and the call below the
    // refusal; the log needs a line of each kind.
    _sandbox->answer("GET", "/api/v1/connection", 200, R"({"code":500,"msg":"服务繁忙"})");
    call(ConnectionApi::getConnectionList(2, _token));
    QStringList lines;
    // Gathers the lines tag by tag, so the expected list is grouped by tag and follows the call
    // order within a tag. The closing bracket belongs to the prefix: "[CONNECTION]" does not match
    // "[CONNECTION_JOIN]".
    for (const char *tag : {"[CONNECTION]", "[JOINED_CONNECTION]", "[CONNECTION_JOIN]", "[CONNECTION_TOGGLE]",
                            "[CONNECTION_EXIT]"})
        lines << linesOf(log, LogLevel::Debug, QString::fromLatin1(tag));
    // The two list lines stand first although the second was logged last. A failed line ends in
    // the server's own message, a successful one in its confirmation.
    QCOMPARE(lines, (QStringList{
                        QStringLiteral("[CONNECTION] 获取专属对接列表响应: 成功 - 查询成功"),
                        QStringLiteral("[CONNECTION] 获取专属对接列表响应: 失败 - 服务繁忙"),
                        QStringLiteral("[JOINED_CONNECTION] 获取已加入对接列表响应: 成功 - 查询成功"),
                        QStringLiteral("[CONNECTION_JOIN] 加入对接响应: 失败 - 对接码 DJ000000 不存在"),
                        QStringLiteral("[CONNECTION_TOGGLE] 暂停对接响应: 失败 - 对接码 DJ000000 不存在或未加入"),
                        QStringLiteral("[CONNECTION_TOGGLE] 开启对接响应: 失败 - 对接码 DJ000000 不存在或未加入"),
                        QStringLiteral("[CONNECTION_EXIT] 退出对接响应: 失败 - 对接码 DJ000000 不存在或未加入"),
                    }));
    // Each call logs its one response line and nothing at a higher level.
    for (const LogEvent &event : log.events())
        QVERIFY2(event.level != LogLevel::Error || !event.line.contains(QStringLiteral("对接")), qPrintable(event.line));
}

// No widgets are involved, so the event loop that call() needs comes without a display.
QTEST_GUILESS_MAIN(TestConnectionApi)
#include "tst_connection_api.moc"
