/*
 * Checks the payment order and recharge record types, the two calls that carry them, and the way a
 * URL launcher backend is chosen. Records are read from JSON text and written back, so the tests
 * hold down defaults, refused types and the order of the keys. The calls run against a shared
 * sandbox, with its own answer or a replaced one, and are judged by result, recorded request and
 * log. init resets the sandbox, signs in and clears the recorded requests, in that order, so a
 * test counts its own requests alone. cleanup puts back the launcher backend, which is state
 * shared by the whole process.
 */
#include "models/json_reader.h"
#include "models/payment_order_model.h"
#include "models/recharge_record_model.h"
#include "platform/url_launcher.h"
#include "services/recharge_api.h"
#include "support/fake_openers.h"
#include "support/log_capture.h"
#include "support/sandbox_fixture.h"

#include <QTest>

#include <qcoro/qcorotask.h>

#include <memory>

namespace {

// Runs a task to its end and returns its value. QCoro::Task can be moved but not copied, hence the
// move. waitFor keeps an event loop going meanwhile, which the network replies need.
template <typename T> T call(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

// Throws on malformed JSON, which is a different failure from the JsonReadError of a member with
// the wrong type.
Json parse(const QString &text)
{
    return Json::parse(text.toStdString());
}

// Gives the compact form, without blanks or line breaks, so expected texts have to be written the
// same way.
QString dump(const Json &json)
{
    return QString::fromStdString(json.dump());
}

// The paths carry no query, because that is how the sandbox's answers and recorded requests are
// looked up, also for calls that send parameters.
const char *kCost = "/api/v1/cost";
const char *kPay = "/api/v1/order/pay";

// The keys of an object, in order.
QStringList keysOf(const Json &object)
{
    // Useful because Json keeps its keys in the order of insertion; with a sorting type the order
    // checks would say nothing about the record.
    QStringList keys;
    for (auto it = object.begin(); it != object.end(); ++it)
        keys << QString::fromStdString(it.key());
    return keys;
}

} // namespace

// The records of the recharge page, the two calls that carry them against the sandbox, and the
// modes of the URL launcher that opens the payment page.
class TestRechargeModels : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    // Qt Test calls this after each test, also after one that stopped at a failed check.
    void cleanup();

    // Payment orders.
    void paymentOrderReadsAndWritesItsTwoMembers();
    void paymentOrderDefaults_data();
    void paymentOrderDefaults();
    void paymentOrderRefusesWrongTypes_data();
    void paymentOrderRefusesWrongTypes();

    // Recharge records.
    void recordReadsEveryMember();
    void recordDefaults_data();
    void recordDefaults();
    void recordRefusesWrongTypes_data();
    void recordRefusesWrongTypes();
    void recordToJsonKeepsTheTableOrder();
    void formattedDeductionTime_data();
    void formattedDeductionTime();

    // Calls.
    void orderBodyWritesTheAmountWithADecimalPoint_data();
    void orderBodyWritesTheAmountWithADecimalPoint();
    void orderResults_data();
    void orderResults();
    void recordsRequestTwentyRechargesOfThePage();
    void recordsResults_data();
    void recordsResults();
    void logLines();

    // Launcher.
    void launcherModes();

private:
    // Made once in initTestCase and put back to its starting state by init before each test or
    // table row.
    std::unique_ptr<SandboxFixture> _sandbox;
    QString _token;
};

void TestRechargeModels::initTestCase()
{
    _sandbox = std::make_unique<SandboxFixture>();
}

void TestRechargeModels::init()
{
    _sandbox->reset();
    _token = _sandbox->signIn();
    QVERIFY(!_token.isEmpty());
    // Signing in is a request of its own. Clearing the list afterwards lets the tests expect exact
    // counts and take sent[0] as their first call.
    _sandbox->server().clearRequests();
}

void TestRechargeModels::cleanup()
{
    // launcherModes installs lambdas that refer to its local lists. They have to be gone when that
    // test has returned, even if it returned early.
    UrlLauncher::setBackend({});
}

// ---------------------------------------------------------------------------------------------
// Payment orders

