/*
 * Sends requests through ApiService and UserApi to local servers, then checks the returned
 * response, the request the server recorded and the captured log. A typical case programs an
 * answer on the shared sandbox, waits for the coroutine with call() and inspects the result; cases
 * about timeouts, TLS and redirects start their own servers and point AppConfig at them. The base
 * address, the HTTP client and its timeouts are static state, so init() and cleanup() bring them
 * back around each case and data row. A log or console capture has to exist before the request it
 * observes.
 */
#include "services/api_service.h"
#include "services/user_api.h"
#include "support/log_capture.h"
#include "support/raw_server.h"
#include "support/sandbox_fixture.h"
#include "tls_certificate.h"
#include "utils/app_config.h"

#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <qcoro/qcorotask.h>

using namespace std::chrono_literals;

namespace {

// Runs an event loop until the coroutine finishes and hands back its result, so a case reads as
// straight-line code. Replies and timers need that loop to make progress. The task is moved
// because it cannot be copied.
template <typename T> T call(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

} // namespace

// Qt Test runs the private slots in declaration order, feeds a slot from its _data partner if
// there is one, and treats initTestCase, init and cleanup as hooks. A new case has to be declared
// here to run.
class TestApiService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void envelope_data();
    void envelope();
    void requestShape();
    void deleteCarriesJsonBody();
    void urlIsPercentEncoded();
    void loggingLeavesTokensOut();
    void loggedBodiesMaskTokens_data();
    void loggedBodiesMaskTokens();
    void hostileReplies_data();
    void hostileReplies();
    void unsupportedMethod();
    void plainHttpOnlyForLoopback_data();
    void plainHttpOnlyForLoopback();

    void refusedConnection();
    void connectionClosedWhileReceiving();
    void slowAnswerAfterSendingIsAwaited();
    void silentServerHitsIdleLimit();
    void tricklingAnswerIsNotCut();
    void stalledTlsHandshakeHitsOpenLimit();
    void untrustedCertificate();
    void tlsHandshakeFailure();
    void crossOriginRedirectKeepsTheToken();

private:
    // Built once and shared by the cases, so it has to be reset between them. There is no
    // cleanupTestCase(), so it lives as long as the test object.
    std::unique_ptr<SandboxFixture> _sandbox;
};

void TestApiService::initTestCase()
{
    _sandbox = std::make_unique<SandboxFixture>();
}

void TestApiService::init()
{
    // Cases count requests exactly and may leave AppConfig pointing elsewhere, so each one has to
    // start from the sandbox's address with an empty request record. For instance,
    // refusedConnection() leaves a closed port behind, and the case after it uses the sandbox
    // without setting an address.
    _sandbox->reset();
    // Pooled connections would carry one case's connection into the next.
    ApiService::httpClient()->clearConnectionCache();
    ApiService::setOpenTimeout(15s);
}

void TestApiService::cleanup()
{
    // The limits are restored here and not at the end of the cases that shorten them: a failed
    // QVERIFY or QCOMPARE leaves the case early, but cleanup() still runs. The idle limit is put
    // back only here.
    ApiService::setOpenTimeout(15s);
    ApiService::setIdleTimeout(60s);
}

