#include "updater_arguments.h"

#include <QDir>
#include <QFileInfo>

std::optional<UpdaterArguments> UpdaterArguments::parse(const QStringList &arguments, QString *error)
{
    if (arguments.size() != 4) {
        if (error)
            *error = QStringLiteral("需要4个参数，收到%1个").arg(arguments.size());
        return std::nullopt;
    }
    QStringList paths;
    for (const QString &argument : arguments) {
        if (argument.isEmpty() || !QDir::isAbsolutePath(argument)) {
            if (error)
                *error = QStringLiteral("参数不是完整路径: ") + argument;
            return std::nullopt;
        }
        paths << QDir::cleanPath(QDir::fromNativeSeparators(argument));
    }
    UpdaterArguments parsed;
    parsed._package = paths[0];
    parsed._clientExecutable = paths[1];
    parsed._extractDir = paths[2];
    parsed._installDir = paths[3];
    return parsed;
}

QString UpdaterArguments::usage()
{
    return QStringLiteral("usage: velmora-updater <package.zip> <clientExecutable> <extractDir> <installDir>\n"
                          "  each a full path; the client's process id comes in VELMORA_CLIENT_PID\n");
}

QString UpdaterArguments::updateDir() const
{
    return QFileInfo(_extractDir).path();
}

QString UpdaterArguments::logPath() const
{
    return updateDir() + QStringLiteral("/updater.log");
}

QString UpdaterArguments::backupDir() const
{
    return updateDir() + QStringLiteral("/update_backup");
}
