#include "installer.h"
#include "package_builder.h"
#include "safe_extractor.h"
#include "support/portable_executable.h"
#include "support/zip_fixtures.h"
#include "update_log.h"
#include "updater.h"
#include "updater_arguments.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <aclapi.h>
#else
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

// The updater: what it refuses to unpack, how it installs a package over the client's directory
// and puts everything back when that fails or was interrupted, and the program as the client
// starts it.

using namespace std::chrono_literals;

namespace {

constexpr quint32 kFile = 0100644;
constexpr quint32 kReadOnlyFile = 0100444;
constexpr quint32 kExecutable = 0100755;
constexpr quint32 kSymlink = 0120777;

constexpr QFile::Permissions kReadOnly = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;

// The client's name in the installation, as the client of each system is called.
#ifdef Q_OS_WIN
const QString kClient = QStringLiteral("velmora.exe");
// Windows knows no execute permission: a program is runnable by its name.
constexpr bool kExecutePermissions = false;
#else
const QString kClient = QStringLiteral("velmora");
constexpr bool kExecutePermissions = true;
#endif

// A run of the updater's logic in a child process of this program that, once it has installed
// this many files, says so on its standard output and waits to be killed; see main().
const char kInterruptVariable[] = "VELMORA_TEST_INTERRUPT_AFTER";
const char kInterruptedLine[] = "installed, waiting to be killed";

std::filesystem::path toPath(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

QString toQString(const std::filesystem::path &path)
{
    const std::u8string text = path.u8string();
    return QString::fromUtf8(reinterpret_cast<const char *>(text.data()), qsizetype(text.size()));
}

std::vector<std::filesystem::path> toPaths(const QStringList &texts)
{
    std::vector<std::filesystem::path> paths;
    for (const QString &text : texts)
        paths.push_back(toPath(text));
    return paths;
}

// A path as the client hands it over and as the updater writes it in its log: in the system's
// separators.
QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// A program built in this tree, by its full path.
QString builtProgram(const char *path)
{
    return native(QFileInfo(QString::fromUtf8(path)).absoluteFilePath());
}

QString updaterProgram()
{
    return builtProgram(VELMORA_UPDATER_PROGRAM);
}

// The client's stand-in (updater_test_client.cpp): without a marker file it ends at once, with
// "--wait N" it runs until killed, and started by the updater it reports to VELMORA_TEST_MARKER.
QString standInClient()
{
    return builtProgram(VELMORA_UPDATER_TEST_CLIENT);
}

struct Entry
{
    QString name;
    QByteArray content;
    quint32 mode = kFile;
};

QByteArray packageOf(const QList<Entry> &entries)
{
    PackageBuilder builder;
    for (const Entry &entry : entries)
        builder.addEntry(entry.name, entry.content, entry.mode);
    const std::optional<QByteArray> archive = builder.finish();
    return archive.value_or(QByteArray());
}

// The client of a version ("old", "new"): the stand-in program with its version as its last line,
// which it appends to VELMORA_TEST_MARKER together with its argument count, its working
// directory and what it got in VELMORA_CLIENT_PID.
QByteArray clientProgram(const char *version)
{
    static const QByteArray program = [] {
        QFile file(standInClient());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    return program + "\nVELMORA-TEST-CLIENT-VERSION=" + version + '\n';
}

// The package of version 1.0.4: a new client, a replaced file, a new file in a new directory and
// a helper that must stay executable.
// A client mode of 0 stands for a package without any permissions (as written on Windows).
QList<Entry> newVersion(const QString &prefix = {}, quint32 clientMode = kExecutable)
{
    const quint32 file = clientMode == 0 ? 0 : kFile;
    const quint32 executable = clientMode == 0 ? 0 : kExecutable;
    return {{prefix + kClient, clientProgram("new"), clientMode},
            {prefix + QStringLiteral("config.ini"), "version=1.0.4\n", file},
            {prefix + QStringLiteral("plugins/platforms/libqnew.so"), "new plugin", file},
            {prefix + QStringLiteral("tools/helper.sh"), "#!/bin/sh\n", executable}};
}

// A client that runs until it is killed: the client the updater waits for.
bool startRunningClient(QProcess &client)
{
    client.start(standInClient(), {QStringLiteral("--wait"), QStringLiteral("60")});
    return client.waitForStarted();
}

// A process id that names no process any more: an updater handed it goes on at once.
qint64 endedProcessId()
{
    QProcess process;
    process.start(standInClient(), {QStringLiteral("--wait"), QStringLiteral("0")});
    if (!process.waitForStarted())
        return 0;
    const qint64 pid = process.processId();
    process.waitForFinished();
    return pid;
}

// The layout the client hands the updater: <root>/app/install holds the client, <root>/update is
// the private update directory with the package, the extract directory, the backup and the log.
class UpdateSetup
{
public:
    UpdateSetup()
    {
        // Every client the updater starts reports here.
        qputenv("VELMORA_TEST_MARKER", markerPath().toLocal8Bit());
        QDir().mkpath(installDir());
        QDir().mkpath(updateDir());
        write(clientPath(), clientProgram("old"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        write(installDir() + QStringLiteral("/config.ini"), "version=1.0.3\n");
        write(installDir() + QStringLiteral("/user-notes.txt"), "kept\n");
        write(installDir() + QStringLiteral("/plugins/old.so"), "old plugin");
    }

    // The clients the updater started run in the installation, which Windows does not remove while
    // a process has it as its working directory: they report, end, and then the directory goes.
    ~UpdateSetup()
    {
        const qsizetype started = log().count(QStringLiteral("客户端已重新启动"));
        static_cast<void>(
            QTest::qWaitFor([this, started] { return read(markerPath()).count(QLatin1Char('\n')) >= started; }, 10000));
        static_cast<void>(QTest::qWaitFor([this] { return _root.remove(); }, 10000));
    }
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
    QString markerPath() const { return root() + QStringLiteral("/started.txt"); }

    static void write(const QString &path, const QByteArray &content,
                      QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        QVERIFY(file.setPermissions(permissions));
    }

    void writePackage(const QList<Entry> &entries) const { write(packagePath(), packageOf(entries)); }

    // As the client passes them: full paths in the system's separators.
    QStringList arguments() const
    {
        return {native(packagePath()), native(clientPath()), native(extractDir()), native(installDir())};
    }

    std::optional<UpdaterArguments> parsedArguments() const
    {
        return UpdaterArguments::parse(toPaths(arguments()), nullptr);
    }

    // Runs the updater's logic in this process, without waiting for a client.
    int runUpdater() const
    {
        const std::optional<UpdaterArguments> parsed = parsedArguments();
        if (!parsed)
            return -1;
        UpdateLog log(toPath(logPath()), false);
        Updater updater(*parsed, log, UpdaterTiming{.clientExit = 60s, .grace = 0ms});
        return updater.run(std::nullopt);
    }

    // The environment of an updater program started by the client, whose process has ended.
    QProcessEnvironment programEnvironment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("VELMORA_CLIENT_PID"), QString::number(endedProcessId()));
        environment.insert(QStringLiteral("VELMORA_TEST_MARKER"), markerPath());
        return environment;
    }

    // Every entry under dir: its path, then "dir" or its permissions and content (a digest of a
    // content longer than a line).
    static QStringList snapshot(const QString &dir)
    {
        QStringList lines;
        const QDir base(dir);
        QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo info(it.next());
            QString line = base.relativeFilePath(info.filePath()) + QLatin1Char(' ');
            if (info.isDir()) {
                line += QStringLiteral("dir");
            } else {
                QFile file(info.filePath());
                line += QString::number(int(info.permissions()), 16);
                if (file.open(QIODevice::ReadOnly)) {
                    const QByteArray content = file.readAll();
                    line += QLatin1Char(' ') +
                            (content.size() <= 80
                                 ? QString::fromUtf8(content)
                                 : QStringLiteral("sha256:") +
                                       QString::fromLatin1(
                                           QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex()));
                }
            }
            lines << line;
        }
        lines.sort();
        return lines;
    }

    static QByteArray bytes(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static QString read(const QString &path) { return QString::fromUtf8(bytes(path)); }

    QString log() const { return read(logPath()); }

    // The marker a failed run leaves for the client; empty when there is none.
    QJsonObject failureMarker() const
    {
        QFile file(failureMarkerPath());
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
    }

    // The version of the client the updater started ("old" or "new"), once it has reported, or ""
    // when the updater started none.
    QString restartedClient() const
    {
        if (!log().contains(QStringLiteral("客户端已重新启动")))
            return {};
        if (!QTest::qWaitFor([this] { return read(markerPath()).endsWith(QLatin1Char('\n')); }, 10000))
            return QStringLiteral("<the client did not report>");
        return read(markerPath()).section(QLatin1Char(' '), 0, 0);
    }

private:
    QTemporaryDir _root;
};

QStringList texts(std::initializer_list<const char *> items)
{
    QStringList list;
    for (const char *item : items)
        list << QString::fromUtf8(item);
    return list;
}

// Full paths of this system made of Unix-style ones: on Windows each path that starts at the root
// gets the drive C:.
QStringList fullPaths(std::initializer_list<const char *> items)
{
    QStringList list = texts(items);
#ifdef Q_OS_WIN
    for (QString &item : list)
        if (item.startsWith(QLatin1Char('/')))
            item.prepend(QStringLiteral("C:"));
#endif
    return list;
}

bool isExecutable(const QString &path)
{
    return QFileInfo(path).permissions().testFlag(QFile::ExeOwner);
}

// The file's mode: its owner's, group's and others' permissions (what this process may do with it,
// root or not, is left out).
QFile::Permissions modeOf(const QString &path)
{
    return QFileInfo(path).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
}

// The updater program's run to its end; its exit code, or -1 when it crashed or hung.
int finish(QProcess &process)
{
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}

#ifdef Q_OS_WIN
// An entry at the head of a directory's access list that denies this user adding files and
// directories to it and removing what it holds: a folder the user cannot write, as
// C:\Program Files is for a user who is no administrator. The directory's own list comes back when
// it goes.
class WriteDenial
{
public:
    explicit WriteDenial(const QString &directory)
        : _path(native(directory).toStdWString())
    {
        HANDLE token = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
            return;
        DWORD size = 0;
        GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        _user.resize(size);
        const bool known = GetTokenInformation(token, TokenUser, _user.data(), size, &size);
        CloseHandle(token);
        if (!known)
            return;
        PACL current = nullptr;
        if (GetNamedSecurityInfoW(_path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &current,
                                  nullptr, &_original) != ERROR_SUCCESS)
            return;
        _originalDacl = current;
        EXPLICIT_ACCESS_W deny = {};
        deny.grfAccessPermissions = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_DELETE_CHILD | DELETE;
        deny.grfAccessMode = DENY_ACCESS;
        deny.grfInheritance = NO_INHERITANCE;
        deny.Trustee.TrusteeForm = TRUSTEE_IS_SID;
        deny.Trustee.TrusteeType = TRUSTEE_IS_USER;
        deny.Trustee.ptstrName = static_cast<LPWSTR>(reinterpret_cast<TOKEN_USER *>(_user.data())->User.Sid);
        PACL denying = nullptr;
        if (SetEntriesInAclW(1, &deny, current, &denying) != ERROR_SUCCESS)
            return;
        _applied = SetNamedSecurityInfoW(_path.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                         denying, nullptr) == ERROR_SUCCESS;
        LocalFree(denying);
    }

    ~WriteDenial()
    {
        if (_applied)
            SetNamedSecurityInfoW(_path.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                  _originalDacl, nullptr);
        if (_original)
            LocalFree(_original);
    }

    WriteDenial(const WriteDenial &) = delete;
    WriteDenial &operator=(const WriteDenial &) = delete;

    bool applied() const { return _applied; }

    // Whether the system keeps this process from creating a file in the directory now.
    bool enforced() const
    {
        const std::wstring probe = _path + L"\\.velmora-denial-probe";
        HANDLE file = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return GetLastError() == ERROR_ACCESS_DENIED;
        CloseHandle(file);
        DeleteFileW(probe.c_str());
        return false;
    }

private:
    std::wstring _path;
    std::vector<char> _user;
    PSECURITY_DESCRIPTOR _original = nullptr;
    PACL _originalDacl = nullptr;
    bool _applied = false;
};
#endif

} // namespace

class TestUpdater : public QObject
{
    Q_OBJECT

public:
    // The child process of interruptedInstallIsRolledBackByTheNextRun: runs the updater's logic on
    // arguments and stops once it has installed files, to be killed there.
    static int runUntilInterrupted(const QStringList &arguments, std::size_t files);

private slots:
    void initTestCase();

    void acceptsExactlyFourFullPaths_data();
    void acceptsExactlyFourFullPaths();

    void refusesPackagesThatReachOutside_data();
    void refusesPackagesThatReachOutside();
    void refusesADamagedEntry();
    void refusesDirectoriesItWouldEmpty_data();
    void refusesDirectoriesItWouldEmpty();
    void refusesAPackageWithoutTheClient_data();
    void refusesAPackageWithoutTheClient();

    void installsThePackageOverTheInstallation_data();
    void installsThePackageOverTheInstallation();
    void restoresTheInstallationWhenAFileCannotBeInstalled_data();
    void restoresTheInstallationWhenAFileCannotBeInstalled();
    void keepsJournalAndBackupWhenAFileCannotBeRestored();
    void readOnlyFilesNeverStopAnUpdate();
    void interruptedInstallIsRolledBackByTheNextRun_data();
    void interruptedInstallIsRolledBackByTheNextRun();
    void leavesEverythingWhileTheClientRuns();

    void packageOfADirectoryKeepsItsLayoutAndPermissions();

    void clientCarriesTheBuiltUpdater();
    void programNeedsNoQt();
    void programAsksForNoElevation();
    void programWaitsForTheClientThenUpdatesAndRestartsIt_data();
    void programWaitsForTheClientThenUpdatesAndRestartsIt();
    void programRunsAloneFromAnEmptyDirectory();
    void programRefusesAWrongCommandLine();
    void secondProgramLeavesTheFirstOneAlone();
    void programChangesNothingInAnInstallationItCannotWrite_data();
    void programChangesNothingInAnInstallationItCannotWrite();
};

void TestUpdater::initTestCase()
{
    QVERIFY2(QFileInfo(updaterProgram()).isFile(), qPrintable(updaterProgram()));
    QVERIFY2(QFileInfo(standInClient()).isFile(), qPrintable(standInClient()));
}

void TestUpdater::acceptsExactlyFourFullPaths_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("four full paths") << fullPaths({"/t/p.zip", "/i/velmora", "/u/update_extract", "/i"}) << true;
    QTest::newRow("client in a subdirectory")
        << fullPaths({"/t/p.zip", "/i/bin/velmora", "/u/update_extract", "/i/"}) << true;
    QTest::newRow("three") << fullPaths({"/t/p.zip", "/i/velmora", "/u/update_extract"}) << false;
    QTest::newRow("five") << fullPaths({"/t/p.zip", "/i/velmora", "/u/update_extract", "/i", "/x"}) << false;
    QTest::newRow("relative path") << fullPaths({"p.zip", "/i/velmora", "/u/update_extract", "/i"}) << false;
    QTest::newRow("rooted path without a drive")
        << fullPaths({"\\t\\p.zip", "/i/velmora", "/u/update_extract", "/i"}) << false;
    QTest::newRow("empty path") << fullPaths({"/t/p.zip", "", "/u/update_extract", "/i"}) << false;
    QTest::newRow("client outside the installation")
        << fullPaths({"/t/p.zip", "/other/velmora", "/u/update_extract", "/i"}) << false;
    QTest::newRow("client leaving the installation")
        << fullPaths({"/t/p.zip", "/i/../velmora", "/u/update_extract", "/i"}) << false;
    QTest::newRow("client is the installation") << fullPaths({"/t/p.zip", "/i", "/u/update_extract", "/i"}) << false;
#ifdef Q_OS_WIN
    QTest::newRow("backslashes") << texts({"C:\\t\\p.zip", "C:\\i\\velmora.exe", "C:\\u\\update_extract", "C:\\i"})
                                 << true;
    QTest::newRow("drive-relative path") << texts({"C:p.zip", "C:/i/velmora.exe", "C:/u/update_extract", "C:/i"})
                                         << false;
    QTest::newRow("client on another drive")
        << texts({"C:/t/p.zip", "D:/i/velmora.exe", "C:/u/update_extract", "C:/i"}) << false;
    // Windows' file names do not tell capitals from small letters.
    QTest::newRow("client in the installation, in capitals")
        << texts({"C:/t/p.zip", "C:/I/Bin/VELMORA.EXE", "C:/u/update_extract", "c:/i"}) << true;
    QTest::newRow("client is the installation, in capitals")
        << texts({"C:/t/p.zip", "C:/I", "C:/u/update_extract", "c:/i"}) << false;
#endif
}

void TestUpdater::acceptsExactlyFourFullPaths()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, accepted);
    std::string error;
    const std::optional<UpdaterArguments> parsed = UpdaterArguments::parse(toPaths(arguments), &error);
    QCOMPARE(parsed.has_value(), accepted);
    QCOMPARE(error.empty(), accepted);
    if (parsed) {
        const QString updateDir = native(QFileInfo(QDir::fromNativeSeparators(arguments.at(2))).path());
        QCOMPARE(toQString(parsed->logPath()), updateDir + native(QStringLiteral("/updater.log")));
        QCOMPARE(toQString(parsed->backupDir()), updateDir + native(QStringLiteral("/update_backup")));
        QCOMPARE(toQString(parsed->journalPath()), updateDir + native(QStringLiteral("/update_journal.json")));
        QCOMPARE(toQString(parsed->failureMarkerPath()), updateDir + native(QStringLiteral("/update_failed.json")));
        const QDir installation(QDir::fromNativeSeparators(arguments.at(3)));
        QCOMPARE(toQString(parsed->clientRelativePath()),
                 native(installation.relativeFilePath(QDir::fromNativeSeparators(arguments.at(1)))));
    }
}

