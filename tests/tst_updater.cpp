/*
 * Checks the updater from both ends: the argument parser, package builder and extractor called
 * directly, and whole runs over a directory tree made for the test. A whole run follows one path:
 * write an old installation and a zip package, take a snapshot, run the updater, then compare the
 * installation, backup, journal, failure marker and log with what that outcome should leave. Some
 * runs go through the set-up's helper; others build an Updater in this process, where a test can
 * choose its directories or hook into the install. Each run also has to start a client again, and
 * the word that client leaves behind, "old" or "new", tells which version was in place. Tests
 * share no state, so they can run in any order, but steps within a test often build on the run
 * before.
 */
#include "package_builder.h"
#include "safe_extractor.h"
#include "support/update_setup.h"
#include "support/zip_fixtures.h"
#include "update_log.h"
#include "updater.h"
#include "updater_arguments.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <chrono>
#include <filesystem>

// The updater: what it refuses to unpack, how it installs a package over the client's directory
// and puts everything back when that fails. An install cut off half-way: tst_updater_interrupted;
// the program as the client starts it: tst_updater_program; beside another updater and a client
// that does not end: tst_updater_waits.

using namespace std::chrono_literals;

namespace {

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
    // ExeOwner is the owner's bit as stored in the mode; ExeUser would answer for the current
    // process instead.
    return QFileInfo(path).permissions().testFlag(QFile::ExeOwner);
}

// The file's mode: its owner's, group's and others' permissions (what this process may do with it,
// root or not, is left out).
QFile::Permissions modeOf(const QString &path)
{
    // Without the mask a comparison with a plain mode such as kReadOnly could fail, because Qt
    // reports the User flags alongside the Owner ones.
    return QFileInfo(path).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
}

} // namespace

// Qt Test runs the private slots as tests, in the order they are declared. A slot whose name ends
// in _data fills the table for the test of the same name, which then runs once per row. The class
// holds no data members: every test that touches the disk creates its own UpdateSetup.
class TestUpdater : public QObject
{
    Q_OBJECT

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

    void packageOfADirectoryKeepsItsLayoutAndPermissions();
};

// Qt Test calls this once before the first test and runs none of them if it fails, so a missing
// program is reported by its path here and not as a puzzling failure in each install test.
void TestUpdater::initTestCase()
{
    QVERIFY2(QFileInfo(updaterProgram()).isFile(), qPrintable(updaterProgram()));
    QVERIFY2(QFileInfo(standInClient()).isFile(), qPrintable(standInClient()));
}

// The four arguments have a fixed order: package, client program, extract directory, installation
// directory. Each refused row departs from an accepted one in a single respect, so a wrong verdict
// points at one rule.
void TestUpdater::acceptsExactlyFourFullPaths_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("four full paths") << fullPaths({"/t/p.zip", "/i/velmora", "/u/update_extract", "/i"}) << true;
    // The installation is written with a trailing slash here, which must not upset the check that
    // the client lies inside it.
    QTest::newRow("client in a subdirectory")
        << fullPaths({"/t/p.zip", "/i/bin/velmora", "/u/update_extract", "/i/"}) << true;
    QTest::newRow("three") << fullPaths({"/t/p.zip", "/i/velmora", "/u/update_extract"}) << false;
    QTest::newRow("five") << fullPaths({"/t/p.zip", "/i/velmora", "/u/update_extract", "/i", "/x"}) << false;
    QTest::newRow("relative path") << fullPaths({"p.zip", "/i/velmora", "/u/update_extract", "/i"}) << false;
    // fullPaths() adds a drive only to paths starting with a slash, so this one stays as written:
    // on Windows it has a root but no drive, and elsewhere a backslash is an ordinary character,
    // which makes the path relative.
    QTest::newRow("rooted path without a drive")
        << fullPaths({"\\t\\p.zip", "/i/velmora", "/u/update_extract", "/i"}) << false;
    QTest::newRow("empty path") << fullPaths({"/t/p.zip", "", "/u/update_extract", "/i"}) << false;
    QTest::newRow("client outside the installation")
        << fullPaths({"/t/p.zip", "/other/velmora", "/u/update_extract", "/i"}) << false;
    // As text this path begins with "/i/", yet it resolves to /velmora. Comparing prefixes without
    // resolving ".." first would accept it.
    QTest::newRow("client leaving the installation")
        << fullPaths({"/t/p.zip", "/i/../velmora", "/u/update_extract", "/i"}) << false;
    QTest::newRow("client is the installation") << fullPaths({"/t/p.zip", "/i", "/u/update_extract", "/i"}) << false;
