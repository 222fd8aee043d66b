/*
 * Exercises the upload and refund services over real HTTP, then the link opener and the file
 * dialog through their replaceable backends. The tests share one in-process sandbox server, reset
 * before each run, and write their input into a fresh temporary directory. The usual path is to
 * prepare an answer or a hand-made server, run the service coroutine to its end with call(), and
 * then check the returned result, the captured log and the recorded requests. Timeouts and
 * backends are settings of the whole process, so cleanup() puts them back after each run.
 */
#include "platform/file_picker.h"
#include "platform/url_launcher.h"
#include "services/api_service.h"
#include "services/file_upload_api.h"
#include "services/phone_api.h"
#include "services/refund_api.h"
#include "support/fake_openers.h"
#include "support/log_capture.h"
#include "support/raw_server.h"
#include "support/sandbox_fixture.h"
#include "utils/app_config.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <memory>

using namespace std::chrono_literals;

namespace {

// Overrides and recorded requests are both looked up by method and path, so the tests name the
// endpoints without a host.
const char kUploadPath[] = "/api/v1/public/uploadFile";
const char kRefundPath[] = "/api/v1/balance/refund";

// The sandbox judges an image by its first bytes and not by its file name, so content that must be
// accepted starts with one of these two.
const QByteArray kPngSignature = QByteArray::fromHex("89504e470d0a1a0a");
const QByteArray kJpegSignature = QByteArray::fromHex("ffd8ffe0");

// Image-like bytes: the signature, then every byte value (NUL, CR, LF and a boundary-like line
// included), so that a body that is re-encoded or cut anywhere shows.
QByteArray imageBytes(const QByteArray &signature, int size)
{
    // The boundary-like line is 21 bytes long, so with the 8-byte PNG signature the counting bytes
    // begin at offset 29. All 256 values therefore appear only from a size of 285 on; at size 100
    // the values 0 to 70 fit.
    QByteArray bytes = signature + "\r\n--boundary_.oOo._\r\n";
    // The loop runs on the current length and not on i, so it adds nothing when the prefix already
    // fills the requested size.
    for (int i = 0; bytes.size() < size; ++i)
        bytes.append(char(i % 256));
    // Matters for a size shorter than signature and marker together, where the prefix alone would
    // be too long.
    return bytes.left(size);
}

// Runs a nested event loop until the coroutine finishes and hands back its value. The sandbox, the
// hand-made servers and the network replies can make progress meanwhile, so a test reads like
// sequential code. The task is moved in because a QCoro task cannot be copied.
template <typename T> T call(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

} // namespace

// The refund path's services (image upload, refund application) against the in-process sandbox
// and hand-made servers, and the platform seams the refund dialog uses.
class TestFileUpload : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs initTestCase() once for the class, and init() and cleanup() around every data
    // row, not just around every test function.
    void initTestCase();
    void init();
    void cleanup();

    // Qt Test pairs a slot with its table by name: the slot ending in _data fills the rows, and
    // the slot without the suffix runs once for each row. Renaming one of the two breaks the pair.
    void uploadSendsTheFileAsAForm_data();
    void uploadSendsTheFileAsAForm();
    void uploadReadsTheAnswer_data();
    void uploadReadsTheAnswer();
    void uploadFailsWithoutAnAnswer_data();
    void uploadFailsWithoutAnAnswer();
    void unreadableFileSendsNothing_data();
    void unreadableFileSendsNothing();
    void plainHttpOnlyForLoopback();
    void crossOriginRedirectKeepsTheToken_data();
    void crossOriginRedirectKeepsTheToken();
    void silentServerHitsIdleLimit();
    void stalledTlsHandshakeHitsOpenLimit();
    void sandboxKeepsOnlyImages_data();
    void sandboxKeepsOnlyImages();

    void refundSendsSessionThenFiles_data();
    void refundSendsSessionThenFiles();
    void refundIsGrantedOncePerCode();

    void urlLauncherBackendReplacesThePlatform();
    void filePickerBackendReplacesTheDialog();
    void filePickerDialog_data();
    void filePickerDialog();

private:
    // A file of the temporary directory (subdirectories created), holding bytes.
    QString writeFile(const QString &relativePath, const QByteArray &bytes);

    // Created once in initTestCase() and only reset between runs, so whatever a test changes in it
    // must be undone by reset().
    std::unique_ptr<SandboxFixture> _sandbox;
    // Replaced for every run. Assigning the new directory destroys the old object, which removes
    // the files of the run before.
    std::unique_ptr<QTemporaryDir> _dir;
    // The bearer token of the current sign-in. Tests against hand-made servers pass a literal
    // token instead, which is easy to search for in the received bytes.
    QString _token;
};

void TestFileUpload::initTestCase()
{
    _sandbox = std::make_unique<SandboxFixture>();
}

