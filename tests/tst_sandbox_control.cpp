#include "routes.h"
#include "services/api_service.h"
#include "support/sandbox_fixture.h"

#include <QDateTime>
#include <QTest>

#include <httplib.h>

#include <chrono>

// What tests steer in the sandbox (scripted answers, its clock) and what keeps it small and
// standing when a client misbehaves (request log, body limits, deep JSON, forged Host headers).

using namespace std::chrono_literals;

namespace {

const QString kCodePath = QStringLiteral("/api/v1/phone/code");

// get<std::string>() throws on any other JSON type, null included, so the value has to be a string
// already.
QString text(const Json &value)
{
    return QString::fromStdString(value.get<std::string>());
}

// A JSON object body of exactly size bytes: {"uuid":"x","pad":"xxx…"}.
std::string paddedObject(size_t size)
{
    // The frame takes 21 bytes, 19 in head and 2 in tail, so a size of 1024 gets 1003 padding
    // characters. A size below 21 would wrap around in the unsigned subtraction.
    const std::string head = R"({"uuid":"x","pad":")";
    const std::string tail = R"("})";
    return head + std::string(size - head.size() - tail.size(), 'x') + tail;
}

// A JSON object body whose arrays and objects nest depth levels deep.
std::string nestedObject(int depth)
{
    // The outer object is the first level, so a depth of 256 gives 255 nested arrays. The depth
    // must be at least 2, because with no array "deep" would have no value and the body would not
    // be JSON.
    const size_t inner = static_cast<size_t>(depth - 1);
    return R"({"uuid":"x","deep":)" + std::string(inner, '[') + std::string(inner, ']') + "}";
}

// The decoded answer of a raw request (null when none came or it is no JSON).
Json answerOf(const httplib::Result &result)
{
    // With exceptions off, undecodable text gives a discarded value, which is_null() does not
    // report. is_object() is false both for that and for a missing answer, so it is the check to
    // use.
    return result ? Json::parse(result->body, nullptr, false) : Json();
}

// A plain HTTP client of a sandbox that keeps its connection between requests, so that a request
// whose body the sandbox left unread would spoil the next one.
std::unique_ptr<httplib::Client> clientOf(const sandbox::SandboxServer &server)
{
    auto client = std::make_unique<httplib::Client>(server.baseUrl());
    client->set_keep_alive(true);
    client->set_read_timeout(30, 0);
    client->set_write_timeout(30, 0);
    return client;
}

// Signs in on a sandbox over a raw client; "" when that failed.
std::string signInRaw(sandbox::SandboxServer &server, httplib::Client &client)
{
    // The captcha answer has to be fixed before the captcha is requested, since the login below
    // sends "1357" as its solution.
    server.withState([](sandbox::SandboxState &state) { state.nextCaptchaAnswer = "1357"; });
    const Json captcha = answerOf(client.Get("/api/v1/captcha"));
    if (!captcha.is_object() || !captcha["id"].is_string())
        return {};
    // The captcha's id goes back as "uuid", which ties the typed code to the captcha just fetched.
    const Json login = {{"username", "demo"}, {"password", "demo123"}, {"code", "1357"}, {"uuid", captcha["id"]}};
    const Json answer = answerOf(client.Post("/api/v1/login", login.dump(), "application/json"));
    return answer.is_object() && answer["token"].is_string() ? answer["token"].get<std::string>() : std::string();
}

} // namespace

class TestSandboxControl : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void scriptedAnswersReplaceOnlyTheirCalls_data();
    void scriptedAnswersReplaceOnlyTheirCalls();
    void scriptCountsFromWhenItIsSet();

    void movedClockDecidesWhetherTheSmsArrived_data();
    void movedClockDecidesWhetherTheSmsArrived();
    void aProjectUnderMaintenanceRefusesReleases();
    void failedReleasesKeepTheNumbersRented_data();
    void failedReleasesKeepTheNumbersRented();
    void failedReleasesComeBackWithTheSeed();

    void requestLogKeepsTheLatestRequests();
    void recordedBodiesAreCut_data();
    void recordedBodiesAreCut();

    void oversizedBodiesAreRefused_data();
    void oversizedBodiesAreRefused();
    void deepBodiesAreRefused_data();
    void deepBodiesAreRefused();
    void handedOutAddressesIgnoreTheHostHeader_data();
    void handedOutAddressesIgnoreTheHostHeader();

