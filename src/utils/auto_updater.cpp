/*
 * Asks the server whether a newer client exists, makes the user choose between updating and
 * quitting, and supplies the steps an update needs: a guarded HTTP client, a copy of the updater
 * program, a directory to work in, and checks on the package. The start-up check runs as a
 * coroutine that awaits the version request, a delay, the dialog and then the update or the exit.
 * Helpers report trouble by throwing std::runtime_error, and the noexcept functions turn that into
 * a log line and an empty result. Everything that touches the process or its surroundings goes
 * through the shared system() object.
 */
#include "utils/auto_updater.h"

#include "build_config.h"
#include "models/json_reader.h"
#include "screens/auth/forced_update_dialog.h"
#include "screens/auth/login_screen.h"
#include "screens/auth/update_progress_dialog.h"
#include "utils/app_config.h"
#include "utils/logger.h"
#include "utils/theme.h"
#include "widgets/common/message_strip.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QSaveFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>
#include <QStringDecoder>
#include <QTimer>

#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorosignal.h>

#include <quazip/quazip.h>
#include <quazip/quazipfileinfo.h>
#include <quazip/unzip.h>

#include <cstdlib>
#include <stdexcept>

#ifndef Q_OS_WIN
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Dynamic property that marks a reply aborted by the connect timer. Without it such a reply would
// look like any other cancelled request.
const char *const kConnectTimedOut = "velmoraConnectTimedOut";

// toStdString() encodes as UTF-8 and errorText() decodes the same way, so the Chinese messages
// survive the trip through what().
std::runtime_error failure(const QString &text)
{
    return std::runtime_error(text.toStdString());
}

QString errorText(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

// Errors that Qt derives from an HTTP status: the answer itself was received in full.
bool isHttpLevelError(QNetworkReply::NetworkError error)
{
    // Qt maps HTTP statuses into these ranges: 404 becomes 203 and 500 becomes 401, so both return
    // true, while 400 becomes ProtocolInvalidOperationError. Connection and TLS errors lie below
    // 100 and proxy errors between 101 and 199, so they return false.
    const int code = int(error);
    return error == QNetworkReply::NoError || (code >= 201 && code <= 299) || (code >= 401 && code <= 499) ||
           error == QNetworkReply::ProtocolInvalidOperationError;
}

// "CN=example.com, O=Example" for the log line of a rejected certificate.
QString subjectText(const QSslCertificate &certificate)
{
    if (certificate.isNull())
        return QStringLiteral("(无证书)");
    QStringList parts;
    const QList<QByteArray> attributes = certificate.subjectInfoAttributes();
    // An attribute may occur several times in one certificate; its values are joined with "+" to
    // keep one part per attribute.
    for (const QByteArray &attribute : attributes)
        parts << QString::fromLatin1(attribute) + QLatin1Char('=') +
                     certificate.subjectInfo(attribute).join(QLatin1Char('+'));
    return parts.isEmpty() ? certificate.subjectDisplayName() : parts.join(QStringLiteral(", "));
}

UpdaterSystem defaultSystem()
{
    UpdaterSystem system;
    system.exit = [](int code) {
        // QCoreApplication::exit() only asks the event loop to stop and then returns, so code
        // after a call to exit still runs. Without an application object there is no loop to leave
        // and the process ends directly.
        if (QCoreApplication::instance())
            QCoreApplication::exit(code);
        else
            std::exit(code);
    };
    system.startDetached = [](const UpdaterLaunch &launch, QString *error) {
        QProcess process;
        process.setProgram(launch.program);
        process.setArguments(launch.arguments);
        process.setWorkingDirectory(launch.workingDirectory);
        process.setProcessEnvironment(launch.environment);
        // The updater outlives the client, so it gets the null device instead of sharing the
        // client's standard input.
        process.setStandardInputFile(QProcess::nullDevice());
        if (process.startDetached())
            return true;
        if (error)
            *error = process.errorString();
        return false;
    };
    system.executablePath = [] { return QCoreApplication::applicationFilePath(); };
    system.temporaryDirectory = [] { return QDir::tempPath(); };
    return system;
}

bool isFile(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && info.isFile();
}

} // namespace