void TestRechargeModels::paymentOrderReadsAndWritesItsTwoMembers()
{
    // The keys stand in reverse order and with one too many, so the written text below shows that
    // the order is the record's own and that an unknown member is dropped.
    const char *text = R"({"payUrl":"https://pay.example/p/1","orderId":"PAY1","extra":1})";
    const Json json = Json::parse(text);
    const PaymentOrderData order = PaymentOrderData::fromJson(json);
    QCOMPARE(order.orderId, QStringLiteral("PAY1"));
    QCOMPARE(order.payUrl, QStringLiteral("https://pay.example/p/1"));
    // Exactly the two keys, the order first.
    const char *written = R"({"orderId":"PAY1","payUrl":"https://pay.example/p/1"})";
    QCOMPARE(dump(order.toJson()), QString::fromUtf8(written));
}

void TestRechargeModels::paymentOrderDefaults_data()
{
    QTest::addColumn<QString>("json");
    QTest::newRow("absent") << QStringLiteral("{}");
    // Null is treated like an absent member, for both texts.
    QTest::newRow("null") << QStringLiteral(R"({"orderId":null,"payUrl":null})");
}

void TestRechargeModels::paymentOrderDefaults()
{
    QFETCH(QString, json);
    const PaymentOrderData order = PaymentOrderData::fromJson(parse(json));
    QCOMPARE(order.orderId, QString());
    QCOMPARE(order.payUrl, QString());
    // The defaults are written as empty texts and not as null, so the missing members of {} come
    // back as "".
    QCOMPARE(dump(order.toJson()), QStringLiteral(R"({"orderId":"","payUrl":""})"));
}

void TestRechargeModels::paymentOrderRefusesWrongTypes_data()
{
    QTest::addColumn<QString>("json");
    // A payment order has no placeholder: where a project would turn into an "error" record, here
    // the read throws.
    QTest::newRow("orderId as number") << R"({"orderId":12})";
    QTest::newRow("payUrl as object") << R"({"payUrl":{}})";
    // The root itself must be an object; a list or a plain text is refused before any member is
    // looked up.
    QTest::newRow("not an object") << R"(["PAY1"])";
    QTest::newRow("a text") << R"("PAY1")";
}

void TestRechargeModels::paymentOrderRefusesWrongTypes()
{
    QFETCH(QString, json);
    // The type of the exception counts: a parse error or another kind of exception would fail the
    // row.
    QVERIFY_THROWS_EXCEPTION(JsonReadError, PaymentOrderData::fromJson(parse(json)));
}

// ---------------------------------------------------------------------------------------------
// Recharge records

void TestRechargeModels::recordReadsEveryMember()
{
    // All sixteen members are present and stand in the order in which toJson writes them, which
    // the comparison at the end relies on.
    const Json json = parse(QStringLiteral(
        R"({"id":50012,"orderId":"PAY202412140001","userId":10001,"amount":88.5,"type":1,"source":"USDT-TRC20",
            "content":"账户充值","status":4,"deductionTime":"2024-12-14 08:07:09","projectCode":"P1001",
            "phoneNumber":"13800000000","lockTime":"2024-12-14 08:00:00","endType":1,"sessionStatus":1,
            "sessionContent":"【星聊】验证码 1234","code":"1234"})"));
    const RechargeRecordItem item = RechargeRecordItem::fromJson(json);
    QCOMPARE(item.id, 50012);
    QCOMPARE(item.orderId, QStringLiteral("PAY202412140001"));
    QCOMPARE(item.userId, 10001);
    QCOMPARE(item.amount, 88.5);
    QCOMPARE(item.type, 1);
    QCOMPARE(item.source, QStringLiteral("USDT-TRC20"));
    QCOMPARE(item.content, QStringLiteral("账户充值"));
    QCOMPARE(item.status, 4);
    // The two times are optional, so the expected value is wrapped as well; an absent time is
    // different from an empty one.
    QCOMPARE(item.deductionTime, std::optional<QString>(QStringLiteral("2024-12-14 08:07:09")));
    QCOMPARE(item.projectCode, QStringLiteral("P1001"));
    QCOMPARE(item.phoneNumber, QStringLiteral("13800000000"));
    QCOMPARE(item.lockTime, std::optional<QString>(QStringLiteral("2024-12-14 08:00:00")));
    QCOMPARE(item.endType, 1);
    QCOMPARE(item.sessionStatus, 1);
    QCOMPARE(item.sessionContent, QStringLiteral("【星聊】验证码 1234"));
    QCOMPARE(item.code, QStringLiteral("1234"));
    // The seconds are cut off, not rounded, and the time zone is left alone because the text names
    // none.
    QCOMPARE(item.formattedDeductionTime(), QStringLiteral("2024-12-14 08:07"));
    // Written back unchanged, member for member.
    QCOMPARE(dump(item.toJson()), dump(json));
}

