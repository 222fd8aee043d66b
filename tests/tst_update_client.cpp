/*
 * Follows an update from the version request to a package that is saved and verified, using
 * scripted answers, raw sockets and real sandbox servers on the local machine. checkForUpdate()
 * turns an answer into an UpdateInfo, whose packageChecks() carry the announced digest and
 * signature into downloadPackage(); verifyPackage() and updateDirectory() are also tested on their
 * own and report refusals by throwing. The tests share the hooks in UpdateClient::system(), which
 * init() replaces before each row and cleanup() resets afterwards. Because a failed check comes
 * back as an empty optional, the captured log is what tells one reason for failing from another.
 */
#include "services/update_client.h"
#include "support/log_capture.h"
#include "support/raw_server.h"
#include "support/sandbox_fixture.h"
#include "support/signing_keys.h"
#include "support/update_directory.h"
#include "support/zip_fixtures.h"
#include "tls_certificate.h"
#include "utils/app_config.h"
#include "utils/storage_helper.h"
#include "utils/user_manager.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace std::chrono_literals;

// The update's work outside the user interface, without a window: the version check and its HTTP
// client, the update directory, the package's file name and checks, and the updater written out
// of the resources.

namespace {

// The path without its query: it serves both to script the answer and to look up the requests that
// arrived.
const char kVersionPath[] = "/api/v1/client/version";

using ZipFixtures::randomBytes;
using ZipFixtures::zipOf;

// A path as the update client gives it: in the system's separators.
QString native(const QString &path)
{
    // On Windows a/b becomes a\b, elsewhere the text stays as it is. Expected paths need this
    // before they are compared with returned paths, error texts or log lines.
    return QDir::toNativeSeparators(path);
}

} // namespace

class TestUpdateClient : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // The check
    void versionAnswers_data();
    void versionAnswers();
    void checkAsksWithClientAndVersionOnly();
    void bodyThatIsNotUtf8();
    void plainHttpServerIsRefused();
    void rejectedCertificateIsLogged();
    void connectionLimitCoversOnlyConnecting();

    // Files and directories
    void packageFileNames_data();
    void packageFileNames();
    void updateDirectory_data();
    void updateDirectory();
    void builtInUpdaterIsWrittenOut();
    void packageChecks_data();
    void packageChecks();
    void sandboxPackageVerifiesWithTheDevelopmentKey();

private:
    void announce(const std::string &data);
    QString privateDirectory() const;

    // The server fixture and the settings live for the whole run, while the temporary directory
    // and the log capture below are made anew for each test row.
    std::unique_ptr<SandboxFixture> _sandbox;
    std::unique_ptr<TemporarySettings> _settings;
    std::unique_ptr<QTemporaryDir> _temp;
    std::unique_ptr<LogCapture> _log;
};

void TestUpdateClient::initTestCase()
{
    _sandbox = std::make_unique<SandboxFixture>();
    _settings = std::make_unique<TemporarySettings>();
    StorageHelper::setKeychainService(QStringLiteral("Velmora-test-update-client"));
}

void TestUpdateClient::init()
{
    _sandbox->reset();
    _temp = std::make_unique<QTemporaryDir>();
    QVERIFY(_temp->isValid());
    // The client gets this subdirectory as its temporary directory. Test files such as package.zip
    // and the link target "elsewhere" lie beside it, outside the place the client works in.
    QVERIFY(QDir(_temp->path()).mkpath(QStringLiteral("tmp")));
    UpdateClient::resetSystem();
    // Nothing of these tests may end the process, start one or write the real update directory.
    UpdaterSystem &system = UpdateClient::system();
    system.exit = [](int) {};
    // Returning false reports that the updater did not start.
    system.startDetached = [](const UpdaterLaunch &, QString *) { return false; };
    // The lambda holds its own copy of the path, so it does not depend on _temp, which cleanup()
    // destroys.
    const QString root = _temp->path();
    system.temporaryDirectory = [root]() -> QString { return root + QStringLiteral("/tmp"); };
    // As a build without an update public key, whatever this build carries; cases set one.
    system.updatePublicKey.clear();
    // Capture starts last, so lines written during the set-up stay out of it; versionAnswers()
    // relies on this when it checks the very first line.
    _log = std::make_unique<LogCapture>();
}