// ---- UpdateHttpClient ----

UpdateHttpClient::UpdateHttpClient(std::chrono::milliseconds connectTimeout)
    : _manager(new QNetworkAccessManager())
    , _connectTimeout(connectTimeout)
{}

UpdateHttpClient::~UpdateHttpClient()
{
    if (!_manager)
        return;
    // Closing the client ends whatever it still has running; nobody waits for those any more.
    const auto replies = _manager->findChildren<QNetworkReply *>();
    // The signals are cut first because abort() emits finished() at once, which would otherwise
    // run handlers while the client is being destroyed.
    for (QNetworkReply *reply : replies) {
        reply->disconnect();
        if (reply->isRunning())
            reply->abort();
    }
    // Later: the caller may be running inside one of its replies' signals.
    _manager->deleteLater();
}

QNetworkReply *UpdateHttpClient::get(const QUrl &url)
{
    QNetworkRequest request(url);
    // Under this policy Qt holds each redirect until redirectAllowed() is emitted, which gives the
    // handler below the chance to check the target before anything is sent to it.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    QNetworkReply *reply = _manager->get(request);

    // The limit covers establishing the connection only: it ends once the request has gone out
    // (or anything of the answer has come back).
    auto *connectTimer = new QTimer(reply);
    connectTimer->setSingleShot(true);
    // The timer is a child of the reply and cannot outlive it. The mark has to be set before
    // abort(), since abort() emits finished() synchronously and whoever waits for that signal then
    // asks connectionTimedOut().
    QObject::connect(connectTimer, &QTimer::timeout, reply, [reply] {
        reply->setProperty(kConnectTimedOut, true);
        reply->abort();
    });
    // Whichever of these signals comes first stops the timer. Stopping on finished() as well keeps
    // a request that failed early from being marked as timed out later.
    QObject::connect(reply, &QNetworkReply::requestSent, connectTimer, &QTimer::stop);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, connectTimer, &QTimer::stop);
    QObject::connect(reply, &QNetworkReply::readyRead, connectTimer, &QTimer::stop);
    QObject::connect(reply, &QNetworkReply::finished, connectTimer, &QTimer::stop);
    connectTimer->start(_connectTimeout);

    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply](const QUrl &target) {
        // The target has to pass the same test as the first address, so an https request cannot be
        // led on to plain http on a remote host.
        if (AutoUpdater::_isAllowedDownloadUrl(target)) {
            emit reply->redirectAllowed();
            return;
        }
        // User name and password are removed from the address before it reaches the log.
        AppLogger::warning(QStringLiteral("拒绝重定向到非HTTPS地址: ") + target.toString(QUrl::RemoveUserInfo),
                           AutoUpdater::tag);
        reply->abort();
    });
    // Certificates are verified by Qt; a rejected one is only logged here, and the request fails.
    QObject::connect(reply, &QNetworkReply::sslErrors, reply, [reply](const QList<QSslError> &errors) {
        // Takes the first error that names a certificate. Some errors carry none, and then the
        // certificate the peer presented is used, which may itself be null.
        QSslCertificate certificate;
        for (const QSslError &error : errors) {
            if (!error.certificate().isNull()) {
                certificate = error.certificate();
                break;
            }
        }
        if (certificate.isNull())
            certificate = reply->sslConfiguration().peerCertificate();
        const QUrl url = reply->url();
        // url.port() returns the given default when the address has no explicit port, so an https
        // address without one is logged with 443.
        const int port = url.port(url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80);
        AppLogger::error(QStringLiteral("SSL证书验证失败: ") + url.host() + QLatin1Char(':') + QString::number(port),
                         subjectText(certificate), AutoUpdater::tag);
    });
    return reply;
}

bool UpdateHttpClient::connectionTimedOut(const QNetworkReply *reply)
{
    return reply->property(kConnectTimedOut).toBool();
}

// ---- AutoUpdater ----