void TestUpdater::refusesPackagesThatReachOutside_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<quint32>("mode");
    QTest::newRow("parent directory") << QStringLiteral("../x") << kFile;
    QTest::newRow("absolute path") << QStringLiteral("/abs") << kFile;
    QTest::newRow("absolute with backslash") << QStringLiteral("\\abs") << kFile;
    QTest::newRow("drive letter") << QStringLiteral("C:/Windows/x.dll") << kFile;
    QTest::newRow("colon") << QStringLiteral("file.txt:stream") << kFile;
    QTest::newRow("backslashes") << QStringLiteral("a\\..\\..\\b") << kFile;
    QTest::newRow("nested directory escaping") << QStringLiteral("sub/inner/../../../escaped.txt") << kFile;
    QTest::newRow("symbolic link") << QStringLiteral("link") << kSymlink;
    // Names Windows takes for another file or for a device.
    QTest::newRow("trailing dot") << QStringLiteral("velmora.exe.") << kFile;
    QTest::newRow("trailing space in a folder") << QStringLiteral("plugins /qsvg.dll") << kFile;
    QTest::newRow("device name") << QStringLiteral("nul") << kFile;
    QTest::newRow("device name with an extension, in a folder") << QStringLiteral("tls/Com1.dll") << kFile;
    QTest::newRow("device name before a space and an extension") << QStringLiteral("CON .txt") << kFile;
}