void TestUpdateClient::cleanup()
{
    // Deferred deletions are otherwise handled by an event loop. Forcing them here destroys such
    // objects while the test's hooks, log and temporary directory still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    _log.reset();
    UpdateClient::resetSystem();
    // Nothing left over may end or start anything for real.
    UpdateClient::system().exit = [](int) {};
    UpdateClient::system().startDetached = [](const UpdaterLaunch &, QString *) { return false; };
    UserManager::currentToken.reset();
    _temp.reset();
}

void TestUpdateClient::announce(const std::string &data)
{
    // The argument is pasted in as raw JSON, so it must be a complete JSON value. {"code":2} gives
    // {"code":200,"msg":"ok","data":{"code":2}}: the outer code is the answer's own status, the
    // inner one the verdict, where 2 announces an update.
    _sandbox->answer("GET", kVersionPath, 200, R"({"code":200,"msg":"ok","data":)" + data + "}");
}

QString TestUpdateClient::privateDirectory() const
{
    // Works out the expected place without calling the client, so a test can put something there
    // first. It uses the same "tmp" directory as the hook set in init() and returns Qt's
    // separators, hence native() in comparisons.
    return UpdateDirectory::in(_temp->filePath(QStringLiteral("tmp")));
}

// ---- The check ----

void TestUpdateClient::versionAnswers_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("outcome"); // "update", "current" or "none"
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("download");
    QTest::addColumn<QString>("logLine"); // the line the check ends with (a prefix for "…")

    // The three outcomes differ in the return value: "update" and "current" give an UpdateInfo
    // with hasUpdate true or false, while "none" gives no value because the check failed.
    const QString update = QStringLiteral("update");
    const QString current = QStringLiteral("current");
    const QString none = QStringLiteral("none");
    const QString upToDate = QStringLiteral("[UPDATER] 当前已是最新版本");
    const QString exception = QStringLiteral("[UPDATER] 检查更新异常: …");

    QTest::newRow("announced") << 200
                               << R"({"code":200,"msg":"发现新版本","data":{"code":2,"version":"1.0.4",)"
                                  R"("download":"https://cdn.example.com/c/client.zip","sha256":"ab"}})"
                               << update << "1.0.4" << "https://cdn.example.com/c/client.zip"
                               << "[UPDATER] ✅ 发现新版本: 1.0.4";
    // An update without a version is still announced, under the name "unknown". An explicit null
    // in the next row has to act the same way as a missing member.
    QTest::newRow("without version") << 200 << R"({"code":200,"data":{"code":2}})" << update << "unknown" << ""
                                     << "[UPDATER] ✅ 发现新版本: unknown";
    QTest::newRow("null version and download")
        << 200 << R"({"code":200,"data":{"code":2,"version":null,"download":null}})" << update << "unknown" << ""
        << "[UPDATER] ✅ 发现新版本: unknown";
    // JSON does not distinguish 2 from 2.0, so both must count as the update verdict. The text "2"
    // further down does not count, and its version 9.9.9 must not be announced.
    QTest::newRow("verdict 2.0") << 200 << R"({"code":200,"data":{"code":2.0,"version":"2.0.0"}})" << update
                                 << "2.0.0" << "" << "[UPDATER] ✅ 发现新版本: 2.0.0";
    // The answer names version 1.0.3 here, yet an UpdateInfo without an update is expected to
    // carry no version.
    QTest::newRow("verdict 1") << 200 << R"({"code":200,"data":{"code":1,"version":"1.0.3","download":""}})"
                               << current << "" << "" << upToDate;
    QTest::newRow("verdict 0") << 200 << R"({"code":200,"data":{"code":0}})" << current << "" << "" << upToDate;
    QTest::newRow("verdict as text") << 200 << R"({"code":200,"data":{"code":"2","version":"9.9.9"}})" << current
                                     << "" << "" << upToDate;
    QTest::newRow("status 500") << 500 << R"({"code":500,"msg":"服务器错误"})" << none << "" << ""
                                << "[UPDATER] 检查更新失败: HTTP 500";
    // The log names the HTTP status, not the code in the body: an answer sent with status 200 and
    // code 401 is reported as HTTP 200.
    QTest::newRow("code 401") << 200 << R"({"code":401,"msg":"未授权"})" << none << "" << ""
                              << "[UPDATER] 检查更新失败: HTTP 200";
    QTest::newRow("code as text") << 200 << R"({"code":"200","data":{"code":2}})" << none << "" << ""
                                  << "[UPDATER] 检查更新失败: HTTP 200";
    // A member of the wrong type is not handled like a missing or null one: it fails the whole
    // check, even though the verdict of 2 was readable.
    QTest::newRow("version as number") << 200 << R"({"code":200,"data":{"code":2,"version":104}})" << none << ""
                                       << "" << exception;
    QTest::newRow("download as number") << 200 << R"({"code":200,"data":{"code":2,"download":7}})" << none << ""
                                        << "" << exception;
    QTest::newRow("sha256 as number") << 200 << R"({"code":200,"data":{"code":2,"sha256":1}})" << none << "" << ""
                                      << exception;
    QTest::newRow("signature as object") << 200 << R"({"code":200,"data":{"code":2,"signature":{}}})" << none << ""
                                         << "" << exception;
    // Success in the outer code is not enough; without a data object there is no verdict, and that
    // is an error rather than "up to date".
    QTest::newRow("data missing") << 200 << R"({"code":200})" << none << "" << "" << exception;
    QTest::newRow("not json") << 200 << "<html>maintenance</html>" << none << "" << "" << exception;
    QTest::newRow("array") << 200 << "[]" << none << "" << "" << exception;
}

