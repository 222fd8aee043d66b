#include "models/dict_model.h"
#include "models/json_reader.h"
#include "models/phone_info_model.h"
#include "models/phone_session_model.h"
#include "models/project_model.h"
#include "services/dict_api.h"
#include "services/phone_api.h"
#include "services/project_api.h"
#include "support/log_capture.h"
#include "support/sandbox_fixture.h"

#include <QTest>

#include <qcoro/qcorotask.h>

#include <memory>

namespace {

// Wraps a data value in a successful platform answer. The argument is spliced in as raw JSON and
// is neither quoted nor escaped, so "[5]" gives {"code":200,"msg":"查询成功","data":[5]}, while a bare
// word would make the whole answer unparsable.
std::string envelope(const std::string &data)
{
    // The msg is more than filler: dictionariesBeginWithNoRestriction expects this same text at
    // the end of a log line.
    return R"({"code":200,"msg":"查询成功","data":)" + data + "}";
}

} // namespace

// The records of the reception page, and the calls that carry them, against the sandbox.
class TestReceptionApi : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once, before the first test, so the fixture is built a single time and
    // shared.
    void initTestCase();
    // Qt Test calls this before each test function, and for a test with a table before each of its
    // rows, so no row sees what an earlier one left behind.
    void init();

    // Qt Test finds the table of a test by its name plus the suffix _data. Both slots of a pair
    // must be renamed together, or QFETCH has no row to read from.
    void projectReadsItsMembers_data();
    void projectReadsItsMembers();
    void projectPageKeepsUnreadableProjectsAsPlaceholders();
    void phoneInfoReadsItsMembers_data();
    void phoneInfoReadsItsMembers();
    void dictOptionReadsItsMembers_data();
    void dictOptionReadsItsMembers();
    void findLabelFallsBackToTheValue();
    void codeAnswerIsReadStrictly_data();
    void codeAnswerIsReadStrictly();
    void sessionTimesFollowTheClock();

    void projectsPathEncodesTheName_data();
    void projectsPathEncodesTheName();
    void searchPathPutsTheOptionsInOrder_data();
    void searchPathPutsTheOptionsInOrder();
    void searchPathEncodesEveryValue_data();
    void searchPathEncodesEveryValue();
    void anEncodedProjectCodeReachesThePlatformWhole();
    void projectPageThatDoesNotReadIsAReadError_data();
    void projectPageThatDoesNotReadIsAReadError();
    void searchTakesTheFirstNumberOnly();
    void searchWithoutAReadableNumberIsALoggedReadError_data();
    void searchWithoutAReadableNumberIsALoggedReadError();
    void codeQueryAndReleaseSendTheirBodies();
    void dictionariesBeginWithNoRestriction();
    void dictionaryElementThatIsNoObjectIsAReadError();
    void dictionaryWhoseDataIsNoListHasNoRecord();

private:
    // One fixture for the whole class. An answer replaced by a test stays in force until it is
    // replaced again or the fixture is reset.
    std::unique_ptr<SandboxFixture> _sandbox;
    // The token of the latest sign-in. A test that resets the sandbox halfway has to sign in again
    // before its next call.
    QString _token;
};

void TestReceptionApi::initTestCase()
{
    _sandbox = std::make_unique<SandboxFixture>();
}

void TestReceptionApi::init()
{
    // The reset comes before the sign-in, so that the token belongs to the state in which the test
    // then runs.
    _sandbox->reset();
    _token = _sandbox->signIn();
    // A failed check in init makes Qt Test pass over the test itself, so a broken sign-in shows up
    // here and not as a string of confusing call errors.
    QVERIFY(!_token.isEmpty());
}