// The rows pin what decides success: a "code" member if there is one, a "success" member if that
// is there instead, and the HTTP status only when both are missing. Expected data is the whole
// body, not its inner "data" member.
void TestApiService::envelope_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("success");
    QTest::addColumn<QString>("message");
    // Expected "data": the JSON text, "<none>" for absent, or "<raw>" for the body as text.
    QTest::addColumn<QString>("data");

    // An empty body is a failure even though 204 is a success status.
    QTest::newRow("empty 204") << 204 << QString() << false << QStringLiteral("服务器响应为空")
                               << QStringLiteral("<none>");
    // Valid JSON that is not an object fails, yet the parsed value is still handed on.
    QTest::newRow("empty array") << 200 << QStringLiteral("[]") << false << QStringLiteral("响应格式错误")
                                 << QStringLiteral("[]");
    QTest::newRow("number") << 200 << QStringLiteral("42") << false << QStringLiteral("响应格式错误")
                            << QStringLiteral("42");
    // With "b" ahead of "a", this row would fail if parsing sorted the members.
    QTest::newRow("code 200 without msg")
        << 200 << QStringLiteral(R"({"code":200,"data":{"b":1,"a":2}})") << true << QStringLiteral("请求成功")
        << QStringLiteral(R"({"code":200,"data":{"b":1,"a":2}})");
    // Only the number 200 means success. The text "200" fails, though its msg is still used.
    QTest::newRow("code as text") << 200 << QStringLiteral(R"({"code":"200","msg":"文本码"})") << false
                                  << QStringLiteral("文本码") << QStringLiteral(R"({"code":"200","msg":"文本码"})");
    QTest::newRow("code 401 with status 200")
        << 200 << QStringLiteral(R"({"code":401,"msg":"未登录"})") << false << QStringLiteral("未登录")
        << QStringLiteral(R"({"code":401,"msg":"未登录"})");
    // The body outranks the HTTP status: 500 with code 200 succeeds, just as 200 with code 401
    // fails in the row above.
    QTest::newRow("code 200 with status 500") << 500 << QStringLiteral(R"({"code":200,"msg":"好"})") << true
                                              << QStringLiteral("好") << QStringLiteral(R"({"code":200,"msg":"好"})");
    QTest::newRow("failure without msg") << 200 << QStringLiteral(R"({"code":500})") << false
                                         << QStringLiteral("请求失败") << QStringLiteral(R"({"code":500})");
    QTest::newRow("null msg") << 200 << QStringLiteral(R"({"code":200,"msg":null})") << true
                              << QStringLiteral("请求成功") << QStringLiteral(R"({"code":200,"msg":null})");
    // An empty msg is passed on as it is. The default text steps in only when msg is missing or
    // null.
    QTest::newRow("empty msg") << 200 << QStringLiteral(R"({"code":500,"msg":""})") << false << QString()
                               << QStringLiteral(R"({"code":500,"msg":""})");
    // A msg of the wrong type is reported like a parse error, so data falls back to the body as
    // text although the body is valid JSON.
    QTest::newRow("msg not a text") << 200 << QStringLiteral(R"({"code":200,"msg":5})") << false
                                    << QStringLiteral("JSON解析失败: ") << QStringLiteral("<raw>");
    // The default message stays 请求成功 even when the flag is false, so callers have to look at
    // success and not at the text.
    QTest::newRow("success false") << 200 << QStringLiteral(R"({"success":false})") << false
                                   << QStringLiteral("请求成功") << QStringLiteral(R"({"success":false})");
    QTest::newRow("success true") << 400 << QStringLiteral(R"({"success":true})") << true << QStringLiteral("请求成功")
                                  << QStringLiteral(R"({"success":true})");
    QTest::newRow("success as text") << 200 << QStringLiteral(R"({"success":"true"})") << false
                                     << QStringLiteral("请求成功") << QStringLiteral(R"({"success":"true"})");
    // With neither member the status decides, 201 for success and 404 in the next row for failure,
    // under the same neutral message.
    QTest::newRow("neither, 201") << 201 << QStringLiteral(R"({"id":7})") << true << QStringLiteral("请求完成")
                                  << QStringLiteral(R"({"id":7})");
    QTest::newRow("neither, 404") << 404 << QStringLiteral(R"({"id":7})") << false << QStringLiteral("请求完成")
                                  << QStringLiteral(R"({"id":7})");
    QTest::newRow("html error page") << 502 << QStringLiteral("<html><body>Bad Gateway</body></html>") << false
                                     << QStringLiteral("JSON解析失败: ") << QStringLiteral("<raw>");
}