// Runs before every data row. A failed check here keeps the row itself from running, so the tests
// can rely on a valid directory and a non-empty token.
void TestFileUpload::init()
{
    _sandbox->reset();
    // Drops kept-alive connections, so a run does not reuse a socket that an earlier test left
    // half closed or stalled.
    ApiService::httpClient()->clearConnectionCache();
    _dir = std::make_unique<QTemporaryDir>();
    QVERIFY(_dir->isValid());
    // Must follow reset(), because the token has to belong to the state the server holds now.
    _token = _sandbox->signIn();
    QVERIFY(!_token.isEmpty());
}

// Restores what single tests shorten or replace. Without it the 300 ms idle limit of one test
// would cut requests in later ones, and a backend would go on referring to local variables of a
// finished test.
void TestFileUpload::cleanup()
{
    ApiService::setOpenTimeout(15s);
    ApiService::setIdleTimeout(60s);
    UrlLauncher::setBackend({});
    FilePicker::setBackend({});
}

// Creates missing parent directories first, so a relative path such as "a/b/c.png" works as it
// stands. The file is closed when the function returns, so its content is on disk before the
// service opens it.
QString TestFileUpload::writeFile(const QString &relativePath, const QByteArray &bytes)
{
    const QString path = _dir->filePath(relativePath);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // QVERIFY contains a bare return and cannot be used in a function that returns a value, so a
    // failed or short write ends the whole run instead.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// Pairs a path on disk with the file name the server should see in the multipart header.
void TestFileUpload::uploadSendsTheFileAsAForm_data()
{
    QTest::addColumn<QString>("relativePath");
    QTest::addColumn<QString>("sentName"); // as the part's filename parameter arrives
    QTest::newRow("plain name") << QStringLiteral("proof.png") << QStringLiteral("proof.png");
    // Only the last path component is sent. Its space and Chinese characters arrive unchanged, so
    // escaping is limited to characters that would break the header.
    QTest::newRow("directories are left out")
        << QStringLiteral("截图/2024 12/短信 证据.png") << QStringLiteral("短信 证据.png");
    // A bare quote would end the quoted filename parameter early, so it travels as %22.
    QTest::newRow("quote") << QStringLiteral("a\"b.png") << QStringLiteral("a%22b.png");
    // CR and LF become %0D and %0A, which keeps the whole name inside one header line. Unescaped,
    // the text after the first line break would be read as a header of its own.
    QTest::newRow("line break and a header after it")
        << QStringLiteral("x\r\nX-Injected: 1\r\n\r\nevil.png")
        << QStringLiteral("x%0D%0AX-Injected: 1%0D%0A%0D%0Aevil.png");
}

// Uploads through the sandbox's own handler, with no prepared answer, and then inspects the
// request as the server parsed it: headers first, then the three form parts in order.
void TestFileUpload::uploadSendsTheFileAsAForm()
{
    QFETCH(QString, relativePath);
    QFETCH(QString, sentName);
#ifdef Q_OS_WIN
    // Windows file names hold neither quotes nor control characters: no such file can be picked.
    static const QRegularExpression forbidden(QStringLiteral("[\"<>|?*\\x01-\\x1f]"));
    if (QFileInfo(relativePath).fileName().contains(forbidden))
        QSKIP("no file of this name can exist on Windows");
#endif
    // With 6000 bytes the counting part wraps round 23 times, so every byte value occurs at many
    // offsets.
    const QByteArray bytes = imageBytes(kPngSignature, 6000);
    const QString path = writeFile(relativePath, bytes);

    const ApiResult<UploadedFileData> result = call(FileUploadApi::uploadFile(path, _token));
    QVERIFY2(result.success, qPrintable(result.message));
    QVERIFY(result.record && result.record->path);
    QVERIFY(result.record->path->startsWith(QStringLiteral("/profile/upload/")));

    // Exactly one request may arrive, so a silent retry would show here. The list is kept in a
    // local because the references below point into it.
    const auto sent = _sandbox->server().requestsTo("POST", kUploadPath);
    QCOMPARE(sent.size(), size_t(1));
    const sandbox::RecordedRequest &request = sent[0];
    QCOMPARE(request.header("Authorization"), "Bearer " + _token.toStdString());
    QCOMPARE(request.header("Accept"), std::string("*/*"));
    QCOMPARE(request.header("User-Agent"), ApiService::userAgent.toStdString());
    QVERIFY(QString::fromStdString(request.header("Content-Type")).startsWith(QStringLiteral("multipart/form-data")));
    // Checked before the parts, since comparing their content says little about a body that was
    // not recorded whole.
    QVERIFY(!request.bodyCut);

    // The parts are checked by index, so their order is fixed as well as their names: the two text
    // fields come before the file.
    QCOMPARE(request.parts.size(), size_t(3));
    QCOMPARE(request.parts[0].name, std::string("type"));
    QCOMPARE(request.parts[0].content, std::string("1"));
    QCOMPARE(request.parts[1].name, std::string("since"));
    QCOMPARE(request.parts[1].content, std::string("1"));
    const sandbox::FormPart &file = request.parts[2];
    QCOMPARE(file.name, std::string("file"));
    QCOMPARE(QString::fromStdString(file.fileName), sentName);
    // The type stays generic even for a name ending in .png; the client does not derive it from
    // the extension.
    QCOMPARE(file.contentType, std::string("application/octet-stream"));
    QVERIFY(file.content == bytes.toStdString());
}

// The rows follow the order in which an answer is judged. A bad HTTP status fails without regard
// to the body, then the body must be a JSON object, and then "code" must be the number 200. Only
// after that do "msg" and "data" shape the result.
void TestFileUpload::uploadReadsTheAnswer_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("success");
    QTest::addColumn<QString>("message"); // ending in ": ", a prefix
    QTest::addColumn<bool>("hasRecord");
    QTest::addColumn<QString>("path"); // "<none>" for a record without one

    QTest::newRow("path") << 200 << QStringLiteral(R"({"code":200,"msg":"上传成功","data":{"path":"/p/a.png"}})")
                          << true << QStringLiteral("上传成功") << true << QStringLiteral("/p/a.png");
    QTest::newRow("token in the answer")
        << 200 << QStringLiteral(R"({"code":200,"msg":"好","token":"SECRET-1","data":{"path":"/p/b.png"}})") << true
        << QStringLiteral("好") << true << QStringLiteral("/p/b.png");
    // An object without a path still yields a record, so callers have to test the path separately
    // from the record.
    QTest::newRow("data without path") << 200 << QStringLiteral(R"({"code":200,"msg":"上传成功","data":{}})") << true
                                       << QStringLiteral("上传成功") << true << QStringLiteral("<none>");
    // A path of the wrong type counts as no path and does not fail the upload. Without "msg" the
    // success text falls back to a fixed one.
    QTest::newRow("path not a text") << 200 << QStringLiteral(R"({"code":200,"data":{"path":7}})") << true
                                     << QStringLiteral("上传完成") << true << QStringLiteral("<none>");
    QTest::newRow("data not an object") << 200 << QStringLiteral(R"({"code":200,"data":[1]})") << true
                                        << QStringLiteral("上传完成") << true << QStringLiteral("<none>");
    // Null data and absent data give no record at all, unlike the empty object and the array
    // above.
    QTest::newRow("null data") << 200 << QStringLiteral(R"({"code":200,"msg":"好","data":null})") << true
                               << QStringLiteral("好") << false << QString();
    QTest::newRow("no msg, no data") << 200 << QStringLiteral(R"({"code":200})") << true
                                     << QStringLiteral("上传完成") << false << QString();
    QTest::newRow("refused") << 200 << QStringLiteral(R"({"code":500,"msg":"仅支持JPG、PNG格式的图片"})") << false
                             << QStringLiteral("仅支持JPG、PNG格式的图片") << false << QString();
    // The text "200" is not the number 200, so this is a refusal, but an orderly one that still
    // shows the server's own message.
    QTest::newRow("code as text") << 200 << QStringLiteral(R"({"code":"200","msg":"文本码"})") << false
                                  << QStringLiteral("文本码") << false << QString();
    // The body claims success, yet the HTTP status wins and the message names only the status.
    QTest::newRow("bad gateway") << 502 << QStringLiteral(R"({"code":200,"msg":"好"})") << false
                                 << QStringLiteral("上传失败: HTTP 502") << false << QString();
    QTest::newRow("not found page") << 404 << QStringLiteral("<html>404</html>") << false
                                    << QStringLiteral("上传失败: HTTP 404") << false << QString();
    // From here on the answers cannot be read as expected. They end with the exception prefix, and
    // the rest of the text depends on the parser, so just the prefix is listed.
    QTest::newRow("html page with 200") << 200 << QStringLiteral("<html>维护中</html>") << false
                                        << QStringLiteral("上传异常: ") << false << QString();
    QTest::newRow("cut off") << 200 << QStringLiteral(R"({"code":200,"data":{"pa)") << false
                             << QStringLiteral("上传异常: ") << false << QString();
    QTest::newRow("array") << 200 << QStringLiteral(R"([{"code":200}])") << false << QStringLiteral("上传异常: ")
                           << false << QString();
    // A wrongly typed message is an error although the code is 200, whereas a wrongly typed path
    // is tolerated.
    QTest::newRow("msg not a text") << 200 << QStringLiteral(R"({"code":200,"msg":5})") << false
                                    << QStringLiteral("上传异常: ") << false << QString();
}