void TestUpdater::refusesPackagesThatReachOutside()
{
    QFETCH(QString, name);
    QFETCH(quint32, mode);
    QVERIFY(!SafeExtractor::refusalOf(name.toStdString()).empty() || mode == kSymlink);

    UpdateSetup setup;
    // A harmless entry first: nothing may be unpacked before the bad one is found.
    QList<Entry> entries = newVersion();
    entries.append({name, QByteArray("/etc/passwd"), mode});
    setup.writePackage(entries);
    const QStringList before = UpdateSetup::snapshot(setup.root() + QStringLiteral("/app"));

    QCOMPARE(setup.runUpdater(), int(Updater::Failed));
    QCOMPARE(UpdateSetup::snapshot(setup.root() + QStringLiteral("/app")), before);
    QCOMPARE(UpdateSetup::snapshot(setup.extractDir()), QStringList());
    QVERIFY(!QFileInfo::exists(setup.root() + QStringLiteral("/escaped.txt")));
    QVERIFY(!QFileInfo::exists(setup.updateDir() + QStringLiteral("/escaped.txt")));
    QVERIFY2(setup.log().contains(QStringLiteral("解压失败")), qPrintable(setup.log()));
    QVERIFY(setup.failureMarker().value(QStringLiteral("reason")).toString().startsWith(QStringLiteral("解压失败")));
    QCOMPARE(setup.restartedClient(), QStringLiteral("old"));
}

// An entry whose bytes do not match its CRC fails the unpacking, and nothing of it stays.
void TestUpdater::refusesADamagedEntry()
{
    UpdateSetup setup;
    const QByteArray content(4096, 'v');
    QByteArray archive = ZipFixtures::zipOf(content);
    const qsizetype stored = archive.indexOf(content);
    QVERIFY(stored > 0);
    archive[stored + 100] = 'x';
    UpdateSetup::write(setup.packagePath(), archive);

    SafeExtractor extractor;
    QVERIFY(!extractor.extract(toPath(setup.packagePath()), toPath(setup.extractDir())));
    QVERIFY2(extractor.errorText().find("条目已损坏") != std::string::npos, extractor.errorText().c_str());
    QCOMPARE(UpdateSetup::snapshot(setup.extractDir()), QStringList());
}

void TestUpdater::refusesDirectoriesItWouldEmpty_data()
{
    QTest::addColumn<QString>("extractDir");
    QTest::addColumn<QString>("package");
    // Relative to the set-up's root.
    QTest::newRow("extract directory is the installation")
        << QStringLiteral("app/install") << QStringLiteral("update/p.zip");
    QTest::newRow("extract directory holds the installation")
        << QStringLiteral("app") << QStringLiteral("update/p.zip");
    QTest::newRow("extract directory holds the package")
        << QStringLiteral("update/update_extract") << QStringLiteral("update/update_extract/p.zip");
#ifdef Q_OS_WIN
    // Windows' file names do not tell capitals from small letters: these name the same folders.
    QTest::newRow("extract directory is the installation, in capitals")
        << QStringLiteral("APP/INSTALL") << QStringLiteral("update/p.zip");
    QTest::newRow("extract directory holds the installation, in capitals")
        << QStringLiteral("App") << QStringLiteral("update/p.zip");
    QTest::newRow("extract directory holds the package, in capitals")
        << QStringLiteral("UPDATE/update_extract") << QStringLiteral("update/update_extract/p.zip");
#endif
}

