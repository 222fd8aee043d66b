#pragma once

#include <QString>
#include <QStringList>

#include <vector>

class UpdateLog;

// Copies a payload directory into the installation. Each file it replaces is first moved into a
// backup directory (emptied at the start); on any failure the installer removes the files it
// added, puts the backup back and removes the directories it created, so that the installation
// is left as it was. The client executable is made runnable in the end, whatever the payload's
// permissions.
class Installer
{
public:
    Installer(QString installDir, QString backupDir, UpdateLog *log = nullptr);

    bool install(const QString &payloadDir, const QString &clientExecutable);

    const QString &errorText() const { return _error; }
    // The payload's files by their path relative to the installation, as installed.
    const QStringList &installedFiles() const { return _installed; }

private:
    struct Written
    {
        QString relative;
        bool replaced = false; // the old file lies in the backup
    };

    bool installFile(const QString &payloadDir, const QString &relative);
    bool makeParentDirs(const QString &relative);
    bool makeRunnable(const QString &path);
    bool fail(const QString &error);
    void rollback();
    void note(const QString &message);

    QString _installDir;
    QString _backupDir;
    UpdateLog *_log = nullptr;
    QString _error;
    QStringList _installed;
    std::vector<Written> _written;
    QStringList _createdDirs; // in the order of creation
};