void TestApiService::envelope()
{
    QFETCH(int, status);
    QFETCH(QString, body);
    QFETCH(bool, success);
    QFETCH(QString, message);
    QFETCH(QString, data);
    _sandbox->answer("GET", "/api/v1/user", status, body.toStdString());

    const ApiResponse response = call(ApiService::get(QStringLiteral("/api/v1/user"), QStringLiteral("t")));
    QCOMPARE(response.success, success);
    // An expected message ending in ": " is only a prefix. The detail after it is not pinned, but
    // it must not be empty.
    if (message.endsWith(QStringLiteral(": ")))
        QVERIFY2(response.message.startsWith(message) && response.message.size() > message.size(),
                 qPrintable(response.message));
    else
        QCOMPARE(response.message, message);
    QCOMPARE(response.statusCode, std::optional<int>(status));
    // dump() writes compact JSON, so the expected texts in the rows have no spaces between tokens.
    if (data == QStringLiteral("<none>"))
        QVERIFY(!response.data);
    else if (data == QStringLiteral("<raw>"))
        QVERIFY(response.data == std::optional<Json>(Json(body.toStdString())));
    else
        QCOMPARE(QString::fromStdString(response.data.value().dump()), data); // member order kept
}

// No answers are programmed and the responses are dropped: only the recorded requests matter here.
void TestApiService::requestShape()
{
    Json body = Json::object();
    body["username"] = "u";
    body["password"] = "p";
    body["code"] = "c";
    body["uuid"] = "i";
    call(ApiService::post(QStringLiteral("/api/v1/login"), body));
    call(ApiService::get(QStringLiteral("/api/v1/user"), QStringLiteral("tok")));

    const auto login = _sandbox->server().requestsTo("POST", "/api/v1/login");
    // Ends the case before login[0] could index an empty list.
    QCOMPARE(login.size(), size_t(1));
    // Members are sent in the order they were assigned. A sorted object would begin with "code".
    QCOMPARE(login[0].body, std::string(R"({"username":"u","password":"p","code":"c","uuid":"i"})"));
    QCOMPARE(login[0].header("Content-Type"), std::string("application/json; charset=UTF-8"));
    // The login call passed no token, so the header must be missing, which header() reports as an
    // empty string.
    QCOMPARE(login[0].header("Authorization"), std::string());
    QVERIFY(QString::fromStdString(login[0].header("User-Agent")).endsWith(QStringLiteral("-Desktop-Client/1.0.0")));

    const auto user = _sandbox->server().requestsTo("GET", "/api/v1/user");
    QCOMPARE(user.size(), size_t(1));
    // A GET has no body and its content type goes without the charset that POST and DELETE carry.
    QCOMPARE(user[0].header("Content-Type"), std::string("application/json"));
    QCOMPARE(user[0].header("Authorization"), std::string("Bearer tok"));
    QCOMPARE(user[0].body, std::string());
}

// The ids travel in the body of the DELETE, in the given order, with the same content type as a
// POST.
void TestApiService::deleteCarriesJsonBody()
{
    _sandbox->answer("DELETE", "/api/v1/connection/user", 200, R"({"code":200,"msg":"已退出"})");
    Json body = Json::object();
    body["ids"] = Json::array({3, 1});
    const ApiResponse response =
        call(ApiService::deleteRequest(QStringLiteral("/api/v1/connection/user"), body, QStringLiteral("tok")));
    QVERIFY(response.success);
    QCOMPARE(response.message, QStringLiteral("已退出"));
    const auto sent = _sandbox->server().requestsTo("DELETE", "/api/v1/connection/user");
    QCOMPARE(sent.size(), size_t(1));
    QCOMPARE(sent[0].body, std::string(R"({"ids":[3,1]})"));
    QCOMPARE(sent[0].header("Content-Type"), std::string("application/json; charset=UTF-8"));
}