void TestRechargeModels::recordDefaults_data()
{
    QTest::addColumn<QString>("json");
    QTest::newRow("absent") << QStringLiteral("{}");
    // The same sixteen members as in a full record, each null. Both rows must give the same
    // defaults.
    QTest::newRow("null") << QStringLiteral(
        R"({"id":null,"orderId":null,"userId":null,"amount":null,"type":null,"source":null,"content":null,
            "status":null,"deductionTime":null,"projectCode":null,"phoneNumber":null,"lockTime":null,
            "endType":null,"sessionStatus":null,"sessionContent":null,"code":null})");
}

void TestRechargeModels::recordDefaults()
{
    QFETCH(QString, json);
    const RechargeRecordItem item = RechargeRecordItem::fromJson(parse(json));
    QCOMPARE(item.id, 0);
    QCOMPARE(item.orderId, QString());
    QCOMPARE(item.userId, 0);
    QCOMPARE(item.amount, 0.0);
    QCOMPARE(item.type, 0);
    QCOMPARE(item.source, QString());
    QCOMPARE(item.content, QString());
    QCOMPARE(item.status, 0);
    // The times stay empty here while the other texts become "", which is why toJson can write
    // them as null again.
    QVERIFY(!item.deductionTime);
    QCOMPARE(item.projectCode, QString());
    QCOMPARE(item.phoneNumber, QString());
    QVERIFY(!item.lockTime);
    QCOMPARE(item.endType, 0);
    QCOMPARE(item.sessionStatus, 0);
    QCOMPARE(item.sessionContent, QString());
    QCOMPARE(item.code, QString());
    // Without a time the table shows a dash instead of an empty cell.
    QCOMPARE(item.formattedDeductionTime(), QStringLiteral("-"));
}

void TestRechargeModels::recordRefusesWrongTypes_data()
{
    QTest::addColumn<QString>("json");
    // Each text holds a single member, so the name in the error can be compared with this column
    // without doubt.
    QTest::addColumn<QString>("member");
    QTest::newRow("id as text") << R"({"id":"1"})" << "id";
    QTest::newRow("id as decimal") << R"({"id":1.5})" << "id";
    QTest::newRow("orderId as number") << R"({"orderId":1})" << "orderId";
    QTest::newRow("userId as boolean") << R"({"userId":true})" << "userId";
    QTest::newRow("amount as text") << R"({"amount":"100"})" << "amount";
    // 1.0 is refused although it is a whole number: JSON with a decimal point is read as a
    // decimal, and the type must be an integer.
    QTest::newRow("type as decimal") << R"({"type":1.0})" << "type";
    QTest::newRow("source as array") << R"({"source":["USDT"]})" << "source";
    QTest::newRow("content as number") << R"({"content":3})" << "content";
    QTest::newRow("status as text") << R"({"status":"4"})" << "status";
    // A time given as a number is not converted; the optional member accepts text or null.
    QTest::newRow("deductionTime as number") << R"({"deductionTime":1733961600})" << "deductionTime";
    QTest::newRow("projectCode as object") << R"({"projectCode":{}})" << "projectCode";
    QTest::newRow("phoneNumber as number") << R"({"phoneNumber":13800000000})" << "phoneNumber";
    QTest::newRow("lockTime as boolean") << R"({"lockTime":false})" << "lockTime";
    QTest::newRow("endType as text") << R"({"endType":"1"})" << "endType";
    QTest::newRow("sessionStatus as decimal") << R"({"sessionStatus":0.5})" << "sessionStatus";
    QTest::newRow("sessionContent as array") << R"({"sessionContent":[]})" << "sessionContent";
    QTest::newRow("code as number") << R"({"code":1234})" << "code";
}