UpdaterSystem &AutoUpdater::system()
{
    // Created on first use and handed out by reference, so replacing one member affects every
    // later use in the flow. resetSystem() assigns to this same object, which keeps references to
    // it valid.
    static UpdaterSystem instance = defaultSystem();
    return instance;
}

void AutoUpdater::resetSystem()
{
    system() = defaultSystem();
}

std::unique_ptr<UpdateHttpClient> AutoUpdater::_getConfiguredHttpClient()
{
    return std::make_unique<UpdateHttpClient>(system().connectTimeout);
}

// Sends the version request and returns whatever HTTP answer arrives, including error statuses
// such as 404; judging the status is left to checkForUpdate(). Exceptions are kept for cases where
// there is no usable answer.
QCoro::Task<UpdateHttpReply> AutoUpdater::_makeHttpRequest()
{
    const QString address = AppConfig::apiBaseUrl() + QStringLiteral("/api/v1/client/version?client=") +
                            QString::number(BuildConfig::clientKind) + QStringLiteral("&version=") +
                            QString::fromUtf8(BuildConfig::clientVersion);
    const QUrl url(address, QUrl::TolerantMode);
    if (!url.isValid() || !_isAllowedDownloadUrl(url))
        throw failure(QStringLiteral("拒绝连接非HTTPS地址: ") + address);

    // The client owns the reply and lives in the coroutine frame, so everything needed from the
    // reply must be copied into answer before the function returns.
    const std::unique_ptr<UpdateHttpClient> client = _getConfiguredHttpClient();
    QNetworkReply *reply = client->get(url);
    // A reply that has already finished is read directly, without suspending.
    if (!reply->isFinished())
        co_await qCoro(reply).waitForFinished();

    // Has to come before the general error check, which would only report the abort as a cancelled
    // operation.
    if (UpdateHttpClient::connectionTimedOut(reply))
        throw failure(QStringLiteral("连接服务器超时（%1毫秒内未能建立连接）")
                          .arg(qint64(client->connectTimeout().count())));
    // Without a status attribute no HTTP answer came back. With one, a transport error is still a
    // failure, for example a connection that broke off in the middle of the body.
    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!statusAttribute.isValid() || !isHttpLevelError(reply->error()))
        throw failure(reply->errorString());

    UpdateHttpReply answer;
    answer.statusCode = statusAttribute.toInt();
    const QByteArray bytes = reply->readAll();
    // Stateless makes the decoder treat the bytes as the complete text, so a character cut off at
    // the end counts as an error instead of being kept for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoding happens in this assignment; hasError() tells nothing useful before it.
    answer.body = decoder(bytes);
    if (decoder.hasError())
        throw failure(QStringLiteral("响应内容不是有效的UTF-8文本"));
    const auto pairs = reply->rawHeaderPairs();
    for (const auto &[name, value] : pairs) {
        const QString key = QString::fromLatin1(name);
        const QString text = QString::fromLatin1(value);
        // Merges repeated headers regardless of case and keeps the first spelling: "Vary: a"
        // followed by "vary: b" gives one entry, "Vary" with "a,b".
        auto same = std::find_if(answer.headers.begin(), answer.headers.end(), [&key](const auto &header) {
            return header.first.compare(key, Qt::CaseInsensitive) == 0;
        });
        if (same == answer.headers.end())
            answer.headers.append({key, text});
        else
            same->second += QLatin1Char(',') + text;
    }
    co_return answer;
}