#ifdef Q_OS_WIN
    // These rows spell out their drives, so they go through texts() and not fullPaths().
    QTest::newRow("backslashes") << texts({"C:\\t\\p.zip", "C:\\i\\velmora.exe", "C:\\u\\update_extract", "C:\\i"})
                                 << true;
    // "C:p.zip" names a file in the current directory of drive C, so its meaning depends on the
    // process and it is no full path.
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

// Checks the verdict of parse() and, for accepted rows, the paths it derives from the arguments.
void TestUpdater::acceptsExactlyFourFullPaths()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, accepted);
    std::string error;
    const std::optional<UpdaterArguments> parsed = UpdaterArguments::parse(toPaths(arguments), &error);
    QCOMPARE(parsed.has_value(), accepted);
    // The error text must be empty exactly when parsing succeeds: a refusal without a reason fails
    // here, and so does an accepted row that leaves one.
    QCOMPARE(error.empty(), accepted);
    if (parsed) {
        // The updater's own files are siblings of the extract directory. With /u/update_extract
        // the log is /u/updater.log and the backup /u/update_backup, in the system's own
        // separators. They have to stay outside the extract directory, since that one is emptied.
        const QString updateDir = native(QFileInfo(QDir::fromNativeSeparators(arguments.at(2))).path());
        QCOMPARE(toQString(parsed->logPath()), updateDir + native(QStringLiteral("/updater.log")));
        QCOMPARE(toQString(parsed->backupDir()), updateDir + native(QStringLiteral("/update_backup")));
        QCOMPARE(toQString(parsed->journalPath()), updateDir + native(QStringLiteral("/update_journal.json")));
        QCOMPARE(toQString(parsed->failureMarkerPath()), updateDir + native(QStringLiteral("/update_failed.json")));
        const QDir installation(QDir::fromNativeSeparators(arguments.at(3)));
        // The client is also kept relative to the installation: /i/bin/velmora inside /i/ gives
        // bin/velmora. That is the place where the package must have it too.
        QCOMPARE(toQString(parsed->clientRelativePath()),
                 native(installation.relativeFilePath(QDir::fromNativeSeparators(arguments.at(1)))));
    }
}

// Each row is one entry, a name and a Unix mode, that must make the whole package be refused. The
// names are refused on every system, including those that only Windows would read in a special
// way.
void TestUpdater::refusesPackagesThatReachOutside_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<quint32>("mode");
    QTest::newRow("parent directory") << QStringLiteral("../x") << kFile;
    QTest::newRow("absolute path") << QStringLiteral("/abs") << kFile;
    QTest::newRow("absolute with backslash") << QStringLiteral("\\abs") << kFile;
    QTest::newRow("drive letter") << QStringLiteral("C:/Windows/x.dll") << kFile;
    QTest::newRow("colon") << QStringLiteral("file.txt:stream") << kFile;
    // With backslashes read as separators this climbs out of the directory; elsewhere it is one
    // odd file name. Splitting at forward slashes alone would miss the "..".
    QTest::newRow("backslashes") << QStringLiteral("a\\..\\..\\b") << kFile;
    // Two of the three ".." cancel sub/inner and the third leaves the extract directory, so the
    // file would land right beside it. The test looks for escaped.txt by name for this row.
    QTest::newRow("nested directory escaping") << QStringLiteral("sub/inner/../../../escaped.txt") << kFile;
    // The name is harmless, so only the mode gives this entry away.
    QTest::newRow("symbolic link") << QStringLiteral("link") << kSymlink;
    // Names Windows takes for another file or for a device.
    QTest::newRow("trailing dot") << QStringLiteral("velmora.exe.") << kFile;
    QTest::newRow("trailing space in a folder") << QStringLiteral("plugins /qsvg.dll") << kFile;
    QTest::newRow("device name") << QStringLiteral("nul") << kFile;
    QTest::newRow("device name with an extension, in a folder") << QStringLiteral("tls/Com1.dll") << kFile;
    QTest::newRow("device name before a space and an extension") << QStringLiteral("CON .txt") << kFile;
}