void TestRechargeModels::recordRefusesWrongTypes()
{
    QFETCH(QString, json);
    QFETCH(QString, member);
    try {
        // The record is thrown away, as the row is about the exception. Another kind of exception
        // would not be caught here and would fail the test.
        RechargeRecordItem::fromJson(parse(json));
        QFAIL("no error");
    } catch (const JsonReadError &error) {
        // The error names the member that failed, so a bad record can be traced to its field.
        QCOMPARE(QString::fromStdString(error.member()), member);
    }
}

void TestRechargeModels::recordToJsonKeepsTheTableOrder()
{
    // Read from members in another order, written in the order of the record.
    const RechargeRecordItem item =
        RechargeRecordItem::fromJson(parse(QStringLiteral(R"({"code":"9","amount":100,"id":7,"status":3})")));
    // The input has four members, starting with code. The output has all sixteen, starting with
    // id.
    const Json json = item.toJson();
    // The pieces are joined by the compiler before the split, so the blank at the end of each
    // piece matters: without it two names would run together.
    const QStringList keys = QStringLiteral("id orderId userId amount type source content status deductionTime "
                                            "projectCode phoneNumber lockTime endType sessionStatus sessionContent code")
                                 .split(QLatin1Char(' '));
    QCOMPARE(keysOf(json), keys);
    // Empty times are written as null and their keys stay in place; leaving them out would shorten
    // the list compared above.
    QVERIFY(json["deductionTime"].is_null());
    QVERIFY(json["lockTime"].is_null());
    // An integer amount is kept as a decimal.
    QVERIFY(json["amount"].is_number_float());
    // The amount was read from 100 and is written as 100.0, because the record holds it as a
    // double. An integer amount is therefore not written back character for character.
    QCOMPARE(dump(json["amount"]), QStringLiteral("100.0"));
}

void TestRechargeModels::formattedDeductionTime_data()
{
    QTest::addColumn<QString>("members"); // the member as JSON text, or "" for none
    QTest::addColumn<QString>("shown");
    QTest::newRow("blank, seconds") << R"("deductionTime":"2024-03-05 08:07:09")" << "2024-03-05 08:07";
    QTest::newRow("T, seconds") << R"("deductionTime":"2024-03-05T08:07:09")" << "2024-03-05 08:07";
    QTest::newRow("no seconds") << R"("deductionTime":"2024-03-05T08:07")" << "2024-03-05 08:07";
    // A fraction of a second is accepted and dropped along with the seconds.
    QTest::newRow("fraction") << R"("deductionTime":"2024-03-05T08:07:09.123456")" << "2024-03-05 08:07";
    // A date without a time is shown as midnight.
    QTest::newRow("date alone") << R"("deductionTime":"2024-03-05")" << "2024-03-05 00:00";
    // Z already means UTC, so the clock time stays the same.
    QTest::newRow("Z") << R"("deductionTime":"2024-03-05T08:07:09Z")" << "2024-03-05 08:07";
    // A time with an offset is shown in UTC: 06:07 minus eight hours is 22:07 on the day before.
    QTest::newRow("+08:00, day before in UTC") << R"("deductionTime":"2024-03-05T06:07:09+08:00")"
                                               << "2024-03-04 22:07";
    // A negative offset is added: 20:45 plus 5:30 is 02:15, which carries the date over into the
    // next year.
    QTest::newRow("-05:30, next year in UTC") << R"("deductionTime":"2024-12-31 20:45:00-05:30")"
                                              << "2025-01-01 02:15";
    // The offset may also be written without a colon: 08:07 minus eight hours is 00:07 on the same
    // day.
    QTest::newRow("offset without colon") << R"("deductionTime":"2024-03-05T08:07:09+0800")" << "2024-03-05 00:07";
    // An empty text is shown as a dash, just like null and an absent member.
    QTest::newRow("empty") << R"("deductionTime":"")" << "-";
    QTest::newRow("null") << R"("deductionTime":null)" << "-";
    QTest::newRow("absent") << "" << "-";
    // What can't be read as a time is shown unchanged, so nothing the platform sent is hidden.
    QTest::newRow("a word") << R"("deductionTime":"yesterday")" << "yesterday";
    // February 30 is not carried over into March; the text counts as unreadable and keeps even its
    // seconds.
    QTest::newRow("no such day") << R"("deductionTime":"2024-02-30 10:00:00")" << "2024-02-30 10:00:00";
    // The whole text must be a time. Reading just the valid beginning would silently ignore the
    // "UTC+8".
    QTest::newRow("trailing text") << R"("deductionTime":"2024-03-05 08:07:09 UTC+8")" << "2024-03-05 08:07:09 UTC+8";
}