// Returns three kinds of result: an UpdateInfo with an update, upToDate(), or nothing when the
// check failed. Exceptions from the request or from reading the JSON end in the handlers below, as
// one thrown out of a noexcept function would terminate the process.
QCoro::Task<std::optional<UpdateInfo>> AutoUpdater::checkForUpdate() noexcept
{
    AppLogger::info(QStringLiteral("开始检查更新"), tag);
    QString problem;
    try {
        const UpdateHttpReply reply = co_await _makeHttpRequest();
        if (reply.statusCode == 200) {
            const JsonParseResult parsed = parseJson(reply.body.toStdString());
            if (!parsed.value)
                throw failure(QStringLiteral("JSON解析失败: ") + parsed.error);
            const Json &root = JsonReader::object(*parsed.value, "响应");
            // Two fields named "code" are tested. The outer one must be 200 for the answer to
            // count, and the one inside "data" must be 2 for an update: 200 with 2 gives an
            // UpdateInfo, 200 with another value means up to date. An outer value other than 200
            // falls through to the error log, even under HTTP status 200.
            const auto code = root.find("code");
            if (code != root.end() && code->is_number() && *code == 200) {
                const Json *data = JsonReader::optionalObject(root, "data");
                if (!data)
                    throw failure(QStringLiteral("响应缺少 \"data\""));
                const auto verdict = data->find("code");
                if (verdict != data->end() && verdict->is_number() && *verdict == 2) {
                    UpdateInfo info = UpdateInfo::fromVersionData(*data);
                    AppLogger::success(QStringLiteral("发现新版本: ") + info.version, tag);
                    co_return info;
                }
                AppLogger::info(QStringLiteral("当前已是最新版本"), tag);
                co_return UpdateInfo::upToDate();
            }
        }
        AppLogger::error(QStringLiteral("检查更新失败"), QStringLiteral("HTTP ") + QString::number(reply.statusCode),
                         tag);
        co_return std::nullopt;
    } catch (const std::exception &error) {
        problem = errorText(error);
    } catch (...) {
        problem = QStringLiteral("未知错误");
    }
    AppLogger::error(QStringLiteral("检查更新异常"), problem, tag);
    co_return std::nullopt;
}

QCoro::Task<> AutoUpdater::checkUpdateOnStartup(LoginScreen *screen)
{
    // A login screen that shows its success card is signing in: it is on its way out.
    QPointer<LoginScreen> login(screen);
    // The pointer becomes null when the screen is deleted, so this can be called at any time; a
    // deleted screen answers false here and is caught by the guard in the other overload.
    std::function<bool()> leaving = [login] { return login && login->showSuccess(); };
    return checkUpdateOnStartup(static_cast<QWidget *>(screen), std::move(leaving));
}

QCoro::Task<> AutoUpdater::checkUpdateOnStartup(QWidget *screen, std::function<bool()> leaving)
{
    // The screen can be destroyed during each co_await below, so it is reached through a QPointer
    // and tested again after the waits.
    QPointer<QWidget> guard(screen);
    const auto shown = [&guard, &leaving] { return guard && guard->isVisible() && !(leaving && leaving()); };

    const std::optional<UpdateInfo> info = co_await checkForUpdate();
    // A failed check is treated like no update: the client simply carries on.
    if (!info || !info->hasUpdate)
        co_return;

    // co_await is not allowed inside a catch handler. The handlers therefore only record the text,
    // and the message, the wait and the exit follow after them.
    QString problem;
    try {
        co_await _wait(Theme::updateDialogDelay);
        if (!shown()) {
            AppLogger::info(QStringLiteral("登录界面已关闭，不再显示更新对话框"), tag);
            co_return;
        }
        const UpdateInfo announced = *info;
        const bool update = co_await showUpdateDialog(guard, announced);
        // An accepted update needs the screen to show its progress over. If the screen has gone,
        // this takes the same way out as a refusal.
        if (update && guard) {
            // The result is not used: whether true or false, the function returns without reaching
            // the exits below. An exception does reach them, through the handlers.
            co_await performUpdate(guard, announced);
            co_return;
        }
        AppLogger::warning(QStringLiteral("用户拒绝强制更新，应用将退出"), tag);
        // The message and its delay only make sense while the screen can be seen; otherwise the
        // exit follows at once.
        if (shown()) {
            MessageStrip::showMessage(guard, QObject::tr("由于未更新，应用即将退出"), MessageStrip::Kind::Error,
                                      Theme::updateRefusalExitDelay);
            co_await _wait(Theme::updateRefusalExitDelay);
        }
        // This call can return, both by default and when a test replaces it, so the co_return
        // after it is needed to keep the flow from going on.
        system().exit(0);
        co_return;
    } catch (const std::exception &error) {
        problem = errorText(error);
    } catch (...) {
        problem = QStringLiteral("未知错误");
    }
    AppLogger::error(QStringLiteral("启动时检查更新失败"), problem, tag);
    if (shown()) {
        MessageStrip::showMessage(guard, QObject::tr("检查更新失败，应用将退出: ") + problem, MessageStrip::Kind::Error,
                                  Theme::updateErrorExitDelay);
        co_await _wait(Theme::updateErrorExitDelay);
    }
    system().exit(0);
}

