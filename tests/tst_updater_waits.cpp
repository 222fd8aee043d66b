#include "support/update_setup.h"
#include "update_lock.h"
#include "update_log.h"
#include "updater.h"
#include "updater_arguments.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include <algorithm>
#include <chrono>

// The updater beside what it waits for: another updater on the same directories (the lock) and a
// client that does not end.

using namespace std::chrono_literals;

namespace {

const char kLockWaitVariable[] = "VELMORA_UPDATER_LOCK_WAIT_MS";

// Version 1.0.5, its package as long as that of 1.0.4: only its content tells it from that one.
QList<Entry> laterVersion()
{
    QList<Entry> entries = newVersion();
    entries[1].content = "version=1.0.5\n";
    return entries;
}

} // namespace

class TestUpdaterWaits : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void secondProgramLeavesTheFirstOneAlone();
    void twoProgramsStartedAtOnceInstallOnce();
    void programThatWaitedForTheLockFindsItsUpdateDone_data();
    void programThatWaitedForTheLockFindsItsUpdateDone();
    void leavesEverythingWhileTheClientRuns_data();
    void leavesEverythingWhileTheClientRuns();
};

void TestUpdaterWaits::initTestCase()
{
    QVERIFY2(QFileInfo(updaterProgram()).isFile(), qPrintable(updaterProgram()));
    QVERIFY2(QFileInfo(standInClient()).isFile(), qPrintable(standInClient()));
}

// Two updaters on the same directories: the second one finds the lock taken, says so and leaves;
// the first one installs and starts the client once.
void TestUpdaterWaits::secondProgramLeavesTheFirstOneAlone()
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

// Two updaters started at once on the same directories: one takes the lock and waits for the
// client, the other waits for the lock. Once the client has ended the first installs the package
// and starts the client; the second then finds that package installed and ends, changing nothing
// and starting nothing: one install, one client.
void TestUpdaterWaits::twoProgramsStartedAtOnceInstallOnce()
{
    UpdateSetup setup;
    setup.writePackage(newVersion());
    QProcess client;
    QVERIFY(startRunningClient(client));
    QProcessEnvironment environment = setup.programEnvironment();
    environment.insert(QStringLiteral("VELMORA_CLIENT_PID"), QString::number(client.processId()));
    // However long the first one takes on a busy machine, the second waits for it.
    environment.insert(QString::fromLatin1(kLockWaitVariable), QStringLiteral("60000"));

    QProcess updaters[2];
    for (QProcess &updater : updaters) {
        updater.setProcessEnvironment(environment);
        updater.start(updaterProgram(), setup.arguments());
    }
    for (QProcess &updater : updaters)
        QVERIFY(updater.waitForStarted());
    QTRY_VERIFY2(setup.log().count(QStringLiteral("更新器已启动")) == 2 &&
                     setup.log().contains(QStringLiteral("等待客户端退出")),
                 qPrintable(setup.log()));

    client.kill();
    QVERIFY(client.waitForFinished());
    QList<int> exitCodes{finish(updaters[0]), finish(updaters[1])};
    std::sort(exitCodes.begin(), exitCodes.end());
    QCOMPARE(exitCodes, (QList<int>{Updater::Updated, Updater::NothingToDo}));

    const QString log = setup.log();
    QCOMPARE(log.count(QStringLiteral("安装完成")), 1);
    QCOMPARE(log.count(QStringLiteral("客户端已重新启动")), 1);
    QVERIFY2(log.contains(QStringLiteral("另一个更新器已安装此更新包，本次不做任何更改，也不启动客户端: ") +
                          native(setup.packagePath())),
             qPrintable(log));
    QCOMPARE(setup.restartedClient(), QStringLiteral("new"));
    QCOMPARE(UpdateSetup::read(setup.markerPath()).count(QLatin1Char('\n')), 1);
    QCOMPARE(UpdateSetup::bytes(setup.clientPath()), clientProgram("new"));
    QVERIFY(!QFileInfo::exists(setup.failureMarkerPath()));
}

void TestUpdaterWaits::programThatWaitedForTheLockFindsItsUpdateDone_data()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("logged");
    QTest::newRow("its package installed by the other one")
        << QStringLiteral("installed") << int(Updater::NothingToDo)
        << QStringLiteral("另一个更新器已安装此更新包，本次不做任何更改，也不启动客户端: ");
    QTest::newRow("its package removed")
        << QStringLiteral("removed") << int(Updater::NothingToDo)
        << QStringLiteral("等待另一个更新器期间更新包已不存在，本次不做任何更改，也不启动客户端: ");
    // The same path and length as the package the other one installed, another content.
    QTest::newRow("another package in its place")
        << QStringLiteral("replaced") << int(Updater::Updated) << QStringLiteral("安装完成");
}

