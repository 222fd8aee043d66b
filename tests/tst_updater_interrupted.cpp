#include "support/update_setup.h"
#include "update_log.h"
#include "updater.h"
#include "updater_arguments.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>

#ifdef Q_OS_LINUX
#include <cerrno>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

// An install cut off at any point (the updater's process killed) ends exactly old or exactly new
// once the next run has rolled it back, on one file system and across two; and an install across
// two file systems (the update directory in a temporary directory on a file system of its own, the
// installation on the disk, or the other way round) moves what it replaces by copying.

using namespace std::chrono_literals;

namespace {

// A run of the updater's logic in a child process of this program that stops, says so on its
// standard output and waits to be killed; see main(). It stops once it has installed as many files
// as VELMORA_TEST_INTERRUPT_AFTER says, or once it has copied as many files between two file
// systems (into the backup or back) as VELMORA_TEST_INTERRUPT_AT_COPY says, the last one on the
// disk but its move not yet counted.
const char kInterruptVariable[] = "VELMORA_TEST_INTERRUPT_AFTER";
const char kCopyInterruptVariable[] = "VELMORA_TEST_INTERRUPT_AT_COPY";
const char kInterruptedLine[] = "stopped, waiting to be killed";

// Runs the updater's logic on setup in that child process, stopping where variable says, and
// kills it there. Empty, or what went wrong.
QString killWhereItStops(const UpdateSetup &setup, const char *variable, int count)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(variable), QString::number(count));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), setup.arguments());
    QByteArray said;
    static_cast<void>(QTest::qWaitFor(
        [&] {
            said += child.readAllStandardOutput();
            return said.contains(kInterruptedLine) || child.state() == QProcess::NotRunning;
        },
        60000));
    if (!said.contains(kInterruptedLine))
        return QStringLiteral("the child did not stop where it was told to: ") + QString::fromUtf8(said) +
               QStringLiteral("\n") + setup.log();
    child.kill();
    child.waitForFinished();
    return child.exitStatus() == QProcess::CrashExit ? QString() : QStringLiteral("the child was not killed");
}