void TestUpdater::refusesDirectoriesItWouldEmpty()
{
    QFETCH(QString, extractDir);
    QFETCH(QString, package);
    UpdateSetup setup;
    const QString packagePath = setup.root() + QLatin1Char('/') + package;
    UpdateSetup::write(packagePath, packageOf(newVersion()));
    const QStringList before = UpdateSetup::snapshot(setup.root());

    const std::optional<UpdaterArguments> parsed = UpdaterArguments::parse(
        toPaths({packagePath, setup.clientPath(), setup.root() + QLatin1Char('/') + extractDir, setup.installDir()}),
        nullptr);
    QVERIFY(parsed);
    UpdateLog log(parsed->logPath(), false);
    QCOMPARE(Updater(*parsed, log, UpdaterTiming{.clientExit = 60s, .grace = 0ms}).run(std::nullopt),
             int(Updater::Failed));
    // The old client is started again; its marker may appear at any moment, so wait for it first.
    QTRY_COMPARE(UpdateSetup::read(setup.markerPath()).section(QLatin1Char(' '), 0, 0), QStringLiteral("old"));
    QVERIFY(QFileInfo::exists(toQString(parsed->failureMarkerPath())));
    QStringList after = UpdateSetup::snapshot(setup.root());
    after.removeIf([](const QString &line) {
        const QString name = line.section(QLatin1Char(' '), 0, 0);
        return name.endsWith(QStringLiteral("updater.log")) || name.endsWith(QStringLiteral("updater.lock")) ||
               name.endsWith(QStringLiteral("update_failed.json")) || name == QStringLiteral("started.txt");
    });
    QCOMPARE(after, before);
}

void TestUpdater::refusesAPackageWithoutTheClient_data()
{
    QTest::addColumn<QList<Entry>>("entries");
    QList<Entry> withoutClient = newVersion();
    withoutClient.removeFirst();
    QTest::newRow("no client") << withoutClient;
    QList<Entry> directory = withoutClient;
    directory.append({kClient + QStringLiteral("/readme.txt"), "not a program"});
    QTest::newRow("a directory in the client's place") << directory;
    QList<Entry> elsewhere = newVersion();
    elsewhere.first().name = QStringLiteral("bin/") + kClient;
    QTest::newRow("the client elsewhere") << elsewhere;
}

void TestUpdater::refusesAPackageWithoutTheClient()
{
    QFETCH(QList<Entry>, entries);
    UpdateSetup setup;
    setup.writePackage(entries);
    const QStringList before = UpdateSetup::snapshot(setup.installDir());

    QCOMPARE(setup.runUpdater(), int(Updater::Failed));

    QCOMPARE(UpdateSetup::snapshot(setup.installDir()), before);
    QVERIFY2(setup.log().contains(QStringLiteral("更新失败: 更新包中没有客户端程序: ") + kClient),
             qPrintable(setup.log()));
    const QJsonObject marker = setup.failureMarker();
    QCOMPARE(marker.value(QStringLiteral("reason")).toString(), QStringLiteral("更新包中没有客户端程序: ") + kClient);
    QCOMPARE(marker.value(QStringLiteral("installDir")).toString(), native(setup.installDir()));
    QCOMPARE(marker.value(QStringLiteral("logPath")).toString(), native(setup.logPath()));
    QCOMPARE(setup.restartedClient(), QStringLiteral("old"));
}

void TestUpdater::installsThePackageOverTheInstallation_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<quint32>("clientMode");
    QTest::newRow("files at the top level") << QString() << kExecutable;
    QTest::newRow("one top-level directory") << QStringLiteral("velmora-1.0.4/") << kExecutable;
    QTest::newRow("one top-level directory, not ASCII") << QStringLiteral("客户端-1.0.4/") << kExecutable;
    QTest::newRow("client without its execute bit") << QString() << kFile;
    QTest::newRow("package without permissions") << QString() << quint32(0);
}

void TestUpdater::installsThePackageOverTheInstallation()
{
    QFETCH(QString, prefix);
    QFETCH(quint32, clientMode);
    UpdateSetup setup;
    setup.writePackage(newVersion(prefix, clientMode));
    // The marker of an earlier failure: a successful update removes it.
    UpdateSetup::write(setup.failureMarkerPath(), "{\"reason\": \"earlier\"}");

    QCOMPARE(setup.runUpdater(), int(Updater::Updated));

    const QString install = setup.installDir();
    QCOMPARE(UpdateSetup::bytes(setup.clientPath()), clientProgram("new"));
    QVERIFY(isExecutable(setup.clientPath()));
    QCOMPARE(UpdateSetup::read(install + QStringLiteral("/config.ini")), QStringLiteral("version=1.0.4\n"));
    QCOMPARE(UpdateSetup::read(install + QStringLiteral("/plugins/platforms/libqnew.so")),
             QStringLiteral("new plugin"));
    QCOMPARE(UpdateSetup::read(install + QStringLiteral("/plugins/old.so")), QStringLiteral("old plugin"));
    QCOMPARE(UpdateSetup::read(install + QStringLiteral("/user-notes.txt")), QStringLiteral("kept\n"));
    QVERIFY(prefix.isEmpty() || !QFileInfo::exists(install + QLatin1Char('/') + prefix));
    // Permissions stored in the package are kept.
    if (kExecutePermissions)
        QCOMPARE(isExecutable(install + QStringLiteral("/tools/helper.sh")), clientMode != 0);
    QVERIFY(!isExecutable(install + QStringLiteral("/config.ini")));

    // The replaced files wait in the backup; files only added have none.
    QCOMPARE(UpdateSetup::bytes(setup.backupDir() + QLatin1Char('/') + kClient), clientProgram("old"));
    QCOMPARE(UpdateSetup::read(setup.backupDir() + QStringLiteral("/config.ini")), QStringLiteral("version=1.0.3\n"));
    QVERIFY(!QFileInfo::exists(setup.backupDir() + QStringLiteral("/plugins")));
    QVERIFY(!QFileInfo::exists(setup.journalPath()));
    QVERIFY(!QFileInfo::exists(setup.failureMarkerPath()));

    const QString log = setup.log();
    QVERIFY2(log.contains(QStringLiteral("已替换: config.ini")), qPrintable(log));
    QVERIFY2(log.contains(QStringLiteral("已新增: plugins/platforms/libqnew.so")), qPrintable(log));
    QVERIFY2(log.contains(QStringLiteral("客户端已重新启动: ") + native(setup.clientPath())), qPrintable(log));
    QCOMPARE(setup.restartedClient(), QStringLiteral("new"));
}

void TestUpdater::restoresTheInstallationWhenAFileCannotBeInstalled_data()
{
    QTest::addColumn<QString>("obstacle");
    QTest::addColumn<QString>("packaged");
    // The obstacle's name sorts after every other file of the package, so that the failure comes
    // after files were replaced and added in new directories.
    QTest::newRow("a directory where the package has a file")
        << QStringLiteral("zz-data/keep.txt") << QStringLiteral("zz-data");
    QTest::newRow("a file where the package has a directory")
        << QStringLiteral("zz-plugins") << QStringLiteral("zz-plugins/extra/x.so");
}