private:
    // Rents a number of the project for the signed-in user ("" when none came).
    QString rent(const QString &projectCode);
    ApiResponse queryCode(const QString &number, const QString &projectCode);
    // Whether the signed-in user holds the number of the project (rented, neither released nor over).
    bool holds(const QString &number, const QString &projectCode);

    // One fixture serves the whole class, so a script, seed change or moved clock would reach the
    // next test if init() did not reset it.
    SandboxFixture _sandbox;
    // Sent by rent() and queryCode(). It belongs to the sandbox state it was issued in, so a test
    // that resets the sandbox midway and goes on must sign in again.
    QString _token;
};

// Qt Test calls this before every test function and every data row. The reset comes first so that
// the sign-in happens in the new state; a failed check here keeps the test from running.
void TestSandboxControl::init()
{
    _sandbox.reset();
    _token = _sandbox.signIn();
    QVERIFY(!_token.isEmpty());
}

QString TestSandboxControl::rent(const QString &projectCode)
{
    // waitFor() runs an event loop until the coroutine has finished, which lets the tests be
    // written as plain sequential code.
    const ApiResponse response = QCoro::waitFor(ApiService::get(
        QStringLiteral("/api/v1/phone/search?connectionUsed=false&projectCode=") + projectCode, _token));
    // The order matters: data is tested before it is dereferenced, and the array is known to be
    // filled before its first element is read.
    if (!response.success || !response.data || !(*response.data)["data"].is_array() || (*response.data)["data"].empty())
        return {};
    return text((*response.data)["data"][0]["number"]);
}

ApiResponse TestSandboxControl::queryCode(const QString &number, const QString &projectCode)
{
    // The inner braces make a one-element array. The key is capitalised here, while the release
    // and blacklist requests below use "numbers".
    const Json body = {{"Numbers", {number.toStdString()}}, {"projectCode", projectCode.toStdString()}};
    return QCoro::waitFor(ApiService::post(kCodePath, body, _token));
}

bool TestSandboxControl::holds(const QString &number, const QString &projectCode)
{
    bool held = false;
    _sandbox.server().withState([&](sandbox::SandboxState &state) {
        for (const sandbox::Rental &rental : state.rentals)
            if (rental.number == number.toStdString() && rental.projectCode == projectCode.toStdString() &&
                state.isActive(rental, state.clock.now()))
                held = true;
    });
    return held;
}

void TestSandboxControl::scriptedAnswersReplaceOnlyTheirCalls_data()
{
    // Counted from 1, starting with the first call after script() is called.
    QTest::addColumn<int>("ordinal");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("standingOverride");
    QTest::addColumn<QStringList>("expected"); // per call: own, scripted, dropped or override
    const QString own = QStringLiteral("own");
    const QString scripted = QStringLiteral("scripted");
    const QString dropped = QStringLiteral("dropped");
    const QString standing = QStringLiteral("override");
    QTest::newRow("third call answered with a code")
        << 3 << QStringLiteral("code") << false << QStringList{own, own, scripted, own};
    QTest::newRow("second call dropped") << 2 << QStringLiteral("drop") << false << QStringList{own, dropped, own, own};
    QTest::newRow("first call refused") << 1 << QStringLiteral("refusal") << false
                                        << QStringList{scripted, own, own, own};
    // A script and a standing override may cover the same route. The script wins for its one call,
    // and the override answers before and after it.
    QTest::newRow("the other calls keep the override")
        << 2 << QStringLiteral("code") << true << QStringList{standing, scripted, standing, standing};
}

