#include "services/update_client.h"

#include "build_config.h"
#include "models/json_reader.h"
#include "platform/private_directory.h"
#include "services/api_service.h"
#include "services/package_signature.h"
#include "services/reply_errors.h"
#include "services/request_timeouts.h"
#include "utils/app_config.h"
#include "utils/logger.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSaveFile>
#include <QStringDecoder>

#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorosignal.h>

#include <quazip/quazip.h>
#include <quazip/quazipfileinfo.h>
#include <quazip/unzip.h>

#include <algorithm>
#include <stdexcept>


namespace {

std::runtime_error failure(const QString &text)
{
    // The exception carries bytes, so the text travels as UTF-8 and errorText reads it back as
    // UTF-8. Both must keep the same encoding, or the Chinese messages turn into garbage in the
    // log.
    return std::runtime_error(text.toStdString());
}

QString errorText(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

bool isFile(const QString &path)
{
    const QFileInfo info(path);
    // A directory with the wanted name does not count. QFileInfo follows links, so a link counts
    // when it leads to an existing file.
    return info.exists() && info.isFile();
}

// The package on its way to disk: every piece of the answer is written as it arrives, so the
// package is never held in memory as a whole.
struct Transfer
{
    explicit Transfer(const QString &path)
        : file(path)
    {}

    // The data goes to a temporary file until commit(). A transfer dropped before that leaves
    // nothing under the final name, and an earlier package there stays as it was.
    QSaveFile file;
    bool started = false;
    qint64 received = 0;
    qint64 total = 0; // the declared length; 0 when none was declared
    QString error;

    // Writes what the reply has received so far; false (with error) when the download must stop.
    bool take(QNetworkReply *reply)
    {
        // The first error sticks: readyRead can fire again before the queued abort runs, and
        // nothing more may be written then.
        if (!error.isEmpty())
            return false;
        if (!started && !begin(reply))
            return false;
        const QByteArray piece = reply->readAll();
        // Nothing to read is no failure. The last call, made after the reply has finished, often
        // finds no data, but begin() has by then opened the file even for an empty answer.
        if (piece.isEmpty())
            return true;
        // A short write, such as 1000 of 4096 bytes on a full disk, counts as a failure, since
        // going on would leave a gap in the package.
        if (file.write(piece) != piece.size()) {
            error = QStringLiteral("写入更新包失败: ") + file.errorString();
            return false;
        }
        received += piece.size();
        return true;
    }

private:
    // Opens the file once the answer's status is known to be 200.
    bool begin(QNetworkReply *reply)
    {
        // An answer without a status reads as 0 and is refused like a 404, so an error page is
        // never written as a package.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status != 200) {
            error = QStringLiteral("下载失败: HTTP ") + QString::number(status);
            return false;
        }
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        // A missing, unreadable or negative length becomes 0, which switches off the completeness
        // check in downloadPackage.
        total = length.isValid() ? std::max<qint64>(0, length.toLongLong()) : 0;
        if (!file.open(QIODevice::WriteOnly)) {
            error = QStringLiteral("无法写入更新包 ") + file.fileName() + QStringLiteral(": ") + file.errorString();
            return false;
        }
        started = true;
        return true;
    }
};

// Whether this process has read the updater's report, and whether it found one.
struct FailedUpdateSession
{
    // Two flags, because "looked and found nothing" differs from "not looked yet": read prevents a
    // second look, while found keeps the outcome for updateFailedThisSession.
    bool read = false;
    bool found = false;
};

FailedUpdateSession &failedUpdateSession()
{
    static FailedUpdateSession session;
    return session;
}

} // namespace

UpdaterSystem &UpdateClient::system()
{
    // Built on first use and handed out by reference, so a change made through system() holds for
    // all later calls until resetSystem.
    static UpdaterSystem instance = UpdaterSystem::defaults();
    return instance;
}

void UpdateClient::resetSystem()
{
    system() = UpdaterSystem::defaults();
    // Cleared together with the system settings; otherwise a report read under the old settings
    // would keep takeFailedUpdate from reading one under the new.
    failedUpdateSession() = {};
}

std::unique_ptr<UpdateHttpClient> UpdateClient::_getConfiguredHttpClient()
{
    // Each request gets a client of its own with the connect limit set at that moment. The caller
    // owns it and keeps it while it works with the reply.
    return std::make_unique<UpdateHttpClient>(system().connectTimeout);
}