void TestApiService::urlIsPercentEncoded()
{
    _sandbox->answer("GET", "/api/v1/project", 200, R"({"code":200})");
    ConsoleCapture console;
    call(ApiService::get(QStringLiteral("/api/v1/project?pageIndex=1&name=微信 登录"), QStringLiteral("t")));
    const auto sent = _sandbox->server().requestsTo("GET", "/api/v1/project");
    QCOMPARE(sent.size(), size_t(1));
    // target is the request as sent and query the decoded form. In UTF-8 微 is E5 BE AE, which
    // becomes %E5%BE%AE, and the space becomes %20 rather than a plus sign.
    QCOMPARE(sent[0].target, std::string("/api/v1/project?pageIndex=1&name=%E5%BE%AE%E4%BF%A1%20%E7%99%BB%E5%BD%95"));
    QCOMPARE(sent[0].query.at("name"), std::string("微信 登录"));
    // Comparing the whole list also proves that one request prints exactly one console line.
    QCOMPARE(console.lines(),
             QStringList{QStringLiteral("🚀 [REQUEST] GET ") + _sandbox->baseUrl() +
                         QStringLiteral("/api/v1/project?pageIndex=1&name=%E5%BE%AE%E4%BF%A1%20%E7%99%BB%E5%BD%95")});
}

// The password and the token share the text SECRET, so a single search over log and console covers
// both.
void TestApiService::loggingLeavesTokensOut()
{
    _sandbox->answer("POST", "/api/v1/login", 200, R"({"code":200,"msg":"操作成功","token":"SECRET-TOKEN-9"})");
    LogCapture log;
    ConsoleCapture console;
    const ApiResult<LoginData> response = call(UserApi::login(QStringLiteral("demo"), QStringLiteral("SECRET-PW"),
                                                              QStringLiteral("1234"), QStringLiteral("id")));
    QVERIFY(response.success);
    // Masking is for the logs only: the caller still receives the real token.
    QCOMPARE(response.record.value().token, QStringLiteral("SECRET-TOKEN-9"));
    QVERIFY(!response.logText.contains(QStringLiteral("SECRET")));
    // This time the token goes out as a bearer token, which the search below has to cover too.
    call(ApiService::get(QStringLiteral("/api/v1/user"), QStringLiteral("SECRET-TOKEN-9")));

    const QString all = log.lines().join(QLatin1Char('\n')) + console.lines().join(QLatin1Char('\n'));
    QVERIFY(!all.contains(QStringLiteral("SECRET")));
    QVERIFY(log.contains(QStringLiteral("[API] 请求: POST ") + _sandbox->baseUrl() + QStringLiteral("/api/v1/login")));
    // The prefix stops right after the "token" key: the key stays visible in the log, while the
    // text replacing its value is left open.
    QCOMPARE(log.startingWith(QStringLiteral("[API] 响应: 200 {\"code\":200,\"msg\":\"操作成功\",\"token\":")).size(),
             1);
    QVERIFY(log.contains(QStringLiteral("[LOGIN] 登录响应: 成功 - 操作成功")));
}

// The first two bodies are valid JSON with the token at different depths. The others do not parse,
// so masking cannot depend on a parsed document.
void TestApiService::loggedBodiesMaskTokens_data()
{
    QTest::addColumn<QString>("body");
    QTest::newRow("array of objects") << QStringLiteral(R"([{"token":"SECRET-A"},{"id":1}])");
    QTest::newRow("nested in data") << QStringLiteral(R"({"code":200,"data":{"user":{"token":"SECRET-B"}}})");
    QTest::newRow("not JSON") << QStringLiteral(R"(oops {"token": "SECRET-C", "x":1)");
    QTest::newRow("escaped quote in token") << QStringLiteral(R"(broken {"token":"SECRET-D"x" )");
    // The value has no quotes around it and must be masked all the same.
    QTest::newRow("token not a text") << QStringLiteral(R"(half {"token": SECRET-E, )");
}

// Whether the login succeeds is not checked, only that the token stays out of the log. The
// password here does not contain SECRET, so a hit can only come from the answer.
void TestApiService::loggedBodiesMaskTokens()
{
    QFETCH(QString, body);
    _sandbox->answer("POST", "/api/v1/login", 200, body.toStdString());
    LogCapture log;
    const ApiResult<LoginData> response = call(
        UserApi::login(QStringLiteral("demo"), QStringLiteral("pw1234"), QStringLiteral("1"), QStringLiteral("i")));
    const QString all = log.lines().join(QLatin1Char('\n'));
    QVERIFY2(!all.contains(QStringLiteral("SECRET")), qPrintable(all));
    QVERIFY(!response.logText.contains(QStringLiteral("SECRET")));
    // Shows that the answer was logged at all; with an empty log the search above would pass
    // without proving anything.
    QCOMPARE(log.startingWith(QStringLiteral("[API] 响应: 200 ")).size(), 1);
}