// Runs the updater on a package with one bad entry at its end and expects the installation
// untouched, nothing unpacked and the old client started again.
void TestUpdater::refusesPackagesThatReachOutside()
{
    QFETCH(QString, name);
    QFETCH(quint32, mode);
    // refusalOf() sees the name alone and cannot object to "link", hence the exception for the
    // symbolic link; that row is left to the full run below.
    QVERIFY(!SafeExtractor::refusalOf(name.toStdString()).empty() || mode == kSymlink);

    UpdateSetup setup;
    // A harmless entry first: nothing may be unpacked before the bad one is found.
    QList<Entry> entries = newVersion();
    // A zip archive stores a symbolic link's target as the entry's content, so for the link row
    // this text is where it would point. For the other rows it is just content.
    entries.append({name, QByteArray("/etc/passwd"), mode});
    setup.writePackage(entries);
    // The snapshot covers the parent of the installation, so that a file written beside the
    // installation shows up as well.
    const QStringList before = UpdateSetup::snapshot(setup.root() + QStringLiteral("/app"));

    QCOMPARE(setup.runUpdater(), int(Updater::Failed));
    QCOMPARE(UpdateSetup::snapshot(setup.root() + QStringLiteral("/app")), before);
    // The entries of newVersion() are fine in themselves. An empty extract directory shows that a
    // refusal leaves none of them behind.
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
    // A long run of one letter is easy to find again in the archive, and changing one byte inside
    // it touches neither the headers nor the sizes.
    const QByteArray content(4096, 'v');
    QByteArray archive = ZipFixtures::zipOf(content);
    const qsizetype stored = archive.indexOf(content);
    // indexOf() gives -1 when the bytes are not in the archive as they are, for instance if they
    // were compressed. A position of 0 is impossible too, because a zip entry's header comes
    // before its data.
    QVERIFY(stored > 0);
    // The index is 100 bytes into the content, and 'x' differs from the 'v' there, so the stored
    // CRC no longer matches.
    archive[stored + 100] = 'x';
    UpdateSetup::write(setup.packagePath(), archive);

    SafeExtractor extractor;
    QVERIFY(!extractor.extract(toPath(setup.packagePath()), toPath(setup.extractDir())));
    QVERIFY2(extractor.errorText().find("条目已损坏") != std::string::npos, extractor.errorText().c_str());
    QCOMPARE(UpdateSetup::snapshot(setup.extractDir()), QStringList());
}