void TestUpdateClient::versionAnswers()
{
    QFETCH(int, status);
    QFETCH(QString, body);
    QFETCH(QString, outcome);
    QFETCH(QString, version);
    QFETCH(QString, download);
    QFETCH(QString, logLine);

    _sandbox->answer("GET", kVersionPath, status, body.toStdString());
    const std::optional<UpdateInfo> info = QCoro::waitFor(UpdateClient::checkForUpdate());

    // Separates a failed check from an up-to-date client; both would look like "no update" if only
    // hasUpdate were examined.
    QCOMPARE(info.has_value(), outcome != QLatin1String("none"));
    if (info) {
        QCOMPARE(info->hasUpdate, outcome == QLatin1String("update"));
        QCOMPARE(info->version, version);
        QCOMPARE(info->download, download);
    }
    const QStringList lines = _log->lines();
    QCOMPARE(lines.first(), QStringLiteral("[UPDATER] 开始检查更新"));
    // The ellipsis is a single QChar, so chopped(1) removes it and leaves the fixed start of the
    // line. The rest is the exception's own text, which the rows leave open.
    if (logLine.endsWith(QStringLiteral("…")))
        QVERIFY2(lines.last().startsWith(logLine.chopped(1)), qPrintable(lines.last()));
    else
        QCOMPARE(lines.last(), logLine);
}

void TestUpdateClient::checkAsksWithClientAndVersionOnly()
{
    announce(R"({"code":2,"version":"1.0.4","download":"https://cdn.example.com/p.zip","sha256":")" +
             std::string(64, 'a') + R"(","signature":"c2lnbmVk"})");
    // With a user signed in, the empty Authorization header below shows that the check leaves the
    // token out, not that there was none to send.
    UserManager::currentToken = QStringLiteral("SECRET-TOKEN");
    const std::optional<UpdateInfo> info = QCoro::waitFor(UpdateClient::checkForUpdate());
    QVERIFY(info && info->hasUpdate);
    QCOMPARE(info->sha256.value_or(QString()), QString(64, QLatin1Char('a')));
    QCOMPARE(info->signature.value_or(QString()), QStringLiteral("c2lnbmVk"));

    const auto requests = _sandbox->server().requestsTo("GET", kVersionPath);
    QCOMPARE(requests.size(), size_t(1));
    // The whole target is compared, so one more query parameter would fail the test. The version
    // in it is the client's own and has to be changed here when that changes.
    QCOMPARE(requests[0].target, std::string("/api/v1/client/version?client=1&version=1.0.3"));
    QCOMPARE(requests[0].header("Authorization"), std::string());
    QCOMPARE(requests[0].bodySize, size_t(0));
}

void TestUpdateClient::bodyThatIsNotUtf8()
{
    // The bytes FF and FE cannot occur in UTF-8. The rest of the body is well-formed JSON with
    // code 200, so the encoding is the one thing that can stop the check.
    _sandbox->answer("GET", kVersionPath, 200, "{\"code\":200,\"msg\":\"\xff\xfe\"}");
    QVERIFY(!QCoro::waitFor(UpdateClient::checkForUpdate()));
    QCOMPARE(_log->lines().last(), QStringLiteral("[UPDATER] 检查更新异常: 响应内容不是有效的UTF-8文本"));
}