namespace {
// Wraps inner in depth arrays: nested(2, "1") gives [[1]], and without inner the innermost array
// is empty.
std::string nested(int depth, const std::string &inner = std::string())
{
    return std::string(size_t(depth), '[') + inner + std::string(size_t(depth), ']');
}

// An object of count members "m0" … whose values are 0 … .
std::string wide(int count)
{
    std::string text = "{";
    // The first member gets no comma: wide(2) gives {"m0":0,"m1":1} and wide(0) gives {}. The
    // names are all different, so no member replaces another.
    for (int i = 0; i < count; ++i)
        text += (i ? ",\"m" : "\"m") + std::to_string(i) + "\":" + std::to_string(i);
    return text + "}";
}
} // namespace

void TestApiService::hostileReplies_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("success");
    QTest::addColumn<QString>("messagePrefix");

    // A recursive parser without a depth limit could run out of stack on such a body; here it has
    // to end as an ordinary parse failure.
    QTest::newRow("20000 deep body") << QByteArray::fromStdString(nested(20000)) << false
                                     << QStringLiteral("JSON解析失败: ");
    QTest::newRow("20000 deep in data") << QByteArray::fromStdString(R"({"code":200,"data":)" + nested(20000) + "}")
                                        << false << QStringLiteral("JSON解析失败: ");
    // Brackets inside a string must not count towards the depth, or this harmless message would be
    // refused.
    QTest::newRow("deep inside a text is no nesting")
        << QByteArray::fromStdString(R"({"code":200,"msg":")" + std::string(20000, '[') + R"("})") << true
        << QString::fromStdString(std::string(20000, '['));
    // The outer object is a level too: kMaxJsonDepth - 1 arrays inside it make exactly
    // kMaxJsonDepth levels, which is still accepted. The next row adds one more and fails.
    QTest::newRow("just under the limit")
        << QByteArray::fromStdString(R"({"code":200,"data":)" + nested(kMaxJsonDepth - 1, "1") + "}") << true
        << QStringLiteral("请求成功");
    QTest::newRow("one past the limit") << QByteArray::fromStdString(R"({"code":200,"data":)" +
                                                                     nested(kMaxJsonDepth, "1") + "}")
                                        << false << QStringLiteral("JSON解析失败: ");
    // Width: each member of an object is checked against those before it while decoding.
    QTest::newRow("100000 members") << QByteArray::fromStdString(R"({"code":200,"data":)" + wide(100000) + "}")
                                    << false << QStringLiteral("JSON解析失败: JSON对象成员超过10000个");
    // Together with the next row this fixes the border: 10000 members pass, 10001 do not.
    QTest::newRow("10000 members") << QByteArray::fromStdString(R"({"code":200,"data":)" + wide(10000) + "}")
                                   << true << QStringLiteral("请求成功");
    QTest::newRow("10001 members") << QByteArray::fromStdString(R"({"code":200,"data":)" + wide(10001) + "}")
                                   << false << QStringLiteral("JSON解析失败: JSON对象成员超过10000个");
    // That is 12000 members in all, but the limit holds for each object by itself.
    QTest::newRow("two objects of 6000 count apart")
        << QByteArray::fromStdString(R"({"code":200,"data":[)" + wide(6000) + "," + wide(6000) + "]}") << true
        << QStringLiteral("请求成功");
    // Counting colons without regard to quotes would see 20000 members here.
    QTest::newRow("colons inside a text are no members")
        << QByteArray::fromStdString(R"({"code":200,"msg":")" + std::string(20000, ':') + R"("})") << true
        << QString::fromStdString(std::string(20000, ':'));
    // The body ends inside an open array, as a cut-off answer would.
    QTest::newRow("stops half-way") << QByteArray(R"({"code":200,"data":{"list":[1,2,)") << false
                                    << QStringLiteral("JSON解析失败: ");
}