void TestUpdater::restoresTheInstallationWhenAFileCannotBeInstalled()
{
    QFETCH(QString, obstacle);
    QFETCH(QString, packaged);
    UpdateSetup setup;
    UpdateSetup::write(setup.installDir() + QLatin1Char('/') + obstacle, "in the way");
    QList<Entry> entries = newVersion();
    entries.append({packaged, "new"});
    setup.writePackage(entries);
    const QStringList before = UpdateSetup::snapshot(setup.installDir());

    QCOMPARE(setup.runUpdater(), int(Updater::Failed));

    QCOMPARE(UpdateSetup::snapshot(setup.installDir()), before);
    const QString log = setup.log();
    QVERIFY2(log.contains(QStringLiteral("已替换: ") + kClient), qPrintable(log));
    QVERIFY2(log.contains(QStringLiteral("已恢复安装目录")), qPrintable(log));
    QVERIFY2(log.contains(QStringLiteral("更新失败")), qPrintable(log));
    QVERIFY(!QFileInfo::exists(setup.journalPath()));
    QVERIFY(!setup.failureMarker().value(QStringLiteral("reason")).toString().isEmpty());
    QCOMPARE(setup.restartedClient(), QStringLiteral("old"));
}

// A rollback that cannot put a file back says so, keeps what the next run needs to finish it, and
// the next run does.
void TestUpdater::keepsJournalAndBackupWhenAFileCannotBeRestored()
{
    UpdateSetup setup;
    // The install fails at its last file (a directory stands where the package has a file).
    UpdateSetup::write(setup.installDir() + QStringLiteral("/zz-data/keep.txt"), "in the way");
    QList<Entry> entries = newVersion();
    entries.append({QStringLiteral("zz-data"), "new"});
    setup.writePackage(entries);
    const QStringList before = UpdateSetup::snapshot(setup.installDir());
    const QString config = setup.installDir() + QStringLiteral("/config.ini");

    const std::optional<UpdaterArguments> parsed = setup.parsedArguments();
    QVERIFY(parsed);
    UpdateLog log(parsed->logPath(), false);
    Updater updater(*parsed, log, UpdaterTiming{.clientExit = 60s, .grace = 0ms});
    // Once config.ini has been replaced, something takes its place that a rollback cannot remove.
    updater._afterFileInstalled = [config](std::size_t installed) {
        if (installed == 1) {
            QFile::remove(config);
            UpdateSetup::write(config + QStringLiteral("/held.txt"), "held");
        }
    };
    QCOMPARE(updater.run(std::nullopt), int(Updater::Failed));

    const QString text = setup.log();
    QVERIFY2(text.contains(QStringLiteral("恢复时无法还原: ") + native(config)), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("恢复不完整: 1 个文件未能还原，备份保留在 ") + native(setup.backupDir())),
             qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral("已恢复安装目录")), qPrintable(text));
    // The failure itself is reported with what the rollback left behind.
    QVERIFY2(text.contains(QStringLiteral("更新失败: 目标是目录: ") +
                           native(setup.installDir() + QStringLiteral("/zz-data")) + QStringLiteral("; 恢复不完整")),
             qPrintable(text));
    QVERIFY(QFileInfo::exists(setup.journalPath()));
    QCOMPARE(UpdateSetup::read(setup.backupDir() + QStringLiteral("/config.ini")), QStringLiteral("version=1.0.3\n"));
    QVERIFY(setup.failureMarker().value(QStringLiteral("reason")).toString().contains(QStringLiteral("恢复不完整")));
    // Everything else is back.
    QCOMPARE(setup.restartedClient(), QStringLiteral("old"));

    // Once the obstacle is gone the next run restores the rest before anything else, and its
    // package (the same one, which still cannot be installed) leaves the installation as it was.
    QVERIFY(QDir(config).removeRecursively());
    QCOMPARE(setup.runUpdater(), int(Updater::Failed));
    QCOMPARE(UpdateSetup::snapshot(setup.installDir()), before);
    QVERIFY2(setup.log().contains(QStringLiteral("已还原: config.ini")), qPrintable(setup.log()));
    QVERIFY(!QFileInfo::exists(setup.journalPath()));
}

// Files without write permission, in the installation, in the package and then in the backup,
// never stop an install or its rollback, and keep their permissions.
void TestUpdater::readOnlyFilesNeverStopAnUpdate()
{
    UpdateSetup setup;
    const QString lockedFile = setup.installDir() + QStringLiteral("/data/locked.dat");
    UpdateSetup::write(lockedFile, "1.0.3", kReadOnly);

    QList<Entry> update = newVersion();
    update.append({QStringLiteral("data/locked.dat"), "1.0.4", kReadOnlyFile});
    setup.writePackage(update);
    QCOMPARE(setup.runUpdater(), int(Updater::Updated));
    QCOMPARE(UpdateSetup::read(lockedFile), QStringLiteral("1.0.4"));
    QCOMPARE(modeOf(lockedFile), kReadOnly);
    QCOMPARE(UpdateSetup::read(setup.backupDir() + QStringLiteral("/data/locked.dat")), QStringLiteral("1.0.3"));
    // Read-only files reach the disk before the install stands, as every other file does.
    QVERIFY2(!setup.log().contains(QStringLiteral("无法将文件写入磁盘")), qPrintable(setup.log()));

    // Again over the installed read-only file, with the read-only backup and unpacked files of
    // the first update still there.
    update.last().content = "1.0.5";
    setup.writePackage(update);
    QCOMPARE(setup.runUpdater(), int(Updater::Updated));
    QCOMPARE(UpdateSetup::read(lockedFile), QStringLiteral("1.0.5"));
    QCOMPARE(modeOf(lockedFile), kReadOnly);

    // A failing update puts the read-only file back as it was, content and permissions.
    UpdateSetup::write(setup.installDir() + QStringLiteral("/zz-data/keep.txt"), "in the way");
    const QStringList withObstacle = UpdateSetup::snapshot(setup.installDir());
    update.last().content = "1.0.6";
    update.append({QStringLiteral("zz-data"), "new"});
    setup.writePackage(update);
    QCOMPARE(setup.runUpdater(), int(Updater::Failed));
    QVERIFY2(setup.log().contains(QStringLiteral("已替换: data/locked.dat")), qPrintable(setup.log()));
    QCOMPARE(UpdateSetup::snapshot(setup.installDir()), withObstacle);
}

void TestUpdater::interruptedInstallIsRolledBackByTheNextRun_data()
{
    QTest::addColumn<bool>("goodPackage");
    QTest::newRow("the next package is installed") << true;
    QTest::newRow("the next package is refused") << false;
}

