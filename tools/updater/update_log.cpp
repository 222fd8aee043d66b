#include "update_log.h"

#include <QDateTime>
#include <QFile>

#include <cstdio>

UpdateLog::UpdateLog(QString path, bool echo)
    : _path(std::move(path))
    , _echo(echo)
{}

void UpdateLog::write(const QString &message)
{
    const QByteArray line = (QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) +
                             QLatin1Char(' ') + message + QLatin1Char('\n'))
                                .toUtf8();
    // Opened per line, so that every line is on disk even when the updater is killed.
    QFile file(_path);
    if (!_path.isEmpty() && file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write(line);
    if (_echo) {
        std::fputs(line.constData(), stderr);
        std::fflush(stderr);
    }
}