QCoro::Task<bool> AutoUpdater::showUpdateDialog(QWidget *screen, UpdateInfo info)
{
    auto *dialog = new ForcedUpdateDialog(screen, info);
    dialog->open();
    const int result = co_await dialog->result();
    // Any result other than Accepted counts as a refusal, which leads the caller to end the
    // process.
    co_return result == OverlayDialog::Accepted;
}

QCoro::Task<bool> AutoUpdater::performUpdate(QWidget *screen, UpdateInfo info)
{
    if (!info.hasUpdate || info.download.isEmpty())
        co_return false;
    const bool result = co_await UpdateProgressDialog::run(screen, info.download, info.sha256);
    co_return result;
}

// Copies the updater out of the resources, since a program has to be an ordinary file to be
// started. A refused update directory also ends in the handlers here, so _findUpdaterExe() can go
// on to its other places.
std::optional<QString> AutoUpdater::_extractUpdaterFromAssets() noexcept
{
    try {
        QFile asset(system().updaterAsset);
        if (!asset.open(QIODevice::ReadOnly))
            throw failure(QStringLiteral("无法读取资源 ") + system().updaterAsset + QStringLiteral(": ") +
                          asset.errorString());
        const QString directory = QDir(_updateDirectory()).filePath(QStringLiteral("updater"));
        if (!QDir().mkpath(directory))
            throw failure(QStringLiteral("无法创建目录 ") + QDir::toNativeSeparators(directory));
        const QString path = QDir::toNativeSeparators(QDir(directory).filePath(QStringLiteral("updater.exe")));
        // Written beside and then renamed over an older copy, which may still be running.
        QSaveFile copy(path);
        if (!copy.open(QIODevice::WriteOnly))
            throw failure(QStringLiteral("无法写入 ") + path + QStringLiteral(": ") + copy.errorString());
        // Copies in pieces of at most 64 KiB; 150 KiB is written as 64, 64 and 22. An empty piece
        // before the end means a read error and must stop the loop, which would otherwise never
        // finish.
        while (!asset.atEnd()) {
            const QByteArray piece = asset.read(64 * 1024);
            if (piece.isEmpty() || copy.write(piece) != piece.size())
                throw failure(QStringLiteral("写入 ") + path + QStringLiteral(" 失败: ") + copy.errorString());
        }
        // The new file takes its final name only here. When an exception leaves the block earlier,
        // QSaveFile discards what was written and an older copy stays as it was.
        if (!copy.commit())
            throw failure(QStringLiteral("保存 ") + path + QStringLiteral(" 失败: ") + copy.errorString());
#ifndef Q_OS_WIN
        // The file needs the execute bit to be started. Group and others get no rights, matching
        // the directory it is in.
        if (!QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            throw failure(QStringLiteral("无法设置 ") + path + QStringLiteral(" 的执行权限"));
#endif
        AppLogger::success(QStringLiteral("成功从资源中提取updater.exe: ") + path, tag);
        return path;
    } catch (const std::exception &error) {
        AppLogger::warning(QStringLiteral("从资源中提取updater.exe失败: ") + errorText(error), tag);
    } catch (...) {
        AppLogger::warning(QStringLiteral("从资源中提取updater.exe失败: 未知错误"), tag);
    }
    return std::nullopt;
}

std::optional<QString> AutoUpdater::_findUpdaterExe() noexcept
{
    try {
        // The resource copy comes first, and a successful extraction ends the search. It is
        // written anew on each call, so it belongs to the running client; the places below matter
        // only when that fails.
        if (std::optional<QString> extracted = _extractUpdaterFromAssets()) {
            AppLogger::info(QStringLiteral("从应用资源中提取updater.exe: ") + *extracted, tag);
            return extracted;
        }
        const QString name = QStringLiteral("updater.exe");
        const QString inWorkingDirectory = QDir::toNativeSeparators(QDir::current().absoluteFilePath(name));
        if (isFile(inWorkingDirectory)) {
            AppLogger::info(QStringLiteral("找到updater.exe: ") + inWorkingDirectory, tag);
            return inWorkingDirectory;
        }
        const QString executableDirectory = QFileInfo(system().executablePath()).absolutePath();
        const QString besideExecutable = QDir::toNativeSeparators(QDir(executableDirectory).absoluteFilePath(name));
        if (isFile(besideExecutable)) {
            AppLogger::info(QStringLiteral("找到updater.exe: ") + besideExecutable, tag);
            return besideExecutable;
        }
        // PATH in the platform's list form: ";" on Windows, ":" elsewhere.
        const QStringList directories =
            qEnvironmentVariable("PATH").split(QDir::listSeparator(), Qt::SkipEmptyParts);
        // Empty entries were dropped above, because QDir takes an empty path as the working
        // directory, which has been searched already.
        for (const QString &directory : directories) {
            const QString candidate = QDir::toNativeSeparators(QDir(directory).absoluteFilePath(name));
            if (isFile(candidate)) {
                AppLogger::info(QStringLiteral("在PATH中找到updater.exe: ") + candidate, tag);
                return candidate;
            }
        }
        AppLogger::error(QStringLiteral("未找到updater.exe"),
                         QStringLiteral("应用资源、工作目录、程序目录和PATH中都没有"), tag);
    } catch (const std::exception &error) {
        AppLogger::error(QStringLiteral("查找updater.exe失败"), errorText(error), tag);
    } catch (...) {
        AppLogger::error(QStringLiteral("查找updater.exe失败"), QStringLiteral("未知错误"), tag);
    }
    return std::nullopt;
}

QString AutoUpdater::_updateDirectory()
{
    const QString temporary = system().temporaryDirectory();
#ifdef Q_OS_WIN
    if (!QDir().mkpath(temporary))
        throw failure(QStringLiteral("无法创建临时目录 ") + QDir::toNativeSeparators(temporary));
    return QDir::toNativeSeparators(QDir(temporary).absolutePath());
#else
    // The temporary directory is shared with the other users: the flow's files go into a directory
    // that only this user can enter, and one that somebody else prepared is never used.
    const uid_t user = ::getuid();
    // The user id keeps the directories of different users apart: user 1000 gets
    // "velmora-update-1000".
    const QString path = QDir(temporary).absoluteFilePath(QStringLiteral("velmora-update-") + QString::number(user));
    const QByteArray native = QFile::encodeName(path);
    // mkdir() sets the mode while creating, so the directory is never open to others in between.
    // EEXIST is accepted because an earlier run normally left the directory behind; the checks
    // below then decide whether it may be used.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        throw failure(QStringLiteral("无法创建更新目录 ") + path + QStringLiteral(": ") +
                      QString::fromLocal8Bit(std::strerror(errno)));
    struct stat status = {};
    // lstat() describes a link itself. With stat() the link's target would be examined and the
    // next test could never match.
    if (::lstat(native.constData(), &status) != 0)
        throw failure(QStringLiteral("无法读取更新目录 ") + path + QStringLiteral(": ") +
                      QString::fromLocal8Bit(std::strerror(errno)));
    if (S_ISLNK(status.st_mode))
        throw failure(QStringLiteral("更新目录是符号链接，已拒绝使用: ") + path);
    if (!S_ISDIR(status.st_mode))
        throw failure(QStringLiteral("更新目录不是目录，已拒绝使用: ") + path);
    if (status.st_uid != user)
        throw failure(QStringLiteral("更新目录属于其他用户，已拒绝使用: ") + path);
    // 077 covers all rights of group and others: 0755 leaves 055 and is refused, while 0700 leaves
    // 0 and passes.
    if ((status.st_mode & 077) != 0)
        throw failure(QStringLiteral("更新目录可被其他用户访问，已拒绝使用: ") + path);
    return path;
#endif
}