void TestApiService::hostileReplies()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, success);
    QFETCH(QString, messagePrefix);
    _sandbox->answer("GET", "/api/v1/user", 200, body.toStdString());
    LogCapture log;
    const ApiResponse response = call(ApiService::get(QStringLiteral("/api/v1/user"), QStringLiteral("t")));
    QCOMPARE(response.success, success);
    // Some rows carry messages of 20000 characters, so the failure text is shortened.
    QVERIFY2(response.message.startsWith(messagePrefix), qPrintable(response.message.left(80)));
    QCOMPARE(response.statusCode, std::optional<int>(200));
    // Counted before getUserInfo() below sends a second request while the capture is still active.
    QCOMPARE(log.startingWith(QStringLiteral("[API] 响应: 200 ")).size(), 1);
    // The typed reading of the same answer survives it as well.
    const ApiResult<UserProfile> profile = call(UserApi::getUserInfo(QStringLiteral("t")));
    QCOMPARE(profile.success, success);
    // A failed answer must not yield a record; a successful one may come without it.
    QVERIFY(!profile.record || success);
}

// The method is refused before anything is sent, so there is no status code and the sandbox
// records no request. The name is given in lower case but reported as PATCH.
void TestApiService::unsupportedMethod()
{
    LogCapture log;
    const ApiResponse response =
        call(ApiService::_request(QStringLiteral("patch"), QStringLiteral("/api/v1/user"), {}, std::nullopt));
    QVERIFY(!response.success);
    QCOMPARE(response.message, QStringLiteral("请求失败: 不支持的HTTP方法: PATCH"));
    QVERIFY(!response.statusCode);
    QVERIFY(log.contains(QStringLiteral("[API] 请求异常: 不支持的HTTP方法: PATCH")));
    QVERIFY(_sandbox->server().requests().empty());
}

void TestApiService::plainHttpOnlyForLoopback_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("https anywhere") << QStringLiteral("https://api.example.com") << true;
    QTest::newRow("http loopback ip") << QStringLiteral("http://127.0.0.1:8787") << true;
    QTest::newRow("http localhost") << QStringLiteral("http://localhost:8787") << true;
    QTest::newRow("http ipv6 loopback") << QStringLiteral("http://[::1]:8787") << true;
    QTest::newRow("http remote") << QStringLiteral("http://api.example.com") << false;
    // A private network address is still not loopback, so plain HTTP is refused. The next row
    // shows that loopback alone does not help another scheme.
    QTest::newRow("http private range") << QStringLiteral("http://192.168.1.2") << false;
    QTest::newRow("other scheme") << QStringLiteral("ftp://127.0.0.1") << false;
}

void TestApiService::plainHttpOnlyForLoopback()
{
    QFETCH(QString, url);
    QFETCH(bool, allowed);
    QCOMPARE(AppConfig::isAllowedServerUrl(url), allowed);
    // The request path asks with the address it has already parsed.
    QCOMPARE(AppConfig::isAllowedServerUrl(QUrl(url)), allowed);
    // setApiBaseUrl() is called with the refused address, and the failure has to show when a
    // request is made. Allowed rows skip this step, since the first one would try to reach an
    // outside host.
    if (!allowed) {
        AppConfig::setApiBaseUrl(url);
        const ApiResponse response = call(ApiService::get(QStringLiteral("/api/v1/user"), QStringLiteral("t")));
        QVERIFY(!response.success);
        QVERIFY(response.message.startsWith(QStringLiteral("请求失败: ")));
    }
}

