#include "installer.h"

#include "update_log.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

// True when something (a file, a directory or a link, even a dangling one) is at path.
bool occupied(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

} // namespace

Installer::Installer(QString installDir, QString backupDir, UpdateLog *log)
    : _installDir(QDir::cleanPath(installDir))
    , _backupDir(QDir::cleanPath(backupDir))
    , _log(log)
{}

void Installer::note(const QString &message)
{
    if (_log)
        _log->write(message);
}

bool Installer::fail(const QString &error)
{
    _error = error;
    note(QStringLiteral("安装失败: ") + error);
    rollback();
    return false;
}

bool Installer::install(const QString &payloadDir, const QString &clientExecutable)
{
    _error.clear();
    _installed.clear();
    _written.clear();
    _createdDirs.clear();

    if (QFileInfo(_backupDir).isSymLink())
        return fail(QStringLiteral("备份目录是符号链接: ") + _backupDir);
    if (QFileInfo::exists(_backupDir) && !QDir(_backupDir).removeRecursively())
        return fail(QStringLiteral("无法清空备份目录: ") + _backupDir);
    if (!QDir().mkpath(_backupDir))
        return fail(QStringLiteral("无法创建备份目录: ") + _backupDir);
    if (!QFileInfo(_installDir).isDir())
        return fail(QStringLiteral("安装目录不存在: ") + _installDir);

    const QDir payload(payloadDir);
    QStringList files;
    QDirIterator it(payloadDir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << payload.relativeFilePath(it.next());
    std::sort(files.begin(), files.end());

    for (const QString &relative : files)
        if (!installFile(payloadDir, relative))
            return false;

    if (QFileInfo::exists(clientExecutable) && !makeRunnable(clientExecutable))
        return fail(QStringLiteral("无法设置客户端的执行权限: ") + clientExecutable);
    return true;
}

bool Installer::installFile(const QString &payloadDir, const QString &relative)
{
    const QString source = payloadDir + QLatin1Char('/') + relative;
    const QString target = _installDir + QLatin1Char('/') + relative;
    const QFileInfo existing(target);
    bool replaced = false;
    if (occupied(target)) {
        if (existing.isDir() && !existing.isSymLink())
            return fail(QStringLiteral("目标是目录: ") + target);
        const QString backup = _backupDir + QLatin1Char('/') + relative;
        if (!QDir().mkpath(QFileInfo(backup).path()) || !QFile::rename(target, backup))
            return fail(QStringLiteral("无法备份文件: ") + target);
        replaced = true;
    } else if (!makeParentDirs(relative)) {
        return fail(QStringLiteral("无法创建目录: ") + QFileInfo(target).path());
    }
    // Recorded before the copy, so that a half-written file is removed too.
    _written.push_back({relative, replaced});
    if (!QFile::copy(source, target))
        return fail(QStringLiteral("无法复制文件: ") + target);
    _installed << relative;
    note((replaced ? QStringLiteral("已替换: ") : QStringLiteral("已新增: ")) + relative);
    return true;
}

bool Installer::makeParentDirs(const QString &relative)
{
    const QStringList parts = relative.split(QLatin1Char('/'));
    QString dir = _installDir;
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        dir += QLatin1Char('/') + parts[i];
        const QFileInfo info(dir);
        if (info.isDir())
            continue;
        if (occupied(dir) || !QDir().mkdir(dir))
            return false;
        _createdDirs << dir;
    }
    return true;
}

bool Installer::makeRunnable(const QString &path)
{
    QFile::Permissions permissions = QFile::permissions(path);
    permissions |= QFile::ReadOwner | QFile::ExeOwner | QFile::ReadUser | QFile::ExeUser;
    if (permissions & QFile::ReadGroup)
        permissions |= QFile::ExeGroup;
    if (permissions & QFile::ReadOther)
        permissions |= QFile::ExeOther;
    return QFile::setPermissions(path, permissions);
}

void Installer::rollback()
{
    for (auto it = _written.rbegin(); it != _written.rend(); ++it) {
        const QString target = _installDir + QLatin1Char('/') + it->relative;
        if (occupied(target) && !QFile::remove(target))
            note(QStringLiteral("恢复时无法删除: ") + target);
        if (it->replaced && !QFile::rename(_backupDir + QLatin1Char('/') + it->relative, target))
            note(QStringLiteral("恢复时无法还原: ") + target);
    }
    for (auto it = _createdDirs.crbegin(); it != _createdDirs.crend(); ++it)
        QDir().rmdir(*it);
    if (!_written.empty() || !_createdDirs.empty())
        note(QStringLiteral("已恢复安装目录"));
    _written.clear();
    _createdDirs.clear();
    _installed.clear();
}