// Serves one prepared answer and checks three things together: the result, the presence of record
// and path, and what reached the log.
void TestFileUpload::uploadReadsTheAnswer()
{
    QFETCH(int, status);
    QFETCH(QString, body);
    QFETCH(bool, success);
    QFETCH(QString, message);
    QFETCH(bool, hasRecord);
    QFETCH(QString, path);
    _sandbox->answer("POST", kUploadPath, status, body.toStdString());
    const QString file = writeFile(QStringLiteral("a.png"), imageBytes(kPngSignature, 100));

    // Has to exist before the upload starts, or the lines written during it would be missed.
    LogCapture log;
    const ApiResult<UploadedFileData> result = call(FileUploadApi::uploadFile(file, _token));
    QCOMPARE(result.success, success);
    // The trailing ": " marks a prefix row. "上传失败: HTTP 502" contains the same characters but does
    // not end in them, so it is compared whole. For a prefix row some reason must follow the
    // prefix.
    const bool exception = message.endsWith(QStringLiteral(": "));
    if (exception)
        QVERIFY2(result.message.startsWith(message) && result.message.size() > message.size(),
                 qPrintable(result.message));
    else
        QCOMPARE(result.message, message);
    QCOMPARE(bool(result.record), hasRecord);
    if (hasRecord)
        QCOMPARE(result.record->path.value_or(QStringLiteral("<none>")), path);

    // Every answer is logged whole (tokens masked); a broken one also as an error.
    const QStringList answered =
        log.startingWith(QStringLiteral("[FILE_UPLOAD] 文件上传响应: ") + QString::number(status) + QStringLiteral(" - "));
    QCOMPARE(answered.size(), 1);
    // A refusal or a bad HTTP status is an orderly answer and writes no error line; only the
    // prefix rows do.
    QCOMPARE(log.startingWith(QStringLiteral("[FILE_UPLOAD] 文件上传异常: ")).size(), exception ? 1 : 0);
    const QString all = log.lines().join(QLatin1Char('\n'));
    QVERIFY2(!all.contains(QStringLiteral("SECRET")) && !all.contains(_token), qPrintable(all));
    // A body holding a token is logged with the token masked, so it cannot be compared word for
    // word. All other bodies must appear unshortened at the end of the line.
    if (!body.contains(QStringLiteral("token")))
        QVERIFY2(answered.first().endsWith(body), qPrintable(answered.first()));
}