void TestReceptionApi::projectReadsItsMembers_data()
{
    // Qt Test checks the type of each value streamed into a row against its column. The price
    // column is a double, so 5.0 and 0.0 can't be shortened to 5 and 0.
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("price");
    QTest::addColumn<bool>("logged");
    QTest::newRow("complete") << R"({"id":7,"code":"P1","name":"星聊","price":12.5})" << "P1" << "星聊" << 12.5 << false;
    QTest::newRow("integer price") << R"({"code":"P1","name":"a","price":5})" << "P1" << "a" << 5.0 << false;
    // Absent and null members are no error: they give an empty code, the name 未知项目 and the price
    // 0, and nothing is logged.
    QTest::newRow("absent members") << R"({})" << "" << "未知项目" << 0.0 << false;
    QTest::newRow("null members") << R"({"id":null,"code":null,"name":null,"price":null})" << "" << "未知项目"
                                  << 0.0 << false;
    // One member of the wrong type spoils the whole record. The code P1 is readable here, yet the
    // expected code is "error", because the placeholder replaces all members at once.
    QTest::newRow("price as text") << R"({"code":"P1","price":"5"})" << "error" << "数据解析失败" << 0.0 << true;
    QTest::newRow("code as number") << R"({"code":12})" << "error" << "数据解析失败" << 0.0 << true;
    // The id is not compared by the test, but it still has to be an integer: 1.5 turns the project
    // into the placeholder.
    QTest::newRow("id as decimal") << R"({"id":1.5,"code":"P1"})" << "error" << "数据解析失败" << 0.0 << true;
}

void TestReceptionApi::projectReadsItsMembers()
{
    QFETCH(QString, json);
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(double, price);
    QFETCH(bool, logged);
    // The capture has to exist before fromJson runs, since the failure line is written during the
    // read.
    LogCapture log;
    const Project project = Project::fromJson(Json::parse(json.toStdString()));
    QCOMPARE(project.code, code);
    QCOMPARE(project.name, name);
    QCOMPARE(project.price, price);
    // Counting the lines checks both directions: exactly one for a placeholder, and none for a
    // project that was merely filled with defaults.
    QCOMPARE(log.startingWith(QStringLiteral("[ProjectModel] 解析Project失败: JSON: ")).size(), logged ? 1 : 0);
}

void TestReceptionApi::projectPageKeepsUnreadableProjectsAsPlaceholders()
{
    // B has a text as its price, so it takes its place in the list as a placeholder instead of
    // failing the page or dropping out.
    const ProjectListData page = ProjectListData::fromJson(
        Json::parse(R"({"count":25,"list":[{"code":"A"},{"code":"B","price":"x"}]})"));
    // The count is the platform's total and not the length of the list: 25 here, with two elements
    // on the page.
    QCOMPARE(page.count, 25);
    QStringList read;
    for (const Project &project : page.list)
        read << project.code;
    QCOMPARE(read, (QStringList{QStringLiteral("A"), QStringLiteral("error")}));
}

void TestReceptionApi::phoneInfoReadsItsMembers_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QStringList>("expected"); // number, origin, operator
    QTest::addColumn<int>("logged");
    QTest::newRow("texts") << R"({"number":"13800001111","origin":"44","operator":"1"})"
                           << QStringList{QStringLiteral("13800001111"), QStringLiteral("44"), QStringLiteral("1")} << 0;
    QTest::newRow("number as integer") << R"({"number":13800001111})" << QStringList{QStringLiteral("13800001111"), QStringLiteral("未知"), QStringLiteral("未知")} << 0;
    QTest::newRow("codes absent") << R"({"number":"13800001111"})" << QStringList{QStringLiteral("13800001111"), QStringLiteral("未知"), QStringLiteral("未知")} << 0;
    // A code of another type costs that code only: the number the platform rented is kept.
    QTest::newRow("origin as integer") << R"({"number":"13800001111","origin":44,"operator":"1"})"
                                       << QStringList{QStringLiteral("13800001111"), QStringLiteral("未知"), QStringLiteral("1")} << 1;
    QTest::newRow("operator as object") << R"({"number":"13800001111","origin":"44","operator":{"code":"1"}})"
                                        << QStringList{QStringLiteral("13800001111"), QStringLiteral("44"), QStringLiteral("未知")} << 1;
    QTest::newRow("origin null") << R"({"number":"13800001111","origin":null,"operator":"1"})"
                                 << QStringList{QStringLiteral("13800001111"), QStringLiteral("未知"), QStringLiteral("1")} << 1;
    QTest::newRow("both codes of other types, token beside them")
        << R"({"number":13800001111,"origin":[44],"operator":1.0,"token":"tok-secret"})"
        << QStringList{QStringLiteral("13800001111"), QStringLiteral("未知"), QStringLiteral("未知")} << 2;
}