// The number is rented first, over another route, so renting does not use up one of the counted
// calls.
void TestSandboxControl::scriptedAnswersReplaceOnlyTheirCalls()
{
    QFETCH(int, ordinal);
    QFETCH(QString, kind);
    QFETCH(bool, standingOverride);
    QFETCH(QStringList, expected);
    const QString number = rent(QStringLiteral("P1001"));
    QVERIFY(!number.isEmpty());

    sandbox::Override answer;
    // The kind decides how the chosen call ends: a normal answer with a code, an HTTP 503 with its
    // own message, or a connection closed without any answer.
    if (kind == QLatin1String("code"))
        answer.body = R"({"code":200,"msg":"脚本答复","data":[{"id":7,"content":"【脚本】验证码 482913",)"
                      R"("code":"482913","receiveTime":"2024-12-14 10:00:00"}]})";
    else if (kind == QLatin1String("refusal"))
        answer = {.status = 503, .body = R"({"code":503,"msg":"脚本答复"})"};
    else
        answer.closeConnection = true;
    _sandbox.script("POST", kCodePath.toLatin1().constData(), ordinal, answer);
    if (standingOverride)
        _sandbox.answer("POST", kCodePath.toLatin1().constData(), 200, R"({"code":200,"msg":"固定答复","data":[]})");

    // The length of the expected list is also the number of calls. The record count after the loop
    // is exact, so a further code query in this test would break it.
    for (qsizetype call = 0; call < expected.size(); ++call) {
        const ApiResponse response = queryCode(number, QStringLiteral("P1001"));
        const QString what = expected[call];
        const QByteArray where = "call " + QByteArray::number(call + 1) + ": " + response.toString().toUtf8();
        QVERIFY2(what != QLatin1String("own") || response.success, where.constData());
        // The message tells who answered. A dropped call brings no message from the server, so
        // there the text comes from the client side and only its prefix is compared.
        if (what == QLatin1String("own"))
            QCOMPARE(response.message, QStringLiteral("查询成功"));
        else if (what == QLatin1String("override"))
            QCOMPARE(response.message, QStringLiteral("固定答复"));
        else if (what == QLatin1String("dropped"))
            QVERIFY2(!response.success && response.message.startsWith(QStringLiteral("请求失败: ")), where.constData());
        else
            QCOMPARE(response.message, QStringLiteral("脚本答复"));
        // Only the "code" answer carries a data array; the refusal body has none, so its data must
        // not be read here.
        if (what == QLatin1String("scripted") && kind == QLatin1String("code"))
            QCOMPARE(text((*response.data)["data"][0]["code"]), QStringLiteral("482913"));
    }
    // Every call reached the sandbox and was recorded, the replaced ones too.
    QCOMPARE(_sandbox.server().requestsTo("POST", kCodePath.toStdString()).size(), size_t(expected.size()));
}

void TestSandboxControl::scriptCountsFromWhenItIsSet()
{
    const QString number = rent(QStringLiteral("P1002"));
    QVERIFY(!number.isEmpty());
    // Each query is awaited before the next is sent, so the list holds the messages in the order
    // the sandbox saw the calls.
    const auto messages = [&](int calls) {
        QStringList seen;
        for (int i = 0; i < calls; ++i)
            seen << queryCode(number, QStringLiteral("P1002")).message;
        return seen;
    };
    const QString own = QStringLiteral("查询成功");
    const QString first = QStringLiteral("脚本一");
    const QString second = QStringLiteral("脚本二");
    const auto scripted = [](const QString &msg) {
        return sandbox::Override{.body =
                                     Json{{"code", 200}, {"msg", msg.toStdString()}, {"data", Json::array()}}.dump()};
    };

    QCOMPARE(messages(2), (QStringList{own, own}));
    // Set after two calls, "the second" is the second call from now, not the route's second.
    _sandbox.script("POST", "/api/v1/phone/code", 2, scripted(first));
    QCOMPARE(messages(1), QStringList{own});
    // Each script counts from its own moment: this "second" is the call after the first script's.
    _sandbox.script("POST", "/api/v1/phone/code", 2, scripted(second));
    // Counted over the whole test, the first script was set after call 2 and is due at call 4, the
    // second was set after call 3 and is due at call 5. Calls 4, 5 and 6 therefore give first,
    // second and own.
    QCOMPARE(messages(3), (QStringList{first, second, own}));

    // reset() forgets what is still scripted.
    _sandbox.script("POST", "/api/v1/phone/code", 1, scripted(first));
    // The script is due at the very next query, so if it outlived the reset, the single query
    // below would return its message.
    _sandbox.reset();
    // The earlier token and number belong to the state before the reset, so both are obtained
    // anew.
    _token = _sandbox.signIn();
    const QString again = rent(QStringLiteral("P1002"));
    QCOMPARE(queryCode(again, QStringLiteral("P1002")).message, own);
}