void TestFileUpload::uploadFailsWithoutAnAnswer_data()
{
    QTest::addColumn<bool>("refused"); // nobody listening; otherwise cut off after the headers
    QTest::newRow("connection refused") << true;
    QTest::newRow("connection closed while answering") << false;
}

// Covers the two ways to get no usable answer: the connection is never made, or it breaks while
// the answer is on its way. Both must end in a failed result with a reason, not in an exception
// that leaves the coroutine.
void TestFileUpload::uploadFailsWithoutAnAnswer()
{
    QFETCH(bool, refused);
    if (refused) {
        quint16 closedPort = 0;
        {
            // The server is created just to be given a port. It is destroyed at the end of this
            // block, so nobody listens there when the upload connects.
            RawServer probe;
            closedPort = probe.serverPort();
        }
        AppConfig::setApiBaseUrl(QStringLiteral("http://127.0.0.1:") + QString::number(closedPort));
    } else {
        sandbox::Override cut;
        cut.closeConnection = true;
        _sandbox->server().setOverride("POST", kUploadPath, cut);
    }
    const QString file = writeFile(QStringLiteral("a.png"), imageBytes(kPngSignature, 100));

    LogCapture log;
    const ApiResult<UploadedFileData> result = call(FileUploadApi::uploadFile(file, _token));
    QVERIFY(!result.success);
    // The prefix is six characters long, so a longer message proves that a reason was added.
    QVERIFY2(result.message.startsWith(QStringLiteral("上传异常: ")) && result.message.size() > 6,
             qPrintable(result.message));
    QVERIFY(!result.record);
    // No status is reported even when the headers had already arrived, because the exchange as a
    // whole failed.
    QVERIFY(!result.statusCode);
    const QStringList errors = log.startingWith(QStringLiteral("[FILE_UPLOAD] 文件上传异常: "));
    QCOMPARE(errors.size(), 1);
    // Cuts the log line after its first ": " and the message after its prefix, so both must give
    // the same reason.
    QCOMPARE(errors.first().mid(errors.first().indexOf(QStringLiteral(": ")) + 2),
             result.message.mid(QStringLiteral("上传异常: ").size()));
}

// A directory exists but cannot be opened as a file, so testing for existence alone would let the
// second row through.
void TestFileUpload::unreadableFileSendsNothing_data()
{
    QTest::addColumn<QString>("relativePath");
    QTest::addColumn<bool>("directory");
    QTest::newRow("missing") << QStringLiteral("gone.png") << false;
    QTest::newRow("a directory") << QStringLiteral("folder.png") << true;
}

// Reading fails on the client side, so the message must name the path and the server must never
// hear of the attempt.
void TestFileUpload::unreadableFileSendsNothing()
{
    QFETCH(QString, relativePath);
    QFETCH(bool, directory);
    const QString path = _dir->filePath(relativePath);
    if (directory)
        QVERIFY(QDir().mkpath(path));

    LogCapture log;
    const ApiResult<UploadedFileData> result = call(FileUploadApi::uploadFile(path, _token));
    QVERIFY(!result.success);
    QVERIFY2(result.message.startsWith(QStringLiteral("上传异常: ")) && result.message.contains(path),
             qPrintable(result.message));
    QCOMPARE(log.startingWith(QStringLiteral("[FILE_UPLOAD] 文件上传异常: ")).size(), 1);
    QVERIFY(_sandbox->server().requestsTo("POST", kUploadPath).empty());
}