// The updater empties the extract directory before it unpacks, so a directory that is, or
// contains, the installation or the package must be refused before anything is deleted.
void TestUpdater::refusesDirectoriesItWouldEmpty_data()
{
    QTest::addColumn<QString>("extractDir");
    QTest::addColumn<QString>("package");
    // Relative to the set-up's root.
    QTest::newRow("extract directory is the installation")
        << QStringLiteral("app/install") << QStringLiteral("update/p.zip");
    QTest::newRow("extract directory holds the installation")
        << QStringLiteral("app") << QStringLiteral("update/p.zip");
    // Here the package lies inside the directory to be emptied: it would be gone before it could
    // be read.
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
    // The package is written before the snapshot, so its survival is part of the final comparison.
    UpdateSetup::write(packagePath, packageOf(newVersion()));
    const QStringList before = UpdateSetup::snapshot(setup.root());

    // The arguments are put together by hand because each row needs its own extract directory.
    const std::optional<UpdaterArguments> parsed = UpdaterArguments::parse(
        toPaths({packagePath, setup.clientPath(), setup.root() + QLatin1Char('/') + extractDir, setup.installDir()}),
        nullptr);
    // parse() accepts these directories; the refusal has to come from run().
    QVERIFY(parsed);
    UpdateLog log(parsed->logPath(), false);
    QCOMPARE(Updater(*parsed, log, UpdaterTiming{.clientExit = 60s, .grace = 0ms}).run(std::nullopt),
             int(Updater::Failed));
    // The old client is started again; its marker may appear at any moment, so wait for it first.
    QTRY_COMPARE(UpdateSetup::read(setup.markerPath()).section(QLatin1Char(' '), 0, 0), QStringLiteral("old"));
    QVERIFY(QFileInfo::exists(toQString(parsed->failureMarkerPath())));
    QStringList after = UpdateSetup::snapshot(setup.root());
    // Leaves out what a refused run may write: its log, lock and failure marker, and the restarted
    // client's marker. The first three are matched by ending because they follow the extract
    // directory: app/install puts the log at app/updater.log, while app puts it at updater.log in
    // the root. Anything else that appeared, changed or vanished fails the comparison.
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
    // Relies on the client being the first entry of newVersion(), as does the last row, which
    // renames it.
    withoutClient.removeFirst();
    QTest::newRow("no client") << withoutClient;
    QList<Entry> directory = withoutClient;
    // An entry below the client's name makes that name a directory when unpacked, so a check that
    // the path merely exists would be fooled.
    directory.append({kClient + QStringLiteral("/readme.txt"), "not a program"});
    QTest::newRow("a directory in the client's place") << directory;
    QList<Entry> elsewhere = newVersion();
    // The other entries stay at the top level, so bin/ is not the package's single top-level
    // directory and is not skipped: the client really is in the wrong place.
    elsewhere.first().name = QStringLiteral("bin/") + kClient;
    QTest::newRow("the client elsewhere") << elsewhere;
}

// A package without the client at its expected place must fail before any file is installed, or
// the user would be left with a mix of versions.
void TestUpdater::refusesAPackageWithoutTheClient()
{
    QFETCH(QList<Entry>, entries);
    UpdateSetup setup;
    setup.writePackage(entries);
    const QStringList before = UpdateSetup::snapshot(setup.installDir());

    QCOMPARE(setup.runUpdater(), int(Updater::Failed));

    QCOMPARE(UpdateSetup::snapshot(setup.installDir()), before);
    // The log puts "更新失败: " before the reason; the failure marker holds the bare reason, with the
    // installation and log paths in native form.
    QVERIFY2(setup.log().contains(QStringLiteral("更新失败: 更新包中没有客户端程序: ") + kClient),
             qPrintable(setup.log()));
    const QJsonObject marker = setup.failureMarker();
    QCOMPARE(marker.value(QStringLiteral("reason")).toString(), QStringLiteral("更新包中没有客户端程序: ") + kClient);
    QCOMPARE(marker.value(QStringLiteral("installDir")).toString(), native(setup.installDir()));
    QCOMPARE(marker.value(QStringLiteral("logPath")).toString(), native(setup.logPath()));
    QCOMPARE(setup.restartedClient(), QStringLiteral("old"));
}