void TestSandboxControl::movedClockDecidesWhetherTheSmsArrived_data()
{
    // How far the clock moves after the first query. Real time goes on as well, so moving it by 4
    // s leaves about one second for the second query before the delay is over.
    QTest::addColumn<int>("seconds");
    QTest::addColumn<bool>("arrives");
    // The seeded SMS delay is 5 s after the first code query; a rental lasts 600 s.
    QTest::newRow("before the delay") << 4 << false;
    // The delay is inclusive: at exactly 5 s the message counts as arrived.
    QTest::newRow("at the delay") << 5 << true;
    QTest::newRow("well after the delay") << 300 << true;
    // One second past the 600 s rental. The query itself still succeeds, but its list is empty
    // although the SMS delay is long over.
    QTest::newRow("after the rental ended") << 601 << false;
}

void TestSandboxControl::movedClockDecidesWhetherTheSmsArrived()
{
    QFETCH(int, seconds);
    QFETCH(bool, arrives);
    const QString number = rent(QStringLiteral("P1003"));
    QVERIFY(!number.isEmpty());
    // This query starts the SMS delay, so it must come before the clock is moved. Its own list is
    // still empty.
    QCOMPARE((*queryCode(number, QStringLiteral("P1003")).data)["data"].size(), size_t(0));

    _sandbox.advance(std::chrono::seconds(seconds));
    // Real time plus the same shift, which is what the sandbox clock should show when the second
    // query arrives.
    const QDateTime expectedReceipt = QDateTime::currentDateTime().addSecs(seconds);
    const ApiResponse later = queryCode(number, QStringLiteral("P1003"));
    QVERIFY2(later.success, qPrintable(later.toString()));
    const Json &records = (*later.data)["data"];
    QCOMPARE(records.size(), size_t(arrives ? 1 : 0));
    if (arrives) {
        // The receipt time is written from the moved clock too.
        const QDateTime received =
            QDateTime::fromString(text(records[0]["receiveTime"]), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        // The time text has whole seconds only and some time passes between the two clock
        // readings, hence the tolerance of 2 s.
        QVERIFY2(qAbs(received.secsTo(expectedReceipt)) <= 2, qPrintable(text(records[0]["receiveTime"])));
    }

    // reset() gives the state the real clock again.
    _sandbox.reset();
    // Inside the lambda a failing QCOMPARE marks the test as failed but returns from the lambda
    // only, so nothing that relies on it should follow.
    _sandbox.server().withState([](sandbox::SandboxState &state) { QCOMPARE(state.clock.offset().count(), 0); });
}

void TestSandboxControl::aProjectUnderMaintenanceRefusesReleases()
{
    // As `--refuse-release P1002` sets it up: that project's numbers can be neither released nor
    // blacklisted; the other projects' can.
    _sandbox.server().withState([](sandbox::SandboxState &state) { state.seed.refusedReleaseProjects = {"P1002"}; });
    // Both numbers are rented after the project was put under maintenance, which shows that
    // renting from it still works.
    const QString kept = rent(QStringLiteral("P1002"));
    const QString other = rent(QStringLiteral("P1001"));
    QVERIFY(!kept.isEmpty() && !other.isEmpty());
    for (const char *path : {"/api/v1/phone/release", "/api/v1/phone/black"}) {
        const Json refused = {{"numbers", {kept.toStdString()}}, {"projectCode", "P1002"}};
        const ApiResponse answer = QCoro::waitFor(ApiService::post(QString::fromLatin1(path), refused, _token));
        QVERIFY2(!answer.success, path);
        QCOMPARE(answer.message, QStringLiteral("项目维护中，暂不能释放或拉黑号码"));
    }
    // The counterpart: a request of the same form for another project succeeds, so the refusal
    // above depends on the project and not on the request.
    const Json released = {{"numbers", {other.toStdString()}}, {"projectCode", "P1001"}};
    QVERIFY(QCoro::waitFor(ApiService::post(QStringLiteral("/api/v1/phone/release"), released, _token)).success);
}

void TestSandboxControl::failedReleasesKeepTheNumbersRented_data()
{
    QTest::addColumn<int>("failures");
    QTest::addColumn<QStringList>("calls");   // "release A" or "blacklist B", in this order
    QTest::addColumn<QList<int>>("statuses"); // the HTTP status of each
    const QString releaseA = QStringLiteral("release A");
    QTest::newRow("one failure") << 1 << QStringList{releaseA, releaseA} << QList<int>{500, 200};
    QTest::newRow("two failures, then every release succeeds")
        << 2 << QStringList{releaseA, releaseA, releaseA, QStringLiteral("release B")}
        << QList<int>{500, 500, 200, 200};
    QTest::newRow("blacklists neither fail nor count")
        << 1 << QStringList{QStringLiteral("blacklist B"), releaseA, releaseA} << QList<int>{200, 500, 200};
    // Any release request fails, one that would be refused too.
    QTest::newRow("a number never rented fails as well")
        << 1 << QStringList{QStringLiteral("release unknown"), releaseA} << QList<int>{500, 200};
    QTest::newRow("none") << 0 << QStringList{releaseA} << QList<int>{200};
}

void TestSandboxControl::failedReleasesKeepTheNumbersRented()
{
    QFETCH(int, failures);
    QFETCH(QStringList, calls);
    QFETCH(QList<int>, statuses);
    // As `--fail-release N` sets it up.
    _sandbox.server().withState([failures](sandbox::SandboxState &state) { state.releasesToFail = failures; });
    const QMap<QString, QString> numbers{{QStringLiteral("A"), rent(QStringLiteral("P1001"))},
                                         {QStringLiteral("B"), rent(QStringLiteral("P1001"))},
                                         {QStringLiteral("unknown"), QStringLiteral("19900000000")}};
    QVERIFY(!numbers[QStringLiteral("A")].isEmpty() && !numbers[QStringLiteral("B")].isEmpty());

    for (qsizetype i = 0; i < calls.size(); ++i) {
        const QStringList call = calls[i].split(QLatin1Char(' '));
        const QString number = numbers[call[1]];
        const QString path = call[0] == QLatin1String("blacklist") ? QStringLiteral("/api/v1/phone/black")
                                                                   : QStringLiteral("/api/v1/phone/release");
        const Json body = {{"numbers", {number.toStdString()}}, {"projectCode", "P1001"}};
        const ApiResponse answer = QCoro::waitFor(ApiService::post(path, body, _token));
        const QByteArray where =
            calls[i].toUtf8() + " (call " + QByteArray::number(i + 1) + "): " + answer.toString().toUtf8();
        QVERIFY2(answer.statusCode == statuses[i], where.constData());
        QVERIFY2(answer.success == (statuses[i] == 200), where.constData());
        if (statuses[i] == 500) {
            // A server error in the sandbox's envelope; the number is still the user's.
            QCOMPARE((*answer.data)["code"].get<int>(), 500);
            QCOMPARE(answer.message, QStringLiteral("服务器内部错误"));
        }
        if (call[1] != QLatin1String("unknown"))
            QVERIFY2(holds(number, QStringLiteral("P1001")) == (statuses[i] == 500), where.constData());
    }
}

void TestSandboxControl::failedReleasesComeBackWithTheSeed()
{
    // A server started with failed releases (as the program with `--fail-release 1`) fails them
    // again after reset(); the fixture's, started without, fails none after reset().
    sandbox::ServerOptions options;
    options.seed.failedReleases = 1;
    sandbox::SandboxServer server(options);
    QVERIFY(server.start());
    const auto client = clientOf(server);
    const auto releaseStatuses = [&client](const std::string &token) {
        const httplib::Headers bearer{{"Authorization", "Bearer " + token}};
        const Json rented =
            answerOf(client->Get("/api/v1/phone/search?connectionUsed=false&projectCode=P1001", bearer));
        if (!rented.is_object() || !rented["data"].is_array() || rented["data"].empty())
            return QList<int>();
        const Json body = {{"numbers", {rented["data"][0]["number"]}}, {"projectCode", "P1001"}};
        QList<int> statuses;
        for (int i = 0; i < 2; ++i) {
            const httplib::Result result =
                client->Post("/api/v1/phone/release", bearer, body.dump(), "application/json");
            statuses << (result ? result->status : 0);
        }
        return statuses;
    };
    QCOMPARE(releaseStatuses(signInRaw(server, *client)), (QList<int>{500, 200}));
    server.reset();
    QCOMPARE(releaseStatuses(signInRaw(server, *client)), (QList<int>{500, 200}));

    _sandbox.server().withState([](sandbox::SandboxState &state) { state.releasesToFail = 3; });
    _sandbox.reset();
    _token = _sandbox.signIn();
    const QString number = rent(QStringLiteral("P1001"));
    QVERIFY(!number.isEmpty());
    const Json body = {{"numbers", {number.toStdString()}}, {"projectCode", "P1001"}};
    const ApiResponse released =
        QCoro::waitFor(ApiService::post(QStringLiteral("/api/v1/phone/release"), body, _token));
    QVERIFY2(released.success, qPrintable(released.toString()));
    QVERIFY(!holds(number, QStringLiteral("P1001")));
}

void TestSandboxControl::requestLogKeepsTheLatestRequests()
{
    // The limit is passed in when the server is constructed, so this test needs its own server
    // instead of the shared fixture.
    sandbox::ServerOptions options;
    options.recordedRequestLimit = 3;
    sandbox::SandboxServer server(options);
    QVERIFY(server.start());
    const auto client = clientOf(server);
    for (int i = 1; i <= 5; ++i)
        QVERIFY(client->Get("/api/v1/client/version?client=1&version=1.0." + std::to_string(i)));

    // The log runs from oldest to latest. Of 1.0.1 to 1.0.5 the first two have been pushed out, so
    // index 0 holds 1.0.3 and index 2 holds 1.0.5.
    const std::vector<sandbox::RecordedRequest> kept = server.requests();
    QCOMPARE(kept.size(), size_t(3));
    for (size_t i = 0; i < kept.size(); ++i)
        QCOMPARE(kept[i].query.at("version"), "1.0." + std::to_string(i + 3));
}

void TestSandboxControl::recordedBodiesAreCut_data()
{
    // The whole body for JSON, but only the file's content for a form, whose part headers and
    // boundaries come on top.
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("multipart");
    QTest::addColumn<bool>("cut");
    // Has to equal the recordedBodyLimit that recordedBodiesAreCut() sets, or the rows no longer
    // sit at the edge.
    const int limit = 1024;
    QTest::newRow("json body within the limit") << limit << false << false;
    QTest::newRow("json body over the limit") << limit + 1 << false << true;
    // Half the limit leaves room for the names and types of the parts, which count towards it too.
    QTest::newRow("form within the limit") << limit / 2 << true << false;
    QTest::newRow("form over the limit") << 64 * limit << true << true;
}

void TestSandboxControl::recordedBodiesAreCut()
{
    QFETCH(int, size);
    QFETCH(bool, multipart);
    QFETCH(bool, cut);
    sandbox::ServerOptions options;
    options.recordedBodyLimit = 1024;
    sandbox::SandboxServer server(options);
    QVERIFY(server.start());
    const auto client = clientOf(server);
    if (multipart) {
        const httplib::MultipartFormDataItems form{
            {"type", "1", "", ""}, {"file", std::string(size_t(size), 'p'), "proof.png", "application/octet-stream"}};
        QVERIFY(client->Post("/api/v1/public/uploadFile", form));
    } else {
        QVERIFY(client->Post("/api/v1/login", paddedObject(size_t(size)), "application/json"));
    }

    // The server is new and has received one request, so the last record is the one just sent.
    const sandbox::RecordedRequest recorded = server.requests().back();
    QCOMPARE(recorded.bodyCut, cut);
    // The record gives the size as received, even when less was kept. For a form it exceeds the
    // file's size because of the multipart framing.
    QVERIFY(recorded.bodySize >= size_t(size));
    // The limit covers everything kept of one request, so the raw body and all texts of the parts
    // are added up.
    size_t kept = recorded.body.size();
    for (const sandbox::FormPart &part : recorded.parts)
        kept += part.name.size() + part.fileName.size() + part.contentType.size() + part.content.size();
    QVERIFY(kept <= options.recordedBodyLimit);
    if (multipart) {
        // Cutting shortens a part's content but drops neither the part nor its file name.
        QCOMPARE(recorded.parts.size(), size_t(2));
        QCOMPARE(recorded.parts[1].fileName, std::string("proof.png"));
        QCOMPARE(recorded.parts[1].content.size() < size_t(size), cut);
    } else {
        QCOMPARE(recorded.json().is_object(), !cut); // a cut body is never half-decoded
    }
}

void TestSandboxControl::oversizedBodiesAreRefused_data()
{
    QTest::addColumn<QString>("kind"); // json, chunked or upload
    QTest::addColumn<qint64>("size");
    // The HTTP status, as opposed to the "code" inside the JSON answer: a login refused for its
    // captcha is status 200 with code 500.
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("code");
    const qint64 limit = qint64(sandbox::kMaxBodyBytes);
    const qint64 uploadLimit = qint64(sandbox::kMaxUploadBodyBytes);
    // Within its limit the login reads the body and refuses the unknown captcha ("code" 500).
    QTest::newRow("json body at the limit") << QStringLiteral("json") << limit << 200 << 500;
    QTest::newRow("json body a byte over") << QStringLiteral("json") << limit + 1 << 413 << 413;
    QTest::newRow("json body beyond every limit") << QStringLiteral("json") << 4 * uploadLimit << 413 << 413;
    // Without a declared length the server can notice the excess only while it reads the body.
    QTest::newRow("chunked json body over") << QStringLiteral("chunked") << limit + 1 << 413 << 413;
    // The image alone has this size and the multipart framing is added to it, so the upload limit
    // must lie somewhat above 5,242,880 bytes for this row to pass.
    QTest::newRow("image of 5,242,880 bytes") << QStringLiteral("upload") << qint64(5242880) << 200 << 200;
    QTest::newRow("image over the upload limit") << QStringLiteral("upload") << uploadLimit + 1 << 413 << 413;
}

void TestSandboxControl::oversizedBodiesAreRefused()
{
    QFETCH(QString, kind);
    QFETCH(qint64, size);
    QFETCH(int, status);
    QFETCH(int, code);
    // init() has already signed in, and the check below expects exactly one request on the path.
    _sandbox.server().clearRequests();
    const auto client = clientOf(_sandbox.server());
    const httplib::Headers token{{"Authorization", "Bearer " + _token.toStdString()}};
    const bool upload = kind == QLatin1String("upload");
    const std::string path = upload ? "/api/v1/public/uploadFile" : "/api/v1/login";
    const httplib::Result result = [&] {
        if (upload) {
            // The file starts with the eight-byte PNG signature and is filled up to exactly size
            // bytes, so size must be at least 8.
            const httplib::MultipartFormDataItems form{
                {"file", std::string("\x89PNG\r\n\x1A\n", 8) + std::string(size_t(size) - 8, 'p'), "shot.png",
                 "application/octet-stream"}};
            return client->Post(path, token, form);
        }
        const std::string body = paddedObject(size_t(size));
        if (kind == QLatin1String("json"))
            return client->Post(path, token, body, "application/json");
        // Sent in chunks, without a declared length.
        return client->Post(
            path, token,
            [&body](size_t offset, httplib::DataSink &sink) {
                // The offset is the number of bytes already written. A body of 150,000 bytes would
                // go out as 65,536, 65,536 and 18,928.
                const size_t piece = std::min<size_t>(64 * 1024, body.size() - offset);
                sink.write(body.data() + offset, piece);
                // done() ends the chunked body; without it httplib would go on asking for more
                // data after the last piece.
                if (offset + piece == body.size())
                    sink.done();
                return true;
            },
            "application/json");
    }();
    // A refusal must reach the client as an HTTP answer too; a connection broken off during
    // sending fails here.
    QVERIFY2(result, httplib::to_string(result.error()).c_str());
    QCOMPARE(result->status, status);
    QCOMPARE(answerOf(result)["code"].get<int>(), code);

    // The refused request is on record, without its body, and the same connection goes on working.
    const std::vector<sandbox::RecordedRequest> sent = _sandbox.server().requestsTo("POST", path);
    QCOMPARE(sent.size(), size_t(1));
    QCOMPARE(sent[0].refused, status == 413);
    QVERIFY(sent[0].bodySize >= size_t(size));
    QVERIFY(sent[0].body.size() <= 16 * 1024);
    const httplib::Result next = client->Get("/api/v1/captcha");
    QVERIFY(next);
    QCOMPARE(next->status, 200);
}

void TestSandboxControl::deepBodiesAreRefused_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("decoded");
    // The outer object counts as a level, so this is 255 arrays inside it and the deepest body
    // still accepted.
    QTest::newRow("256 levels") << QByteArray::fromStdString(nestedObject(256)) << true;
    QTest::newRow("257 levels") << QByteArray::fromStdString(nestedObject(257)) << false;
    QTest::newRow("20,000 levels") << QByteArray::fromStdString(nestedObject(20000)) << false;
    // Brackets inside a string are text and add no depth, however many there are.
    QTest::newRow("20,000 brackets in a string")
        << QByteArray::fromStdString(R"({"uuid":"x","text":")" + std::string(20000, '[') + R"("})") << true;
    // The string opens with an escaped quote and ends with an escaped backslash and another
    // escaped quote before the real closing one. A depth check that took an escaped quote for the
    // end of the string would count the 300 braces and refuse the body.
    QTest::newRow("escaped quotes keep the string open")
        << QByteArray::fromStdString(R"({"uuid":"x","text":"\")" + std::string(300, '{') + R"(\\\""})") << true;
}

