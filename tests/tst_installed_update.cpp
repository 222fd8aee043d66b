#include "package_builder.h"
#include "sandbox_server.h"
#include "services/update_client.h"
#include "services/updater_handover.h"
#include "support/update_directory.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

// The installed Windows folder (the client with every DLL and plugin it loads, as ./dev windows
// lays it out) updated the way the client updates itself: a copy of the folder runs, the update
// client writes the embedded updater into the update directory and starts it with the client's
// command line and process id, the client ends, and the updater installs the package into the
// copy and starts its client again. A package the updater refuses leaves the copy byte for byte as
// it was, and the old client that comes back finds the updater's report.

namespace {

const char kVersionPath[] = "/api/v1/client/version";

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString installedFolder()
{
    return QFileInfo(QString::fromUtf8(VELMORA_INSTALLED_FOLDER)).absoluteFilePath();
}

bool copyTree(const QString &from, const QString &to)
{
    if (!QDir().mkpath(to))
        return false;
    QDirIterator it(from, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(source);
        if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(source, target))
            return false;
    }
    return true;
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size() &&
           file.flush();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every entry under dir: its relative path, then "dir" or the SHA-256 of its bytes and its
// attributes as Qt reads them.
QStringList snapshot(const QString &dir)
{
    QStringList lines;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        QString line = QDir(dir).relativeFilePath(info.filePath()) + QLatin1Char(' ');
        if (info.isDir())
            line += QStringLiteral("dir");
        else
            line += QString::fromLatin1(
                        QCryptographicHash::hash(readFile(info.filePath()), QCryptographicHash::Sha256).toHex()) +
                    QLatin1Char(' ') + QString::number(int(info.permissions()), 16);
        lines << line;
    }
    lines.sort();
    return lines;
}

// Ends a process that this test did not start itself (the client the updater started).
void terminate(qint64 pid)
{
    HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, DWORD(pid));
    if (!process)
        return;
    TerminateProcess(process, 0);
    WaitForSingleObject(process, 10000);
    CloseHandle(process);
}

bool isRunning(qint64 pid)
{
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, DWORD(pid));
    if (!process)
        return false;
    const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return running;
}

} // namespace

class TestInstalledUpdate : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void packageReplacesTheFolderAndTheClientStartsAgain();
    void refusedPackageLeavesTheFolderAsItWas_data();
    void refusedPackageLeavesTheFolderAsItWas();

private:
    QString installation() const { return _root->filePath(QStringLiteral("Velmora 客户端")); }
    QString client() const { return installation() + QStringLiteral("/velmora.exe"); }
    QString newVersion() const { return _root->filePath(QStringLiteral("1.0.4")); }
    QString temporaryDirectory() const { return _root->filePath(QStringLiteral("临时 目录")); }
    QString updateDirectory() const { return UpdateDirectory::in(temporaryDirectory()); }
    QString updaterLog() const { return updateDirectory() + QStringLiteral("/updater.log"); }
    QString log() const { return QString::fromUtf8(readFile(updaterLog())); }
    std::size_t versionChecks() const { return _server->requestsTo("GET", kVersionPath).size(); }

    // Runs the copy's client, hands it package through the update client and the embedded updater,
    // and ends the client once the updater waits for it. False when one of them did not start.
    bool update(const QByteArray &package);
    // The process id of the client the updater started, once it has; 0 while none.
    qint64 restartedClient() const;

    std::unique_ptr<QTemporaryDir> _root;
    std::unique_ptr<sandbox::SandboxServer> _server;
    // The environment of the clients, and so of the updater: the sandbox as the platform, a user
    // name of its own (the client's single-instance pipe is named after it), the test's temporary
    // directory, and for the DLLs only the installed folder and Windows' own folders.
    QProcessEnvironment _environment;
    std::unique_ptr<QProcess> _oldClient;
};

void TestInstalledUpdate::initTestCase()
{
    QVERIFY2(QFileInfo(installedFolder() + QStringLiteral("/velmora.exe")).isFile(),
             qPrintable(QStringLiteral("no installed folder with velmora.exe at %1: lay it out first (./dev windows, "
                                       "or cmake --install <build directory> --prefix <build directory>/install)")
                            .arg(native(installedFolder()))));
}