void TestApiService::refusedConnection()
{
    quint16 closedPort = 0;
    {
        // The server is only needed to obtain a port number. It is destroyed at the end of this
        // block, so nothing listens on that port when the request goes out.
        RawServer probe;
        closedPort = probe.serverPort();
    }
    AppConfig::setApiBaseUrl(QStringLiteral("http://127.0.0.1:") + QString::number(closedPort));
    LogCapture log;
    const ApiResponse response = call(ApiService::get(QStringLiteral("/api/v1/user")));
    QVERIFY(!response.success);
    QVERIFY2(response.message.startsWith(QStringLiteral("网络连接失败: ")), qPrintable(response.message));
    QVERIFY(!response.statusCode);
    QVERIFY(!response.data);
    QCOMPARE(log.startingWith(QStringLiteral("[API] 网络请求失败: ")).size(), 1);
}

// A connection that breaks after it was made is reported as 请求失败 and logged as 请求异常, unlike a
// refused one, which gives 网络连接失败. Neither has a status code.
void TestApiService::connectionClosedWhileReceiving()
{
    sandbox::Override cut;
    cut.closeConnection = true;
    _sandbox->server().setOverride("GET", "/api/v1/user", cut);
    LogCapture log;
    const ApiResponse response = call(ApiService::get(QStringLiteral("/api/v1/user")));
    QVERIFY(!response.success);
    QVERIFY2(response.message.startsWith(QStringLiteral("请求失败: ")), qPrintable(response.message));
    QVERIFY(!response.statusCode);
    QCOMPARE(log.startingWith(QStringLiteral("[API] 请求异常: ")).size(), 1);
}

// The answer takes 1200 ms, four times the open limit of 300 ms, and must still arrive: once the
// request is sent, only the idle limit applies.
void TestApiService::slowAnswerAfterSendingIsAwaited()
{
    ApiService::setOpenTimeout(300ms);
    sandbox::Override slow;
    slow.body = R"({"code":200,"msg":"慢"})";
    slow.delay = 1200ms;
    _sandbox->server().setOverride("GET", "/api/v1/user", slow);
    const ApiResponse response = call(ApiService::get(QStringLiteral("/api/v1/user")));
    QVERIFY(response.success);
    QCOMPARE(response.message, QStringLiteral("慢"));
}

void TestApiService::silentServerHitsIdleLimit()
{
    // Only the idle limit is shortened; the open limit keeps its 15 s, so it cannot be what ends
    // this request.
    ApiService::setIdleTimeout(300ms);
    RawServer silent; // accepts the request, never answers
    AppConfig::setApiBaseUrl(silent.baseUrl());
    LogCapture log;
    const ApiResponse response = call(ApiService::get(QStringLiteral("/api/v1/user")));
    QVERIFY(!response.success);
    QVERIFY2(response.message.startsWith(QStringLiteral("网络连接失败: ")), qPrintable(response.message));
    QVERIFY(!response.statusCode);
    QCOMPARE(log.startingWith(QStringLiteral("[API] 网络请求失败: ")).size(), 1);
    // Keeps the event loop running until the server has registered the request, which may come
    // slightly after the client gave up.
    QTRY_COMPARE(silent.received().size(), 1);
    QVERIFY(silent.received().constFirst().startsWith("GET /api/v1/user"));
}