void TestReceptionApi::phoneInfoReadsItsMembers()
{
    QFETCH(QString, json);
    QFETCH(QStringList, expected);
    QFETCH(int, logged);
    LogCapture log;
    const PhoneInfo info = PhoneInfo::fromJson(Json::parse(json.toStdString()));
    QCOMPARE((QStringList{info.number, info.origin, info.operatorCode}), expected);
    const QStringList lines = log.startingWith(QStringLiteral("[PhoneInfoModel] 解析PhoneInfo失败: JSON: "));
    QCOMPARE(lines.size(), logged);
    for (const QString &line : lines) {
        QVERIFY2(line.contains(QStringLiteral("13800001111")), qPrintable(line));
        QVERIFY2(!line.contains(QStringLiteral("tok-secret")), qPrintable(line));
    }
}

void TestReceptionApi::dictOptionReadsItsMembers_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("value");
    QTest::newRow("texts") << R"({"label":"广东","value":"44"})" << "广东" << "44";
    // A numeric value is accepted and kept as text, so 11 and "11" give the same option. A numeric
    // label is refused in the last row.
    QTest::newRow("number value") << R"({"label":"北京","value":11})" << "北京" << "11";
    // An absent value becomes the empty text, which is also the value of the 不限制 option.
    QTest::newRow("absent") << R"({})" << "未知" << "";
    QTest::newRow("label as number") << R"({"label":1,"value":"1"})" << "解析失败" << "error";
}

void TestReceptionApi::dictOptionReadsItsMembers()
{
    QFETCH(QString, json);
    QFETCH(QString, label);
    QFETCH(QString, value);
    const DictOption option = DictOption::fromJson(Json::parse(json.toStdString()));
    QCOMPARE(option.label, label);
    QCOMPARE(option.value, value);
}

void TestReceptionApi::findLabelFallsBackToTheValue()
{
    // The first option has an empty value, the same shape that getProvinces puts at the head of
    // its list.
    const std::vector<DictOption> options{{QStringLiteral("不限制"), QString()}, {QStringLiteral("广东"), QStringLiteral("44")}};
    QCOMPARE(findLabel(options, QStringLiteral("44")), QStringLiteral("广东"));
    // The empty value is looked up like the others. It finds 不限制 and is not handed back as an
    // empty label.
    QCOMPARE(findLabel(options, QString()), QStringLiteral("不限制"));
    // A value without an option comes back as itself, so a list that lacks 99 still leaves
    // something to show. An empty list behaves the same way in the next check.
    QCOMPARE(findLabel(options, QStringLiteral("99")), QStringLiteral("99"));
    QCOMPARE(findLabel({}, QStringLiteral("44")), QStringLiteral("44"));
}

void TestReceptionApi::codeAnswerIsReadStrictly_data()
{
    // For a row that fails, the arrived and code columns are not looked at, as the read throws
    // before they are compared.
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<bool>("arrived");
    QTest::addColumn<QString>("code");
    QTest::newRow("code") << R"({"data":[{"content":"码123456","code":"123456","id":9,"receiveTime":"2026-12-15 12:00:00"}]})"
                          << false << true << "123456";
    // The element is read although all its members are null. There is a record then, but it does
    // not count as arrived.
    QTest::newRow("nulls") << R"({"data":[{"content":null,"code":null,"id":null}]})" << false << false << "";
    // Content alone is enough for an SMS to have arrived, even when no code could be taken from
    // it.
    QTest::newRow("content only") << R"({"data":[{"content":"短信","code":""}]})" << false << true << "";
    // Null and an empty list both mean that there is no first record, and neither is an error. An
    // object in the same place is one.
    QTest::newRow("data null") << R"({"data":null})" << false << false << "";
    QTest::newRow("data empty") << R"({"data":[]})" << false << false << "";
    QTest::newRow("data an object") << R"({"data":{}})" << true << false << "";
    QTest::newRow("element a number") << R"({"data":[1]})" << true << false << "";
    QTest::newRow("receiveTime a number") << R"({"data":[{"code":"1","receiveTime":5}]})" << true << false << "";
    // A text is not enough for receiveTime once there is a code: it must also read as a date.
    QTest::newRow("receiveTime no date") << R"({"data":[{"code":"1","receiveTime":"soon"}]})" << true << false << "";
    QTest::newRow("id as text") << R"({"data":[{"code":"1","id":"9"}]})" << true << false << "";
    // Until the SMS comes a platform may send an empty time with the empty record: no SMS yet.
    QTest::newRow("empty record, empty time") << R"({"data":[{"content":"","code":"","receiveTime":""}]})" << false
                                              << false << "";
    // While content and code are both empty, even a receiveTime of the wrong type is let through.
    QTest::newRow("empty record, time a number") << R"({"data":[{"content":null,"code":"","receiveTime":0}]})"
                                                 << false << false << "";
    // The same empty time is an error as soon as a code is present.
    QTest::newRow("code, empty time") << R"({"data":[{"code":"1","receiveTime":""}]})" << true << false << "";
    // The tolerance covers the time alone. A code of the wrong type fails the read even though the
    // content is empty.
    QTest::newRow("empty record, code a number") << R"({"data":[{"content":"","code":5}]})" << true << false << "";
    QTest::newRow("answer an array") << R"([])" << true << false << "";
}