void TestFileUpload::plainHttpOnlyForLoopback()
{
    // Were it sent, the request would go nowhere and end with a connection error instead.
    AppConfig::setApiBaseUrl(QStringLiteral("http://192.0.2.1"));
    const QString file = writeFile(QStringLiteral("a.png"), imageBytes(kPngSignature, 100));
    LogCapture log;
    const ApiResult<UploadedFileData> result = call(FileUploadApi::uploadFile(file, QStringLiteral("SECRET-T")));
    QVERIFY(!result.success);
    // The whole text is compared, including the full address, so that no network error can pass
    // for the refusal. Plain HTTP to loopback stays allowed, and the other tests here depend on
    // that.
    QCOMPARE(result.message,
             QStringLiteral("上传异常: 拒绝连接非HTTPS地址: http://192.0.2.1/api/v1/public/uploadFile"));
    QCOMPARE(log.startingWith(QStringLiteral("[FILE_UPLOAD] 文件上传异常: 拒绝连接非HTTPS地址: ")).size(), 1);
}

// By the HTTP standard 307 and 308 repeat the method and the body at the new place, while clients
// commonly turn a POST into a GET after 302. The token must stay behind in all three cases.
void TestFileUpload::crossOriginRedirectKeepsTheToken_data()
{
    QTest::addColumn<QByteArray>("statusLine");
    QTest::newRow("302") << QByteArray("HTTP/1.1 302 Found");
    QTest::newRow("307 keeps the body") << QByteArray("HTTP/1.1 307 Temporary Redirect");
    QTest::newRow("308 keeps the body") << QByteArray("HTTP/1.1 308 Permanent Redirect");
}

// The two servers listen on different ports and so are different origins. The first one is meant
// to see the token; the second must not, in no header and no body.
void TestFileUpload::crossOriginRedirectKeepsTheToken()
{
    QFETCH(QByteArray, statusLine);
    RawServer elsewhere;
    elsewhere.setReply(QByteArrayLiteral("HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\n{\"code\":200}"));
    RawServer redirector;
    redirector.setReply(statusLine + "\r\nLocation: " + elsewhere.baseUrl().toUtf8() +
                        "/api/v1/public/uploadFile\r\nContent-Length: 0\r\n\r\n");
    AppConfig::setApiBaseUrl(redirector.baseUrl());
    const QString file = writeFile(QStringLiteral("a.png"), imageBytes(kPngSignature, 100));

    const ApiResult<UploadedFileData> result = call(FileUploadApi::uploadFile(file, QStringLiteral("SECRET-T")));
    QVERIFY(!result.success);
    QCOMPARE(redirector.received().size(), 1);
    // Shows that the token was really sent to the first server; otherwise its absence elsewhere
    // would prove nothing.
    QVERIFY(redirector.received().first().contains("Bearer SECRET-T"));
    for (const QByteArray &request : elsewhere.received())
        QVERIFY(!request.contains("SECRET-T"));
}

// The server takes the connection and the data but stays silent, so the upload can end only
// through the idle limit, here 300 ms instead of 60 s.
void TestFileUpload::silentServerHitsIdleLimit()
{
    ApiService::setIdleTimeout(300ms);
    RawServer silent; // takes the whole upload, never answers
    AppConfig::setApiBaseUrl(silent.baseUrl());
    // Far larger than any single read: the body arrives in pieces, read from disk as it goes.
    const QByteArray bytes = imageBytes(kJpegSignature, 3 * 1024 * 1024 + 17);
    const QString file = writeFile(QStringLiteral("big.jpg"), bytes);

    LogCapture log;
    const ApiResult<UploadedFileData> result = call(FileUploadApi::uploadFile(file, _token));
    QVERIFY(!result.success);
    QVERIFY2(result.message.startsWith(QStringLiteral("上传异常: ")) &&
                 result.message.contains(QStringLiteral("没有任何响应")),
             qPrintable(result.message));
    QCOMPARE(log.startingWith(QStringLiteral("[FILE_UPLOAD] 文件上传异常: ")).size(), 1);
    // The server's record may be completed by events that run after the client gave up, so it is
    // waited for.
    QTRY_COMPARE(silent.received().size(), 1);
    const QByteArray received = silent.received().constFirst();
    QVERIFY(received.startsWith("POST /api/v1/public/uploadFile"));
    // The content must appear in one unbroken run, which shows that the pieces were joined in
    // order. The odd size, 3145745 bytes, is no multiple of a power-of-two block, so the last
    // piece is a partial one.
    QVERIFY(received.contains(bytes));
}

