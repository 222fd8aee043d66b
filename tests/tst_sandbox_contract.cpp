/*
 * Sends requests to a sandbox server held by a fixture and compares the JSON answers with shape
 * descriptions and exact values. Most go through ApiService by way of call() and its short forms;
 * http() and upload() bypass it for web pages, downloads and multipart forms. Before each test or
 * data row, init() resets the sandbox and signs in, so amounts such as the balance of 128.5 or the
 * 30 projects are the starting state. Tests also reach into the server with withState() to set
 * delays and versions or to read seeded data. Within a test the order of calls matters, because
 * renting, joining and paying change what later calls see.
 */
#include "services/api_service.h"
#include "services/user_api.h"
#include "support/sandbox_fixture.h"

#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <QUrl>

#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorotask.h>

#include <set>

// The sandbox answers every path of the platform in the envelope, with the members and JSON types
// that the client reads (it converts strictly, so a wrong type would break it).

namespace {

// A successful answer in the envelope {"code": 200, "msg", "data" (only when dataShape is given)}.
QString envelopeMismatch(const ApiResponse &response, const std::optional<Json> &dataShape)
{
    // Checked before the shape, so a failed call is reported with its whole response instead of a
    // missing member. The test for data also has to come before it is dereferenced.
    if (!response.success || !response.data || !response.data->is_object())
        return QStringLiteral("not a success: ") + response.toString();
    const Json &body = *response.data;
    // A shape is itself JSON: each member maps to the name of its type. "data" joins it only on
    // request, because actions such as release or join are checked for "code" and "msg" alone.
    Json shape = {{"code", "integer"}, {"msg", "string"}};
    if (dataShape)
        shape["data"] = *dataShape;
    return SandboxFixture::shapeMismatch(body, shape, QStringLiteral("answer"));
}

// The envelope's "msg" of a refusal (success false, "code" other than 200).
QString refusal(const ApiResponse &response)
{
    // An answer without "code" does not count as a refusal by the server. The bracketed text then
    // lands in the caller's comparison, with the response in it to explain the failure.
    if (response.success || !response.data || !response.data->is_object() || !response.data->contains("code"))
        return QStringLiteral("<no refusal: ") + response.toString() + QLatin1Char('>');
    return response.message;
}

// The one element in "list" describes the rows. This page has no "pageIndex" or "pageSize", unlike
// the connection and cost pages below; the paging test expects the same difference.
const Json kProjectPage = Json::parse(R"({"list": [{"id": "integer", "code": "string", "name": "string",
    "price": "number"}], "count": "integer"})");
const Json kPhoneList = Json::parse(R"([{"number": "string", "origin": "string", "operator": "string"}])");
const Json kCodeList = Json::parse(R"([{"id": "integer", "content": "string", "code": "string",
    "receiveTime": "string"}])");
const Json kDictList = Json::parse(R"([{"label": "string", "value": "string"}])");
// A bar separates permitted types: "lastUsedTime" may be a string or null, as may the deduction
// and lock times of the cost page.
const Json kConnectionPage = Json::parse(R"({"list": [{"id": "integer", "code": "string", "projectCode": "string",
    "price": "number", "operators": "string", "origins": "string", "segment": "string", "segmentType": "string",
    "contract": "string", "status": "integer", "type": "integer", "cardStatus": "string",
    "lastUsedTime": "string|null", "createdAt": "string", "updatedAt": "string", "createBy": "integer",
    "updateBy": "integer", "projectName": "string", "joined": "boolean"}],
    "count": "integer", "pageIndex": "integer", "pageSize": "integer"})");
const Json kJoinedPage = Json::parse(R"({"list": [{"projectCode": "string", "projectName": "string",
    "userId": "integer", "connectionCode": "string", "status": "integer", "createdAt": "string",
    "updatedAt": "string", "price": "number", "operators": "string", "origins": "string", "segment": "string",
    "segmentType": "string", "contract": "string"}], "count": "integer", "pageIndex": "integer",
    "pageSize": "integer"})");
const Json kCostPage = Json::parse(R"({"list": [{"id": "integer", "orderId": "string", "userId": "integer",
    "amount": "number", "type": "integer", "source": "string", "content": "string", "status": "integer",
    "deductionTime": "string|null", "projectCode": "string", "phoneNumber": "string", "lockTime": "string|null",
    "endType": "integer", "sessionStatus": "integer", "sessionContent": "string", "code": "string"}],
    "count": "integer", "pageIndex": "integer", "pageSize": "integer"})");
const Json kProfile = Json::parse(R"({"balance": "number", "maxLockNumber": "integer", "nickName": "string",
    "referralAmount": "number", "referralCode": "string", "roleId": "integer", "roleKey": "string",
    "userId": "integer", "userName": "string"})");
// This "code" sits inside "data" and tells how the versions compare (1 or 2 in the tests below).
// It is separate from the envelope's "code".
const Json kVersion = Json::parse(R"({"code": "integer", "version": "string", "download": "string"})");

// Compact text of a JSON value, for comparisons.
QString js(const Json &value)
{
    // Comparing dumped text lets QCOMPARE print both values on a mismatch and keeps the types
    // apart: the number 401 dumps as 401, the string as "401" with its quotes.
    return QString::fromStdString(value.dump());
}

QString text(const Json &value)
{
    // get() throws when the value is not a string, so this is for members whose type is already
    // checked or certain.
    return QString::fromStdString(value.get<std::string>());
}