// A run killed half-way through its install (a child process, this program run as the updater,
// killed once it has installed 200 of its 304 files)
// leaves a mix of old and new files. The next run puts the installation back exactly, then installs
// its own package from the start, or leaves the installation as it was when that package is bad.
void TestUpdater::interruptedInstallIsRolledBackByTheNextRun()
{
    QFETCH(bool, goodPackage);
    const auto addOldFiles = [](const UpdateSetup &setup) {
        for (int i = 0; i < 150; ++i)
            UpdateSetup::write(setup.installDir() + QStringLiteral("/data/old-%1.txt").arg(i, 3, 10, QLatin1Char('0')),
                               "old " + QByteArray::number(i));
    };
    QList<Entry> nextPackage = newVersion();
    if (goodPackage) {
        // Files the interrupted run did not reach: those it replaced come back from the backup.
        for (int i = 100; i < 150; ++i)
            nextPackage.append(
                {QStringLiteral("data/old-%1.txt").arg(i, 3, 10, QLatin1Char('0')), "next " + QByteArray::number(i)});
        nextPackage.append({QStringLiteral("more/x.txt"), "x"});
    } else {
        nextPackage.append({QStringLiteral("../outside"), "x"});
    }

    UpdateSetup setup;
    addOldFiles(setup);
    // What the next package makes of an installation that was never interrupted.
    UpdateSetup reference;
    addOldFiles(reference);
    reference.writePackage(nextPackage);
    QCOMPARE(reference.runUpdater(), int(goodPackage ? Updater::Updated : Updater::Failed));
    const QStringList expected = UpdateSetup::snapshot(reference.installDir());

    QList<Entry> interrupted = newVersion();
    for (int i = 0; i < 150; ++i) {
        const QString number = QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'));
        interrupted.append({QStringLiteral("data/old-") + number + QStringLiteral(".txt"), "interrupted"});
        interrupted.append(
            {QStringLiteral("added/d%1/new-").arg(i / 10) + number + QStringLiteral(".txt"), "added", kReadOnlyFile});
    }
    setup.writePackage(interrupted);
    const QStringList original = UpdateSetup::snapshot(setup.installDir());

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kInterruptVariable), QStringLiteral("200"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), setup.arguments());
    QByteArray said;
    QTRY_VERIFY_WITH_TIMEOUT((said += child.readAllStandardOutput()).contains(kInterruptedLine) ||
                                 child.state() == QProcess::NotRunning,
                             60000);
    QVERIFY2(said.contains(kInterruptedLine), said.constData());
    child.kill();
    QVERIFY(child.waitForFinished());
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    QVERIFY(QFileInfo::exists(setup.journalPath()));
    QVERIFY(UpdateSetup::snapshot(setup.installDir()) != original);

    setup.writePackage(nextPackage);
    QProcess program;
    program.setProcessEnvironment(setup.programEnvironment());
    program.start(updaterProgram(), setup.arguments());
    QCOMPARE(finish(program), int(goodPackage ? Updater::Updated : Updater::Failed));

    QCOMPARE(UpdateSetup::snapshot(setup.installDir()), goodPackage ? expected : original);
    const QString log = setup.log();
    QVERIFY2(log.contains(QStringLiteral("发现未完成的安装，正在回滚: ") + native(setup.journalPath())),
             qPrintable(log));
    QVERIFY2(log.contains(QStringLiteral("已删除: added/d0/new-000.txt")), qPrintable(log));
    QVERIFY2(log.contains(QStringLiteral("已还原: config.ini")), qPrintable(log));
    QVERIFY2(log.contains(QStringLiteral("已恢复安装目录")), qPrintable(log));
    QVERIFY(!QFileInfo::exists(setup.journalPath()));
    QCOMPARE(QFileInfo::exists(setup.failureMarkerPath()), !goodPackage);
    QCOMPARE(setup.restartedClient(), goodPackage ? QStringLiteral("new") : QStringLiteral("old"));
}

void TestUpdater::leavesEverythingWhileTheClientRuns()
{
    UpdateSetup setup;
    setup.writePackage(newVersion());
    const QStringList before = UpdateSetup::snapshot(setup.installDir());
    QProcess client;
    QVERIFY(startRunningClient(client));

    const std::optional<UpdaterArguments> parsed = setup.parsedArguments();
    QVERIFY(parsed);
    UpdateLog log(parsed->logPath(), false);
    Updater updater(*parsed, log, UpdaterTiming{.clientExit = 200ms, .grace = 0ms});
    QCOMPARE(updater.run(client.processId()), int(Updater::ClientStillRunning));

    QCOMPARE(UpdateSetup::snapshot(setup.installDir()), before);
    QVERIFY(!QFileInfo::exists(setup.extractDir()));
    QVERIFY(!QFileInfo::exists(setup.failureMarkerPath()));
    QCOMPARE(setup.restartedClient(), QString());
    client.kill();
    QVERIFY(client.waitForFinished());
}

void TestUpdater::packageOfADirectoryKeepsItsLayoutAndPermissions()
{
    UpdateSetup setup;
    const QString source = setup.root() + QStringLiteral("/build");
    UpdateSetup::write(source + QLatin1Char('/') + kClient, "binary",
                       QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);
    UpdateSetup::write(source + QStringLiteral("/lib/libthing.so"), "library");
    QString error;
    const std::optional<QByteArray> archive = PackageBuilder::packageOf(source, &error);
    QVERIFY2(archive, qPrintable(error));
    UpdateSetup::write(setup.packagePath(), *archive);

    SafeExtractor extractor;
    QVERIFY2(extractor.extract(toPath(setup.packagePath()), toPath(setup.extractDir())), extractor.errorText().c_str());
    QCOMPARE(extractor.fileCount(), 2);
    QCOMPARE(toQString(extractor.payloadDir()), native(setup.extractDir()));
    QCOMPARE(UpdateSetup::snapshot(setup.extractDir()), UpdateSetup::snapshot(source));

    // A single file is the archive's only entry.
    const std::optional<QByteArray> single = PackageBuilder::packageOf(source + QLatin1Char('/') + kClient, &error);
    QVERIFY2(single, qPrintable(error));
    UpdateSetup::write(setup.packagePath(), *single);
    QVERIFY2(extractor.extract(toPath(setup.packagePath()), toPath(setup.extractDir())), extractor.errorText().c_str());
    QCOMPARE(UpdateSetup::snapshot(setup.extractDir()).size(), 1);
    QVERIFY(isExecutable(setup.extractDir() + QLatin1Char('/') + kClient));

    QVERIFY(!PackageBuilder::packageOf(setup.root() + QStringLiteral("/missing"), &error));
    QVERIFY(!error.isEmpty());
}

void TestUpdater::clientCarriesTheBuiltUpdater()
{
    QFile embedded(QStringLiteral(":/assets/updater.exe"));
    QVERIFY(embedded.open(QIODevice::ReadOnly));
    QFile built(updaterProgram());
    QVERIFY2(built.open(QIODevice::ReadOnly), qPrintable(updaterProgram()));
    QVERIFY(embedded.readAll() == built.readAll());
}

// The client writes the updater alone into a directory without any of its libraries: the
// program may need the system's libraries (and libzip on Linux), nothing of Qt nor QuaZip. On
// Windows it needs no DLL beside it at all: only DLLs that are part of Windows.
void TestUpdater::programNeedsNoQt()
{
#ifdef Q_OS_WIN
    QFile program(updaterProgram());
    QVERIFY2(program.open(QIODevice::ReadOnly), qPrintable(updaterProgram()));
    QString error;
    const std::optional<QStringList> imports = PortableExecutable::importedDlls(program.readAll(), &error);
    QVERIFY2(imports, qPrintable(error));
    // The tables were read at all.
    QVERIFY2(imports->contains(QStringLiteral("KERNEL32.dll"), Qt::CaseInsensitive), qPrintable(imports->join(u' ')));
    static const QStringList windows{QStringLiteral("kernel32.dll"), QStringLiteral("advapi32.dll"),
                                     QStringLiteral("msvcrt.dll"),   QStringLiteral("ucrtbase.dll"),
                                     QStringLiteral("user32.dll"),   QStringLiteral("shell32.dll"),
                                     QStringLiteral("ntdll.dll")};
    for (const QString &library : std::as_const(*imports))
        QVERIFY2(windows.contains(library.toLower()) ||
                     library.startsWith(QStringLiteral("api-ms-win-"), Qt::CaseInsensitive),
                 qPrintable(library));
#else
    QProcess readelf;
    readelf.start(QStringLiteral("readelf"), {QStringLiteral("--dynamic"), updaterProgram()});
    if (!readelf.waitForStarted())
        QSKIP("readelf (binutils) is not installed");
    QVERIFY(readelf.waitForFinished());
    QCOMPARE(readelf.exitCode(), 0);
    QStringList needed;
    static const QRegularExpression entry(QStringLiteral(R"(\(NEEDED\)\s+Shared library: \[([^\]]+)\])"));
    for (auto match = entry.globalMatch(QString::fromUtf8(readelf.readAllStandardOutput())); match.hasNext();)
        needed << match.next().captured(1);
    // The entries were read at all.
    QVERIFY2(!needed.filter(QRegularExpression(QStringLiteral("^libc\\.so"))).isEmpty(), qPrintable(needed.join(u' ')));
    QVERIFY2(!needed.filter(QRegularExpression(QStringLiteral("^libzip\\.so"))).isEmpty(),
             qPrintable(needed.join(u' ')));
    for (const QString &library : std::as_const(needed)) {
        QVERIFY2(!library.startsWith(QStringLiteral("libQt")), qPrintable(library));
        QVERIFY2(!library.contains(QStringLiteral("quazip"), Qt::CaseInsensitive), qPrintable(library));
    }
#endif
}

