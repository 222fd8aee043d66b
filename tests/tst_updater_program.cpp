#include "support/portable_executable.h"
#include "support/update_setup.h"
#include "updater.h"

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
#include <QTest>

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

// The updater program as the client starts it: alone, with nothing of Qt, with the rights of the
// user, waiting for the client, and starting it again after an update and after a failure.

namespace {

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

class TestUpdaterProgram : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void clientCarriesTheBuiltUpdater();
    void programNeedsNoQt();
    void programAsksForNoElevation();
    void programWaitsForTheClientThenUpdatesAndRestartsIt_data();
    void programWaitsForTheClientThenUpdatesAndRestartsIt();
    void programRunsAloneFromAnEmptyDirectory();
    void programRefusesAWrongCommandLine();
    void programChangesNothingInAnInstallationItCannotWrite_data();
    void programChangesNothingInAnInstallationItCannotWrite();
};

void TestUpdaterProgram::initTestCase()
{
    QVERIFY2(QFileInfo(updaterProgram()).isFile(), qPrintable(updaterProgram()));
    QVERIFY2(QFileInfo(standInClient()).isFile(), qPrintable(standInClient()));
}

void TestUpdaterProgram::clientCarriesTheBuiltUpdater()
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
void TestUpdaterProgram::programNeedsNoQt()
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
void TestUpdaterProgram::programAsksForNoElevation()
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

void TestUpdaterProgram::programWaitsForTheClientThenUpdatesAndRestartsIt_data()
{
    QTest::addColumn<bool>("goodPackage");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("restarted");
    QTest::newRow("package installed") << true << 0 << QStringLiteral("new");
    QTest::newRow("package refused: the old client comes back") << false << 1 << QStringLiteral("old");
}

void TestUpdaterProgram::programWaitsForTheClientThenUpdatesAndRestartsIt()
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
void TestUpdaterProgram::programRunsAloneFromAnEmptyDirectory()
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

void TestUpdaterProgram::programRefusesAWrongCommandLine()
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

void TestUpdaterProgram::programChangesNothingInAnInstallationItCannotWrite_data()
{
    QTest::addColumn<QString>("unwritable");
    // Relative to the installation.
    QTest::newRow("the installation") << QString();
    QTest::newRow("a directory the package adds to") << QStringLiteral("plugins");
}

// POSIX: root writes anywhere, so as root the updater runs as nobody, with the update directory
// its own and the directory that cannot be written root's. Windows: the directory's access list
// denies this user writing to it.
void TestUpdaterProgram::programChangesNothingInAnInstallationItCannotWrite()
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

QTEST_GUILESS_MAIN(TestUpdaterProgram)
#include "tst_updater_program.moc"