QString AutoUpdater::_packageFileName(const QUrl &address)
{
    const QString fallback = QStringLiteral("update.zip");
    // The path is split while still percent-encoded, so an encoded slash stays inside its segment
    // and is seen after decoding. "/v2/app%201.zip" gives "app 1.zip", whereas "/v2/a%2Fb.zip"
    // decodes to "a/b.zip" and falls back to "update.zip". A query is not part of path().
    const QString encodedPath = address.path(QUrl::FullyEncoded);
    const QString lastSegment = encodedPath.mid(encodedPath.lastIndexOf(QLatin1Char('/')) + 1);
    const QString name = QUrl::fromPercentEncoding(lastSegment.toUtf8());
    // An address ending in a slash has an empty last segment, and the dot names stand for
    // directories.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return fallback;
    for (const QChar c : name) {
        // Separators could lead out of the update directory, a colon has a special meaning in
        // Windows paths, and control characters do not belong in a file name.
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 0x20 ||
            c.unicode() == 0x7F)
            return fallback;
    }
    // The names the flow itself uses in the update directory.
    static const QStringList reserved{QStringLiteral("updater"), QStringLiteral("update_extract"),
                                      QStringLiteral("update_backup"), QStringLiteral("updater.log")};
    // Compared without case because Windows file systems normally treat "Updater" and "updater" as
    // the same name.
    for (const QString &taken : reserved)
        if (name.compare(taken, Qt::CaseInsensitive) == 0)
            return fallback;
    return name;
}