void TestUpdateClient::plainHttpServerIsRefused()
{
    RawServer server;
    server.setReply(QByteArrayLiteral("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}"));
    // Not a loopback name: the address alone decides, before any connection.
    AppConfig::setApiBaseUrl(QStringLiteral("http://updates.example.com"));
    QVERIFY(!QCoro::waitFor(UpdateClient::checkForUpdate()));
    // The refusal quotes the complete address with its query, not just the configured base.
    QCOMPARE(_log->lines().last(),
             QStringLiteral("[UPDATER] 检查更新异常: 拒绝连接非HTTPS地址: http://updates.example.com/api/v1/client/"
                            "version?client=1&version=1.0.3"));
}

void TestUpdateClient::rejectedCertificateIsLogged()
{
    QTemporaryDir dir;
    sandbox::ServerOptions options;
    // The optional must hold a value before the next line, because the generator fills in the
    // object it points to.
    options.tls.emplace();
    QVERIFY(sandbox::generateSelfSignedCertificate(dir.path().toStdString(), *options.tls));
    sandbox::SandboxServer tlsServer(options);
    QVERIFY(tlsServer.start());
    AppConfig::setApiBaseUrl(QString::fromStdString(tlsServer.baseUrl()));

    QVERIFY(!QCoro::waitFor(UpdateClient::checkForUpdate()));
    // The line must name the host and the port. The port is taken from the running server, so it
    // cannot be written into the expected text.
    const QStringList rejected = _log->startingWith(QStringLiteral("[UPDATER] SSL证书验证失败: 127.0.0.1:") +
                                                    QString::number(tlsServer.port()) + QStringLiteral(": "));
    QCOMPARE(rejected.size(), 1);
    QVERIFY2(rejected.first().contains(QStringLiteral("CN=")), qPrintable(rejected.first()));
    QVERIFY2(_log->lines().last().startsWith(QStringLiteral("[UPDATER] 检查更新异常: ")),
             qPrintable(_log->lines().last()));
    // The certificate is judged during the TLS handshake, before any HTTP is sent, so the server
    // must not have seen a request.
    QVERIFY(tlsServer.requests().empty());
}