void TestSandboxControl::deepBodiesAreRefused()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, decoded);
    const auto client = clientOf(_sandbox.server());
    const httplib::Result result = client->Post("/api/v1/login", body.toStdString(), "application/json");
    QVERIFY(result);
    const Json answer = answerOf(result);
    // A decoded body gets as far as the captcha check; a refused one is answered like any undecodable body.
    QCOMPARE(text(answer["msg"]), decoded ? QStringLiteral("验证码已失效") : QStringLiteral("请求参数格式错误"));
    QCOMPARE(answer["code"].get<int>(), decoded ? 500 : 400);

    // The record decodes the same way, and the sandbox is still up.
    const sandbox::RecordedRequest recorded = _sandbox.server().requestsTo("POST", "/api/v1/login").back();
    // A body can be accepted and still be cut in the record: the row with 20,000 brackets in a
    // string is longer than the 16 KiB that the shared sandbox keeps, so its record does not
    // decode.
    QCOMPARE(recorded.json().is_object(), decoded && !recorded.bodyCut);
    const httplib::Result next = client->Get("/api/v1/captcha");
    QVERIFY(next);
    QCOMPARE(next->status, 200);
}

void TestSandboxControl::handedOutAddressesIgnoreTheHostHeader_data()
{
    QTest::addColumn<QString>("publicUrl");
    QTest::addColumn<QString>("expectedBase"); // "" for the listening address
    QTest::addColumn<bool>("payment");         // else the update package
    const QString configured = QStringLiteral("https://sandbox.velmora.test:8443");
    QTest::newRow("payment page, listening address") << QString() << QString() << true;
    QTest::newRow("update package, listening address") << QString() << QString() << false;
    QTest::newRow("payment page, public address") << configured << configured << true;
    // The slash at the end must be dropped when paths are appended, or the address would contain
    // "8443//download".
    QTest::newRow("update package, public address with a slash")
        << configured + QLatin1Char('/') << configured << false;
}

