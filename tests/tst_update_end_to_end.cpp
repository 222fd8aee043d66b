#include "package_builder.h"
#include "sandbox_server.h"
#include "support/update_directory.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The whole update, with nothing stood in for: a client installed in a directory of its own finds a
// newer version on the platform, accepts the forced update, downloads the package, hands it to
// the real updater and exits; the updater installs the package and starts the client again.

namespace {

QByteArray fileContent(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestUpdateEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void clientIsUpdatedAndStartedAgain();

private:
    QString reports(const QString &directory) const;
};

QString TestUpdateEndToEnd::reports(const QString &directory) const
{
    QString text;
    const QDir dir(directory);
    const QStringList names = dir.entryList(QDir::Files, QDir::Name);
    for (const QString &name : names)
        text += QStringLiteral("---- ") + name + QLatin1Char('\n') + QString::fromUtf8(fileContent(dir.filePath(name)));
    return text;
}

void TestUpdateEndToEnd::clientIsUpdatedAndStartedAgain()
{
    if (!QFile::exists(QStringLiteral(":/assets/updater.exe")))
        QSKIP("this build carries no updater");
    const QString driver = QStringLiteral(VELMORA_E2E_CLIENT);
    QVERIFY2(QFile::exists(driver), qPrintable(driver));

    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QDir dir(root.path());
    for (const char *name : {"install", "package", "out", "tmp"})
        QVERIFY(dir.mkpath(QString::fromLatin1(name)));

    // The installation: the client alone.
#ifdef Q_OS_WIN
    const QString clientName = QStringLiteral("velmora-client.exe");
#else
    const QString clientName = QStringLiteral("velmora-client");
#endif
    const QString client = dir.filePath(QStringLiteral("install/") + clientName);
    QVERIFY(QFile::copy(driver, client));
    // The new version: the same client, and the file that tells it it has been updated.
    QVERIFY(QFile::copy(driver, dir.filePath(QStringLiteral("package/") + clientName)));
    QFile marker(dir.filePath(QStringLiteral("package/update-installed.txt")));
    QVERIFY(marker.open(QIODevice::WriteOnly));
    marker.write("1.0.4\n");
    marker.close();
    QString error;
    const std::optional<QByteArray> archive = PackageBuilder::packageOf(dir.filePath(QStringLiteral("package")), &error);
    QVERIFY2(archive, qPrintable(error));

    sandbox::ServerOptions options;
    options.seed.latestVersion = "1.0.4";
    options.seed.updatePackage = sandbox::UpdatePackage::fromArchive(archive->toStdString());
    sandbox::SandboxServer server(options);
    QVERIFY(server.start());

    const QString out = dir.filePath(QStringLiteral("out"));
    QProcess process;
    process.setProgram(client);
    process.setWorkingDirectory(dir.filePath(QStringLiteral("install")));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VELMORA_API_BASE_URL"), QString::fromStdString(server.baseUrl()));
    environment.insert(QStringLiteral("VELMORA_E2E_OUT"), out);
    // The system's temporary directory: TMPDIR on POSIX systems, TMP and TEMP on Windows.
    for (const char *name : {"TMPDIR", "TMP", "TEMP"})
        environment.insert(QString::fromLatin1(name), QDir::toNativeSeparators(dir.filePath(QStringLiteral("tmp"))));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start();
    QVERIFY(process.waitForStarted());

    // Check, 3 seconds, download, 2 + 3 seconds: then the client ends by itself, with code 0.
    QTRY_VERIFY2_WITH_TIMEOUT(process.state() == QProcess::NotRunning, qPrintable(reports(out)), 60000);
    QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0, qPrintable(reports(out)));
    QVERIFY2(!QFile::exists(QDir(out).filePath(QStringLiteral("failed"))), qPrintable(reports(out)));

    // The updater installs the package and starts the client again, which finds itself updated.
    const QString restarted = QDir(out).filePath(QStringLiteral("restarted"));
    const QString updateDirectory = UpdateDirectory::in(dir.filePath(QStringLiteral("tmp")));
    QTRY_VERIFY2_WITH_TIMEOUT(QFile::exists(restarted),
                              qPrintable(reports(out) + QStringLiteral("---- updater.log\n") +
                                         QString::fromUtf8(fileContent(updateDirectory + QStringLiteral("/updater.log")))),
                              90000);
    QCOMPARE(QString::fromUtf8(fileContent(restarted)), client);
    QCOMPARE(fileContent(dir.filePath(QStringLiteral("install/update-installed.txt"))), QByteArray("1.0.4\n"));
    QCOMPARE(fileContent(client), fileContent(driver));
    QVERIFY(QFileInfo(client).isExecutable());

    // What the client left behind: the package in its private directory, downloaded once.
    const QString packageName = QStringLiteral("/velmora-client-1.0.4.zip");
    QCOMPARE(fileContent(updateDirectory + packageName), *archive);
    QCOMPARE(server.requestsTo("GET", "/download/velmora-client-1.0.4.zip").size(), size_t(1));
#ifndef Q_OS_WIN
    // Unix permission bits, which have no Windows meaning (the directory is in the user's own
    // temporary directory there).
    QCOMPARE(QFile(updateDirectory).permissions() & (QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup),
             QFile::Permissions());
#endif
    const QString driverLog = reports(out);
    QVERIFY2(driverLog.contains(QStringLiteral("[UPDATER] 参数: ")), qPrintable(driverLog));
}

QTEST_GUILESS_MAIN(TestUpdateEndToEnd)
#include "tst_update_end_to_end.moc"