void TestReceptionApi::codeAnswerIsReadStrictly()
{
    QFETCH(QString, json);
    QFETCH(bool, fails);
    QFETCH(bool, arrived);
    QFETCH(QString, code);
    try {
        const PhoneCodeData answer = PhoneCodeData::fromAnswer(Json::parse(json.toStdString()));
        // Reaching this line means that nothing was thrown, so a row that expects a failure is
        // reported here.
        QVERIFY2(!fails, "read without an error");
        // False stands for two cases, no first record at all and a first record that has not
        // arrived. The check of the code below then applies to the second alone.
        QCOMPARE(answer.first && answer.first->hasArrived(), arrived);
        if (answer.first)
            QCOMPARE(answer.first->code, code);
    } catch (const std::exception &e) {
        // An exception in a row that should read is reported with its own text.
        QVERIFY2(fails, e.what());
    }
}

void TestReceptionApi::sessionTimesFollowTheClock()
{
    ManualClock clock;
    // The clock is installed before the session is made, so that the session's start is taken from
    // it. From here on time moves by advance alone.
    Clock::setInstance(&clock);
    PhoneSession session(PhoneInfo{}, QStringLiteral("P1"), QStringLiteral("星聊"));
    QCOMPARE(session.remainingSeconds(), 600);
    QVERIFY(!session.canOperateButtons());
    // The buttons open at exactly ten seconds: 9999 ms is still too early, and the one millisecond
    // added below is enough.
    clock.advance(std::chrono::milliseconds(9999));
    QVERIFY(!session.canOperateButtons());
    clock.advance(std::chrono::milliseconds(1));
    QVERIFY(session.canOperateButtons());
    // Ten seconds have passed already, so 10 + 589 = 599 and one of the 600 seconds remains.
    clock.advance(std::chrono::seconds(589));
    QCOMPARE(session.remainingSeconds(), 1);
    QVERIFY(!session.isExpired());
    // At exactly 600 seconds the session counts as expired; the limit itself is included.
    clock.advance(std::chrono::seconds(1));
    QVERIFY(session.isExpired());
    clock.advance(std::chrono::seconds(5));
    // The remaining time is not cut off at zero: 605 seconds after the start it is -5.
    QCOMPARE(session.remainingSeconds(), -5);
    session.updateCodeInfo(QStringLiteral("1234"), QStringLiteral("码"), 3);
    // Once the session has its code, the remaining time is 0 instead of the -5 seen just before.
    QCOMPARE(session.remainingSeconds(), 0);
    QVERIFY(session.isExpired()); // expiry does not look at the code
    // The installed pointer refers to a local object, so it is taken back before that object goes
    // out of scope.
    Clock::setInstance(nullptr);
}

