/*
 * Writes shell scripts into a temporary directory that becomes the whole PATH, so a lookup by bare
 * name finds only what add() put there. The scripts append their command lines to one shared file,
 * which calls() splits into lines; the destructor puts the saved PATH back.
 */
#include "fake_openers.h"

#include <QFile>

FakeOpeners::FakeOpeners()
    : _calls(_bin.filePath(QStringLiteral("calls")))
    , _path(qgetenv("PATH"))
{
    qputenv("PATH", QFile::encodeName(_bin.path()));
}

FakeOpeners::~FakeOpeners()
{
    qputenv("PATH", _path);
}

bool FakeOpeners::add(const QString &program, int exitCode)
{
    QFile script(_bin.filePath(program));
    if (!_bin.isValid() || !script.open(QIODevice::WriteOnly))
        return false;
    // sleep needs its absolute path, since PATH no longer leads to it; exec lets it take the
    // shell's place.
    const QString ending =
        exitCode == keepsRunning ? QStringLiteral("exec /bin/sleep 30\n") : QStringLiteral("exit %1\n").arg(exitCode);
    script.write((QStringLiteral("#!/bin/sh\necho \"%1 $*\" >> '%2'\n").arg(program, _calls) + ending).toUtf8());
    script.close();
    return script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QStringList FakeOpeners::calls() const
{
    QFile file(_calls);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