// Bytes of the given size that start like a PNG image: the sandbox keeps only images.
QByteArray pngOfSize(int size)
{
    // The eight signature bytes come first and the filler after them, then the cut brings the
    // total to the exact size. For 2048 the buffer holds 2056 bytes before the cut. The upload
    // limit is tested to the byte, so the signature must not add to the size.
    QByteArray bytes = QByteArray::fromHex("89504e470d0a1a0a") + QByteArray(size, 'x');
    bytes.truncate(size);
    return bytes;
}

// What is kept of a plain HTTP reply, copied out so that it stays usable after the reply is gone.
struct HttpAnswer
{
    int status = 0;
    QByteArray contentType;
    QByteArray body;
};

} // namespace

// The fixture is a member and lives for the whole run, while its state and the token are renewed
// for each row.
class TestSandboxContract : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void readsAnswerWithTheMembersTheClientReads_data();
    void readsAnswerWithTheMembersTheClientReads();
    void pathsWithTokenRefuseWithoutOne_data();
    void pathsWithTokenRefuseWithoutOne();
    void pagesAreSlicesOfTheWholeList_data();
    void pagesAreSlicesOfTheWholeList();
    void projectSearchKeepsMatchingNames_data();
    void projectSearchKeepsMatchingNames();

    void numberSearchHonoursTheAdvancedOptions_data();
    void numberSearchHonoursTheAdvancedOptions();
    void smsArrivesOnALaterCodeQuery();
    void smsDelayCountsFromTheFirstQuery();
    void releaseAndBlacklistEndTheRental();

    void joinRefusalsAreToldApartByTheirWords_data();
    void joinRefusalsAreToldApartByTheirWords();
    void joinedConnectionsStartPauseAndLeave();

    void uploadKeepsImagesUpToFiveMegabytes_data();
    void uploadKeepsImagesUpToFiveMegabytes();
    void refundIsGrantedOncePerCode();

    void paymentOrderLeadsToAPaymentPage();
    void versionCheckComparesWithTheLatestVersion_data();
    void versionCheckComparesWithTheLatestVersion();

private:
    // Sends one request and blocks until it is answered. The default token is nullopt, which is
    // how a call without sign-in is made; the short forms below pass _token.
    ApiResponse call(const QString &method, const QString &path, const Json &body = Json::object(),
                     ApiService::Token token = std::nullopt);
    // Calls with the signed-in user's token.
    ApiResponse get(const QString &path) { return call(QStringLiteral("GET"), path, {}, _token); }
    ApiResponse post(const QString &path, const Json &body) { return call(QStringLiteral("POST"), path, body, _token); }
    ApiResponse put(const QString &path, const Json &body) { return call(QStringLiteral("PUT"), path, body, _token); }
    ApiResponse del(const QString &path, const Json &body)
    {
        return call(QStringLiteral("DELETE"), path, body, _token);
    }
    // Takes a full URL, such as one the server handed out, and returns the raw answer, because a
    // payment page or a package is no JSON envelope.
    HttpAnswer http(const QByteArray &method, const QString &url);
    Json upload(const QString &fileName, const QByteArray &bytes);
    // Rents a number of the project and returns it ("" when none came).
    QString rent(const QString &projectCode, const QString &query = {});
    // Asks for the SMS codes of one rented number. The query changes state: the first one for a
    // rental starts the wait for its message.
    ApiResponse queryCode(const QString &number, const QString &projectCode);

    SandboxFixture _sandbox;
    // Replaced by init() before each row, so a test must not keep it across rows.
    QString _token;
};

void TestSandboxContract::init()
{
    // Sign-in follows the reset so that the token belongs to the fresh state. QtTest calls init()
    // before each data row too, so a rental or payment from one row cannot disturb the next. If
    // the check below fails, the row's test body is skipped.
    _sandbox.reset();
    _token = _sandbox.signIn();
    QVERIFY(!_token.isEmpty());
}

ApiResponse TestSandboxContract::call(const QString &method, const QString &path, const Json &body,
                                      ApiService::Token token)
{
    // waitFor() runs an event loop until the coroutine ends, so network events are still handled
    // while the test reads as plain sequential code. The body is not used for GET.
    if (method == QLatin1String("GET"))
        return QCoro::waitFor(ApiService::get(path, token));
    if (method == QLatin1String("POST"))
        return QCoro::waitFor(ApiService::post(path, body, token));
    if (method == QLatin1String("PUT"))
        return QCoro::waitFor(ApiService::put(path, body, token));
    // What is left is taken as DELETE, so a misspelt method name would also end up here.
    return QCoro::waitFor(ApiService::deleteRequest(path, body, token));
}

HttpAnswer TestSandboxContract::http(const QByteArray &method, const QString &url)
{
    // The parameters are taken by value because a coroutine copies them into its own frame;
    // references could dangle while it is suspended. The network manager is a local in that frame
    // and so lives through the wait.
    auto task = [](QByteArray verb, QString address) -> QCoro::Task<HttpAnswer> {
        QNetworkAccessManager manager;
        QNetworkRequest request{QUrl(address)};
        // A POST goes as the payment page's form sends it.
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
        // Only POST carries the form body. Other verbs go out as custom requests without one.
        QNetworkReply *reply =
            verb == "POST" ? manager.post(request, QByteArray("pay=1")) : manager.sendCustomRequest(request, verb);
        co_await qCoro(reply).waitForFinished();
        HttpAnswer answer;
        // Without an HTTP status the attribute is invalid and toInt() gives 0, so a failed
        // connection shows up as a mismatch with 200. The values are copied before the reply is
        // disposed of.
        answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        answer.contentType = reply->rawHeader("Content-Type");
        answer.body = reply->readAll();
        reply->deleteLater();
        co_return answer;
    };
    return QCoro::waitFor(task(method, url));
}