void TestReceptionApi::projectsPathEncodesTheName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("path");
    // The null text stands for no name at all; the test turns it into nullopt, and the path then
    // ends after pageSize.
    QTest::newRow("none") << QString() << "/api/v1/project?pageIndex=2&pageSize=10";
    // Blanks are kept, also at both ends, and are written as %20 and not as a plus sign.
    QTest::newRow("blank inside and around") << " a b " << "/api/v1/project?pageIndex=2&pageSize=10&name=%20a%20b%20";
    QTest::newRow("kept marks") << "-_.!~*'()" << "/api/v1/project?pageIndex=2&pageSize=10&name=-_.!~*'()";
    QTest::newRow("reserved marks") << "a&b=c,d/?" << "/api/v1/project?pageIndex=2&pageSize=10&name=a%26b%3Dc%2Cd%2F%3F";
    // Other characters are encoded byte by byte from their UTF-8 form: 星 becomes %E6%98%9F and 聊
    // becomes %E8%81%8A.
    QTest::newRow("chinese") << "星聊" << "/api/v1/project?pageIndex=2&pageSize=10&name=%E6%98%9F%E8%81%8A";
}

void TestReceptionApi::projectsPathEncodesTheName()
{
    QFETCH(QString, name);
    QFETCH(QString, path);
    // The page number 2 goes straight into pageIndex; the page size of 10 is set by projectsPath
    // itself.
    QCOMPARE(ProjectApi::projectsPath(name.isNull() ? std::nullopt : std::optional<QString>(name), 2), path);
}

void TestReceptionApi::searchPathPutsTheOptionsInOrder_data()
{
    QTest::addColumn<bool>("connectionUsed");
    QTest::addColumn<QString>("numbers");
    QTest::addColumn<QString>("operatorCode");
    QTest::addColumn<QString>("origin");
    QTest::addColumn<QString>("path");
    // The path has its own order, with origin before operator, while the columns and the arguments
    // put the operator first. The distinct values 2 and 11 would reveal a swap. The comma between
    // the numbers is encoded as %2C.
    QTest::newRow("all options") << true << "111,222" << "2" << "11"
                                 << "/api/v1/phone/search?projectCode=P1&origin=11&operator=2&connectionUsed=true&numbers=111%2C222";
    // Empty texts leave their parameters out, but connectionUsed is written even when it is false.
    QTest::newRow("defaults") << false << "" << "" << ""
                              << "/api/v1/phone/search?projectCode=P1&connectionUsed=false";
    QTest::newRow("numbers only") << false << "138 001" << "" << ""
                                  << "/api/v1/phone/search?projectCode=P1&connectionUsed=false&numbers=138%20001";
}

void TestReceptionApi::searchPathEncodesEveryValue_data()
{
    QTest::addColumn<QString>("projectCode");
    QTest::addColumn<QString>("operatorCode");
    QTest::addColumn<QString>("origin");
    QTest::addColumn<QString>("path");
    // Left as they are, "&" would begin a new parameter and "#" would end the query.
    QTest::newRow("ampersand and hash") << "A&B#1" << "x=y" << "广东"
                                        << "/api/v1/phone/search?projectCode=A%26B%231&origin=%E5%B9%BF%E4%B8%9C"
                                           "&operator=x%3Dy&connectionUsed=false";
    QTest::newRow("unreserved stay") << "a-b_c.d!e~f*g'h(i)" << "" << ""
                                     << "/api/v1/phone/search?projectCode=a-b_c.d!e~f*g'h(i)&connectionUsed=false";
    // The plus sign has to become %2B, because a query reader may take a plain one for a blank.
    QTest::newRow("blank and plus") << "P 1+2" << "" << ""
                                    << "/api/v1/phone/search?projectCode=P%201%2B2&connectionUsed=false";
}

void TestReceptionApi::searchPathEncodesEveryValue()
{
    QFETCH(QString, projectCode);
    QFETCH(QString, operatorCode);
    QFETCH(QString, origin);
    QFETCH(QString, path);
    // Operator and origin are neighbours of the same type, so a swapped call would still compile;
    // the expected paths catch it.
    QCOMPARE(PhoneApi::searchPath(false, std::nullopt, operatorCode, origin, projectCode), path);
}