// The prefix goes in front of each name in the package, and the mode is the one the client is
// stored with.
void TestUpdater::installsThePackageOverTheInstallation_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<quint32>("clientMode");
    QTest::newRow("files at the top level") << QString() << kExecutable;
    // A package whose files all sit in one directory must install the same way as one without it:
    // velmora-1.0.4/config.ini becomes config.ini in the installation.
    QTest::newRow("one top-level directory") << QStringLiteral("velmora-1.0.4/") << kExecutable;
    QTest::newRow("one top-level directory, not ASCII") << QStringLiteral("客户端-1.0.4/") << kExecutable;
    QTest::newRow("client without its execute bit") << QString() << kFile;
    // A mode of 0 stands for an archive that records no permissions at all.
    QTest::newRow("package without permissions") << QString() << quint32(0);
}

// The full successful update: new files in place, unrelated ones kept, old versions in the backup,
// journal and failure marker gone, new client running.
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
    // The client must be executable in every row, also where the package stores it without that
    // bit or without any mode, or it could not be started again.
    QVERIFY(isExecutable(setup.clientPath()));
    QCOMPARE(UpdateSetup::read(install + QStringLiteral("/config.ini")), QStringLiteral("version=1.0.4\n"));
    QCOMPARE(UpdateSetup::read(install + QStringLiteral("/plugins/platforms/libqnew.so")),
             QStringLiteral("new plugin"));
    // Files the package does not mention stay: installing writes over the directory and does not
    // replace it as a whole.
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
    // The only packaged plugin is new, and old.so beside it was not touched, so the backup has no
    // reason to hold a plugins directory.
    QVERIFY(!QFileInfo::exists(setup.backupDir() + QStringLiteral("/plugins")));
    // A journal left behind would make the next run restore the old version over this update.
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

// Makes the install fail at its last file and expects the rollback to undo all that came before:
// replaced files return and added files and directories go.
void TestUpdater::restoresTheInstallationWhenAFileCannotBeInstalled()
{
    QFETCH(QString, obstacle);
    QFETCH(QString, packaged);
    UpdateSetup setup;
    UpdateSetup::write(setup.installDir() + QLatin1Char('/') + obstacle, "in the way");
    QList<Entry> entries = newVersion();
    entries.append({packaged, "new"});
    setup.writePackage(entries);
    // Taken after the obstacle is written, so the obstacle itself must survive the rollback too.
    const QStringList before = UpdateSetup::snapshot(setup.installDir());

    QCOMPARE(setup.runUpdater(), int(Updater::Failed));

    QCOMPARE(UpdateSetup::snapshot(setup.installDir()), before);
    const QString log = setup.log();
    // Shows that the client had already been replaced when the install failed. Without this line
    // an updater that refused the package at the start would pass as well.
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

    // The hook used below is a member of Updater, so this run has to take place in this process.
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
    // The count must be 1: config.ini alone is stuck, and the other files were restored.
    QVERIFY2(text.contains(QStringLiteral("恢复不完整: 1 个文件未能还原，备份保留在 ") + native(setup.backupDir())),
             qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral("已恢复安装目录")), qPrintable(text));
    // The failure itself is reported with what the rollback left behind.
    QVERIFY2(text.contains(QStringLiteral("更新失败: 目标是目录: ") +
                           native(setup.installDir() + QStringLiteral("/zz-data")) + QStringLiteral("; 恢复不完整")),
             qPrintable(text));
    // The journal says what is still to be restored and the backup holds the old config.ini, of
    // which no other copy exists in the installation now. Deleting either would make the damage
    // permanent.
    QVERIFY(QFileInfo::exists(setup.journalPath()));
    QCOMPARE(UpdateSetup::read(setup.backupDir() + QStringLiteral("/config.ini")), QStringLiteral("version=1.0.3\n"));
    QVERIFY(setup.failureMarker().value(QStringLiteral("reason")).toString().contains(QStringLiteral("恢复不完整")));
    // Everything else is back.
    QCOMPARE(setup.restartedClient(), QStringLiteral("old"));

    // Once the obstacle is gone the next run restores the rest before anything else, and its
    // package (the same one, which still cannot be installed) leaves the installation as it was.
    QVERIFY(QDir(config).removeRecursively());
    QCOMPARE(setup.runUpdater(), int(Updater::Failed));
    // The snapshot has config.ini at 1.0.3. Had the second run installed first, it would have
    // found no such file, counted it as added and taken it away again in its own rollback.
    QCOMPARE(UpdateSetup::snapshot(setup.installDir()), before);
    QVERIFY2(setup.log().contains(QStringLiteral("已还原: config.ini")), qPrintable(setup.log()));
    QVERIFY(!QFileInfo::exists(setup.journalPath()));
}