void TestInstalledUpdate::init()
{
    UpdateClient::resetSystem();
    _root = std::make_unique<QTemporaryDir>();
    QVERIFY(_root->isValid());
    QVERIFY(copyTree(installedFolder(), installation()));
    // The folder holds the platforms a user's desktop needs; the offscreen one of the tests joins it.
    QString offscreen;
    for (const QString &directory : QCoreApplication::libraryPaths())
        if (QFileInfo::exists(directory + QStringLiteral("/platforms/qoffscreen.dll")))
            offscreen = directory + QStringLiteral("/platforms/qoffscreen.dll");
    QVERIFY2(!offscreen.isEmpty(), qPrintable(QCoreApplication::libraryPaths().join(QLatin1Char(';'))));
    QVERIFY(QFile::copy(offscreen, installation() + QStringLiteral("/platforms/qoffscreen.dll")));
    QVERIFY(QDir().mkpath(updateDirectory()));

    sandbox::ServerOptions options;
    options.seed.latestVersion = "1.0.3";
    _server = std::make_unique<sandbox::SandboxServer>(options);
    QVERIFY(_server->start());

    _environment = QProcessEnvironment::systemEnvironment();
    _environment.insert(QStringLiteral("VELMORA_API_BASE_URL"), QString::fromStdString(_server->baseUrl()));
    _environment.insert(QStringLiteral("USERNAME"),
                        QStringLiteral("velmora-update-test-%1").arg(QCoreApplication::applicationPid()));
    _environment.insert(QStringLiteral("TMP"), native(temporaryDirectory()));
    _environment.insert(QStringLiteral("TEMP"), native(temporaryDirectory()));
    _environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    _environment.remove(QStringLiteral("QT_PLUGIN_PATH"));
    const QString windows = _environment.value(QStringLiteral("SystemRoot"), QStringLiteral("C:\\windows"));
    _environment.insert(QStringLiteral("PATH"), windows + QStringLiteral("\\system32;") + windows);

    // The update client as the copy's client runs it.
    UpdaterSystem &system = UpdateClient::system();
    const QString executable = native(client());
    const QString temporary = temporaryDirectory();
    system.executablePath = [executable] { return executable; };
    system.temporaryDirectory = [temporary] { return temporary; };
    system.exit = [](int) {};
}

void TestInstalledUpdate::cleanup()
{
    if (_oldClient) {
        _oldClient->kill();
        _oldClient->waitForFinished();
        _oldClient.reset();
    }
    if (const qint64 pid = restartedClient())
        terminate(pid);
    // The updater holds its lock until it ends.
    static_cast<void>(QTest::qWaitFor([this] { return _root->remove(); }, 20000));
    _server.reset();
    _root.reset();
    UpdateClient::resetSystem();
}

bool TestInstalledUpdate::update(const QByteArray &package)
{
    const QString packagePath = updateDirectory() + QStringLiteral("/velmora-client-1.0.4.zip");
    if (!writeFile(packagePath, package))
        return false;

    // The client that runs while the update is handed over: it has opened its login screen, which
    // asks the platform for a newer version.
    _oldClient = std::make_unique<QProcess>();
    _oldClient->setProgram(client());
    _oldClient->setWorkingDirectory(installation());
    _oldClient->setProcessEnvironment(_environment);
    _oldClient->setStandardOutputFile(QProcess::nullDevice());
    _oldClient->setStandardErrorFile(QProcess::nullDevice());
    _oldClient->start();
    if (!_oldClient->waitForStarted() || !QTest::qWaitFor([this] { return versionChecks() == 1; }, 60000)) {
        qWarning("the installed client did not open its login screen");
        return false;
    }

    UpdaterLaunch launch = UpdateClient::prepareUpdaterLaunch(native(packagePath));
    const QString updater = native(updateDirectory() + QStringLiteral("/updater/updater.exe"));
    if (launch.program != updater ||
        launch.arguments != QStringList{native(packagePath), native(client()),
                                        native(updateDirectory() + QStringLiteral("/update_extract")),
                                        native(installation())} ||
        launch.environment.value(QStringLiteral("VELMORA_CLIENT_PID")) !=
            QString::number(QCoreApplication::applicationPid())) {
        qWarning("unexpected updater command line: %s %s", qPrintable(launch.program),
                 qPrintable(launch.arguments.join(QLatin1Char(' '))));
        return false;
    }
    // The client that starts the updater is the copy's, not this test.
    launch.environment = _environment;
    launch.environment.insert(QStringLiteral("VELMORA_CLIENT_PID"), QString::number(_oldClient->processId()));
    const UpdaterHandover handover = UpdateClient::startUpdater(launch);
    if (!QTest::qWaitFor([&handover] { return handover.updaterHasStarted(); }, 10000)) {
        qWarning("the updater did not start: %s", qPrintable(log()));
        return false;
    }
    // The updater waits for the client, which then ends.
    const QString waiting = QStringLiteral("等待客户端退出 (PID %1)").arg(_oldClient->processId());
    if (!QTest::qWaitFor([&] { return log().contains(waiting); }, 10000)) {
        qWarning("the updater does not wait for the client: %s", qPrintable(log()));
        return false;
    }
    _oldClient->kill();
    _oldClient->waitForFinished();
    return true;
}