void TestReceptionApi::anEncodedProjectCodeReachesThePlatformWhole()
{
    // The platform reads back exactly the code it was given, "&" and "#" included.
    sandbox::Override refused;
    // A refusal is enough here, since the test is about the request that was sent and not about a
    // phone record.
    refused.body = R"({"code":500,"msg":"项目不存在"})";
    // The override is set for the path without its query, and the request with its parameters
    // still meets it.
    _sandbox->server().setOverride("GET", "/api/v1/phone/search", refused);
    const auto result = QCoro::waitFor(PhoneApi::searchPhone(false, std::nullopt, QStringLiteral("1&x"),
                                                             QStringLiteral("4#4"), QStringLiteral("A&B#C"), _token));
    QVERIFY(!result.success);
    const auto sent = _sandbox->server().requestsTo("GET", "/api/v1/phone/search");
    QCOMPARE(sent.size(), 1u);
    // The recorded query holds decoded values, so this compares with the plain code and not with
    // A%26B%23C.
    QCOMPARE(sent[0].query.at("projectCode"), std::string("A&B#C"));
    QCOMPARE(sent[0].query.at("origin"), std::string("4#4"));
    QCOMPARE(sent[0].query.at("operator"), std::string("1&x"));
    QCOMPARE(sent[0].query.at("connectionUsed"), std::string("false"));
}

void TestReceptionApi::searchPathPutsTheOptionsInOrder()
{
    QFETCH(bool, connectionUsed);
    QFETCH(QString, numbers);
    QFETCH(QString, operatorCode);
    QFETCH(QString, origin);
    QFETCH(QString, path);
    // Numbers, operator and origin arrive here as texts that may be empty, not as nullopt; both
    // ways of saying "not given" leave the parameter out.
    QCOMPARE(PhoneApi::searchPath(connectionUsed, numbers, operatorCode, origin, QStringLiteral("P1")), path);
}

void TestReceptionApi::projectPageThatDoesNotReadIsAReadError_data()
{
    QTest::addColumn<QString>("data");
    QTest::newRow("data not an object") << "[1,2]";
    QTest::newRow("count as text") << R"({"count":"3","list":[{"code":"A"}]})";
    QTest::newRow("list not an array") << R"({"count":3,"list":{"code":"A"}})";
    // An element that is no object fails the whole page, unlike an object with an unreadable
    // member, which becomes a placeholder in its place.
    QTest::newRow("element not an object") << R"({"count":3,"list":[{"code":"A"},7]})";
}

void TestReceptionApi::projectPageThatDoesNotReadIsAReadError()
{
    QFETCH(QString, data);
    _sandbox->answer("GET", "/api/v1/project", 200, envelope(data.toStdString()));
    const auto result = QCoro::waitFor(ProjectApi::getProjects(std::nullopt, 1, _token));
    // Success speaks of the code in the answer, which is 200 here. That the data could not be read
    // shows in the missing record and in readError.
    QVERIFY(result.success);
    QVERIFY(!result.record);
    QVERIFY(result.readError && !result.readError->isEmpty());

    // The reset drops the replaced answer, so the next call gets the sandbox's own projects. This
    // is the counterpart: the same call does give a record when the data is well formed.
    _sandbox->reset();
    _token = _sandbox->signIn();
    const auto page = QCoro::waitFor(ProjectApi::getProjects(QStringLiteral("Nova"), 1, _token));
    QVERIFY(page.record);
    QCOMPARE(page.record->count, 2);
    QCOMPARE(page.record->list.at(0).name, QStringLiteral("Nova Chat"));
}

void TestReceptionApi::searchTakesTheFirstNumberOnly()
{
    // The second element would be a valid number too, but the record has room for the first.
    _sandbox->answer("GET", "/api/v1/phone/search", 200,
                     envelope(R"([{"number":"13800000001","origin":"44","operator":"1"},{"number":"13800000002"}])"));
    auto result = QCoro::waitFor(PhoneApi::searchPhone(false, std::nullopt, std::nullopt, std::nullopt, QStringLiteral("P1001"), _token));
    QVERIFY(result.record && result.record->first);
    QCOMPARE(result.record->first->number, QStringLiteral("13800000001"));

    // An answer without data is an ordinary "nothing found": there is a record, and its hasData is
    // false.
    _sandbox->answer("GET", "/api/v1/phone/search", 200, R"({"code":200,"msg":"没有数据"})");
    result = QCoro::waitFor(PhoneApi::searchPhone(false, std::nullopt, std::nullopt, std::nullopt, QStringLiteral("P1001"), _token));
    QVERIFY(result.record && !result.record->hasData);

    // An element that is no object is a different matter from no data: no record, and a readError.
    _sandbox->answer("GET", "/api/v1/phone/search", 200, envelope("[5]"));
    result = QCoro::waitFor(PhoneApi::searchPhone(false, std::nullopt, std::nullopt, std::nullopt, QStringLiteral("P1001"), _token));
    QVERIFY(!result.record);
    QVERIFY(result.readError);
}