// The multipart upload of the refund dialog: fields "type" and "since", and the file part "file".
Json TestSandboxContract::upload(const QString &fileName, const QByteArray &bytes)
{
    // By value for the same reason as in http(): the URL, token, name and content must outlast the
    // suspension.
    auto task = [](QString url, QString token, QString name, QByteArray content) -> QCoro::Task<Json> {
        auto *form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        // Both text fields carry the value 1 in each upload, so the outcome of a row does not
        // depend on them.
        for (const char *field : {"type", "since"}) {
            QHttpPart part;
            part.setHeader(QNetworkRequest::ContentDispositionHeader,
                           QStringLiteral("form-data; name=\"%1\"").arg(QLatin1String(field)));
            part.setBody("1");
            form->append(part);
        }
        QHttpPart file;
        // Set as raw bytes to fix the encoding of the name as UTF-8, since one of the rows uploads
        // a file with a Chinese name.
        file.setRawHeader("Content-Disposition",
                          QStringLiteral("form-data; name=\"file\"; filename=\"%1\"").arg(name).toUtf8());
        // The declared type is the same for each upload. Accepted and refused rows therefore
        // differ only in the file name and the size.
        file.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
        file.setBody(content);
        form->append(file);

        QNetworkAccessManager manager;
        QNetworkRequest request{QUrl(url + QStringLiteral("/api/v1/public/uploadFile"))};
        // This request does not pass through ApiService, so the token has to be attached here.
        request.setRawHeader("Authorization", (QStringLiteral("Bearer ") + token).toUtf8());
        request.setRawHeader("Accept", "*/*");
        QNetworkReply *reply = manager.post(request, form);
        // The form must exist until it has been sent. As a child of the reply it lives as long as
        // the reply and is deleted with it.
        form->setParent(reply);
        co_await qCoro(reply).waitForFinished();
        const QByteArray body = reply->readAll();
        reply->deleteLater();
        // The last argument turns parse exceptions off: text that is not JSON gives a discarded
        // value, which the is_object() check in the upload test rejects.
        co_return Json::parse(body.toStdString(), nullptr, false);
    };
    return QCoro::waitFor(task(_sandbox.baseUrl(), _token, fileName, bytes));
}

// Though a GET, the search rents: the price leaves the balance and the number is taken until it is
// released. Call it only where that side effect is wanted. The extra query is appended as it
// stands, so it has to start with "&" and be percent-encoded already.
QString TestSandboxContract::rent(const QString &projectCode, const QString &query)
{
    const ApiResponse response = get(QStringLiteral("/api/v1/phone/search?projectCode=") + projectCode +
                                     QStringLiteral("&connectionUsed=false") + query);
    // The conditions run from the outside in, so "data" is read only from a successful answer. A
    // refusal and an empty list both give "", and callers cannot tell them apart.
    if (!response.success || !response.data || !(*response.data)["data"].is_array() || (*response.data)["data"].empty())
        return {};
    return text((*response.data)["data"][0]["number"]);
}

ApiResponse TestSandboxContract::queryCode(const QString &number, const QString &projectCode)
{
    // The key is "Numbers" with a capital N here, while release and blacklist take "numbers"; JSON
    // keys are case-sensitive. The inner braces build an array with one element.
    return post(QStringLiteral("/api/v1/phone/code"),
                {{"Numbers", {number.toStdString()}}, {"projectCode", projectCode.toStdString()}});
}

void TestSandboxContract::readsAnswerWithTheMembersTheClientReads_data()
{
    // These rows cover the reading paths. The paths that change something have tests of their own
    // below, because their answers depend on earlier calls.
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("withToken");
    QTest::addColumn<QString>("shape");
    // The shape travels as text because a QString column needs no metatype for Json; the test
    // parses it back.
    const auto row = [](const char *name, const char *path, bool withToken, const Json &shape) {
        QTest::newRow(name) << QString::fromUtf8(path) << withToken << QString::fromStdString(shape.dump());
    };
    row("user", "/api/v1/user", true, kProfile);
    row("projects", "/api/v1/project?pageIndex=1&pageSize=10", true, kProjectPage);
    row("number search", "/api/v1/phone/search?projectCode=P1001&connectionUsed=false", true, kPhoneList);
    row("provinces", "/api/v1/dict-data/option-select?dictType=busi_province", true, kDictList);
    row("operators", "/api/v1/dict-data/option-select?dictType=busi_operator", true, kDictList);
    row("connections", "/api/v1/connection?pageIndex=1&pageSize=10", true, kConnectionPage);
    row("joined connections", "/api/v1/connection/user?pageIndex=1&pageSize=10", true, kJoinedPage);
    row("recharge records", "/api/v1/cost?pageIndex=1&pageSize=20&type=1", true, kCostPage);
    // The version check is the one row without a token: it has to answer before anybody has signed
    // in.
    row("version", "/api/v1/client/version?client=1&version=1.0.3", false, kVersion);
}