// Windows takes a program named like an installer or an updater for one and asks for an
// administrator's rights before it starts, unless its manifest says at which level it runs: the
// updater runs with the rights of the user who started the client, and asks for no more.
void TestUpdater::programAsksForNoElevation()
{
#ifdef Q_OS_WIN
    QFile program(updaterProgram());
    QVERIFY2(program.open(QIODevice::ReadOnly), qPrintable(updaterProgram()));
    QString error;
    const std::optional<QByteArray> manifest = PortableExecutable::manifest(program.readAll(), &error);
    QVERIFY2(manifest, qPrintable(error));
    static const QRegularExpression asInvoker(
        QStringLiteral(R"(<requestedExecutionLevel\s[^>]*level\s*=\s*"asInvoker")"));
    QVERIFY2(asInvoker.match(QString::fromUtf8(*manifest)).hasMatch(), manifest->constData());
#else
    QSKIP("no meaning outside Windows: a Windows program's manifest and the elevation it asks for");
#endif
}

void TestUpdater::programWaitsForTheClientThenUpdatesAndRestartsIt_data()
{
    QTest::addColumn<bool>("goodPackage");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("restarted");
    QTest::newRow("package installed") << true << 0 << QStringLiteral("new");
    QTest::newRow("package refused: the old client comes back") << false << 1 << QStringLiteral("old");
}

void TestUpdater::programWaitsForTheClientThenUpdatesAndRestartsIt()
{
    QFETCH(bool, goodPackage);
    QFETCH(int, exitCode);
    QFETCH(QString, restarted);
    UpdateSetup setup;
    QList<Entry> entries = newVersion();
    if (!goodPackage)
        entries.append({QStringLiteral("../outside"), "x"});
    setup.writePackage(entries);
    const QStringList before = UpdateSetup::snapshot(setup.installDir());

    // The client that is about to exit.
    QProcess client;
    QVERIFY(startRunningClient(client));

    QProcess updater;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VELMORA_CLIENT_PID"), QString::number(client.processId()));
    environment.insert(QStringLiteral("VELMORA_TEST_MARKER"), setup.markerPath());
    updater.setProcessEnvironment(environment);
    updater.start(updaterProgram(), setup.arguments());
    QVERIFY(updater.waitForStarted());

    // While the client runs the updater waits and touches nothing.
    QTRY_VERIFY2(setup.log().contains(QStringLiteral("等待客户端退出 (PID %1)").arg(client.processId())),
                 qPrintable(setup.log()));
    QCOMPARE(updater.state(), QProcess::Running);
    QCOMPARE(UpdateSetup::snapshot(setup.installDir()), before);

    client.kill();
    QVERIFY(client.waitForFinished());
    QTRY_COMPARE_WITH_TIMEOUT(updater.state(), QProcess::NotRunning, 30000);
    QCOMPARE(updater.exitStatus(), QProcess::NormalExit);
    QCOMPARE(updater.exitCode(), exitCode);

    // The client starts again from the installation, without arguments and without the variable.
    const QString expected = restarted + QStringLiteral(" 0 ") +
                             native(QFileInfo(setup.installDir()).canonicalFilePath()) + QStringLiteral(" none\n");
    QTRY_COMPARE(UpdateSetup::read(setup.markerPath()), expected);
    if (!goodPackage)
        QCOMPARE(UpdateSetup::snapshot(setup.installDir()), before);
    QCOMPARE(QFileInfo::exists(setup.failureMarkerPath()), !goodPackage);

    const QStringList lines = setup.log().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY(lines.size() >= 5);
    static const QRegularExpression stamped(QStringLiteral(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \S)"));
    for (const QString &line : lines)
        QVERIFY2(stamped.match(line).hasMatch(), qPrintable(line));
    QVERIFY(lines.first().contains(QStringLiteral("更新器已启动")));
    QVERIFY(lines.last().contains(goodPackage ? QStringLiteral("更新完成") : QStringLiteral("客户端已重新启动")));
}

// As on Windows, where the client writes it into the temporary directory: the program alone in an
// empty directory, started from there with no more than a minimal environment, updates the client.
void TestUpdater::programRunsAloneFromAnEmptyDirectory()
{
    UpdateSetup setup;
    setup.writePackage(newVersion());
    const QString alone = setup.root() + QStringLiteral("/alone");
    QVERIFY(QDir().mkpath(alone));
    const QString program = alone + QStringLiteral("/updater.exe");
    QVERIFY(QFile::copy(updaterProgram(), program));

    QProcess updater;
    QProcessEnvironment environment;
#ifdef Q_OS_WIN
    // Windows' own folders only.
    const QString windows = qEnvironmentVariable("SystemRoot");
    environment.insert(QStringLiteral("SystemRoot"), windows);
    environment.insert(QStringLiteral("PATH"), windows + QStringLiteral("\\system32;") + windows);
#else
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
#endif
    environment.insert(QStringLiteral("VELMORA_CLIENT_PID"), QString::number(endedProcessId()));
    environment.insert(QStringLiteral("VELMORA_TEST_MARKER"), setup.markerPath());
    // The settings of a build with sanitizers travel along.
    const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    for (const QString &name : {QStringLiteral("ASAN_OPTIONS"), QStringLiteral("UBSAN_OPTIONS")})
        if (system.contains(name))
            environment.insert(name, system.value(name));
    updater.setProcessEnvironment(environment);
    updater.setWorkingDirectory(alone);
    updater.start(program, setup.arguments());
    QCOMPARE(finish(updater), int(Updater::Updated));

    QCOMPARE(UpdateSetup::bytes(setup.clientPath()), clientProgram("new"));
    QCOMPARE(UpdateSetup::read(setup.installDir() + QStringLiteral("/plugins/platforms/libqnew.so")),
             QStringLiteral("new plugin"));
    QCOMPARE(setup.restartedClient(), QStringLiteral("new"));
    QCOMPARE(QDir(alone).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("updater.exe")});
}

void TestUpdater::programRefusesAWrongCommandLine()
{
    UpdateSetup setup;
    QProcess updater;
    updater.start(updaterProgram(), setup.arguments().mid(0, 3));
    QVERIFY(updater.waitForFinished());
    QCOMPARE(updater.exitCode(), int(Updater::BadArguments));
    QVERIFY(updater.readAllStandardError().contains("usage: velmora-updater"));
    QVERIFY(!QFileInfo::exists(setup.logPath()));
    QVERIFY(!QFileInfo::exists(setup.failureMarkerPath()));
}