void TestRechargeModels::formattedDeductionTime()
{
    QFETCH(QString, members);
    QFETCH(QString, shown);
    // The braces are added here, so the empty text of the "absent" row becomes {}, an object
    // without members.
    const RechargeRecordItem item = RechargeRecordItem::fromJson(parse(QLatin1Char('{') + members + QLatin1Char('}')));
    QCOMPARE(item.formattedDeductionTime(), shown);
}

// ---------------------------------------------------------------------------------------------
// Calls

void TestRechargeModels::orderBodyWritesTheAmountWithADecimalPoint_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("written");
    // A whole amount keeps one decimal place, 100.0 and not 100, while 12.34 gets no extra digits.
    QTest::newRow("100") << 100.0 << "100.0";
    QTest::newRow("12.5") << 12.5 << "12.5";
    QTest::newRow("10") << 10.0 << "10.0";
    QTest::newRow("12.34") << 12.34 << "12.34";
    QTest::newRow("10000") << 10000.0 << "10000.0";
}

void TestRechargeModels::orderBodyWritesTheAmountWithADecimalPoint()
{
    QFETCH(double, amount);
    QFETCH(QString, written);
    // Checked twice: first the text alone, then inside the body that the sandbox received.
    QCOMPARE(RechargeApi::amountText(amount), written);
    const ApiResult<PaymentOrderData> result = call(RechargeApi::createPaymentOrder(_token, amount));
    QVERIFY(result.success);
    const auto sent = _sandbox->server().requestsTo("POST", kPay);
    // One call sends one request. The size check also guards the use of sent[0] below.
    QCOMPARE(sent.size(), size_t(1));
    // The body as it went over the wire.
    QCOMPARE(QString::fromStdString(sent[0].body), QStringLiteral(R"({"amount":%1})").arg(written));
    // The token goes into the header; the body above holds nothing but the amount.
    QCOMPARE(QString::fromStdString(sent[0].header("Authorization")), QStringLiteral("Bearer ") + _token);
}

void TestRechargeModels::orderResults_data()
{
    QTest::addColumn<QString>("body"); // "" for the sandbox's own answer
    QTest::addColumn<bool>("success");
    QTest::addColumn<bool>("record");
    QTest::addColumn<bool>("readError");
    QTest::addColumn<QString>("message");
    // The empty body leaves the sandbox's answer in place, so this row runs through a real order.
    QTest::newRow("sandbox order") << "" << true << true << false << "订单创建成功";
    // A refusal is neither a record nor a read error; the platform's message is passed on for the
    // user.
    QTest::newRow("refused") << R"({"code":500,"msg":"充值金额必须在10到10000之间"})" << false << false << false
                             << "充值金额必须在10到10000之间";
    // An order without data is a read error although the answer says 200, because there is nothing
    // to pay with. The recharge records treat the same case as a plain missing record.
    QTest::newRow("without data") << R"({"code":200,"msg":"ok"})" << true << false << true << "ok";
    QTest::newRow("data null") << R"({"code":200,"msg":"ok","data":null})" << true << false << true << "ok";
    QTest::newRow("data a text") << R"({"code":200,"msg":"ok","data":"https://pay"})" << true << false << true << "ok";
    QTest::newRow("payUrl as number") << R"({"code":200,"msg":"ok","data":{"orderId":"P","payUrl":5}})" << true << false
                                      << true << "ok";
    // An absent payUrl is filled with the default, so there is a record whose URL is empty.
    // Success and a record together do not promise a page that can be opened.
    QTest::newRow("payUrl absent") << R"({"code":200,"msg":"ok","data":{"orderId":"P"}})" << true << true << false
                                   << "ok";
}

