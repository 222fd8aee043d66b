#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The updater's command line: <package.zip> <clientExecutable> <extractDir> <installDir>, each a
// full path. The files the updater keeps beside the extract directory (its log and the backup of
// the replaced files) lie in the extract directory's parent, the client's private update directory.
class UpdaterArguments
{
public:
    // The arguments after the program's name; nothing (with error set) unless they are exactly
    // four full paths.
    static std::optional<UpdaterArguments> parse(const QStringList &arguments, QString *error);
    static QString usage();

    const QString &package() const { return _package; }
    const QString &clientExecutable() const { return _clientExecutable; }
    const QString &extractDir() const { return _extractDir; }
    const QString &installDir() const { return _installDir; }

    // The parent of the extract directory.
    QString updateDir() const;
    QString logPath() const;
    QString backupDir() const;

private:
    QString _package;
    QString _clientExecutable;
    QString _extractDir;
    QString _installDir;
};