// Two updaters on the same directories: the second one finds the lock taken, says so and leaves;
// the first one installs and starts the client once.
void TestUpdater::secondProgramLeavesTheFirstOneAlone()
{
    UpdateSetup setup;
    setup.writePackage(newVersion());
    const QStringList before = UpdateSetup::snapshot(setup.installDir());
    QProcess client;
    QVERIFY(startRunningClient(client));
    QProcessEnvironment environment = setup.programEnvironment();
    environment.insert(QStringLiteral("VELMORA_CLIENT_PID"), QString::number(client.processId()));

    QProcess first;
    first.setProcessEnvironment(environment);
    first.start(updaterProgram(), setup.arguments());
    // QProcess says Running once it has seen the start, which the wait below may not let it see.
    QVERIFY(first.waitForStarted());
    // It holds the lock while it waits for the client.
    QTRY_VERIFY2(setup.log().contains(QStringLiteral("等待客户端退出")), qPrintable(setup.log()));

    QProcess second;
    second.setProcessEnvironment(environment);
    second.start(updaterProgram(), setup.arguments());
    QCOMPARE(finish(second), int(Updater::AnotherUpdaterRunning));
    QVERIFY2(setup.log().contains(QStringLiteral("另一个更新器正在运行，本次更新退出: ") + native(setup.lockPath())),
             qPrintable(setup.log()));
    QCOMPARE(UpdateSetup::snapshot(setup.installDir()), before);
    QVERIFY(!QFileInfo::exists(setup.extractDir()));
    QVERIFY(!QFileInfo::exists(setup.failureMarkerPath()));
    QCOMPARE(first.state(), QProcess::Running);

    client.kill();
    QVERIFY(client.waitForFinished());
    QCOMPARE(finish(first), int(Updater::Updated));
    QCOMPARE(setup.restartedClient(), QStringLiteral("new"));
    QCOMPARE(setup.log().count(QStringLiteral("客户端已重新启动")), 1);
    QCOMPARE(UpdateSetup::read(setup.markerPath()).count(QLatin1Char('\n')), 1);
}

void TestUpdater::programChangesNothingInAnInstallationItCannotWrite_data()
{
    QTest::addColumn<QString>("unwritable");
    // Relative to the installation.
    QTest::newRow("the installation") << QString();
    QTest::newRow("a directory the package adds to") << QStringLiteral("plugins");
}

// POSIX: root writes anywhere, so as root the updater runs as nobody, with the update directory
// its own and the directory that cannot be written root's. Windows: the directory's access list
// denies this user writing to it.
void TestUpdater::programChangesNothingInAnInstallationItCannotWrite()
{
    QFETCH(QString, unwritable);
    UpdateSetup setup;
    setup.writePackage(newVersion());
    const QString locked = QDir::cleanPath(setup.installDir() + QLatin1Char('/') + unwritable);
    UpdateSetup::write(setup.markerPath(), QByteArray(),
                       QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther |
                           QFile::WriteOther);

    QStringList command{updaterProgram()};
#ifdef Q_OS_WIN
    const WriteDenial denial(locked);
    QVERIFY(denial.applied());
    if (!denial.enforced())
        QSKIP("this user may still write to a folder whose access list denies it that: Wine checks no access list, "
              "it turns the denying entry into the folder's Unix permission bits (r-x), which bind no process "
              "running as root (the case runs on Windows and under Wine as another user)");
#else
    const bool root = ::geteuid() == 0;
    if (root) {
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        const passwd *nobody = ::getpwnam("nobody");
        if (setpriv.isEmpty() || !nobody)
            QSKIP("running as root without setpriv or the user nobody");
        // nobody can reach everything, owns the update directory, the installation and its files,
        // but not the unwritable directory.
        for (const QString &dir : QStringList{setup.root(), setup.root() + QStringLiteral("/app")})
            QVERIFY(QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                   QFile::ReadOther | QFile::ExeOther));
        const auto giveToNobody = [nobody](const QString &top) {
            QDirIterator it(top, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
            QStringList paths{top};
            while (it.hasNext())
                paths << it.next();
            for (const QString &path : std::as_const(paths))
                if (::chown(QFile::encodeName(path).constData(), nobody->pw_uid, nobody->pw_gid) != 0)
                    return false;
            return true;
        };
        QVERIFY(giveToNobody(setup.updateDir()));
        QVERIFY(giveToNobody(setup.installDir()));
        QCOMPARE(::chown(QFile::encodeName(locked).constData(), 0, 0), 0);
        QCOMPARE(::chmod(QFile::encodeName(locked).constData(), 0755), 0);
        // The updater where nobody may run it.
        const QString program = setup.root() + QStringLiteral("/velmora-updater");
        QVERIFY(QFile::copy(updaterProgram(), program));
        command =
            QStringList{setpriv, QStringLiteral("--reuid=%1").arg(nobody->pw_uid),
                        QStringLiteral("--regid=%1").arg(nobody->pw_gid), QStringLiteral("--clear-groups"), program};
    } else {
        QCOMPARE(::chmod(QFile::encodeName(locked).constData(), 0555), 0);
    }
    const auto writable = qScopeGuard([&] { ::chmod(QFile::encodeName(locked).constData(), 0755); });
#endif
    const QStringList before = UpdateSetup::snapshot(setup.installDir());

    QProcess updater;
    updater.setProcessEnvironment(setup.programEnvironment());
    updater.start(command.first(), command.mid(1) + setup.arguments());
    QCOMPARE(finish(updater), int(Updater::Failed));

    QCOMPARE(UpdateSetup::snapshot(setup.installDir()), before);
    const QString log = setup.log();
    QVERIFY2(log.contains(QStringLiteral("更新失败: 安装目录不可写: ") + native(locked) + QStringLiteral(" (")),
             qPrintable(log));
    const QJsonObject marker = setup.failureMarker();
    QVERIFY2(marker.value(QStringLiteral("reason"))
                 .toString()
                 .startsWith(QStringLiteral("安装目录不可写: ") + native(locked)),
             qPrintable(QString::fromUtf8(QJsonDocument(marker).toJson())));
    QCOMPARE(marker.value(QStringLiteral("installDir")).toString(), native(setup.installDir()));
    QCOMPARE(marker.value(QStringLiteral("logPath")).toString(), native(setup.logPath()));
    QVERIFY(!QFileInfo::exists(setup.journalPath()));
    QCOMPARE(setup.restartedClient(), QStringLiteral("old"));
}

int TestUpdater::runUntilInterrupted(const QStringList &arguments, std::size_t files)
{
    const std::optional<UpdaterArguments> parsed = UpdaterArguments::parse(toPaths(arguments), nullptr);
    if (!parsed)
        return 2;
    UpdateLog log(parsed->logPath(), false);
    Updater updater(*parsed, log, UpdaterTiming{.clientExit = 60s, .grace = 0ms});
    updater._afterFileInstalled = [files](std::size_t installed) {
        if (installed != files)
            return;
        std::printf("%s\n", kInterruptedLine);
        std::fflush(stdout);
        std::this_thread::sleep_for(60s);
        std::_Exit(3);
    };
    updater.run(std::nullopt);
    return 0;
}

// The tests, or (with VELMORA_TEST_INTERRUPT_AFTER set) the updater's logic on the command line's
// four arguments that a test interrupts.
int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    if (const QByteArray files = qgetenv(kInterruptVariable); !files.isEmpty())
        return TestUpdater::runUntilInterrupted(QCoreApplication::arguments().mid(1), files.toULongLong());
    TestUpdater test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_updater.moc"