void TestReceptionApi::searchWithoutAReadableNumberIsALoggedReadError_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("kept"); // what of the number the log line must hold
    QTest::newRow("number absent") << R"({"origin":"44","operator":"1"})" << "";
    QTest::newRow("number null") << R"({"number":null,"origin":"44"})" << "";
    QTest::newRow("number empty") << R"({"number":"","origin":"44"})" << "";
    QTest::newRow("number blank") << R"({"number":"  ","origin":"44"})" << "";
    QTest::newRow("number an object") << R"({"number":{"value":"13800001111","token":"tok-inner"},"origin":"44"})"
                                      << "13800001111";
    QTest::newRow("number an array") << R"({"number":["13800001111"]})" << "13800001111";
    QTest::newRow("number a decimal") << R"({"number":13800001111.5})" << "13800001111.5";
    QTest::newRow("number a boolean") << R"({"number":true})" << "";
}

void TestReceptionApi::searchWithoutAReadableNumberIsALoggedReadError()
{
    QFETCH(QString, record);
    QFETCH(QString, kept);
    try {
        PhoneInfo::fromJson(Json::parse(record.toStdString()));
        QFAIL("read without an error");
    } catch (const JsonReadError &e) {
        QCOMPARE(e.member(), std::string("number"));
    }

    const std::string answer =
        R"({"code":200,"msg":"查询成功","token":"tok-outer","data":[)" + record.toStdString() + "]}";
    _sandbox->answer("GET", "/api/v1/phone/search", 200, answer);
    LogCapture log;
    const auto result = QCoro::waitFor(
        PhoneApi::searchPhone(false, std::nullopt, std::nullopt, std::nullopt, QStringLiteral("P1001"), _token));
    QVERIFY(result.success);
    QVERIFY(!result.record);
    QVERIFY(result.readError && result.readError->contains(QStringLiteral("\"number\"")));

    // The whole answer is in the log, so that a number rented all the same can be found there.
    const QStringList lines = log.startingWith(QStringLiteral("[PHONE] 获取手机号响应无法读取: 响应: "));
    QCOMPARE(lines.size(), 1);
    const QString &line = lines[0];
    const QString masked = QStringLiteral(R"({"code":200,"msg":"查询成功","token":"***","data":[)") +
                           QString(record).replace(QStringLiteral(R"("tok-inner")"), QStringLiteral(R"("***")")) +
                           QStringLiteral("]}");
    QVERIFY2(line.contains(masked), qPrintable(line));
    QVERIFY2(line.contains(kept), qPrintable(line));
    QVERIFY2(line.endsWith(QStringLiteral(", Error: ") + *result.readError), qPrintable(line));
    QVERIFY2(!line.contains(QStringLiteral("tok-")), qPrintable(line));
}