void TestSandboxContract::readsAnswerWithTheMembersTheClientReads()
{
    QFETCH(QString, path);
    QFETCH(bool, withToken);
    QFETCH(QString, shape);
    const ApiResponse response =
        call(QStringLiteral("GET"), path, Json::object(), withToken ? ApiService::Token(_token) : std::nullopt);
    const QString problem = envelopeMismatch(response, Json::parse(shape.toStdString()));
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void TestSandboxContract::pathsWithTokenRefuseWithoutOne_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("token");
    // Each of these 16 paths is tried with both tokens below, which makes 32 rows. The query
    // strings are complete, so the missing or unknown token is what is left to refuse.
    const std::pair<const char *, const char *> paths[] = {
        {"GET", "/api/v1/user"},
        {"GET", "/api/v1/project?pageIndex=1&pageSize=10"},
        {"GET", "/api/v1/phone/search?projectCode=P1001&connectionUsed=false"},
        {"POST", "/api/v1/phone/code"},
        {"POST", "/api/v1/phone/release"},
        {"POST", "/api/v1/phone/black"},
        {"GET", "/api/v1/dict-data/option-select?dictType=busi_province"},
        {"POST", "/api/v1/public/uploadFile"},
        {"POST", "/api/v1/balance/refund"},
        {"GET", "/api/v1/connection?pageIndex=1&pageSize=10"},
        {"POST", "/api/v1/connection/user"},
        {"GET", "/api/v1/connection/user?pageIndex=1&pageSize=10"},
        {"PUT", "/api/v1/connection/user"},
        {"DELETE", "/api/v1/connection/user"},
        {"POST", "/api/v1/order/pay"},
        {"GET", "/api/v1/cost?pageIndex=1&pageSize=20&type=1"},
    };
    for (const auto &[method, path] : paths) {
        // The empty text stands for no token and becomes nullopt in the test. The other is sent as
        // a token that no sign-in here returned.
        for (const char *token : {"", "sbx_unknown"}) {
            // The name drops the query but keeps the method, since /api/v1/connection/user appears
            // under four methods and the rows would otherwise share a name.
            const QByteArray name = QByteArray(method) + ' ' + QByteArray(path).split('?').first() +
                                    (*token ? " unknown token" : " no token");
            QTest::newRow(name.constData())
                << QString::fromLatin1(method) << QString::fromLatin1(path) << QString::fromLatin1(token);
        }
    }
}

void TestSandboxContract::pathsWithTokenRefuseWithoutOne()
{
    QFETCH(QString, method);
    QFETCH(QString, path);
    QFETCH(QString, token);
    const double balanceBefore = 128.5;
    // One body serves all the rows. An amount of 100 is accepted by /api/v1/order/pay when the
    // user is signed in, so there the refusal has to come from the token.
    const ApiResponse response =
        call(method, path, {{"amount", 100.0}}, token.isEmpty() ? std::nullopt : ApiService::Token(token));
    QVERIFY(!response.success);
    QVERIFY(response.data && response.data->is_object());
    // The 401 is looked for in the envelope, not in the HTTP status.
    QCOMPARE(js((*response.data)["code"]), js(Json(401)));
    // Nothing was done on the user's behalf.
    _sandbox.server().withState([&](sandbox::SandboxState &state) {
        // A fresh sandbox has this balance and two rentals. A search carried out in spite of the
        // refusal would show as a third rental or a lower balance. QCOMPARE returns from the
        // lambda only, but the failure is still recorded.
        QCOMPARE(state.userByName("demo")->balance, balanceBefore);
        QCOMPARE(state.rentals.size(), size_t(2));
    });
}

void TestSandboxContract::pagesAreSlicesOfTheWholeList_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("pageIndex");
    QTest::addColumn<int>("pageSize");
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("rows");
    // Whether the answer repeats "pageIndex" and "pageSize" next to the list.
    QTest::addColumn<bool>("positioned");
    // The paths end in "?" or "&" so that the paging parameters can be appended directly.
    QTest::newRow("projects first") << QStringLiteral("/api/v1/project?") << 1 << 10 << 30 << 10 << false;
    QTest::newRow("projects last") << QStringLiteral("/api/v1/project?") << 3 << 10 << 30 << 10 << false;
    // Page 4 of size 10 would start at row 30, just past the end: the list is empty, yet "count"
    // still has to be 30.
    QTest::newRow("projects beyond") << QStringLiteral("/api/v1/project?") << 4 << 10 << 30 << 0 << false;
    // Rows 20 to 24 are left for page 3, so 5 of 25. In the same way the rows below leave 11 - 10
    // = 1 and 24 - 20 = 4.
    QTest::newRow("connections last") << QStringLiteral("/api/v1/connection?") << 3 << 10 << 25 << 5 << true;
    QTest::newRow("joined second") << QStringLiteral("/api/v1/connection/user?") << 2 << 10 << 11 << 1 << true;
    QTest::newRow("recharges second") << QStringLiteral("/api/v1/cost?type=1&") << 2 << 20 << 24 << 4 << true;
}

void TestSandboxContract::pagesAreSlicesOfTheWholeList()
{
    QFETCH(QString, path);
    QFETCH(int, pageIndex);
    QFETCH(int, pageSize);
    QFETCH(int, total);
    QFETCH(int, rows);
    QFETCH(bool, positioned);
    // A page size of 100 exceeds the largest total in the table, 30, so one request brings the
    // whole list to cut the expected slice from.
    const ApiResponse whole = get(path + QStringLiteral("pageIndex=1&pageSize=100"));
    const ApiResponse page = get(path + QStringLiteral("pageIndex=%1&pageSize=%2").arg(pageIndex).arg(pageSize));
    QVERIFY(whole.success && page.success);
    const Json &all = (*whole.data)["data"]["list"];
    Json answer = (*page.data)["data"];
    QCOMPARE(int(all.size()), total);
    QCOMPARE(js(answer["count"]), js(Json(total)));
    // The start is capped at the end of the list, since moving an iterator beyond it is undefined.
    // For "joined second" it is (2 - 1) * 10 = 10, and one row follows.
    const auto from = all.begin() + std::min<qsizetype>(qsizetype(pageIndex - 1) * pageSize, total);
    // Built from an iterator range this is an array, so an empty range dumps as [] and matches an
    // empty list, not null.
    const Json expected(from, from + rows);
    QCOMPARE(QString::fromStdString(answer["list"].dump()), QString::fromStdString(expected.dump()));
    // This has to come before the reads below: operator[] on a non-const Json adds a missing
    // member, and contains() would then be true.
    QCOMPARE(answer.contains("pageIndex"), positioned);
    if (positioned) {
        QCOMPARE(js(answer["pageIndex"]), js(Json(pageIndex)));
        QCOMPARE(js(answer["pageSize"]), js(Json(pageSize)));
    }
}