// The connection is accepted at TCP level, but the handshake never completes. The open limit of
// 400 ms must end it, and the message differs from the one for an idle connection.
void TestFileUpload::stalledTlsHandshakeHitsOpenLimit()
{
    ApiService::setOpenTimeout(400ms);
    RawServer silent; // accepts, never answers the ClientHello
    AppConfig::setApiBaseUrl(silent.baseUrl(QStringLiteral("https")));
    const QString file = writeFile(QStringLiteral("a.png"), imageBytes(kPngSignature, 100));

    LogCapture log;
    const ApiResult<UploadedFileData> result = call(FileUploadApi::uploadFile(file, _token));
    QVERIFY(!result.success);
    QVERIFY2(result.message.startsWith(QStringLiteral("上传异常: 连接服务器超时")), qPrintable(result.message));
    QCOMPARE(log.startingWith(QStringLiteral("[FILE_UPLOAD] 文件上传异常: ")).size(), 1);
    // One entry means one attempt: the client does not connect again after the timeout.
    QCOMPARE(silent.received().size(), 1);
}

void TestFileUpload::sandboxKeepsOnlyImages_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("png") << QStringLiteral("a.png") << imageBytes(kPngSignature, 64) << true;
    QTest::newRow("jpeg named .png") << QStringLiteral("a.png") << imageBytes(kJpegSignature, 64) << true;
    QTest::newRow("text named .png") << QStringLiteral("a.png") << QByteArray("not an image at all") << false;
    QTest::newRow("text named .jpg") << QStringLiteral("a.jpg") << QByteArray("GIF89a, really") << false;
    QTest::newRow("half a png signature") << QStringLiteral("a.png") << kPngSignature.left(5) << false;
    // An empty file is readable, so it is sent and refused by the server, unlike the missing file
    // above.
    QTest::newRow("empty") << QStringLiteral("a.jpeg") << QByteArray() << false;
}

void TestFileUpload::sandboxKeepsOnlyImages()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, accepted);
    const ApiResult<UploadedFileData> result = call(FileUploadApi::uploadFile(writeFile(fileName, bytes), _token));
    QCOMPARE(result.success, accepted);
    if (!accepted) {
        // The text comes without the "上传异常: " prefix, so it is the server's own refusal and not a
        // failure in the client.
        QCOMPARE(result.message, QStringLiteral("文件内容不是JPG或PNG图片"));
        QVERIFY(!result.record);
    }
}

// The third column is the raw answer; the fourth is the voucher as text, whichever JSON type
// carried it.
void TestFileUpload::refundSendsSessionThenFiles_data()
{
    QTest::addColumn<qint64>("sessionId");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("voucher"); // "<none>" for none

    // Beyond 2^53: a trip through a double would change it.
    QTest::newRow("voucher as text") << qint64(9007199254740993) << QStringList{QStringLiteral("/p/a.png"), QStringLiteral("/p/b.png")}
                                     << QStringLiteral(R"({"code":200,"msg":"退款申请已提交","data":"RF20250101000007"})")
                                     << QStringLiteral("RF20250101000007");
    // A voucher sent as the number 20250101 must reach the caller as the text "20250101".
    QTest::newRow("voucher as number") << qint64(42) << QStringList{QStringLiteral("/p/中文.png")}
                                       << QStringLiteral(R"({"code":200,"msg":"退款申请已提交","data":20250101})")
                                       << QStringLiteral("20250101");
    // No files must still send an empty array, "files":[], and not leave the key out.
    QTest::newRow("no voucher") << qint64(1) << QStringList{}
                                << QStringLiteral(R"({"code":200,"msg":"退款申请已提交","data":null})")
                                << QStringLiteral("<none>");
}

// Checks the request as raw text, because parsing it would hide the order of the keys and the way
// the session number is written.
void TestFileUpload::refundSendsSessionThenFiles()
{
    QFETCH(qint64, sessionId);
    QFETCH(QStringList, files);
    QFETCH(QString, answer);
    QFETCH(QString, voucher);
    _sandbox->answer("POST", kRefundPath, 200, answer.toStdString());

    LogCapture log;
    const ApiResult<RefundData> result = call(RefundApi::applyRefund(files, sessionId, _token));
    QVERIFY(result.success);
    QCOMPARE(result.message, QStringLiteral("退款申请已提交"));
    // Null data still gives a record here, just without a voucher, while an upload answered with
    // null data has none.
    QVERIFY(result.record);
    QCOMPARE(result.record->voucher.value_or(QStringLiteral("<none>")), voucher);
    QVERIFY(log.contains(QStringLiteral("[REFUND_APPLY] 退款申请响应: 成功 - 退款申请已提交")));

    const auto sent = _sandbox->server().requestsTo("POST", kRefundPath);
    QCOMPARE(sent.size(), size_t(1));
    Json expectedFiles = Json::array();
    for (const QString &file : files)
        expectedFiles.push_back(file.toStdString());
    // The expected body for session 42 is {"sessionId":42,"files":["/p/中文.png"]}. The number is
    // filled in before the file list, so a percent sign in a file name could not be taken for a
    // placeholder.
    QCOMPARE(QString::fromStdString(sent[0].body),
             QStringLiteral(R"({"sessionId":%1,"files":%2})")
                 .arg(sessionId)
                 .arg(QString::fromStdString(expectedFiles.dump())));
    QCOMPARE(sent[0].header("Authorization"), "Bearer " + _token.toStdString());
}