void TestRechargeModels::orderResults()
{
    QFETCH(QString, body);
    QFETCH(bool, success);
    QFETCH(bool, record);
    QFETCH(bool, readError);
    QFETCH(QString, message);
    // Replaces the answer before the call; init has removed the one from the row before.
    if (!body.isEmpty())
        _sandbox->answer("POST", kPay, 200, body.toStdString());
    const ApiResult<PaymentOrderData> result = call(RechargeApi::createPaymentOrder(_token, 100));
    QCOMPARE(result.success, success);
    QCOMPARE(result.record.has_value(), record);
    QCOMPARE(result.readError.has_value(), readError);
    QCOMPARE(result.message, message);
    // Just the sandbox's own answer has an order number to look at. It differs from run to run, so
    // the prefix is compared and the URL is put together from the number received.
    if (body.isEmpty()) {
        QVERIFY(result.record->orderId.startsWith(QStringLiteral("PAY")));
        QCOMPARE(result.record->payUrl, _sandbox->baseUrl() + QStringLiteral("/pay/") + result.record->orderId);
    }
}

void TestRechargeModels::recordsRequestTwentyRechargesOfThePage()
{
    // Page size and type are fixed by the path function; the caller chooses the page alone.
    QCOMPARE(RechargeApi::rechargeRecordsPath(3), QStringLiteral("/api/v1/cost?pageIndex=3&pageSize=20&type=1"));
    // The demo user has 24 recharges besides his rented numbers.
    const ApiResult<RechargeRecordData> first = call(RechargeApi::getRechargeRecords(1, _token));
    QVERIFY(first.success && first.record);
    // The count covers all pages: 24 records make a first page of 20 and a second one of 4.
    QCOMPARE(first.record->count, 24);
    QCOMPARE(first.record->list.size(), size_t(20));
    const ApiResult<RechargeRecordData> second = call(RechargeApi::getRechargeRecords(2, _token));
    QCOMPARE(second.record->list.size(), size_t(4));
    // The rented numbers are costs too, so this shows that the type=1 of the request really
    // filters both pages.
    for (const auto *page : {&first, &second})
        for (const RechargeRecordItem &item : page->record->list)
            QCOMPARE(item.type, 1);
    const auto sent = _sandbox->server().requestsTo("GET", kCost);
    QCOMPARE(sent.size(), size_t(2));
    // The target includes the query, unlike kCost, which found these requests by their path.
    QCOMPARE(QString::fromStdString(sent[0].target), QStringLiteral("/api/v1/cost?pageIndex=1&pageSize=20&type=1"));
    QCOMPARE(QString::fromStdString(sent[1].target), QStringLiteral("/api/v1/cost?pageIndex=2&pageSize=20&type=1"));
    QCOMPARE(QString::fromStdString(sent[0].header("Authorization")), QStringLiteral("Bearer ") + _token);
}

void TestRechargeModels::recordsResults_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("success");
    QTest::addColumn<bool>("record");
    QTest::addColumn<bool>("readError");
    QTest::newRow("a page") << R"({"code":200,"msg":"查询成功","data":{"count":1,"list":[{"id":1}]}})" << true << true
                            << false;
    // No data, absent or null, means no record and no error. This is where the records differ from
    // a payment order.
    QTest::newRow("without data") << R"({"code":200,"msg":"查询成功"})" << true << false << false;
    QTest::newRow("data null") << R"({"code":200,"msg":"查询成功","data":null})" << true << false << false;
    // An array in place of the page object is data of the wrong shape, and so a read error.
    QTest::newRow("data an array") << R"({"code":200,"msg":"查询成功","data":[]})" << true << false << true;
    // One unreadable record fails the whole page; there is no placeholder as in the list of
    // projects.
    QTest::newRow("amount as text") << R"({"code":200,"msg":"查询成功","data":{"count":1,"list":[{"amount":"100"}]}})"
                                    << true << false << true;
    QTest::newRow("refused") << R"({"code":500,"msg":"服务器繁忙"})" << false << false << false;
}

void TestRechargeModels::recordsResults()
{
    QFETCH(QString, body);
    QFETCH(bool, success);
    QFETCH(bool, record);
    QFETCH(bool, readError);
    _sandbox->answer("GET", kCost, 200, body.toStdString());
    const ApiResult<RechargeRecordData> result = call(RechargeApi::getRechargeRecords(1, _token));
    QCOMPARE(result.success, success);
    QCOMPARE(result.record.has_value(), record);
    QCOMPARE(result.readError.has_value(), readError);
    // The text is looked at when an error is expected, since the optional is empty in the other
    // rows.
    if (readError)
        QVERIFY(!result.readError->isEmpty());
}

