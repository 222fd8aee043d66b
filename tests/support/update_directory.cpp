/*
 * Computes the update directory's path without creating it: on POSIX, /tmp and user id 1000 give
 * /tmp/velmora-update-1000.
 */
#include "support/update_directory.h"

#include <QDir>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

namespace UpdateDirectory {

QString in(const QString &parent)
{
#ifdef Q_OS_WIN
    return QDir(parent).filePath(QStringLiteral("velmora-update"));
#else
    return QDir(parent).filePath(QStringLiteral("velmora-update-") + QString::number(::getuid()));
#endif
}

} // namespace UpdateDirectory