void TestSandboxControl::handedOutAddressesIgnoreTheHostHeader()
{
    QFETCH(QString, publicUrl);
    QFETCH(QString, expectedBase);
    QFETCH(bool, payment);
    sandbox::ServerOptions options;
    options.publicUrl = publicUrl.toStdString();
    sandbox::SandboxServer server(options);
    QVERIFY(server.start());
    // Read after start(), when the server is listening and its address is settled.
    const std::string base = expectedBase.isEmpty() ? server.baseUrl() : expectedBase.toStdString();
    const auto client = clientOf(server);
    const std::string token = signInRaw(server, *client);
    QVERIFY(!token.empty());
    // httplib sends a Host header it is given in place of its own, so the request still goes to
    // the sandbox but names another host.
    const httplib::Headers forged{{"Host", "evil.example:9999"}, {"Authorization", "Bearer " + token}};

    std::string address;
    std::string expected;
    if (payment) {
        const Json answer =
            answerOf(client->Post("/api/v1/order/pay", forged, R"({"amount":100})", "application/json"));
        address = answer["data"]["payUrl"].get<std::string>();
        // The order id is taken from the same answer, so the comparison tests the base address and
        // the path around it.
        expected = base + "/pay/" + answer["data"]["orderId"].get<std::string>();
    } else {
        // The latest version must be above the 1.0.3 sent below for an update to be offered, and
        // it reappears in the package's file name.
        server.withState([](sandbox::SandboxState &state) { state.latestVersion = "9.9.9"; });
        const Json answer = answerOf(client->Get("/api/v1/client/version?client=1&version=1.0.3", forged));
        address = answer["data"]["download"].get<std::string>();
        expected = base + "/download/velmora-client-9.9.9.zip";
    }
    QCOMPARE(address, expected);
    // Confirms that the forged header really arrived; otherwise the address check would pass
    // without having tested anything.
    QCOMPARE(server.requests().back().header("Host"), std::string("evil.example:9999"));
}

// Provides a main() with a QCoreApplication, which gives waitFor() its event loop without needing
// a display.
QTEST_GUILESS_MAIN(TestSandboxControl)
#include "tst_sandbox_control.moc"