// One rule for the version request and for redirect targets. The address is tested in its encoded
// form, which AppConfig parses afresh.
bool AutoUpdater::_isAllowedDownloadUrl(const QUrl &address)
{
    return address.isValid() && AppConfig::isAllowedServerUrl(QString::fromUtf8(address.toEncoded()));
}

void AutoUpdater::_verifyPackage(const QString &path, const std::optional<QString> &sha256)
{
    // Without an expected hash only the ZIP test below applies. An expected hash that is present
    // but empty still fails, as the computed one has 64 digits.
    if (sha256) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw failure(QStringLiteral("无法读取更新包: ") + file.errorString());
        QCryptographicHash hash(QCryptographicHash::Sha256);
        // Reads the file through to its end in pieces, so a large package is not held in memory;
        // false means the reading failed.
        if (!hash.addData(&file))
            throw failure(QStringLiteral("无法读取更新包: ") + file.errorString());
        const QString actual = QString::fromLatin1(hash.result().toHex());
        // toHex() writes lower-case digits, so upper-case digits and surrounding blanks in the
        // expected value are tolerated.
        if (actual.compare(sha256->trimmed(), Qt::CaseInsensitive) != 0)
            throw failure(QStringLiteral("更新包SHA-256校验失败: 应为 ") + *sha256 + QStringLiteral("，实际为 ") +
                          actual);
    }
    QuaZip archive(path);
    if (!archive.open(QuaZip::mdUnzip))
        throw failure(QStringLiteral("更新包不是有效的ZIP文件"));
    // Every entry of the central directory must be readable.
    for (bool more = archive.goToFirstFile(); more; more = archive.goToNextFile()) {
        QuaZipFileInfo64 entry;
        if (!archive.getCurrentFileInfo(&entry))
            throw failure(QStringLiteral("更新包不是有效的ZIP文件"));
    }
    // goToNextFile() returns false both at the end of the list and on an error, and only the
    // status tells them apart. It must be fetched before close(), which overwrites it. The
    // entries' contents are not unpacked here.
    const int status = archive.getZipError();
    archive.close();
    if (status != UNZ_OK && status != UNZ_END_OF_LIST_OF_FILE)
        throw failure(QStringLiteral("更新包不是有效的ZIP文件"));
}

QCoro::Task<> AutoUpdater::_wait(Clock::Duration delay)
{
    // The timer is part of the coroutine frame, so it stays alive while the wait is suspended and
    // goes away with it.
    ClockTimer timer;
    timer.setSingleShot(true);
    timer.start(delay);
    co_await qCoro(&timer, &ClockTimer::timeout);
}