void TestApiService::tricklingAnswerIsNotCut()
{
    // Each piece arrives well within the idle limit, the whole answer takes far longer than it.
    ApiService::setIdleTimeout(400ms);
    RawServer trickle;
    const QByteArray body = R"({"code":200,"msg":"一点一点地到达"})";
    // Content-Length counts bytes, not characters. The seven Chinese characters take 21 bytes in
    // UTF-8 and the JSON around them 21 more, so 42 is sent.
    trickle.setReply("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                     QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    trickle.setTrickle(60ms, 8);
    AppConfig::setApiBaseUrl(trickle.baseUrl());
    const ApiResponse response = call(ApiService::get(QStringLiteral("/api/v1/user")));
    QVERIFY2(response.success, qPrintable(response.message));
    QCOMPARE(response.message, QStringLiteral("一点一点地到达"));
}

// The TCP connection succeeds but TLS never completes, so the open limit has to cover the
// handshake as well. The message is 请求失败, not the 网络连接失败 of the idle limit.
void TestApiService::stalledTlsHandshakeHitsOpenLimit()
{
    ApiService::setOpenTimeout(400ms);
    RawServer silent; // accepts, never answers the ClientHello
    AppConfig::setApiBaseUrl(silent.baseUrl(QStringLiteral("https")));
    LogCapture log;
    const ApiResponse response = call(ApiService::get(QStringLiteral("/api/v1/user")));
    QVERIFY(!response.success);
    QVERIFY2(response.message.startsWith(QStringLiteral("请求失败: ")), qPrintable(response.message));
    QCOMPARE(log.startingWith(QStringLiteral("[API] 请求异常: ")).size(), 1);
    // What the server received is the ClientHello, which proves that the client got past
    // connecting.
    QCOMPARE(silent.received().size(), 1);
}

void TestApiService::untrustedCertificate()
{
    // Declared before the server, so the directory with the certificate is removed only after the
    // server is gone.
    QTemporaryDir dir;
    sandbox::ServerOptions options;
    // Creates the TLS settings that the next line fills in; dereferencing the empty optional would
    // be undefined behaviour. The server gets the options only afterwards.
    options.tls.emplace();
    QVERIFY(sandbox::generateSelfSignedCertificate(dir.path().toStdString(), *options.tls));
    sandbox::SandboxServer tlsServer(options);
    QVERIFY(tlsServer.start());
    AppConfig::setApiBaseUrl(QString::fromStdString(tlsServer.baseUrl()));

    LogCapture log;
    const ApiResponse response = call(ApiService::get(QStringLiteral("/api/v1/captcha")));
    QVERIFY(!response.success);
    QCOMPARE(response.message, QStringLiteral("SSL证书验证失败，请检查系统时间或网络设置"));
    QVERIFY(!response.statusCode);
    QCOMPARE(log.startingWith(QStringLiteral("[API] SSL证书验证失败: ")).size(), 1);
    // The client has to give up during the handshake, before any HTTP request reaches the server.
    QVERIFY(tlsServer.requests().empty());
}

void TestApiService::tlsHandshakeFailure()
{
    // The plain-HTTP sandbox answers the ClientHello with an HTTP error: the handshake breaks
    // without any certificate having been judged.
    QString url = _sandbox->baseUrl();
    // Only the scheme changes, so the client starts TLS on the sandbox's plain HTTP port. The
    // result must differ from the certificate message in untrustedCertificate().
    url.replace(QStringLiteral("http://"), QStringLiteral("https://"));
    AppConfig::setApiBaseUrl(url);
    LogCapture log;
    const ApiResponse response = call(ApiService::get(QStringLiteral("/api/v1/user")));
    QVERIFY(!response.success);
    QCOMPARE(response.message, QStringLiteral("SSL连接失败，请检查网络设置或联系管理员"));
    QCOMPARE(log.startingWith(QStringLiteral("[API] SSL握手失败: ")).size(), 1);
}

// Two servers on different ports count as different origins. The first answers with a redirect to
// the second, and the token may appear at the first only.
void TestApiService::crossOriginRedirectKeepsTheToken()
{
    RawServer elsewhere;
    elsewhere.setReply(QByteArrayLiteral("HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\n{\"code\":200}"));
    RawServer redirector;
    redirector.setReply("HTTP/1.1 302 Found\r\nLocation: " + elsewhere.baseUrl().toUtf8() +
                        "/api/v1/user\r\nContent-Length: 0\r\n\r\n");
    AppConfig::setApiBaseUrl(redirector.baseUrl());

    const ApiResponse response = call(ApiService::get(QStringLiteral("/api/v1/user"), QStringLiteral("SECRET-T")));
    QVERIFY(!response.success);
    QCOMPARE(redirector.received().size(), 1);
    QVERIFY(redirector.received().first().contains("Bearer SECRET-T"));
    // Looks at whatever reached the second server. The check also holds if nothing arrived there,
    // so it does not tell whether the redirect was followed.
    for (const QByteArray &request : elsewhere.received())
        QVERIFY(!request.contains("SECRET-T"));
}

// Provides a main() with a QCoreApplication, enough for networking and timers without a display.
// The .moc include below is needed because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestApiService)
#include "tst_api_service.moc"