// Walks the whole chain on the sandbox's own handlers: rent a number, fetch its code, upload two
// screenshots, apply for a refund, and apply again.
void TestFileUpload::refundIsGrantedOncePerCode()
{
    // With no delay the SMS is due as soon as the number has been asked for once.
    _sandbox->server().withState([](sandbox::SandboxState &state) { state.smsDelay = 0ms; });
    const auto rented = call(PhoneApi::searchPhone(false, std::nullopt, std::nullopt, std::nullopt,
                                                   QStringLiteral("P1004"), _token));
    QVERIFY(rented.record && rented.record->first);
    const QString number = rented.record->first->number;
    // The first query only starts the sandbox's wait for the SMS, so its result is ignored; the
    // second one must bring the code.
    call(PhoneApi::getPhoneCode(number, QStringLiteral("P1004"), _token));
    const auto code = call(PhoneApi::getPhoneCode(number, QStringLiteral("P1004"), _token));
    QVERIFY(code.record && code.record->first && code.record->first->id);
    const std::int64_t sessionId = *code.record->first->id;

    QStringList paths;
    // Both files carry PNG bytes, and the .jpg name does not matter to the server.
    for (const QString &name : {QStringLiteral("one.png"), QStringLiteral("two.jpg")}) {
        const ApiResult<UploadedFileData> uploaded =
            call(FileUploadApi::uploadFile(writeFile(name, imageBytes(kPngSignature, 2048)), _token));
        QVERIFY2(uploaded.success && uploaded.record && uploaded.record->path, qPrintable(uploaded.message));
        paths.append(*uploaded.record->path);
    }

    const ApiResult<RefundData> granted = call(RefundApi::applyRefund(paths, sessionId, _token));
    QVERIFY2(granted.success, qPrintable(granted.message));
    QVERIFY(granted.record && granted.record->voucher);
    QVERIFY(granted.record->voucher->startsWith(QStringLiteral("RF")));

    // Opened after the granted application, so the failure line can come only from the repeated
    // one.
    LogCapture log;
    const ApiResult<RefundData> again = call(RefundApi::applyRefund(paths, sessionId, _token));
    QVERIFY(!again.success);
    QVERIFY2(again.message.contains(QStringLiteral("不可重复申请")), qPrintable(again.message));
    QVERIFY(!again.record);
    QVERIFY(log.contains(QStringLiteral("[REFUND_APPLY] 退款申请响应: 失败 - ") + again.message));

    // A session that does not exist is refused for a different reason, so the earlier refusal was
    // truly about repeating.
    const ApiResult<RefundData> unknown = call(RefundApi::applyRefund(paths, 1, _token));
    QVERIFY(!unknown.success);
    QVERIFY(!unknown.message.contains(QStringLiteral("不可重复申请")));
}

void TestFileUpload::urlLauncherBackendReplacesThePlatform()
{
    QList<QUrl> launched;
    // The backend is a pair: the first function answers whether a link can be opened, the second
    // opens it and returns an error text, or nothing on success.
    UrlLauncher::setBackend({[](const QUrl &) { return false; },
                             [&launched](const QUrl &url) -> std::optional<QString> {
                                 launched.append(url);
                                 return QStringLiteral("不让打开");
                             }});
    const QUrl page(QStringLiteral("https://example.com/help"));
    QVERIFY(!UrlLauncher::canLaunch(page));
    // launch() hands over the link although canLaunch() just said no, so asking first is up to the
    // caller.
    QCOMPARE(call(UrlLauncher::launch(page)), std::optional<QString>(QStringLiteral("不让打开")));
    QCOMPARE(launched, QList<QUrl>{page});

    // Restored: the platform judges and opens again (a script stands in for the system's opener).
    UrlLauncher::setBackend({});
    QVERIFY(UrlLauncher::canLaunch(page));
    QVERIFY(!UrlLauncher::canLaunch(QUrl(QStringLiteral("no scheme here"))));
    QVERIFY(!UrlLauncher::canLaunch(QUrl()));
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    FakeOpeners openers;
    QVERIFY(openers.add(QStringLiteral("xdg-open"), 0));
    // An empty optional means the link was opened; the recorded call then shows that the address
    // was passed on unchanged.
    QVERIFY(!call(UrlLauncher::launch(page)));
    QCOMPARE(openers.calls(), QStringList{QStringLiteral("xdg-open ") + page.toString()});
#endif
    // Still the one entry from before, so the removed backend was not called again.
    QCOMPARE(launched.size(), 1);
    const QUrl broken(QStringLiteral("http://[::1"));
    QCOMPARE(call(UrlLauncher::launch(broken)),
             std::optional<QString>(QStringLiteral("无法打开链接: ") + broken.toString()));
}