// A tmpfs mounted over a directory for as long as the object lives: a file system of its own beside
// the disk the test's temporary directory is on. Linux only, as root; problem() says why there is
// none.
class TmpfsMount
{
public:
    explicit TmpfsMount(const QString &directory)
        : _directory(QFile::encodeName(directory))
    {
#ifdef Q_OS_LINUX
        if (::geteuid() != 0) {
            _problem = QStringLiteral("mounting a tmpfs (a second file system) needs root");
            return;
        }
        if (::mount("tmpfs", _directory.constData(), "tmpfs", 0, "size=64m,mode=0700") != 0) {
            _problem = QStringLiteral("mount -t tmpfs on %1 failed: %2")
                           .arg(directory, QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
        _mounted = true;
#else
        _problem = QStringLiteral("a second file system is a tmpfs mounted as root on Linux; this system has none");
#endif
    }

    // The clients the updater started may still have their working directory in it for a moment.
    ~TmpfsMount()
    {
#ifdef Q_OS_LINUX
        if (_mounted && !QTest::qWaitFor([this] { return ::umount2(_directory.constData(), 0) == 0; }, 10000))
            ::umount2(_directory.constData(), MNT_DETACH);
#endif
    }
    TmpfsMount(const TmpfsMount &) = delete;
    TmpfsMount &operator=(const TmpfsMount &) = delete;

    const QString &problem() const
    {
        return _problem;
    }

private:
    QByteArray _directory;
    QString _problem;
    bool _mounted = false;
};

// The file system a path lies on.
quint64 fileSystemOf(const QString &path)
{
#ifdef Q_OS_LINUX
    struct stat status = {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? quint64(status.st_dev) : 0;
#else
    static_cast<void>(path);
    return 0;
#endif
}

// Puts the installation (installationApart), or else the update directory with the backup, the
// extract directory and the journal, on a tmpfs of its own; the other stays on the disk. The
// installation is written again onto its new file system.
std::unique_ptr<TmpfsMount> mountApart(const UpdateSetup &setup, bool installationApart)
{
    auto mount = std::make_unique<TmpfsMount>(installationApart ? setup.installDir() : setup.updateDir());
    if (mount->problem().isEmpty() && installationApart)
        setup.writeOldInstallation();
    return mount;
}

// Ten files and a read-only one beside the old installation, which the package replaces: in the
// order of the install, config.ini (its first copy between the file systems), data/locked.dat,
// data/old-000.txt to data/old-009.txt and the client (the 13th). An obstacle (a directory where
// the package has a file, zz-data) makes the install fail at its last file, and its rollback copies
// back the client (the 14th copy), then data/old-009.txt (the 15th) and so on.
void addFiles(const UpdateSetup &setup, bool obstacle)
{
    for (int i = 0; i < 10; ++i)
        UpdateSetup::write(setup.installDir() + QStringLiteral("/data/old-%1.txt").arg(i, 3, 10, QLatin1Char('0')),
                           "old " + QByteArray::number(i));
    UpdateSetup::write(setup.installDir() + QStringLiteral("/data/locked.dat"), "1.0.3", kReadOnly);
    if (obstacle)
        UpdateSetup::write(setup.installDir() + QStringLiteral("/zz-data/keep.txt"), "in the way");
}

QList<Entry> packageOverFiles(const QByteArray &content, bool obstacle)
{
    QList<Entry> entries = newVersion();
    for (int i = 0; i < 10; ++i)
        entries.append({QStringLiteral("data/old-%1.txt").arg(i, 3, 10, QLatin1Char('0')), content});
    entries.append({QStringLiteral("data/locked.dat"), content, kReadOnlyFile});
    if (obstacle)
        entries.append({QStringLiteral("zz-data"), "new"});
    return entries;
}

} // namespace

class TestUpdaterInterrupted : public QObject
{
    Q_OBJECT

public:
    // The child process of the tests: runs the updater's logic on arguments and stops after files
    // installed files or at copies files copied between file systems (0: never), to be killed there.
    static int runUntilInterrupted(const QStringList &arguments, std::size_t files, std::size_t copies);

private slots:
    void initTestCase();

    void interruptedInstallIsRolledBackByTheNextRun_data();
    void interruptedInstallIsRolledBackByTheNextRun();

    void installsAcrossTwoFileSystems_data();
    void installsAcrossTwoFileSystems();
    void interruptedAcrossTwoFileSystemsEndsOldOrNew_data();
    void interruptedAcrossTwoFileSystemsEndsOldOrNew();
};

void TestUpdaterInterrupted::initTestCase()
{
    QVERIFY2(QFileInfo(updaterProgram()).isFile(), qPrintable(updaterProgram()));
    QVERIFY2(QFileInfo(standInClient()).isFile(), qPrintable(standInClient()));
}

void TestUpdaterInterrupted::interruptedInstallIsRolledBackByTheNextRun_data()
{
    QTest::addColumn<bool>("goodPackage");
    QTest::newRow("the next package is installed") << true;
    QTest::newRow("the next package is refused") << false;
}

// A run killed half-way through its install (a child process, this program run as the updater,
// killed once it has installed 200 of its 304 files)
// leaves a mix of old and new files. The next run puts the installation back exactly, then installs
// its own package from the start, or leaves the installation as it was when that package is bad.
void TestUpdaterInterrupted::interruptedInstallIsRolledBackByTheNextRun()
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

    const QString killed = killWhereItStops(setup, kInterruptVariable, 200);
    QVERIFY2(killed.isEmpty(), qPrintable(killed));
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

void TestUpdaterInterrupted::installsAcrossTwoFileSystems_data()
{
    QTest::addColumn<bool>("installationApart");
    QTest::newRow("the update directory on a file system of its own") << false;
    QTest::newRow("the installation on a file system of its own") << true;
}

// A rename between two file systems fails (EXDEV): the replaced files reach the backup as copies,
// whole, and the install is the one a single file system gets.
void TestUpdaterInterrupted::installsAcrossTwoFileSystems()
{
    QFETCH(bool, installationApart);
    // The same update on one file system (done first: the clients started in this process report
    // to the set-up made last).
    QStringList expected;
    QStringList backedUp;
    {
        UpdateSetup reference;
        addFiles(reference, false);
        reference.writePackage(packageOverFiles("1.0.4", false));
        QCOMPARE(reference.runUpdater(), int(Updater::Updated));
        expected = UpdateSetup::snapshot(reference.installDir());
        backedUp = UpdateSetup::snapshot(reference.backupDir());
    }
    UpdateSetup setup;
    const std::unique_ptr<TmpfsMount> mount = mountApart(setup, installationApart);
    if (!mount->problem().isEmpty())
        QSKIP(qPrintable(mount->problem()));
    QVERIFY(fileSystemOf(setup.installDir()) != fileSystemOf(setup.updateDir()));
    addFiles(setup, false);
    setup.writePackage(packageOverFiles("1.0.4", false));

    QCOMPARE(setup.runUpdater(), int(Updater::Updated));

    QCOMPARE(UpdateSetup::snapshot(setup.installDir()), expected);
    // The backup holds each replaced file once, under its own name, and nothing else.
    QCOMPARE(UpdateSetup::snapshot(setup.backupDir()), backedUp);
    QCOMPARE(UpdateSetup::read(setup.backupDir() + QStringLiteral("/data/locked.dat")), QStringLiteral("1.0.3"));
    const QString log = setup.log();
    QVERIFY2(log.contains(QStringLiteral("更新完成")), qPrintable(log));
    QVERIFY2(!log.contains(QStringLiteral("无法")), qPrintable(log));
    QVERIFY(!QFileInfo::exists(setup.journalPath()));
    QCOMPARE(setup.restartedClient(), QStringLiteral("new"));
}

void TestUpdaterInterrupted::interruptedAcrossTwoFileSystemsEndsOldOrNew_data()
{
    QTest::addColumn<bool>("installationApart");
    QTest::addColumn<QByteArray>("stop");
    QTest::addColumn<int>("at");
    QTest::addColumn<bool>("obstacle");
    QTest::addColumn<bool>("goodNextPackage");
    // The file whose copy between the file systems was cut off (see addFiles), or none.
    QTest::addColumn<QString>("cutOff");
    const QByteArray files = kInterruptVariable;
    const QByteArray copies = kCopyInterruptVariable;
    QTest::newRow("backup apart, killed copying a file into it, a refused package next")
        << false << copies << 3 << false << false << QStringLiteral("data/old-000.txt");
    QTest::newRow("installation apart, killed copying a file into the backup, a package next")
        << true << copies << 3 << false << true << QStringLiteral("data/old-000.txt");
    QTest::newRow("backup apart, killed after 6 installed files, a package next")
        << false << files << 6 << false << true << QString();
    QTest::newRow("backup apart, killed copying a file back in the rollback, a refused package next")
        << false << copies << 15 << true << false << QStringLiteral("data/old-009.txt");
    QTest::newRow("installation apart, killed copying a file back in the rollback, a package next")
        << true << copies << 15 << true << true << QStringLiteral("data/old-009.txt");
}

// Killed at any of these points, with the installation and the backup on two file systems, the
// install is rolled back by the next run to exactly what it was: a file whose copy into the backup
// was cut off counts as never moved (its backup is not there yet), a file copied back by a rollback
// that was cut off is copied back again (its backup is still there). The next run's package is then
// installed as on an installation that was never interrupted, or refused with nothing changed.
void TestUpdaterInterrupted::interruptedAcrossTwoFileSystemsEndsOldOrNew()
{
    QFETCH(bool, installationApart);
    QFETCH(QByteArray, stop);
    QFETCH(int, at);
    QFETCH(bool, obstacle);
    QFETCH(bool, goodNextPackage);
    QFETCH(QString, cutOff);
    UpdateSetup setup;
    const std::unique_ptr<TmpfsMount> mount = mountApart(setup, installationApart);
    if (!mount->problem().isEmpty())
        QSKIP(qPrintable(mount->problem()));
    QVERIFY(fileSystemOf(setup.installDir()) != fileSystemOf(setup.updateDir()));
    addFiles(setup, obstacle);
    QList<Entry> nextPackage = packageOverFiles("next", false);
    if (!goodNextPackage)
        nextPackage.append({QStringLiteral("../outside"), "x"});
    // What the next package makes of an installation that was never interrupted.
    UpdateSetup reference;
    addFiles(reference, obstacle);
    reference.writePackage(nextPackage);
    QCOMPARE(reference.runUpdater(), int(goodNextPackage ? Updater::Updated : Updater::Failed));

    setup.writePackage(packageOverFiles("interrupted", obstacle));
    const QStringList original = UpdateSetup::snapshot(setup.installDir());
    const QString installed = setup.installDir() + QLatin1Char('/') + cutOff;
    const QByteArray oldContent = UpdateSetup::bytes(installed);
    const QString killed = killWhereItStops(setup, stop.constData(), at);
    QVERIFY2(killed.isEmpty(), qPrintable(killed));
    QVERIFY(QFileInfo::exists(setup.journalPath()));
    QVERIFY(UpdateSetup::snapshot(setup.installDir()) != original);
    if (!cutOff.isEmpty()) {
        // Copied into the backup or back, on the disk: the old file is in the installation either
        // way, and its backup is there only when the rollback had moved it.
        QCOMPARE(UpdateSetup::bytes(installed), oldContent);
        QCOMPARE(QFileInfo::exists(setup.backupDir() + QLatin1Char('/') + cutOff), obstacle);
    }

    setup.writePackage(nextPackage);
    QProcess program;
    program.setProcessEnvironment(setup.programEnvironment());
    program.start(updaterProgram(), setup.arguments());
    QCOMPARE(finish(program), int(goodNextPackage ? Updater::Updated : Updater::Failed));

    QCOMPARE(UpdateSetup::snapshot(setup.installDir()),
             goodNextPackage ? UpdateSetup::snapshot(reference.installDir()) : original);
    const QString log = setup.log();
    QVERIFY2(log.contains(QStringLiteral("发现未完成的安装，正在回滚: ") + native(setup.journalPath())),
             qPrintable(log));
    QVERIFY2(log.contains(QStringLiteral("已还原: config.ini")), qPrintable(log));
    QVERIFY2(log.contains(QStringLiteral("已恢复安装目录")), qPrintable(log));
    // Restored once: by the next run when its backup was there, never when it was not.
    if (!cutOff.isEmpty())
        QCOMPARE(log.count(QStringLiteral("已还原: ") + cutOff), qsizetype(obstacle ? 1 : 0));
    QVERIFY(!QFileInfo::exists(setup.journalPath()));
    QCOMPARE(setup.restartedClient(), goodNextPackage ? QStringLiteral("new") : QStringLiteral("old"));
}

int TestUpdaterInterrupted::runUntilInterrupted(const QStringList &arguments, std::size_t files, std::size_t copies)
{
    const std::optional<UpdaterArguments> parsed = UpdaterArguments::parse(toPaths(arguments), nullptr);
    if (!parsed)
        return 2;
    UpdateLog log(parsed->logPath(), false);
    Updater updater(*parsed, log, UpdaterTiming{.clientExit = 60s, .grace = 0ms});
    const auto stop = [] {
        std::printf("%s\n", kInterruptedLine);
        std::fflush(stdout);
        std::this_thread::sleep_for(60s);
        std::_Exit(3);
    };
    updater._afterFileInstalled = [files, stop](std::size_t installed) {
        if (installed == files)
            stop();
    };
    updater._copiedAcrossFileSystems = [copies, stop, copied = std::size_t(0)](const std::filesystem::path &) mutable {
        if (++copied == copies)
            stop();
    };
    updater.run(std::nullopt);
    return 0;
}

// The tests, or (with VELMORA_TEST_INTERRUPT_AFTER or VELMORA_TEST_INTERRUPT_AT_COPY set) the
// updater's logic on the command line's four arguments that a test interrupts.
int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QByteArray files = qgetenv(kInterruptVariable);
    const QByteArray copies = qgetenv(kCopyInterruptVariable);
    if (!files.isEmpty() || !copies.isEmpty())
        return TestUpdaterInterrupted::runUntilInterrupted(QCoreApplication::arguments().mid(1), files.toULongLong(),
                                                           copies.toULongLong());
    TestUpdaterInterrupted test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_updater_interrupted.moc"