void TestSandboxContract::projectSearchKeepsMatchingNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("prefix") << QStringLiteral("Nova")
                            << QStringList{QStringLiteral("Nova Chat"), QStringLiteral("Nova Pay")};
    // Lower case finds "Nova Chat" but must not bring "Nova Pay", so the part after the blank has
    // to count.
    QTest::newRow("with a blank, any case") << QStringLiteral("nova chat") << QStringList{QStringLiteral("Nova Chat")};
    QTest::newRow("chinese") << QStringLiteral("外卖") << QStringList{QStringLiteral("速达外卖")};
    // The blank belongs to the search text. If it were trimmed on the way, the two names of the
    // first row would come back.
    QTest::newRow("leading blank as typed") << QStringLiteral(" Nova") << QStringList{};
    QTest::newRow("nothing") << QStringLiteral("不存在的项目") << QStringList{};
}

void TestSandboxContract::projectSearchKeepsMatchingNames()
{
    QFETCH(QString, name);
    QFETCH(QStringList, expected);
    // Blanks and Chinese characters cannot stand in a query as they are; a blank becomes %20. The
    // encoded text is pure ASCII, so fromLatin1() loses nothing.
    const ApiResponse response = get(QStringLiteral("/api/v1/project?pageIndex=1&pageSize=10&name=") +
                                     QString::fromLatin1(QUrl::toPercentEncoding(name)));
    QVERIFY(response.success);
    const Json &page = (*response.data)["data"];
    QStringList names;
    for (const Json &project : page["list"])
        names << text(project["name"]);
    // The order of the names is compared as well as their presence.
    QCOMPARE(names, expected);
    // "count" is the number of matches, 2 for "Nova", not the 30 projects of the unfiltered list.
    QCOMPARE(js(page["count"]), js(Json(expected.size())));
}

void TestSandboxContract::numberSearchHonoursTheAdvancedOptions_data()
{
    QTest::addColumn<QString>("projectCode");
    QTest::addColumn<QString>("query");
    // An empty origin, operator or prefix list means that the row makes no demand on it, and the
    // test skips that check.
    QTest::addColumn<QString>("origin");
    QTest::addColumn<QString>("operatorCode");
    QTest::addColumn<QStringList>("prefixes");
    QTest::newRow("origin") << QStringLiteral("P1005") << QStringLiteral("&origin=44") << QStringLiteral("44")
                            << QString() << QStringList();
    QTest::newRow("operator") << QStringLiteral("P1005") << QStringLiteral("&operator=3") << QString()
                              << QStringLiteral("3") << QStringList();
    QTest::newRow("origin and operator") << QStringLiteral("P1005") << QStringLiteral("&origin=11&operator=2")
                                         << QStringLiteral("11") << QStringLiteral("2") << QStringList();
    // P1001 has a running connection of the demo user with the segment 138,139,150.
    QTest::newRow("connection codes") << QStringLiteral("P1001") << QStringLiteral("&connectionUsed=true") << QString()
                                      << QString()
                                      << QStringList{QStringLiteral("138"), QStringLiteral("139"),
                                                     QStringLiteral("150")};
}

void TestSandboxContract::numberSearchHonoursTheAdvancedOptions()
{
    QFETCH(QString, projectCode);
    QFETCH(QString, query);
    QFETCH(QString, origin);
    QFETCH(QString, operatorCode);
    QFETCH(QStringList, prefixes);
    // One number could fit the option by chance, so the search is repeated, and each round asks
    // for another number.
    for (int i = 0; i < 4; ++i) {
        // Sent directly instead of through rent(), which fixes connectionUsed=false, while one row
        // needs it to be true.
        const ApiResponse response = get(QStringLiteral("/api/v1/phone/search?projectCode=") + projectCode + query);
        const QString problem = envelopeMismatch(response, kPhoneList);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        const Json phone = (*response.data)["data"][0];
        if (!origin.isEmpty())
            QCOMPARE(text(phone["origin"]), origin);
        if (!operatorCode.isEmpty())
            QCOMPARE(text(phone["operator"]), operatorCode);
        // The first three digits of the number must be one of the connection's segments.
        if (!prefixes.isEmpty())
            QVERIFY2(prefixes.contains(text(phone["number"]).left(3)), qPrintable(text(phone["number"])));
    }
}

void TestSandboxContract::smsArrivesOnALaterCodeQuery()
{
    _sandbox.server().withState([](sandbox::SandboxState &state) { state.smsDelay = std::chrono::milliseconds(0); });
    const QString number = rent(QStringLiteral("P1001"));
    QVERIFY(!number.isEmpty());

    // Even with a delay of zero the first query returns an empty list: it starts the wait, and the
    // next one finds the message.
    const ApiResponse first = queryCode(number, QStringLiteral("P1001"));
    QVERIFY(first.success);
    QCOMPARE(js((*first.data)["data"]), js(Json::array()));

    const ApiResponse second = queryCode(number, QStringLiteral("P1001"));
    const QString problem = envelopeMismatch(second, kCodeList);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    const Json record = (*second.data)["data"][0];
    QCOMPARE(text(record["code"]).size(), 6);
    // The code also has to appear in the message text, so that both members tell the same story.
    QVERIFY(text(record["content"]).contains(text(record["code"])));

    // The record stays the same on later queries.
    const ApiResponse third = queryCode(number, QStringLiteral("P1001"));
    QCOMPARE(js((*third.data)["data"][0]), js(record));

    // A project that sends no SMS never delivers one.
    const QString silent = rent(QStringLiteral("P1030"));
    QVERIFY(!silent.isEmpty());
    // Three queries are one more than the project above needed for its message.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(js((*queryCode(silent, QStringLiteral("P1030")).data)["data"]), js(Json::array()));
}

