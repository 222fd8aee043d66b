/*
 * Makes or finds a per-user directory and checks that it is private, then words the outcome for a
 * log. On POSIX systems a failed system call ends the work at once, while an existing entry is
 * inspected and never repaired. The path is filled in before anything can fail, so a message can
 * name it.
 */
#include "platform/private_directory.h"

#include <QDir>
#include <QFile>

#ifndef Q_OS_WIN
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#endif

PrivateDirectory::Result PrivateDirectory::prepare(const QString &parent, const QString &name)
{
    Result result;
#ifdef Q_OS_WIN
    const QString path = QDir(parent).absoluteFilePath(name);
    result.path = QDir::toNativeSeparators(path);
    if (!QDir().mkpath(path))
        result.problem = Problem::CannotCreate;
#else
    const uid_t user = ::getuid();
    const QString path = QDir(parent).absoluteFilePath(name + QLatin1Char('-') + QString::number(user));
    result.path = path;
    const QByteArray native = QFile::encodeName(path);
    // Creating without looking first leaves no gap between check and creation; EEXIST is accepted
    // because the checks below judge whatever is there.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        result.problem = Problem::CannotCreate;
        result.systemError = QString::fromLocal8Bit(std::strerror(errno));
        return result;
    }
    struct stat status = {};
    // Unlike stat, lstat reports a link itself, which the link test below relies on.
    if (::lstat(native.constData(), &status) != 0) {
        result.problem = Problem::CannotRead;
        result.systemError = QString::fromLocal8Bit(std::strerror(errno));
        return result;
    }
    // The first match wins. Mode 0750 gives 0750 & 077 = 050, hence OpenToOthers; 0700 gives 0 and
    // passes.
    if (S_ISLNK(status.st_mode))
        result.problem = Problem::SymbolicLink;
    else if (!S_ISDIR(status.st_mode))
        result.problem = Problem::NotADirectory;
    else if (status.st_uid != user)
        result.problem = Problem::OtherOwner;
    else if ((status.st_mode & 077) != 0)
        result.problem = Problem::OpenToOthers;
#endif
    return result;
}

QString PrivateDirectory::describe(const Result &result)
{
    if (!result.problem)
        return QString();
    const QString systemError = result.systemError.isEmpty() ? QString() : QStringLiteral(": ") + result.systemError;
    switch (*result.problem) {
    case Problem::CannotCreate:
        return QStringLiteral("无法创建 ") + result.path + systemError;
    case Problem::CannotRead:
        return QStringLiteral("无法读取 ") + result.path + systemError;
    case Problem::SymbolicLink:
        return QStringLiteral("是符号链接: ") + result.path;
    case Problem::NotADirectory:
        return QStringLiteral("不是目录: ") + result.path;
    case Problem::OtherOwner:
        return QStringLiteral("属于其他用户: ") + result.path;
    case Problem::OpenToOthers:
        return QStringLiteral("可被其他用户访问: ") + result.path;
    }
    return result.path;
}