void TestFileUpload::filePickerBackendReplacesTheDialog()
{
    QWidget parent;
    QWidget *seenParent = nullptr;
    FilePicker::TypeGroup seenTypes;
    bool seenMultiple = false;
    // The lambda writes to local variables by reference, so it has to be removed before the test
    // returns.
    FilePicker::setBackend([&](QWidget *p, FilePicker::TypeGroup types, bool multiple) -> QCoro::Task<FilePicker::Result> {
        seenParent = p;
        seenTypes = types;
        seenMultiple = multiple;
        // The names are deliberately not in alphabetical order: the result must keep the order the
        // backend gave.
        co_return FilePicker::Result{{QStringLiteral("/b.png"), QStringLiteral("/a.png")}, std::nullopt};
    });
    const FilePicker::Result result = call(FilePicker::pickFiles(
        &parent, {QStringLiteral("图片文件"), {QStringLiteral("jpg"), QStringLiteral("png")}}, true));
    QCOMPARE(result.files, (QStringList{QStringLiteral("/b.png"), QStringLiteral("/a.png")}));
    QVERIFY(!result.error);
    QCOMPARE(seenParent, &parent);
    QCOMPARE(seenTypes.label, QStringLiteral("图片文件"));
    QCOMPARE(seenTypes.extensions, (QStringList{QStringLiteral("jpg"), QStringLiteral("png")}));
    QVERIFY(seenMultiple);
    // Restored: the dialog opens again (filePickerDialog covers it).
    FilePicker::setBackend({});
    // The task is kept instead of awaited at once, because the dialog has to be rejected from here
    // while the coroutine waits for it.
    auto task = FilePicker::pickFiles(&parent, {QStringLiteral("图片文件"), {QStringLiteral("png")}}, false);
    QTRY_VERIFY(parent.findChild<QFileDialog *>());
    parent.findChild<QFileDialog *>()->reject();
    QVERIFY(call(std::move(task)).files.isEmpty());
}

// The last row removes the parent window under the open dialog; that must end the waiting task
// too.
void TestFileUpload::filePickerDialog_data()
{
    QTest::addColumn<bool>("multiple");
    QTest::addColumn<QString>("action"); // choose, cancel or close (the parent goes away)
    QTest::newRow("choose one") << false << QStringLiteral("choose");
    QTest::newRow("choose among several") << true << QStringLiteral("choose");
    QTest::newRow("cancel") << true << QStringLiteral("cancel");
    QTest::newRow("parent closed while open") << true << QStringLiteral("close");
}

// Starts the real dialog, checks its settings while it is open, then ends it in one of three ways
// and awaits the task.
void TestFileUpload::filePickerDialog()
{
    QFETCH(bool, multiple);
    QFETCH(QString, action);
    const QString chosen = writeFile(QStringLiteral("shot.png"), imageBytes(kPngSignature, 32));
    auto parent = std::make_unique<QWidget>();
    parent->show();

    // No nested event loop: pickFiles returns to the caller with the dialog open.
    auto task = FilePicker::pickFiles(parent.get(),
                                      {QStringLiteral("图片文件"),
                                       {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png")}},
                                      multiple);
    auto *dialog = parent->findChild<QFileDialog *>();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    // Visible dialog and unfinished task together show that the coroutine is suspended and does
    // not block its caller.
    QVERIFY(!task.isReady());
    QCOMPARE(dialog->nameFilters(), QStringList{QStringLiteral("图片文件 (*.jpg *.jpeg *.png)")});
    QCOMPARE(dialog->fileMode(), multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptOpen);

    if (action == QLatin1String("choose")) {
        dialog->setDirectory(_dir->path());
        dialog->selectFile(chosen);
        // accept() is protected in QFileDialog but public in QDialog. It is virtual, so the call
        // through the base class still runs the file dialog's own version.
        static_cast<QDialog *>(dialog)->accept(); // QFileDialog::accept checks the choice
    } else if (action == QLatin1String("cancel")) {
        dialog->reject();
    } else {
        // Destroys the dialog together with its parent, so the dialog pointer must not be used
        // after this line.
        parent.reset();
    }
    const FilePicker::Result result = call(std::move(task));
    QCOMPARE(result.files, action == QLatin1String("choose") ? QStringList{chosen} : QStringList{});
    // Cancelling is an ordinary outcome with an empty list; only the vanished parent counts as an
    // error.
    QCOMPARE(bool(result.error), action == QLatin1String("close"));
    // After the close action there is no parent left to search.
    if (parent)
        QTRY_VERIFY(!parent->findChild<QFileDialog *>()); // not left behind
}

// The class is declared in this source file, so its meta-object code has to be included after it,
// below.
QTEST_MAIN(TestFileUpload)
#include "tst_file_upload.moc"