void TestSandboxContract::smsDelayCountsFromTheFirstQuery()
{
    // An hour cannot pass during the test, so the message stays out until the delay is changed.
    _sandbox.server().withState([](sandbox::SandboxState &state) { state.smsDelay = std::chrono::hours(1); });
    const QString number = rent(QStringLiteral("P1003"));
    QVERIFY(!number.isEmpty());
    QCOMPARE(js((*queryCode(number, QStringLiteral("P1003")).data)["data"]), js(Json::array()));
    // With a delay of zero a second query was enough; here it must still be empty.
    QCOMPARE(js((*queryCode(number, QStringLiteral("P1003")).data)["data"]), js(Json::array()));
    // Shortening the delay makes the message of the same rental due at the next query. The delay
    // therefore has to be read at query time and not fixed when the wait began.
    _sandbox.server().withState([](sandbox::SandboxState &state) { state.smsDelay = std::chrono::milliseconds(0); });
    QCOMPARE((*queryCode(number, QStringLiteral("P1003")).data)["data"].size(), size_t(1));

    // A number that was not rented is refused in words, while a pending message gives an empty
    // list, so waiting and a wrong number stay distinct.
    const ApiResponse stranger = queryCode(QStringLiteral("13800000000"), QStringLiteral("P1003"));
    QVERIFY2(refusal(stranger).contains(QStringLiteral("不存在")), qPrintable(stranger.toString()));
}

void TestSandboxContract::releaseAndBlacklistEndTheRental()
{
    QString wanted;
    // The number is copied into a QString inside the callback, so nothing refers to the server's
    // state afterwards. Naming one number makes each later rent() tell whether exactly that number
    // is free.
    _sandbox.server().withState(
        [&](sandbox::SandboxState &state) { wanted = QString::fromStdString(state.numberPool.at(40).number); });
    // The list is separated by commas, and encoding turns the comma into %2C. The wanted number
    // comes second, so the entry before it must not stop the search.
    const QString numbers =
        QStringLiteral("&numbers=") + QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("111,") + wanted));

    // The specified number is handed out, at the project's price.
    QCOMPARE(rent(QStringLiteral("P1002"), numbers), wanted);
    const ApiResponse profile = get(QStringLiteral("/api/v1/user"));
    // P1002 costs 2.0, which leaves 126.5.
    QCOMPARE((*profile.data)["data"]["balance"].get<double>(), 128.5 - 2.0);
    // While rented it is nobody else's.
    QCOMPARE(rent(QStringLiteral("P1002"), numbers), QString());

    const Json body = {{"numbers", {wanted.toStdString()}}, {"projectCode", "P1002"}};
    ApiResponse released = post(QStringLiteral("/api/v1/phone/release"), body);
    QVERIFY2(envelopeMismatch(released, std::nullopt).isEmpty(), qPrintable(released.toString()));
    // Getting the number again proves the release. It also creates the rental that the blacklist
    // call below needs, so this line cannot be dropped.
    QCOMPARE(rent(QStringLiteral("P1002"), numbers), wanted);

    const ApiResponse blacklisted = post(QStringLiteral("/api/v1/phone/black"), body);
    QVERIFY2(envelopeMismatch(blacklisted, std::nullopt).isEmpty(), qPrintable(blacklisted.toString()));
    // After the release the number could be had again; after the blacklist it cannot for this
    // project.
    QCOMPARE(rent(QStringLiteral("P1002"), numbers), QString());
    // For another project it can still be had.
    QCOMPARE(rent(QStringLiteral("P1003"), numbers), wanted);

    // A number the user never rented is refused, and nothing of the request is done.
    const Json foreign = {{"numbers", {wanted.toStdString(), "13912345678"}}, {"projectCode", "P1003"}};
    QVERIFY(refusal(post(QStringLiteral("/api/v1/phone/release"), foreign)).contains(QStringLiteral("不存在")));
    // An empty result means that the wanted number is still rented. Had it been released before
    // the foreign one was noticed, it would be handed out here.
    QCOMPARE(rent(QStringLiteral("P1003"), numbers), QString());
}

void TestSandboxContract::joinRefusalsAreToldApartByTheirWords_data()
{
    QTest::addColumn<bool>("joinedAlready");
    QTest::addColumn<QString>("words");
    // Both cases are refusals, so the words in "msg" are what separates them.
    QTest::newRow("unknown code") << false << QStringLiteral("不存在");
    QTest::newRow("joined code") << true << QStringLiteral("已经加入");
}

void TestSandboxContract::joinRefusalsAreToldApartByTheirWords()
{
    QFETCH(bool, joinedAlready);
    QFETCH(QString, words);
    // This code must match no connection. The second row replaces it with one that the state
    // already lists as joined.
    std::string code = "DJ000000";
    if (joinedAlready)
        _sandbox.server().withState([&](sandbox::SandboxState &state) { code = state.joined.at(0).connectionCode; });
    const ApiResponse response = post(QStringLiteral("/api/v1/connection/user"), {{"connectionCodes", {code}}});
    QVERIFY2(refusal(response).contains(words), qPrintable(response.toString()));
}