// ---- The version check ----

QCoro::Task<UpdateHttpReply> UpdateClient::_makeHttpRequest()
{
    const QString address = AppConfig::apiBaseUrl() + QStringLiteral("/api/v1/client/version?client=") +
                            QString::number(BuildConfig::clientKind) + QStringLiteral("&version=") +
                            QString::fromUtf8(BuildConfig::clientVersion);
    const QUrl url(address, QUrl::TolerantMode);
    if (!url.isValid() || !isAllowedDownloadUrl(url))
        throw failure(QStringLiteral("拒绝连接非HTTPS地址: ") + address);

    const std::unique_ptr<UpdateHttpClient> client = _getConfiguredHttpClient();
    QNetworkReply *reply = client->get(url);
    if (!reply->isFinished())
        co_await qCoro(reply).waitForFinished();

    // Asked before the general error check, so that the message names the connect limit instead of
    // the reply's generic text.
    if (UpdateHttpClient::connectionTimedOut(reply))
        throw failure(QStringLiteral("连接服务器超时（%1毫秒内未能建立连接）")
                          .arg(qint64(client->connectTimeout().count())));
    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A 404 or 500 passes this test, since its answer arrived in full and checkForUpdate judges
    // the status. A broken connection or a reply without a status does not.
    if (!statusAttribute.isValid() || !ReplyErrors::isHttpLevel(reply->error()))
        throw failure(reply->errorString());

    UpdateHttpReply answer;
    answer.statusCode = statusAttribute.toInt();
    const QByteArray bytes = reply->readAll();
    // Stateless makes a character cut off at the end of the body an error instead of the start of
    // a further piece. hasError() can be asked only after the conversion on the next line has run.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    answer.body = decoder(bytes);
    if (decoder.hasError())
        throw failure(QStringLiteral("响应内容不是有效的UTF-8文本"));
    const auto pairs = reply->rawHeaderPairs();
    for (const auto &[name, value] : pairs) {
        const QString key = QString::fromLatin1(name);
        const QString text = QString::fromLatin1(value);
        // Header names are compared without regard to case, and repeated ones are merged in order:
        // "X-Tag: a" and "x-tag: b" become one entry "X-Tag" with "a,b".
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

// Three outcomes are possible: the data of a new version, UpdateInfo::upToDate() when the platform
// reports none, and nullopt when the check itself failed. A caller must not take nullopt for "no
// update".
QCoro::Task<std::optional<UpdateInfo>> UpdateClient::checkForUpdate() noexcept
{
    AppLogger::info(QStringLiteral("开始检查更新"), tag);
    QString problem;
    try {
        const UpdateHttpReply reply = co_await _makeHttpRequest();
        // Success is decided on three levels: the HTTP status must be 200, the body's own "code"
        // must be 200, and then the "code" inside "data" tells whether there is a new version. A
        // body code of 500 under HTTP 200 therefore ends as a failed check.
        if (reply.statusCode == 200) {
            const JsonParseResult parsed = parseJson(reply.body.toStdString());
            if (!parsed.value)
                throw failure(QStringLiteral("JSON解析失败: ") + parsed.error);
            const Json &root = JsonReader::object(*parsed.value, "响应");
            const auto code = root.find("code");
            // The type is tested first, so a code sent as the text "200" does not count as
            // success.
            if (code != root.end() && code->is_number() && *code == 200) {
                const Json *data = JsonReader::optionalObject(root, "data");
                if (!data)
                    throw failure(QStringLiteral("响应缺少 \"data\""));
                const auto verdict = data->find("code");
                // Only the number 2 announces a new version; a verdict of 1, one of another type
                // or none at all means up to date.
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

// ---- The package ----

QCoro::Task<std::optional<QString>> UpdateClient::downloadPackage(QObject *context, QString address,
                                                                   PackageChecks checks,
                                                                   std::function<void(qint64, qint64)> progress)
{
    // Becomes null when the context is destroyed during the wait; a plain pointer could not be
    // tested afterwards.
    QPointer<QObject> owner(context);
    // Closed on every way out, before the result is given.
    std::unique_ptr<UpdateHttpClient> client;
    QString problem;
    try {
        const QUrl url(address, QUrl::TolerantMode);
        // A user name or password in the address is left out of the error text, because that text
        // goes to the log.
        if (!isAllowedDownloadUrl(url))
            throw failure(QStringLiteral("拒绝下载非HTTPS地址: ") + url.toString(QUrl::RemoveUserInfo));
        // Directory and file name are settled before the request starts, so an unusable update
        // directory fails without any download.
        const QString path = QDir::toNativeSeparators(QDir(updateDirectory()).filePath(packageFileName(url)));

        client = _getConfiguredHttpClient();
        QNetworkReply *reply = client->get(url);
        // Shared between this coroutine and the readyRead handler, whose copy stays valid for as
        // long as the connection exists.
        auto transfer = std::make_shared<Transfer>(path);
        // With the context as receiver, the handler is disconnected when the owner goes away, so
        // progress is not called for a destroyed dialog.
        QObject::connect(reply, &QNetworkReply::readyRead, context, [reply, transfer, progress] {
            if (transfer->take(reply)) {
                if (progress)
                    progress(transfer->received, transfer->total);
                return;
            }
            // Stopped from the event loop, not from inside the reply's own signal.
            QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
        });
        // An owner that goes away (a dialog closed with its window) takes its download with it.
        QObject::connect(context, &QObject::destroyed, reply,
                         [reply] { QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection); });
        // Once connected, a download that stops moving for the idle limit of every request fails.
        // Connecting has the client's own limit, which runs out first.
        const std::chrono::milliseconds idleLimit = ApiService::idleTimeout();
        // With a connect limit of 10000 ms in the client, the open limit here is 20000 ms.
        RequestTimeouts timeouts(reply, 2 * client->connectTimeout(), idleLimit);
        if (!reply->isFinished())
            co_await qCoro(reply).waitForFinished();
        timeouts.stop();
        // Nothing below may run without the owner, since progress may refer to it. The uncommitted
        // file is discarded with the transfer, and no error is logged for a download that nobody
        // waits for.
        if (!owner)
            co_return std::nullopt;

        // The checks go from the cause to its effect: a failed write, a wrong status or an expired
        // limit aborts the reply, whose own error would then say only that the operation was
        // cancelled.
        if (!transfer->error.isEmpty())
            throw failure(transfer->error);
        if (UpdateHttpClient::connectionTimedOut(reply))
            throw failure(QStringLiteral("连接服务器超时（%1毫秒内未能建立连接）")
                              .arg(qint64(client->connectTimeout().count())));
        if (timeouts.expired() == RequestTimeouts::Expired::Idle)
            throw failure(QStringLiteral("下载超时（%1毫秒内未收到数据）").arg(qint64(idleLimit.count())));
        if (reply->error() != QNetworkReply::NoError) {
            const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            // An error answer without a body never triggers the readyRead handler, so its status
            // is reported here rather than by the transfer.
            if (status.isValid() && status.toInt() != 200)
                throw failure(QStringLiteral("下载失败: HTTP ") + QString::number(status.toInt()));
            throw failure(reply->errorString());
        }
        // What is left of the answer, or the whole of an empty one.
        if (!transfer->take(reply))
            throw failure(transfer->error);
        if (progress)
            progress(transfer->received, transfer->total);
        // A decoded (compressed) answer has another length than the one declared.
        if (transfer->total > 0 && transfer->received != transfer->total && !reply->hasRawHeader("Content-Encoding"))
            throw failure(QStringLiteral("更新包不完整: 收到%1字节，应为%2字节")
                              .arg(transfer->received)
                              .arg(transfer->total));
        // Puts the finished file under its final name, which the existence test and verifyPackage
        // below need, as both go by the path.
        if (!transfer->file.commit())
            throw failure(QStringLiteral("保存更新包失败: ") + transfer->file.errorString());
        // Closes the connection before the checks, so it is not held open while a large package is
        // hashed.
        client.reset();
        if (!QFileInfo::exists(path))
            co_return std::nullopt;
        verifyPackage(path, checks);
        AppLogger::success(QStringLiteral("ZIP文件下载完成: ") + path, tag);
        co_return path;
    } catch (const std::exception &error) {
        problem = errorText(error);
    }
    client.reset();
    AppLogger::error(QStringLiteral("下载ZIP文件失败"), problem, tag);
    co_return std::nullopt;
}

// Checks run in a fixed order and the first failure throws: the digest if the caller has one, the
// signature if the build has a key, and the ZIP directory in any case. The archive reader thus
// sees the file only after the other two have passed.
void UpdateClient::verifyPackage(const QString &path, const PackageChecks &checks)
{
    if (const std::optional<QString> &sha256 = checks.sha256) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw failure(QStringLiteral("无法读取更新包: ") + file.errorString());
        QCryptographicHash hash(QCryptographicHash::Sha256);
        // Hashes straight from the open file, so the package need not fit into memory.
        if (!hash.addData(&file))
            throw failure(QStringLiteral("无法读取更新包: ") + file.errorString());
        const QString actual = QString::fromLatin1(hash.result().toHex());
        // The computed digest has lower-case hex digits, while the expected one may be in upper
        // case or have spaces around it.
        if (actual.compare(sha256->trimmed(), Qt::CaseInsensitive) != 0)
            throw failure(QStringLiteral("更新包SHA-256校验失败: 应为 ") + *sha256 + QStringLiteral("，实际为 ") +
                          actual);
    }
    // A build that carries an update public key installs only what the platform's key has signed.
    const QString &publicKey = system().updatePublicKey;
    if (!publicKey.isEmpty())
        PackageSignature::verifyFile(path, checks.signature, publicKey);
    QuaZip archive(path);
    if (!archive.open(QuaZip::mdUnzip))
        throw failure(QStringLiteral("更新包不是有效的ZIP文件"));
    // Every entry of the central directory must be readable.
    for (bool more = archive.goToFirstFile(); more; more = archive.goToNextFile()) {
        QuaZipFileInfo64 entry;
        if (!archive.getCurrentFileInfo(&entry))
            throw failure(QStringLiteral("更新包不是有效的ZIP文件"));
    }
    // The loop above ends in the same way after the last entry and at a damaged one; only this
    // code tells them apart. It is read before close(), which replaces it with its own result.
    const int status = archive.getZipError();
    archive.close();
    if (status != UNZ_OK && status != UNZ_END_OF_LIST_OF_FILE)
        throw failure(QStringLiteral("更新包不是有效的ZIP文件"));
}

// ---- The updater ----

UpdaterLaunch UpdateClient::prepareUpdaterLaunch(const QString &package)
{
    const std::optional<QString> updater = _findUpdaterExe();
    if (!updater)
        throw failure(QStringLiteral("未找到updater.exe，请确保更新器已正确安装"));

    const QFileInfo executable(system().executablePath());
    const QString executablePath = QDir::toNativeSeparators(executable.absoluteFilePath());
    const QString installDirectory = QDir::toNativeSeparators(executable.absolutePath());
    const QString extractDirectory =
        QDir::toNativeSeparators(QDir(updateDirectory()).filePath(QStringLiteral("update_extract")));
    if (!QDir().mkpath(extractDirectory))
        throw failure(QStringLiteral("无法创建解压目录: ") + extractDirectory);

    UpdaterLaunch launch;
    launch.program = *updater;
    // The arguments have no option names, so their order is part of the agreement with the
    // updater. For a client at C:\App\client.exe they are the package, C:\App\client.exe, the
    // update_extract directory and C:\App.
    launch.arguments = QStringList{QDir::toNativeSeparators(package), executablePath, extractDirectory, installDirectory};
    launch.workingDirectory = QDir::currentPath();
    launch.environment = QProcessEnvironment::systemEnvironment();
    // The updater waits for this process to end before it touches the installation.
    launch.environment.insert(QStringLiteral("VELMORA_CLIENT_PID"), QString::number(QCoreApplication::applicationPid()));
    return launch;
}

UpdaterHandover UpdateClient::startUpdater(const UpdaterLaunch &launch)
{
    // The joined and quoted text serves the log only; startDetached gets the launch itself, so the
    // quoting here does not affect how the updater is started.
    QString commandLine = launch.program;
    for (const QString &argument : std::as_const(launch.arguments))
        commandLine += QStringLiteral(" \"") + argument + QLatin1Char('"');
    AppLogger::info(QStringLiteral("正在启动更新器: ") + launch.program, tag);
    AppLogger::info(QStringLiteral("参数: ") + commandLine, tag);

    // Created before the process is started, so the updater cannot write its start record ahead of
    // it.
    UpdaterHandover handover(updateDirectory());
    QString reason;
    if (!system().startDetached(launch, &reason))
        throw failure(QStringLiteral("无法启动更新器: ") + reason);
    return handover;
}

QCoro::Task<bool> UpdateClient::waitForUpdaterStart(UpdaterHandover handover, Clock::Duration first,
                                                    Clock::Duration poll, Clock::Duration limit)
{
    // The limit counts from here and includes the first wait. With first 500 ms, poll 200 ms and
    // limit 1000 ms, the record is looked for at about 500, 700, 900 and 1100 ms, and the last
    // look gives up.
    const Clock::Duration deadline = Clock::instance()->now() + limit;
    co_await ClockTimer::wait(first);
    // The record is looked for before the deadline is tested, so one written during the final wait
    // still counts as a start.
    while (!handover.updaterHasStarted()) {
        if (Clock::instance()->now() >= deadline) {
            AppLogger::error(QStringLiteral("更新器未能启动"),
                             QStringLiteral("%1 毫秒内没有在 %2 中写下启动记录")
                                 .arg(qint64(limit.count()))
                                 .arg(QDir::toNativeSeparators(handover.logPath())),
                             tag);
            co_return false;
        }
        co_await ClockTimer::wait(poll);
    }
    co_return true;
}

std::optional<FailedUpdate> UpdateClient::takeFailedUpdate() noexcept
{
    FailedUpdateSession &session = failedUpdateSession();
    // A second call gets nullopt even if the first found a report; updateFailedThisSession keeps
    // the answer for later questions.
    if (session.read)
        return std::nullopt;
    // Set before the attempt, so a report that cannot be read is not tried again in this session
    // either.
    session.read = true;
    try {
        const QString installDirectory = QFileInfo(system().executablePath()).absolutePath();
        std::optional<FailedUpdate> failed = UpdaterHandover::takeFailedUpdate(updateDirectory(), installDirectory);
        session.found = failed.has_value();
        if (failed)
            AppLogger::warning(QStringLiteral("上次更新失败，本次运行不再强制更新: ") + failed->reason, tag);
        return failed;
    } catch (const std::exception &error) {
        AppLogger::warning(QStringLiteral("无法读取更新失败记录: ") + errorText(error), tag);
    } catch (...) {
        AppLogger::warning(QStringLiteral("无法读取更新失败记录: 未知错误"), tag);
    }
    return std::nullopt;
}

bool UpdateClient::updateFailedThisSession()
{
    // Does no reading of its own: the answer is false until takeFailedUpdate has found a report,
    // so that call has to come first.
    return failedUpdateSession().found;
}

std::optional<QString> UpdateClient::_extractUpdaterFromAssets() noexcept
{
    try {
        QFile asset(system().updaterAsset);
        if (!asset.open(QIODevice::ReadOnly))
            throw failure(QStringLiteral("无法读取资源 ") + system().updaterAsset + QStringLiteral(": ") +
                          asset.errorString());
        // packageFileName refuses "updater" as a package name, so no download can take the place
        // of this directory.
        const QString directory = QDir(updateDirectory()).filePath(QStringLiteral("updater"));
        if (!QDir().mkpath(directory))
            throw failure(QStringLiteral("无法创建目录 ") + QDir::toNativeSeparators(directory));
        const QString path = QDir::toNativeSeparators(QDir(directory).filePath(QStringLiteral("updater.exe")));
        // Written beside and then renamed over an older copy, which may still be running.
        QSaveFile copy(path);
        if (!copy.open(QIODevice::WriteOnly))
            throw failure(QStringLiteral("无法写入 ") + path + QStringLiteral(": ") + copy.errorString());
        while (!asset.atEnd()) {
            const QByteArray piece = asset.read(64 * 1024);
            // An empty read before the end is an error; without this test atEnd() would stay false
            // and the loop would never finish. A 150 KiB asset is copied in pieces of 64, 64 and
            // 22 KiB.
            if (piece.isEmpty() || copy.write(piece) != piece.size())
                throw failure(QStringLiteral("写入 ") + path + QStringLiteral(" 失败: ") + copy.errorString());
        }
        if (!copy.commit())
            throw failure(QStringLiteral("保存 ") + path + QStringLiteral(" 失败: ") + copy.errorString());
#ifndef Q_OS_WIN
        // A newly written file has no execute permission here and could not be started; only the
        // owner is given any rights to it.
        if (!QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            throw failure(QStringLiteral("无法设置 ") + path + QStringLiteral(" 的执行权限"));
#endif
        AppLogger::success(QStringLiteral("成功从资源中提取updater.exe: ") + path, tag);
        return path;
    } catch (const std::exception &error) {
        // Only a warning, because _findUpdaterExe goes on to look in other places when this
        // returns nullopt.
        AppLogger::warning(QStringLiteral("从资源中提取updater.exe失败: ") + errorText(error), tag);
    } catch (...) {
        AppLogger::warning(QStringLiteral("从资源中提取updater.exe失败: 未知错误"), tag);
    }
    return std::nullopt;
}

std::optional<QString> UpdateClient::_findUpdaterExe() noexcept
{
    try {
        // The first hit wins. The copy from the resources comes first, so an updater.exe in the
        // working directory, beside the program or in PATH is used only when extraction fails.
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
        // Empty entries were dropped in the split, because QDir reads an empty path as the working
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

// ---- Files and addresses ----

QString UpdateClient::updateDirectory()
{
    // Windows: the temporary directory is the user's own, but other programs keep their files there
    // too, so the flow's files (the package, the updater, its extract and backup directories, which
    // it empties, and its log) go into a directory of their own. Elsewhere the temporary directory
    // is shared with the other users: the directory is one only this user can enter, and one that
    // somebody else prepared is never used.
    const PrivateDirectory::Result prepared =
        PrivateDirectory::prepare(system().temporaryDirectory(), QStringLiteral("velmora-update"));
    const QString &path = prepared.path;
    // The directory is prepared and checked anew on each call, so it can be refused in the middle
    // of the flow, and callers have to expect the exception.
    if (!prepared.problem)
        return path;
    switch (*prepared.problem) {
    case PrivateDirectory::Problem::CannotCreate:
        throw failure(QStringLiteral("无法创建更新目录 ") + path +
                      (prepared.systemError.isEmpty() ? QString() : QStringLiteral(": ") + prepared.systemError));
    case PrivateDirectory::Problem::CannotRead:
        throw failure(QStringLiteral("无法读取更新目录 ") + path + QStringLiteral(": ") + prepared.systemError);
    case PrivateDirectory::Problem::SymbolicLink:
        throw failure(QStringLiteral("更新目录是符号链接，已拒绝使用: ") + path);
    case PrivateDirectory::Problem::NotADirectory:
        throw failure(QStringLiteral("更新目录不是目录，已拒绝使用: ") + path);
    case PrivateDirectory::Problem::OtherOwner:
        throw failure(QStringLiteral("更新目录属于其他用户，已拒绝使用: ") + path);
    case PrivateDirectory::Problem::OpenToOthers:
        throw failure(QStringLiteral("更新目录可被其他用户访问，已拒绝使用: ") + path);
    }
    // Reached only by a problem without a case above; it keeps the function from ending without a
    // result.
    throw failure(QStringLiteral("无法创建更新目录 ") + path);
}

QString UpdateClient::packageFileName(const QUrl &address)
{
    const QString fallback = QStringLiteral("update.zip");
    const QString encodedPath = address.path(QUrl::FullyEncoded);
    const QString lastSegment = encodedPath.mid(encodedPath.lastIndexOf(QLatin1Char('/')) + 1);
    const QString name = QUrl::fromPercentEncoding(lastSegment.toUtf8());
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return fallback;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 0x20 ||
            c.unicode() == 0x7F)
            return fallback;
    }
    // The names the flow itself uses in the update directory.
    static const QStringList reserved{QStringLiteral("updater"), QStringLiteral("update_extract"),
                                      QStringLiteral("update_backup"), QStringLiteral("updater.log"),
                                      QStringLiteral("updater.lock"), QStringLiteral("update_journal.json"),
                                      QStringLiteral("update_failed.json"), QStringLiteral("update_installed.json")};
    for (const QString &taken : reserved)
        if (name.compare(taken, Qt::CaseInsensitive) == 0)
            return fallback;
    return name;
}

bool UpdateClient::isAllowedDownloadUrl(const QUrl &address)
{
    // The version request and the package download share this one rule, so a change in
    // UpdateHttpClient applies to both.
    return UpdateHttpClient::isAllowedUrl(address);
}