void TestReceptionApi::codeQueryAndReleaseSendTheirBodies()
{
    // The number comes from the sandbox's own stock, because it must really be rented before its
    // code can be asked for and it can be released.
    const auto rented =
        QCoro::waitFor(PhoneApi::searchPhone(false, std::nullopt, std::nullopt, std::nullopt, QStringLiteral("P1001"), _token));
    QVERIFY(rented.record && rented.record->first);
    const QString number = rented.record->first->number;

    // Started after the search, so the log holds the lines of the code, release and blacklist
    // calls.
    LogCapture log;
    const auto code = QCoro::waitFor(PhoneApi::getPhoneCode(number, QStringLiteral("P1001"), _token));
    QVERIFY(code.success);
    QVERIFY(code.record && !code.record->first); // the SMS comes some seconds after the first query
    const auto query = _sandbox->server().requestsTo("POST", "/api/v1/phone/code");
    QCOMPARE(query.size(), 1u);
    // The bodies are compared as text because the spelling counts: the code query writes "Numbers"
    // with a capital, the release below writes "numbers".
    QCOMPARE(query[0].json().dump(), R"({"Numbers":[")" + number.toStdString() + R"("],"projectCode":"P1001"})");
    QVERIFY(log.contains(QStringLiteral("[PHONE_CODE] 查询验证码响应: 成功 - 查询成功")));

    // Moves the sandbox's time forward without waiting, far enough for the SMS to have come.
    _sandbox->advance(std::chrono::seconds(30));
    const auto arrived = QCoro::waitFor(PhoneApi::getPhoneCode(number, QStringLiteral("P1001"), _token));
    QVERIFY(arrived.record && arrived.record->first && arrived.record->first->hasArrived());
    QVERIFY(arrived.record->first->id);

    const auto released = QCoro::waitFor(PhoneApi::releasePhones({number}, QStringLiteral("P1001"), _token));
    QVERIFY(released.success);
    const auto release = _sandbox->server().requestsTo("POST", "/api/v1/phone/release");
    QCOMPARE(release.back().json().dump(), R"({"numbers":[")" + number.toStdString() + R"("],"projectCode":"P1001"})");
    QVERIFY(log.contains(QStringLiteral("[PHONE_RELEASE] 释放手机号响应: 成功 - 释放成功")));

    // A number the user never rented is refused, for a blacklist as for a release.
    const auto refused = QCoro::waitFor(PhoneApi::blacklistPhones({QStringLiteral("19900000000")}, QStringLiteral("P1001"), _token));
    QVERIFY(!refused.success);
    // The reason behind the dash is the platform's, so only the beginning of the line is compared.
    QVERIFY(log.startingWith(QStringLiteral("[PHONE_BLACKLIST] 拉黑手机号响应: 失败 - ")).size() == 1);
}

void TestReceptionApi::dictionariesBeginWithNoRestriction()
{
    // One value is a number and one a text, so the expected list also shows that both end up as
    // text.
    _sandbox->answer("GET", "/api/v1/dict-data/option-select", 200,
                     envelope(R"([{"label":"北京","value":11},{"label":"广东","value":"44"}])"));
    LogCapture log;
    const auto provinces = QCoro::waitFor(DictApi::getProvinces(_token));
    QVERIFY(provinces.record);
    // The first option is not in the answer: the call puts 不限制 with an empty value before the two
    // that were received.
    const std::vector<DictOption> expected{{QStringLiteral("不限制"), QString()},
                                          {QStringLiteral("北京"), QStringLiteral("11")},
                                          {QStringLiteral("广东"), QStringLiteral("44")}};
    QVERIFY(*provinces.record == expected);
    // The target keeps the query, so this also pins the dictionary type that provinces are asked
    // for with.
    QCOMPARE(_sandbox->server().requestsTo("GET", "/api/v1/dict-data/option-select").back().target,
             std::string("/api/v1/dict-data/option-select?dictType=busi_province"));
    // An exact comparison of all [DICT] lines: a third line or a changed order would fail as well.
    QCOMPARE(log.startingWith(QStringLiteral("[DICT]")),
             (QStringList{QStringLiteral("[DICT] 开始获取归属地列表"),
                          QStringLiteral("[DICT] 获取字典数据[busi_province]响应: 成功 - 查询成功")}));
}

void TestReceptionApi::dictionaryElementThatIsNoObjectIsAReadError()
{
    // The first element is fine, but the 3 behind it fails the list as a whole.
    _sandbox->answer("GET", "/api/v1/dict-data/option-select", 200, envelope(R"([{"label":"北京","value":11},3])"));
    const auto operators = QCoro::waitFor(DictApi::getOperators(_token));
    QVERIFY(!operators.record);
    QVERIFY(operators.readError);
}

void TestReceptionApi::dictionaryWhoseDataIsNoListHasNoRecord()
{
    _sandbox->answer("GET", "/api/v1/dict-data/option-select", 200, envelope(R"({"label":"北京"})"));
    const auto operators = QCoro::waitFor(DictApi::getOperators(_token));
    QVERIFY(operators.success);
    QVERIFY(!operators.record);
    // Data of the wrong shape counts as no data here, not as a read error. The project page is
    // stricter: there an array in place of the object gives a readError.
    QVERIFY(!operators.readError);
}

// The class is declared in a source file, so the moc output is included at the end of that file;
// without it the Q_OBJECT code would be missing at link time.
QTEST_MAIN(TestReceptionApi)
#include "tst_reception_api.moc"