void TestSandboxContract::joinedConnectionsStartPauseAndLeave()
{
    // 100 is more than the 25 offers and the 11 joined connections, so neither list is split into
    // pages.
    const QString offers = QStringLiteral("/api/v1/connection?pageIndex=1&pageSize=100");
    const QString joinedList = QStringLiteral("/api/v1/connection/user?pageIndex=1&pageSize=100");
    std::string code;
    ApiResponse listed = get(offers);
    // Takes the first offer that is not joined yet; once code is set, the empty() test keeps later
    // offers from replacing it.
    for (const Json &offer : (*listed.data)["data"]["list"])
        if (!offer["joined"].get<bool>() && code.empty())
            code = offer["code"].get<std::string>();
    QVERIFY(!code.empty());

    const ApiResponse joined = post(QStringLiteral("/api/v1/connection/user"), {{"connectionCodes", {code}}});
    QVERIFY2(envelopeMismatch(joined, std::nullopt).isEmpty(), qPrintable(joined.toString()));
    // Fetches the list anew on each call, so it shows the effect of the request just made. A
    // connection that is not in the list gives null, which the check after leaving relies on.
    const auto statusOf = [&]() -> Json {
        ApiResponse mine = get(joinedList);
        for (const Json &item : (*mine.data)["data"]["list"])
            if (item["connectionCode"] == code)
                return item["status"];
        return Json();
    };
    QCOMPARE(js(statusOf()), js(Json(1)));
    // The earlier answer is a snapshot from before the join, so the offers have to be read again
    // to see the flag change.
    listed = get(offers);
    for (const Json &offer : (*listed.data)["data"]["list"])
        if (offer["code"] == code)
            QCOMPARE(js(offer["joined"]), js(Json(true)));

    // A new connection starts with status 1, so 2 comes first; starting with 1 would show no
    // change. The status afterwards equals the action sent.
    for (int action : {2, 1}) {
        const ApiResponse toggled =
            put(QStringLiteral("/api/v1/connection/user"), {{"connectionCodes", {code}}, {"action", action}});
        QVERIFY2(envelopeMismatch(toggled, std::nullopt).isEmpty(), qPrintable(toggled.toString()));
        QCOMPARE(js(statusOf()), js(Json(action)));
    }
    // An action other than the two above must be refused.
    QVERIFY(!put(QStringLiteral("/api/v1/connection/user"), {{"connectionCodes", {code}}, {"action", 3}}).success);

    const ApiResponse left = del(QStringLiteral("/api/v1/connection/user"), {{"connectionCodes", {code}}});
    QVERIFY2(envelopeMismatch(left, std::nullopt).isEmpty(), qPrintable(left.toString()));
    QCOMPARE(js(statusOf()), js(Json()));
    // Leaving a second time is refused like an unknown code, since the connection is no longer in
    // the user's list.
    QVERIFY(refusal(del(QStringLiteral("/api/v1/connection/user"), {{"connectionCodes", {code}}}))
                .contains(QStringLiteral("不存在")));
}

void TestSandboxContract::uploadKeepsImagesUpToFiveMegabytes_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("accepted");
    // 5 * 1024 * 1024 is 5242880 bytes and still accepted; the third row sends 5242881 and is
    // refused.
    QTest::newRow("png at the limit") << QStringLiteral("shot.png") << 5 * 1024 * 1024 << true;
    QTest::newRow("jpeg") << QStringLiteral("收到的短信.JPEG") << 2048 << true;
    QTest::newRow("one byte too many") << QStringLiteral("shot.jpg") << 5 * 1024 * 1024 + 1 << false;
    // The content begins with the PNG signature in each row and the size is well within the limit,
    // so the file name alone has to cause this refusal.
    QTest::newRow("gif") << QStringLiteral("shot.gif") << 2048 << false;
}

void TestSandboxContract::uploadKeepsImagesUpToFiveMegabytes()
{
    QFETCH(QString, fileName);
    QFETCH(int, size);
    QFETCH(bool, accepted);
    Json answer = upload(fileName, pngOfSize(size));
    QVERIFY(answer.is_object());
    if (accepted) {
        const QString problem = SandboxFixture::shapeMismatch(
            answer, {{"code", "integer"}, {"msg", "string"}, {"data", {{"path", "string"}}}}, QStringLiteral("answer"));
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QCOMPARE(js(answer["code"]), js(Json(200)));
    } else {
        QVERIFY(answer["code"] != Json(200));
    }
}

void TestSandboxContract::refundIsGrantedOncePerCode()
{
    _sandbox.server().withState([](sandbox::SandboxState &state) { state.smsDelay = std::chrono::milliseconds(0); });
    const QString number = rent(QStringLiteral("P1004"));
    // The result is ignored: this query only starts the wait, and the one on the next line returns
    // the message.
    queryCode(number, QStringLiteral("P1004"));
    const Json record = (*queryCode(number, QStringLiteral("P1004")).data)["data"][0];
    Json uploaded = upload(QStringLiteral("proof.png"), pngOfSize(1024));
    // A refund names the SMS record by its "id", not the phone number, and lists the paths that
    // the upload returned.
    const Json body = {{"sessionId", record["id"]}, {"files", {uploaded["data"]["path"]}}};

    const ApiResponse granted = post(QStringLiteral("/api/v1/balance/refund"), body);
    // Here "data" is a bare string instead of an object, so the shape is just the type name.
    const QString problem = envelopeMismatch(granted, Json("string"));
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QVERIFY(text((*granted.data)["data"]).startsWith(QStringLiteral("RF")));

    // The identical body is sent again, so only the earlier grant can explain the refusal.
    const ApiResponse again = post(QStringLiteral("/api/v1/balance/refund"), body);
    QVERIFY2(refusal(again).contains(QStringLiteral("不可重复申请")), qPrintable(again.toString()));

    // The code refunded before the sandbox started is refused the same way; an unknown one otherwise.
    const ApiResponse seeded =
        post(QStringLiteral("/api/v1/balance/refund"), {{"sessionId", 880001}, {"files", {uploaded["data"]["path"]}}});
    QVERIFY(refusal(seeded).contains(QStringLiteral("不可重复申请")));
    const ApiResponse unknown =
        post(QStringLiteral("/api/v1/balance/refund"), {{"sessionId", 1}, {"files", {uploaded["data"]["path"]}}});
    QVERIFY(!refusal(unknown).contains(QStringLiteral("不可重复申请")));
    // refusal() gives its bracketed text for a success, which could also pass the check above; the
    // failure is therefore asserted separately.
    QVERIFY(!unknown.success);
}