void TestUpdateClient::connectionLimitCoversOnlyConnecting()
{
    // Short enough to keep the test quick. The same figure appears in the expected message below,
    // so the two must be changed together.
    UpdateClient::system().connectTimeout = 400ms;

    // A peer that accepts the connection but never completes the TLS handshake.
    RawServer silent;
    AppConfig::setApiBaseUrl(silent.baseUrl(QStringLiteral("https")));
    // The TCP connection itself succeeds here, so the limit must cover the handshake as well for
    // this to end.
    QVERIFY(!QCoro::waitFor(UpdateClient::checkForUpdate()));
    QCOMPARE(_log->lines().last(),
             QStringLiteral("[UPDATER] 检查更新异常: 连接服务器超时（400毫秒内未能建立连接）"));

    // Once connected, an answer that takes far longer than the limit is still waited for.
    const QByteArray body = R"({"code":200,"data":{"code":2,"version":"1.0.9"}})";
    RawServer slow;
    // Content-Length is taken from the body, so the client knows how much is still to come while
    // the bytes trickle in.
    slow.setReply("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                  QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    // The body has 48 bytes: in pieces of 5 that makes ten steps of 100 ms, more than twice the
    // 400 ms limit.
    slow.setTrickle(100ms, 5); // about a second for the body
    AppConfig::setApiBaseUrl(slow.baseUrl());
    const std::optional<UpdateInfo> info = QCoro::waitFor(UpdateClient::checkForUpdate());
    QVERIFY(info && info->hasUpdate);
    QCOMPARE(info->version, QStringLiteral("1.0.9"));
}

// ---- Files and directories ----

void TestUpdateClient::packageFileNames_data()
{
    // The name is the last segment of the path, percent-decoded and without the query. Where that
    // could lead out of the update directory or collide with a name used inside it, the fixed name
    // update.zip takes its place.
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "https://cdn.example.com/c/client.zip" << "client.zip";
    QTest::newRow("with query") << "https://cdn.example.com/c/client-1.0.4.zip?sig=abc" << "client-1.0.4.zip";
    QTest::newRow("encoded blank") << "https://cdn.example.com/c/new%20client.zip" << "new client.zip";
    // The segment is split off before decoding, so it looks harmless at first; decoded it reads
    // ../../x and would climb two directories up.
    QTest::newRow("encoded slashes") << "https://cdn.example.com/c/..%2F..%2Fx" << "update.zip";
    QTest::newRow("encoded dots") << "https://cdn.example.com/c/%2e%2e" << "update.zip";
    // A backslash separates directories on Windows only, but the row expects the fallback on every
    // platform.
    QTest::newRow("encoded backslash") << "https://cdn.example.com/c/..%5Cevil.exe" << "update.zip";
    QTest::newRow("single dot") << "https://cdn.example.com/c/%2E" << "update.zip";
    QTest::newRow("no segment") << "https://cdn.example.com/c/" << "update.zip";
    // Decodes to a.zip:evil. On NTFS the part after a colon names an alternate data stream of the
    // file before it, not a file of that name.
    QTest::newRow("stream name") << "https://cdn.example.com/c/a.zip%3Aevil" << "update.zip";
    // The extracted updater lives in a subdirectory of this name, as builtInUpdaterIsWrittenOut()
    // shows, so a package saved as "updater" would stand in its way.
    QTest::newRow("flow's own name") << "https://cdn.example.com/c/updater" << "update.zip";
    // Windows file names ignore case, so this spelling with capitals has to be refused too.
    QTest::newRow("the updater's report") << "https://cdn.example.com/c/Update_Failed.json" << "update.zip";
    QTest::newRow("the updater's journal") << "https://cdn.example.com/c/update_journal.json" << "update.zip";
    QTest::newRow("the updater's record") << "https://cdn.example.com/c/update_installed.json" << "update.zip";
}

void TestUpdateClient::packageFileNames()
{
    QFETCH(QString, address);
    QFETCH(QString, name);
    QCOMPARE(UpdateClient::packageFileName(QUrl(address)), name);
}

void TestUpdateClient::updateDirectory_data()
{
    QTest::addColumn<QString>("prepared"); // what lies at the directory's place beforehand
    // The refusal text is completed by the directory's path, which the test appends before
    // comparing the whole message.
    QTest::addColumn<QString>("refusal");  // empty: accepted
    QTest::newRow("nothing") << "" << "";
    QTest::newRow("own private directory") << "private" << "";
    QTest::newRow("symbolic link") << "symlink" << "更新目录是符号链接，已拒绝使用: ";
    QTest::newRow("open to others") << "open" << "更新目录可被其他用户访问，已拒绝使用: ";
#ifdef Q_OS_WIN
    // The directory cannot be created where a file is.
    QTest::newRow("a file") << "file"
                            << "无法创建更新目录 ";
#else
    QTest::newRow("a file") << "file" << "更新目录不是目录，已拒绝使用: ";
#endif
    QTest::newRow("another user's") << "foreign" << "更新目录属于其他用户，已拒绝使用: ";
}

void TestUpdateClient::updateDirectory()
{
    QFETCH(QString, prepared);
    QFETCH(QString, refusal);
    const QString path = privateDirectory();
    // The target of the symbolic link. It is created in that row alone and checked at the end for
    // anything written through the link.
    const QString elsewhere = _temp->filePath(QStringLiteral("elsewhere"));
#ifdef Q_OS_WIN
    // The user's temporary directory is the user's own on Windows (other users can neither enter
    // nor write it), so the directory in it is not checked for links, owners and access.
    if (prepared == QLatin1String("symlink") || prepared == QLatin1String("open") ||
        prepared == QLatin1String("foreign"))
        QSKIP("no Windows meaning: the update directory lies in the user's own temporary directory, which "
              "other users cannot reach, and is not checked for links, owners or Unix permissions there");
    if (prepared == QLatin1String("private")) {
        QVERIFY(QDir().mkpath(path));
    } else if (prepared == QLatin1String("file")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
#else
    // The POSIX calls below take bytes, so the path is converted to the encoding Qt uses for file
    // names.
    const QByteArray encoded = QFile::encodeName(path);
    if (prepared == QLatin1String("private")) {
        QCOMPARE(::mkdir(encoded.constData(), 0700), 0);
    } else if (prepared == QLatin1String("symlink")) {
        QVERIFY(QDir().mkpath(elsewhere));
        QVERIFY(QFile::link(elsewhere, path));
    } else if (prepared == QLatin1String("open")) {
        QCOMPARE(::mkdir(encoded.constData(), 0700), 0);
        // mkdir() filters its mode through the umask: with 077 a request for 0755 would give 0700
        // and the case would vanish. chmod() sets the mode exactly.
        QCOMPARE(::chmod(encoded.constData(), 0755), 0);
    } else if (prepared == QLatin1String("file")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else if (prepared == QLatin1String("foreign")) {
        if (::getuid() != 0)
            QSKIP("giving a directory to another user needs root");
        QCOMPARE(::mkdir(encoded.constData(), 0700), 0);
        // The process runs as user 0 here, so any other id makes the directory foreign. The mode
        // stays 0700, which leaves the owner as the one reason for a refusal.
        QCOMPARE(::chown(encoded.constData(), 65534, 65534), 0);
    }
#endif

    try {
        // Refusal comes as an exception, so the next line is reached only when the directory was
        // accepted; for a row that expects a refusal it then fails the test.
        const QString given = UpdateClient::updateDirectory();
        QVERIFY2(refusal.isEmpty(), "a refused directory was accepted");
        QCOMPARE(given, native(path));
#ifdef Q_OS_WIN
        QVERIFY(QFileInfo(path).isDir());
#else
        struct stat status = {};
        // lstat() does not follow links, so a symbolic link to a directory would fail the next
        // check instead of passing as its target.
        QCOMPARE(::lstat(encoded.constData(), &status), 0);
        QVERIFY(S_ISDIR(status.st_mode));
        // In the row "nothing" the client created the directory itself, so this also checks that
        // it does so with access for the owner alone.
        QCOMPARE(int(status.st_mode & 0777), 0700);
#endif
    } catch (const std::runtime_error &error) {
        QVERIFY2(!refusal.isEmpty(), error.what());
        QCOMPARE(QString::fromUtf8(error.what()), refusal + native(path));
    }
    // In the link row this shows that nothing went through the link. In the others the directory
    // does not exist, which QDir also reports as empty.
    QVERIFY(QDir(elsewhere).isEmpty());
}

void TestUpdateClient::builtInUpdaterIsWrittenOut()
{
    UpdateClient::resetSystem();
    const QString root = _temp->path();
    UpdateClient::system().temporaryDirectory = [root]() -> QString { return root + QStringLiteral("/tmp"); };
    QFile resource(UpdateClient::system().updaterAsset);
    // The updater is an optional resource of the build, so its absence skips the test instead of
    // failing it.
    if (!resource.open(QIODevice::ReadOnly))
        QSKIP("this build carries no updater");
    const QByteArray program = resource.readAll();

    // An older copy is replaced.
    const QString copy = native(privateDirectory() + QStringLiteral("/updater/updater.exe"));
    // The client has to create the directory first. If mkpath() below made it, a usual umask of
    // 022 would give it mode 0755 on Unix, which is the refused case "open" of updateDirectory().
    QCOMPARE(UpdateClient::updateDirectory(), native(privateDirectory()));
    QVERIFY(QDir().mkpath(privateDirectory() + QStringLiteral("/updater")));
    QFile old(copy);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old updater");
    // Closing writes the old content to disk and releases the file, so the extraction meets a
    // finished file that nobody holds open.
    old.close();

    QCOMPARE(UpdateClient::_extractUpdaterFromAssets(), std::optional<QString>(copy));
    QFile written(copy);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // Comparing the full content shows both that the old copy was replaced and that nothing of it
    // remains after the new bytes.
    QCOMPARE(written.readAll(), program);
    QVERIFY(QFileInfo(copy).isExecutable());
    QVERIFY(_log->contains(QStringLiteral("[UPDATER] ✅ 成功从资源中提取updater.exe: ") + copy));
}

void TestUpdateClient::packageChecks_data()
{
    QTest::addColumn<QByteArray>("package");
    QTest::addColumn<QString>("sha256");    // empty: none announced
    QTest::addColumn<QString>("signature"); // empty: none announced
    QTest::addColumn<QString>("publicKey"); // the build's update public key; empty: none
    QTest::addColumn<QString>("refusal");   // the start of the reason; empty: accepted
    const QByteArray zip = zipOf("payload");
    const QString digest = QString::fromLatin1(QCryptographicHash::hash(zip, QCryptographicHash::Sha256).toHex());
    const sandbox::PackageSigner signer = SigningKeys::developmentSigner();
    const QString key = SigningKeys::developmentPublicKey();
    // Signs the package's raw bytes, not its digest, and returns the signature as text in the form
    // the version answer carries.
    const auto signatureOf = [](const sandbox::PackageSigner &by, const QByteArray &bytes) {
        return QString::fromStdString(by.sign(bytes.toStdString()));
    };
    const QString signature = signatureOf(signer, zip);
    const QString noZip = QStringLiteral("更新包不是有效的ZIP文件");
    const QString mismatch = QStringLiteral("更新包签名无效: 签名与更新包内容不符");
    const QString notBase64 = QStringLiteral("更新包签名无效: 签名不是64字节的Base64文本");
    const QString unsigned_ = QStringLiteral("更新包缺少签名: ");

    // A build without a key: the digest and the archive.
    QTest::newRow("one entry") << zip << "" << "" << "" << "";
    // Nothing to install, and nothing the updater's unpacker opens either.
    QTest::newRow("empty archive") << QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0') << "" << "" << ""
                                   << noZip;
    // The digest was made in lower case and is announced in capitals here, so the comparison must
    // ignore case.
    QTest::newRow("checksum matches") << zip << digest.toUpper() << "" << "" << "";
    QTest::newRow("checksum differs") << zip << QString(64, QLatin1Char('f')) << "" << ""
                                      << "更新包SHA-256校验失败: ";
    QTest::newRow("random bytes") << randomBytes(2048) << "" << "" << "" << noZip;
    // A ZIP file ends with a record of at least 22 bytes that locates its directory. Cutting 30
    // bytes removes that record, so the archive cannot be read although its beginning is intact.
    QTest::newRow("cut archive") << zip.left(zip.size() - 30) << "" << "" << "" << noZip;
    QTest::newRow("empty file") << QByteArray() << "" << "" << "" << noZip;
    // Without a key the signature is not even parsed; text that is no Base64 does no harm.
    QTest::newRow("signature ignored without a key") << zip << "" << "not a signature" << "" << "";

    // A build with a key: the package must carry its signature.
    QTest::newRow("signed") << zip << digest << signature << key << "";
    // White space around the signature is dropped before decoding, so a line break at its end is
    // no reason to refuse the package.
    QTest::newRow("signed, blanks around") << zip << "" << QStringLiteral(" %1\n").arg(signature) << key << "";
    QTest::newRow("another key's signature")
        << zip << "" << signatureOf(sandbox::PackageSigner::generated(), zip) << key << mismatch;
    QTest::newRow("signature of other bytes") << zip << "" << signatureOf(signer, zipOf("other payload")) << key
                                              << mismatch;
    // One missing byte spoils the signature and the archive alike. The expected reason is the
    // signature, which shows that it is checked before the archive.
    QTest::newRow("signature of the package cut short")
        << zip.left(zip.size() - 1) << "" << signature << key << mismatch;
    QTest::newRow("no signature") << zip << digest << "" << key << unsigned_;
    // A signature of blanks counts as missing, not as malformed: it is trimmed before it is
    // judged.
    QTest::newRow("blank signature") << zip << "" << " " << key << unsigned_;
    QTest::newRow("signature not base64") << zip << "" << QStringLiteral("签名") << key << notBase64;
    // 63 bytes encode to 84 characters of correct Base64, so this row fails on the length alone.
    QTest::newRow("signature of 63 bytes")
        << zip << "" << QString::fromLatin1(QByteArray(63, 'x').toBase64()) << key << notBase64;
    // 64 bytes encode to 88 characters, the last two being padding. The remaining 86 would still
    // hold all the data, so the row demands strict decoding.
    QTest::newRow("signature without its padding") << zip << "" << signature.chopped(2) << key << notBase64;
    // The checks' order: the digest first, the archive last.
    QTest::newRow("checksum before signature") << zip << QString(64, QLatin1Char('f')) << "" << key
                                                << "更新包SHA-256校验失败: ";
    // The expected reason is the archive, not the signature, so both calls of randomBytes() must
    // return the same bytes for the same length.
    QTest::newRow("signed bytes that are no archive")
        << randomBytes(2048) << "" << signatureOf(signer, randomBytes(2048)) << key << noZip;
    QTest::newRow("signed empty file") << QByteArray() << "" << signatureOf(signer, QByteArray()) << key << noZip;
    // The missing signature is reported although the bytes are no archive either: a build with a
    // key does not look into an unsigned package.
    QTest::newRow("unsigned bytes that are no archive") << randomBytes(2048) << "" << "" << key << unsigned_;
    // A key that is none refuses every package.
    QTest::newRow("build key not base64") << zip << "" << signature << "not a key" << "无法校验更新包签名: ";
    // Correct Base64 of the wrong length. Package and signature are both good, so the key is the
    // one thing that can cause the refusal.
    QTest::newRow("build key of 31 bytes") << zip << "" << signature
                                           << QString::fromLatin1(QByteArray(31, 'k').toBase64())
                                           << "无法校验更新包签名: ";
}

void TestUpdateClient::packageChecks()
{
    QFETCH(QByteArray, package);
    QFETCH(QString, sha256);
    QFETCH(QString, signature);
    QFETCH(QString, publicKey);
    QFETCH(QString, refusal);
    const QString path = _temp->filePath(QStringLiteral("package.zip"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(package);
    // The content must be on disk before verifyPackage() opens the file by its path.
    file.close();
    // init() empties the key before every row, so a key set here does not carry over to the next
    // one.
    UpdateClient::system().updatePublicKey = publicKey;
    PackageChecks checks;
    // An empty column leaves the optional unset, meaning that nothing was announced. Assigning the
    // empty text would instead announce an empty digest.
    if (!sha256.isEmpty())
        checks.sha256 = sha256;
    if (!signature.isEmpty())
        checks.signature = signature;
    try {
        UpdateClient::verifyPackage(path, checks);
        QVERIFY2(refusal.isEmpty(), "a bad package was accepted");
    } catch (const std::runtime_error &error) {
        QVERIFY2(!refusal.isEmpty(), error.what());
        // Only the start is compared, since the reasons can end in details that the rows do not
        // spell out.
        QVERIFY2(QString::fromUtf8(error.what()).startsWith(refusal), error.what());
    }
}

// A build that carries the development key installs what the sandbox serves: the signature in the
// version answer verifies against the .pub beside the sandbox's sources.
void TestUpdateClient::sandboxPackageVerifiesWithTheDevelopmentKey()
{
    const QByteArray package = zipOf(randomBytes(64 * 1024));
    sandbox::ServerOptions options;
    // Newer than the 1.0.3 that the client reports, so that the server has an update to announce.
    options.seed.latestVersion = "1.0.4";
    options.seed.updatePackage = sandbox::UpdatePackage::fromArchive(package.toStdString());
    sandbox::SandboxServer server(options);
    QVERIFY(server.start());
    AppConfig::setApiBaseUrl(QString::fromStdString(server.baseUrl()));
    // init() left the client without a key, and without one a signature is ignored. The test would
    // then pass without verifying anything.
    UpdateClient::system().updatePublicKey = SigningKeys::developmentPublicKey();

    const std::optional<UpdateInfo> info = QCoro::waitFor(UpdateClient::checkForUpdate());
    // The signature is required here because it is optional in the answer; the checks passed on
    // below come from this same object.
    QVERIFY(info && info->hasUpdate && info->signature);
    // The context object has to outlive the download, so it is a local that stays in scope until
    // waitFor() has returned.
    QObject context;
    const std::optional<QString> path =
        QCoro::waitFor(UpdateClient::downloadPackage(&context, info->download, info->packageChecks(), {}));
    // A failed download yields no path and no reason, so the captured log is printed to show what
    // went wrong.
    QVERIFY2(path, qPrintable(_log->lines().join(QLatin1Char('\n'))));
    QVERIFY(_log->contains(QStringLiteral("[UPDATER] ✅ ZIP文件下载完成: ") + *path));
    QFile saved(*path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    // Compares the saved file with the bytes handed to the server, so a cut or altered transfer
    // would show even apart from the signature.
    QCOMPARE(saved.readAll(), package);
}

// These tests open no window, so a QCoreApplication with its event loop is enough for the network
// and the coroutines.
QTEST_GUILESS_MAIN(TestUpdateClient)
#include "tst_update_client.moc"