qint64 TestInstalledUpdate::restartedClient() const
{
    static const QRegularExpression restarted(QStringLiteral("客户端已重新启动: (.+) \\(PID (\\d+)\\)"));
    const QRegularExpressionMatch match = restarted.match(log());
    return match.hasMatch() ? match.captured(2).toLongLong() : 0;
}

// The package of a changed copy of the folder (a client with other bytes, a new file in a new
// folder) becomes the folder's content, and the new client runs from it.
void TestInstalledUpdate::packageReplacesTheFolderAndTheClientStartsAgain()
{
    QVERIFY(copyTree(installation(), newVersion()));
    QFile changed(newVersion() + QStringLiteral("/velmora.exe"));
    QVERIFY(changed.open(QIODevice::Append));
    changed.write("\nVelmora 1.0.4\n"); // bytes after a program's end do not change how it runs
    changed.close();
    QVERIFY(writeFile(newVersion() + QStringLiteral("/docs/更新说明.txt"), "1.0.4\n"));
    QString error;
    const std::optional<QByteArray> package = PackageBuilder::packageOf(newVersion(), &error);
    QVERIFY2(package, qPrintable(error));
    const QStringList expected = snapshot(newVersion());
    QVERIFY(expected != snapshot(installation()));

    QVERIFY(update(*package));

    QTRY_VERIFY2_WITH_TIMEOUT(restartedClient() != 0, qPrintable(log()), 90000);
    QVERIFY2(log().contains(QStringLiteral("更新完成")), qPrintable(log()));
    QVERIFY2(log().contains(QStringLiteral("客户端已重新启动: ") + native(client())), qPrintable(log()));
    QCOMPARE(snapshot(installation()), expected);
    QVERIFY(!QFileInfo::exists(updateDirectory() + QStringLiteral("/update_journal.json")));
    QVERIFY(!QFileInfo::exists(updateDirectory() + QStringLiteral("/update_failed.json")));
    // The new client runs from the folder with its own DLLs: its login screen asks for a version.
    QTRY_VERIFY_WITH_TIMEOUT(versionChecks() == 2, 60000);
    QVERIFY(isRunning(restartedClient()));
}

void TestInstalledUpdate::refusedPackageLeavesTheFolderAsItWas_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason"); // the start of the updater's reason
    QTest::newRow("without the client") << "no client"
                                        << "更新包中没有客户端程序: velmora.exe";
    QTest::newRow("damaged") << "damaged"
                             << "解压失败: ";
    // Installing has begun (the DLLs before it are replaced) when a file stands where the folder
    // has a directory: everything is put back.
    QTest::newRow("a file in a folder's place") << "obstacle"
                                                << "目标是目录: ";
}

void TestInstalledUpdate::refusedPackageLeavesTheFolderAsItWas()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QVERIFY(copyTree(installation(), newVersion()));
    QFile changed(newVersion() + QStringLiteral("/velmora.exe"));
    QVERIFY(changed.open(QIODevice::Append));
    changed.write("\nVelmora 1.0.4\n");
    changed.close();
    if (kind == QLatin1String("no client")) {
        QVERIFY(QFile::remove(newVersion() + QStringLiteral("/velmora.exe")));
    } else if (kind == QLatin1String("obstacle")) {
        QVERIFY(QDir(newVersion() + QStringLiteral("/styles")).removeRecursively());
        QVERIFY(writeFile(newVersion() + QStringLiteral("/styles"), "not a folder"));
    }
    QString error;
    std::optional<QByteArray> package = PackageBuilder::packageOf(newVersion(), &error);
    QVERIFY2(package, qPrintable(error));
    if (kind == QLatin1String("damaged")) {
        // A byte in the middle of the archive: inside an entry's compressed data.
        const qsizetype middle = package->size() / 2;
        (*package)[middle] = char((*package)[middle] ^ 0x5a);
    }
    const QStringList before = snapshot(installation());

    QVERIFY(update(*package));

    QTRY_VERIFY2_WITH_TIMEOUT(restartedClient() != 0, qPrintable(log()), 90000);
    QVERIFY2(log().contains(QStringLiteral("更新失败: ") + reason), qPrintable(log()));
    QVERIFY2(log().contains(QStringLiteral("客户端已重新启动: ") + native(client())), qPrintable(log()));
    QCOMPARE(snapshot(installation()), before);
    QVERIFY(!QFileInfo::exists(updateDirectory() + QStringLiteral("/update_journal.json")));
    // The old client runs again and, as its login screen opens, takes the updater's report to show
    // it instead of the forced update.
    const QString report = updateDirectory() + QStringLiteral("/update_failed.json");
    QTRY_VERIFY2_WITH_TIMEOUT(!QFileInfo::exists(report), qPrintable(log()), 60000);
    QVERIFY(isRunning(restartedClient()));
    QCOMPARE(versionChecks(), std::size_t(1));
}

QTEST_GUILESS_MAIN(TestInstalledUpdate)
#include "tst_installed_update.moc"