void TestSandboxContract::paymentOrderLeadsToAPaymentPage()
{
    const ApiResponse order = post(QStringLiteral("/api/v1/order/pay"), {{"amount", 100.0}});
    const QString problem = envelopeMismatch(order, Json::parse(R"({"orderId": "string", "payUrl": "string"})"));
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    const QString orderId = text((*order.data)["data"]["orderId"]);
    const QString payUrl = text((*order.data)["data"]["payUrl"]);
    // The payment page lies on the sandbox itself, under the order's own number.
    QCOMPARE(payUrl, _sandbox.baseUrl() + QStringLiteral("/pay/") + orderId);

    // Opened without a token, the way a browser would follow the link.
    const HttpAnswer page = http("GET", payUrl);
    QCOMPARE(page.status, 200);
    QVERIFY(page.contentType.startsWith("text/html"));
    QVERIFY(page.body.contains(orderId.toUtf8()));

    // The new order heads the recharge records, not yet paid.
    const ApiResponse records = get(QStringLiteral("/api/v1/cost?pageIndex=1&pageSize=100&type=1"));
    const Json &list = (*records.data)["data"]["list"];
    QCOMPARE(text(list[0]["orderId"]), orderId);
    QCOMPARE(js(list[0]["status"]), js(Json(3)));
    QCOMPARE(list[0]["amount"].get<double>(), 100.0);
    // A set drops repeats, so this checks that the records, the new order included, show the
    // statuses 3 to 6 and no other.
    std::set<int> statuses;
    for (const Json &record : list)
        statuses.insert(record["status"].get<int>());
    QCOMPARE(statuses, (std::set<int>{3, 4, 5, 6}));

    // Paying on the page completes the order and tops up the balance.
    QCOMPARE(http("POST", payUrl + QStringLiteral("/confirm")).status, 200);
    // One row is enough, because the order still heads the list. Its status has gone from 3 to 4.
    const ApiResponse after = get(QStringLiteral("/api/v1/cost?pageIndex=1&pageSize=1&type=1"));
    QCOMPARE(js((*after.data)["data"]["list"][0]["status"]), js(Json(4)));
    // 128.5 + 100.0: the balance rises only now, after the confirmation.
    QCOMPARE((*get(QStringLiteral("/api/v1/user")).data)["data"]["balance"].get<double>(), 228.5);

    // The first two lie a cent below 10 and a cent above 10000. The third has an acceptable value
    // but is a string, which must not be converted.
    for (const Json &amount : {Json(9.99), Json(10000.01), Json("100")})
        QVERIFY(!post(QStringLiteral("/api/v1/order/pay"), {{"amount", amount}}).success);
}

void TestSandboxContract::versionCheckComparesWithTheLatestVersion_data()
{
    QTest::addColumn<QString>("latest");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<int>("code");
    QTest::newRow("up to date") << QStringLiteral("1.0.3") << QStringLiteral("1.0.3") << 1;
    QTest::newRow("newer exists") << QStringLiteral("1.0.4") << QStringLiteral("1.0.3") << 2;
    // Compared as text, "1.0.10" would sort before "1.0.9" and give 2. Part by part as numbers, 10
    // is greater than 9, so the asking client is not behind and gets 1.
    QTest::newRow("numeric parts") << QStringLiteral("1.0.9") << QStringLiteral("1.0.10") << 1;
}

void TestSandboxContract::versionCheckComparesWithTheLatestVersion()
{
    QFETCH(QString, latest);
    QFETCH(QString, asked);
    QFETCH(int, code);
    // Set before the request, so each row decides for itself which version counts as the latest.
    _sandbox.server().withState([&](sandbox::SandboxState &state) { state.latestVersion = latest.toStdString(); });
    const ApiResponse response =
        call(QStringLiteral("GET"), QStringLiteral("/api/v1/client/version?client=1&version=") + asked);
    const QString problem = envelopeMismatch(response, kVersion);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    const Json &data = (*response.data)["data"];
    QCOMPARE(js(data["code"]), js(Json(code)));
    // Only when a newer version exists are the announced version and the download followed up.
    if (code == 2) {
        QCOMPARE(text(data["version"]), latest);
        const HttpAnswer package = http("GET", text(data["download"]));
        QCOMPARE(package.status, 200);
        // ZIP archives begin with these two letters, so an error page sent with status 200 would
        // not pass.
        QVERIFY(package.body.startsWith("PK"));
    }
}

// Sets up a QCoreApplication without a GUI, which the event loops behind waitFor() need.
QTEST_GUILESS_MAIN(TestSandboxContract)
#include "tst_sandbox_contract.moc"