void TestRechargeModels::logLines()
{
    // Captures from here on, after init has signed in, so the lines belong to the three calls
    // below.
    LogCapture log;
    call(RechargeApi::getRechargeRecords(1, _token));
    call(RechargeApi::createPaymentOrder(_token, 50));
    // Set after the first order, so one call logs the success and the next the refusal.
    _sandbox->answer("POST", kPay, 200, R"({"code":500,"msg":"余额通道维护中"})");
    call(RechargeApi::createPaymentOrder(_token, 50));
    QVERIFY(log.contains(QStringLiteral("[RECHARGE_RECORDS] 获取充值记录响应: 成功 - 查询成功")));
    QVERIFY(log.contains(QStringLiteral("[PAYMENT_ORDER] 创建支付订单响应: 成功 - 订单创建成功")));
    QVERIFY(log.contains(QStringLiteral("[PAYMENT_ORDER] 创建支付订单响应: 失败 - 余额通道维护中")));
    // Never the token.
    for (const QString &line : log.lines())
        QVERIFY2(!line.contains(_token), qPrintable(line));
}

// ---------------------------------------------------------------------------------------------
// Launcher

void TestRechargeModels::launcherModes()
{
    const QUrl page(QStringLiteral("https://pay.example/p/1"));
    // A backend that tells the modes apart receives the mode asked for.
    QList<UrlLauncher::Mode> modes;
    // With launchIn set, the other two members may stay empty: the launcher hands the mode to
    // launchIn and needs neither of them.
    UrlLauncher::setBackend({.canLaunch = {},
                             .launch = {},
                             .launchIn = [&modes](const QUrl &, UrlLauncher::Mode mode) -> std::optional<QString> {
                                 modes << mode;
                                 return std::nullopt;
                             }});
    // launch returns the error text, so an empty optional means success. The call without a mode
    // arrives as externalApplication, as the list below shows.
    QVERIFY(!call(UrlLauncher::launch(page)));
    QVERIFY(!call(UrlLauncher::launch(page, UrlLauncher::Mode::platformDefault)));
    QCOMPARE(modes, (QList<UrlLauncher::Mode>{UrlLauncher::Mode::externalApplication,
                                               UrlLauncher::Mode::platformDefault}));

    // A backend of one launch serves every mode.
    QList<QUrl> launched;
    // The members are given by position here: canLaunch, then launch. launchIn stays empty, so the
    // launcher falls back to launch for both modes.
    UrlLauncher::setBackend({[](const QUrl &) { return true; }, [&launched](const QUrl &url) -> std::optional<QString> {
                                 launched << url;
                                 return QStringLiteral("没有浏览器");
                             }});
    // The text returned by the backend comes back to the caller unchanged.
    QCOMPARE(call(UrlLauncher::launch(page, UrlLauncher::Mode::externalApplication)),
             std::optional<QString>(QStringLiteral("没有浏览器")));
    QCOMPARE(call(UrlLauncher::launch(page, UrlLauncher::Mode::platformDefault)),
             std::optional<QString>(QStringLiteral("没有浏览器")));
    // One launch for each of the two calls; the mode made no difference.
    QCOMPARE(launched.size(), 2);

    // The platform's openers take no address without a scheme (nothing is started).
    UrlLauncher::setBackend({});
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // Replacements for xdg-open and gio that keep a list of their calls, so the test can prove
    // that no opener was started and no real browser is involved.
    FakeOpeners openers;
    QVERIFY(openers.add(QStringLiteral("xdg-open"), 0) && openers.add(QStringLiteral("gio"), 0));
#endif
    for (const UrlLauncher::Mode mode : {UrlLauncher::Mode::externalApplication, UrlLauncher::Mode::platformDefault}) {
        // "-n" has no scheme, and a command line tool could take it for an option. It has to be
        // refused with an error text, just like the empty URL below.
        QVERIFY(call(UrlLauncher::launch(QUrl(QStringLiteral("-n")), mode)).has_value());
        QVERIFY(call(UrlLauncher::launch(QUrl(), mode)).has_value());
    }
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // The errors must come from the check of the address itself, before a process is started.
    QVERIFY(openers.calls().isEmpty());
#endif
}

// Supplies main with an application object, which the event loop behind call needs. The moc output
// follows because the class is declared in this source file.
QTEST_MAIN(TestRechargeModels)
#include "tst_recharge_models.moc"
