#include "updater.h"

#include "installer.h"
#include "process_waiter.h"
#include "safe_extractor.h"
#include "update_log.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

namespace {

const char kClientPidVariable[] = "VELMORA_CLIENT_PID";

// True when path is dir or lies inside it.
bool isInside(const QString &path, const QString &dir)
{
    const QString cleanDir = QDir::cleanPath(dir);
    const QString cleanPath = QDir::cleanPath(path);
    return cleanPath == cleanDir ||
           cleanPath.startsWith(cleanDir.endsWith(QLatin1Char('/')) ? cleanDir : cleanDir + QLatin1Char('/'));
}

} // namespace

Updater::Updater(UpdaterArguments arguments, UpdateLog &log, UpdaterTiming timing)
    : _arguments(std::move(arguments))
    , _log(log)
    , _timing(timing)
{}

std::optional<qint64> Updater::clientPidFromEnvironment()
{
    if (!qEnvironmentVariableIsSet(kClientPidVariable))
        return std::nullopt;
    bool ok = false;
    const qint64 pid = qEnvironmentVariable(kClientPidVariable).trimmed().toLongLong(&ok);
    return ok && pid > 0 ? pid : 0;
}

int Updater::run(std::optional<qint64> clientPid)
{
    _log.write(QStringLiteral("更新器已启动: 更新包 %1, 客户端 %2, 解压目录 %3, 安装目录 %4")
                   .arg(_arguments.package(), _arguments.clientExecutable(), _arguments.extractDir(),
                        _arguments.installDir()));
    if (!waitForClient(clientPid))
        return ClientStillRunning;

    const QString problem = unsafeDirectoryProblem();
    if (!problem.isEmpty())
        return failed(problem);
    if (!QFileInfo(_arguments.package()).isFile())
        return failed(QStringLiteral("更新包不存在: ") + _arguments.package());

    _log.write(QStringLiteral("正在解压更新包到 ") + _arguments.extractDir());
    SafeExtractor extractor;
    if (!extractor.extract(_arguments.package(), _arguments.extractDir()))
        return failed(QStringLiteral("解压失败: ") + extractor.errorText());
    _log.write(
        QStringLiteral("解压完成: %1 个文件, 更新内容目录 %2").arg(extractor.fileCount()).arg(extractor.payloadDir()));

    _log.write(QStringLiteral("正在安装到 %1 (备份目录 %2)").arg(_arguments.installDir(), _arguments.backupDir()));
    Installer installer(_arguments.installDir(), _arguments.backupDir(), &_log);
    if (!installer.install(extractor.payloadDir(), _arguments.clientExecutable()))
        return failed(installer.errorText());
    _log.write(QStringLiteral("安装完成: %1 个文件").arg(installer.installedFiles().size()));

    if (!startClient())
        return Failed;
    _log.write(QStringLiteral("更新完成"));
    return Updated;
}

bool Updater::waitForClient(std::optional<qint64> clientPid)
{
    if (!clientPid || *clientPid <= 0) {
        _log.write(clientPid ? QStringLiteral("VELMORA_CLIENT_PID 无效，等待 %1 毫秒").arg(_timing.grace.count())
                             : QStringLiteral("未提供客户端进程号，等待 %1 毫秒").arg(_timing.grace.count()));
        QThread::msleep(static_cast<unsigned long>(_timing.grace.count()));
        return true;
    }
    _log.write(QStringLiteral("等待客户端退出 (PID %1)").arg(*clientPid));
    if (!ProcessWaiter::waitForExit(*clientPid, _timing.clientExit)) {
        // Replacing the files of a running client could break it; starting a second one would
        // leave two. Nothing is touched.
        _log.write(QStringLiteral("客户端在 %1 秒内未退出，更新取消").arg(_timing.clientExit.count() / 1000));
        return false;
    }
    _log.write(QStringLiteral("客户端已退出"));
    return true;
}

// The extract directory is emptied and the backup directory too: neither may hold the
// installation, the package or the client, and neither may be the root of a file system.
QString Updater::unsafeDirectoryProblem() const
{
    const QString updateDir = _arguments.updateDir();
    for (const QString &dir : {_arguments.extractDir(), _arguments.backupDir()}) {
        if (QDir(dir).isRoot() || QDir::cleanPath(dir) == updateDir)
            return QStringLiteral("不能使用的解压目录: ") + dir;
        for (const QString &kept : {_arguments.installDir(), _arguments.package(), _arguments.clientExecutable()})
            if (isInside(kept, dir))
                return QStringLiteral("解压目录 %1 包含 %2").arg(dir, kept);
    }
    return {};
}

int Updater::failed(const QString &reason)
{
    _log.write(QStringLiteral("更新失败: ") + reason);
    startClient();
    return Failed;
}

bool Updater::startClient()
{
    const QString client = _arguments.clientExecutable();
    if (!QFileInfo(client).isFile()) {
        _log.write(QStringLiteral("客户端不存在，无法重新启动: ") + client);
        return false;
    }
    QProcess process;
    process.setProgram(client);
    process.setWorkingDirectory(_arguments.installDir());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QString::fromLatin1(kClientPidVariable));
    process.setProcessEnvironment(environment);
    qint64 pid = 0;
    if (!process.startDetached(&pid)) {
        _log.write(QStringLiteral("无法启动客户端: %1 (%2)").arg(client, process.errorString()));
        return false;
    }
    _log.write(QStringLiteral("客户端已重新启动: %1 (PID %2)").arg(client).arg(pid));
    return true;
}