// Files without write permission, in the installation, in the package and then in the backup,
// never stop an install or its rollback, and keep their permissions.
void TestUpdater::readOnlyFilesNeverStopAnUpdate()
{
    // Three updates in a row on one set-up. The content of data/locked.dat tells them apart: 1.0.3
    // at first, then 1.0.4 and 1.0.5 installed, and 1.0.6 rolled back to 1.0.5.
    UpdateSetup setup;
    const QString lockedFile = setup.installDir() + QStringLiteral("/data/locked.dat");
    UpdateSetup::write(lockedFile, "1.0.3", kReadOnly);

    QList<Entry> update = newVersion();
    // Appended last so that the later steps can change its content through update.last().
    // kReadOnly above is a set of file permissions, kReadOnlyFile the mode stored in the archive.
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
    // Holds the file as the second update left it, 1.0.5 and read-only, which is what the failed
    // third one must return to.
    const QStringList withObstacle = UpdateSetup::snapshot(setup.installDir());
    // This must come before zz-data is appended, because last() would then be a different entry.
    update.last().content = "1.0.6";
    update.append({QStringLiteral("zz-data"), "new"});
    setup.writePackage(update);
    QCOMPARE(setup.runUpdater(), int(Updater::Failed));
    QVERIFY2(setup.log().contains(QStringLiteral("已替换: data/locked.dat")), qPrintable(setup.log()));
    QCOMPARE(UpdateSetup::snapshot(setup.installDir()), withObstacle);
}

// Sends a directory through PackageBuilder and back through SafeExtractor, so the two must agree
// on layout and permissions; then does the same for a single file.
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
    // Only files count: the client and lib/libthing.so, not the directory lib.
    QCOMPARE(extractor.fileCount(), 2);
    // The package has two things at its top level, the client and lib, so there is no single
    // directory to step into and the payload is the extract directory itself.
    QCOMPARE(toQString(extractor.payloadDir()), native(setup.extractDir()));
    QCOMPARE(UpdateSetup::snapshot(setup.extractDir()), UpdateSetup::snapshot(source));

    // A single file is the archive's only entry.
    const std::optional<QByteArray> single = PackageBuilder::packageOf(source + QLatin1Char('/') + kClient, &error);
    QVERIFY2(single, qPrintable(error));
    UpdateSetup::write(setup.packagePath(), *single);
    QVERIFY2(extractor.extract(toPath(setup.packagePath()), toPath(setup.extractDir())), extractor.errorText().c_str());
    // The same directory still held the first package. One line in the snapshot means it was
    // emptied before unpacking, otherwise lib would still be there.
    QCOMPARE(UpdateSetup::snapshot(setup.extractDir()).size(), 1);
    QVERIFY(isExecutable(setup.extractDir() + QLatin1Char('/') + kClient));

    // A path that does not exist gives no archive and an error text, not an empty package.
    QVERIFY(!PackageBuilder::packageOf(setup.root() + QStringLiteral("/missing"), &error));
    QVERIFY(!error.isEmpty());
}

// Provides a main() with a QCoreApplication, so the tests need no display. The .moc file has to be
// included after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestUpdater)
#include "tst_updater.moc"