// An updater that finds the lock taken waits for it; the other one (this test holding the lock)
// has installed 1.0.4 and started the client. What the waiting one does once it has the lock
// depends on its package alone: installed already, or gone, it changes nothing and starts nothing;
// another package it installs.
void TestUpdaterWaits::programThatWaitedForTheLockFindsItsUpdateDone()
{
    QFETCH(QString, meanwhile);
    QFETCH(int, exitCode);
    QFETCH(QString, logged);
    UpdateSetup setup;
    setup.writePackage(newVersion());
    QCOMPARE(setup.runUpdater(), int(Updater::Updated));
    QCOMPARE(setup.restartedClient(), QStringLiteral("new"));
    UpdateLock lock;
    QCOMPARE(lock.acquire(toPath(setup.lockPath()), 0ms), UpdateLock::Result::Taken);

    QProcess updater;
    QProcessEnvironment environment = setup.programEnvironment();
    environment.insert(QString::fromLatin1(kLockWaitVariable), QStringLiteral("60000"));
    updater.setProcessEnvironment(environment);
    updater.start(updaterProgram(), setup.arguments());
    QVERIFY(updater.waitForStarted());
    QTRY_VERIFY2(
        setup.log().contains(QStringLiteral("另一个更新器正在运行，最多等待 60 秒: ") + native(setup.lockPath())),
        qPrintable(setup.log()));
    if (meanwhile == QStringLiteral("removed")) {
        QVERIFY(QFile::remove(setup.packagePath()));
    } else if (meanwhile == QStringLiteral("replaced")) {
        const qint64 installedSize = QFileInfo(setup.packagePath()).size();
        setup.writePackage(laterVersion());
        QCOMPARE(QFileInfo(setup.packagePath()).size(), installedSize);
    }
    const QStringList before = UpdateSetup::snapshot(setup.installDir());
    lock.release();

    QCOMPARE(finish(updater), exitCode);
    const QString log = setup.log();
    QVERIFY2(log.contains(logged), qPrintable(log));
    QVERIFY(!QFileInfo::exists(setup.failureMarkerPath()));
    const qsizetype starts = exitCode == Updater::Updated ? 2 : 1;
    QCOMPARE(log.count(QStringLiteral("客户端已重新启动")), starts);
    QTRY_COMPARE(UpdateSetup::read(setup.markerPath()).count(QLatin1Char('\n')), starts);
    if (exitCode == Updater::Updated) {
        QCOMPARE(UpdateSetup::read(setup.installDir() + QStringLiteral("/config.ini")),
                 QStringLiteral("version=1.0.5\n"));
    } else {
        QCOMPARE(UpdateSetup::snapshot(setup.installDir()), before);
        QCOMPARE(log.count(QStringLiteral("安装完成")), 1);
    }
}

void TestUpdaterWaits::leavesEverythingWhileTheClientRuns_data()
{
    QTest::addColumn<bool>("program");
    QTest::addColumn<QString>("reason");
    QTest::newRow("the updater's logic") << false << QStringLiteral("客户端在 200 毫秒内未退出，更新未安装");
    // Its wait shortened (VELMORA_UPDATER_CLIENT_WAIT_MS): on Windows it waits on the process it
    // opened as it started.
    QTest::newRow("the program") << true << QStringLiteral("客户端在 500 毫秒内未退出，更新未安装");
}

// A client that does not end in time keeps running as the user has it: nothing is installed,
// nothing started, and the report tells the client why at its next start.
void TestUpdaterWaits::leavesEverythingWhileTheClientRuns()
{
    QFETCH(bool, program);
    QFETCH(QString, reason);
    UpdateSetup setup;
    setup.writePackage(newVersion());
    const QStringList before = UpdateSetup::snapshot(setup.installDir());
    QProcess client;
    QVERIFY(startRunningClient(client));

    if (program) {
        QProcess updater;
        QProcessEnvironment environment = setup.programEnvironment();
        environment.insert(QStringLiteral("VELMORA_CLIENT_PID"), QString::number(client.processId()));
        environment.insert(QStringLiteral("VELMORA_UPDATER_CLIENT_WAIT_MS"), QStringLiteral("500"));
        updater.setProcessEnvironment(environment);
        updater.start(updaterProgram(), setup.arguments());
        QCOMPARE(finish(updater), int(Updater::ClientStillRunning));
    } else {
        const std::optional<UpdaterArguments> parsed = setup.parsedArguments();
        QVERIFY(parsed);
        UpdateLog log(parsed->logPath(), false);
        Updater updater(*parsed, log, UpdaterTiming{.clientExit = 200ms, .grace = 0ms});
        QCOMPARE(updater.run(client.processId()), int(Updater::ClientStillRunning));
    }

    QCOMPARE(UpdateSetup::snapshot(setup.installDir()), before);
    QVERIFY(!QFileInfo::exists(setup.extractDir()));
    const QJsonObject marker = setup.failureMarker();
    QCOMPARE(marker.value(QStringLiteral("reason")).toString(), reason);
    QCOMPARE(marker.value(QStringLiteral("installDir")).toString(), native(setup.installDir()));
    QCOMPARE(marker.value(QStringLiteral("logPath")).toString(), native(setup.logPath()));
    QVERIFY2(setup.log().contains(QStringLiteral("更新取消: ") + reason), qPrintable(setup.log()));
    QCOMPARE(setup.restartedClient(), QString());
    QVERIFY(!QFileInfo::exists(setup.markerPath()));
    QCOMPARE(client.state(), QProcess::Running);
    client.kill();
    QVERIFY(client.waitForFinished());
}

QTEST_GUILESS_MAIN(TestUpdaterWaits)
#include "tst_updater_waits.moc"
