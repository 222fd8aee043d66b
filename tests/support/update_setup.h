#pragma once

#include "updater_arguments.h"

#include <QFile>
#include <QJsonObject>
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <filesystem>
#include <optional>
#include <vector>

class QProcess;

// What the updater's test programs share: the layout the client hands the updater, packages of
// the client's versions, the client's stand-in and the updater program built in this tree.

constexpr quint32 kFile = 0100644;
constexpr quint32 kReadOnlyFile = 0100444;
constexpr quint32 kExecutable = 0100755;
constexpr quint32 kSymlink = 0120777;

constexpr QFile::Permissions kReadOnly = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;

// The client's name in the installation, as the client of each system is called.
#ifdef Q_OS_WIN
inline const QString kClient = QStringLiteral("velmora.exe");
// Windows knows no execute permission: a program is runnable by its name.
constexpr bool kExecutePermissions = false;
#else
inline const QString kClient = QStringLiteral("velmora");
constexpr bool kExecutePermissions = true;
#endif

std::filesystem::path toPath(const QString &text);
QString toQString(const std::filesystem::path &path);
std::vector<std::filesystem::path> toPaths(const QStringList &texts);

// A path as the client hands it over and as the updater writes it in its log: in the system's
// separators.
QString native(const QString &path);

QString updaterProgram();
// The client's stand-in (updater_test_client.cpp): without a marker file it ends at once, with
// "--wait N" it runs until killed, and started by the updater it reports to VELMORA_TEST_MARKER.
QString standInClient();

struct Entry
{
    QString name;
    QByteArray content;
    quint32 mode = kFile;
};

QByteArray packageOf(const QList<Entry> &entries);

// The client of a version ("old", "new"): the stand-in program with its version as its last line,
// which it appends to VELMORA_TEST_MARKER together with its argument count, its working
// directory and what it got in VELMORA_CLIENT_PID.
QByteArray clientProgram(const char *version);

// The package of version 1.0.4: a new client, a replaced file, a new file in a new directory and
// a helper that must stay executable.
// A client mode of 0 stands for a package without any permissions (as written on Windows).
QList<Entry> newVersion(const QString &prefix = {}, quint32 clientMode = kExecutable);

// A client that runs until it is killed: the client the updater waits for.
bool startRunningClient(QProcess &client);

// A process id that names no process any more: an updater handed it goes on at once.
qint64 endedProcessId();

// The updater program's run to its end; its exit code, or -1 when it crashed or hung.
int finish(QProcess &process);

// The layout the client hands the updater: <root>/app/install holds the client, <root>/update is
// the private update directory with the package, the extract directory, the backup and the log.
class UpdateSetup
{
public:
    UpdateSetup();
    // The clients the updater started run in the installation, which Windows does not remove while
    // a process has it as its working directory: they report, end, and then the directory goes.
    ~UpdateSetup();
    UpdateSetup(const UpdateSetup &) = delete;
    UpdateSetup &operator=(const UpdateSetup &) = delete;

    QString root() const { return _root.path(); }
    QString installDir() const { return root() + QStringLiteral("/app/install"); }
    QString clientPath() const { return installDir() + QLatin1Char('/') + kClient; }
    QString updateDir() const { return root() + QStringLiteral("/update"); }
    QString extractDir() const { return updateDir() + QStringLiteral("/update_extract"); }
    QString backupDir() const { return updateDir() + QStringLiteral("/update_backup"); }
    QString packagePath() const { return updateDir() + QStringLiteral("/velmora-client-1.0.4.zip"); }
    QString logPath() const { return updateDir() + QStringLiteral("/updater.log"); }
    QString journalPath() const { return updateDir() + QStringLiteral("/update_journal.json"); }
    QString lockPath() const { return updateDir() + QStringLiteral("/updater.lock"); }
    QString failureMarkerPath() const { return updateDir() + QStringLiteral("/update_failed.json"); }
    QString installRecordPath() const { return updateDir() + QStringLiteral("/update_installed.json"); }
    QString markerPath() const { return root() + QStringLiteral("/started.txt"); }

    // The installation of version 1.0.3: the old client, config.ini, user-notes.txt and
    // plugins/old.so (the constructor writes it).
    void writeOldInstallation() const;

    static void write(const QString &path, const QByteArray &content,
                      QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner);

    void writePackage(const QList<Entry> &entries) const { write(packagePath(), packageOf(entries)); }

    // As the client passes them: full paths in the system's separators.
    QStringList arguments() const;
    std::optional<UpdaterArguments> parsedArguments() const;

    // Runs the updater's logic in this process, without waiting for a client.
    int runUpdater() const;

    // The environment of an updater program started by the client, whose process has ended.
    QProcessEnvironment programEnvironment() const;

    // Every entry under dir: its path, then "dir" or its permissions and content (a digest of a
    // content longer than a line).
    static QStringList snapshot(const QString &dir);

    static QByteArray bytes(const QString &path);
    static QString read(const QString &path) { return QString::fromUtf8(bytes(path)); }

    QString log() const { return read(logPath()); }

    // The marker a failed run leaves for the client; empty when there is none.
    QJsonObject failureMarker() const;

    // The version of the client the updater started ("old" or "new"), once it has reported, or ""
    // when the updater started none.
    QString restartedClient() const;

private:
    QTemporaryDir _root;
};
