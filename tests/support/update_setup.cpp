#include "support/update_setup.h"

#include "package_builder.h"
#include "update_log.h"
#include "updater.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QTest>

#include <chrono>

using namespace std::chrono_literals;

namespace {

// A program built in this tree, by its full path.
QString builtProgram(const char *path)
{
    return native(QFileInfo(QString::fromUtf8(path)).absoluteFilePath());
}

} // namespace

std::filesystem::path toPath(const QString &text)
{
    // Goes through char8_t so that the path is read as UTF-8 on every system; a plain char string
    // would be taken in the native narrow encoding on Windows.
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

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString updaterProgram()
{
    return builtProgram(VELMORA_UPDATER_PROGRAM);
}

QString standInClient()
{
    return builtProgram(VELMORA_UPDATER_TEST_CLIENT);
}

QByteArray packageOf(const QList<Entry> &entries)
{
    PackageBuilder builder;
    for (const Entry &entry : entries)
        builder.addEntry(entry.name, entry.content, entry.mode);
    const std::optional<QByteArray> archive = builder.finish();
    // A builder that cannot finish yields an empty array, not an error.
    return archive.value_or(QByteArray());
}

QByteArray clientProgram(const char *version)
{
    static const QByteArray program = [] {
        QFile file(standInClient());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    return program + "\nVELMORA-TEST-CLIENT-VERSION=" + version + '\n';
}

QList<Entry> newVersion(const QString &prefix, quint32 clientMode)
{
    // A clientMode of 0 clears the mode of all four entries; another value applies to the client
    // only, and the rest keep kFile or kExecutable.
    const quint32 file = clientMode == 0 ? 0 : kFile;
    const quint32 executable = clientMode == 0 ? 0 : kExecutable;
    return {{prefix + kClient, clientProgram("new"), clientMode},
            {prefix + QStringLiteral("config.ini"), "version=1.0.4\n", file},
            {prefix + QStringLiteral("plugins/platforms/libqnew.so"), "new plugin", file},
            {prefix + QStringLiteral("tools/helper.sh"), "#!/bin/sh\n", executable}};
}

bool startRunningClient(QProcess &client)
{
    client.start(standInClient(), {QStringLiteral("--wait"), QStringLiteral("60")});
    return client.waitForStarted();
}

qint64 endedProcessId()
{
    QProcess process;
    process.start(standInClient(), {QStringLiteral("--wait"), QStringLiteral("0")});
    if (!process.waitForStarted())
        return 0;
    // The id has to be taken before waitForFinished(), because QProcess reports 0 once the process
    // has ended.
    const qint64 pid = process.processId();
    process.waitForFinished();
    return pid;
}

int finish(QProcess &process)
{
    // Waits up to 60 seconds. A process still running then is not killed here; that stays with the
    // caller.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}

UpdateSetup::UpdateSetup()
{
    // Every client the updater starts reports here.
    qputenv("VELMORA_TEST_MARKER", markerPath().toLocal8Bit());
    QDir().mkpath(installDir());
    QDir().mkpath(updateDir());
    writeOldInstallation();
}

UpdateSetup::~UpdateSetup()
{
    // Each restart in the log should bring one line in the marker: with two restarts logged, the
    // wait lasts until the marker has two line ends, or 10 seconds.
    const qsizetype started = log().count(QStringLiteral("客户端已重新启动"));
    static_cast<void>(
        QTest::qWaitFor([this, started] { return read(markerPath()).count(QLatin1Char('\n')) >= started; }, 10000));
    // Removal is tried again for up to 10 seconds, since a client that has reported may not have
    // ended yet.
    static_cast<void>(QTest::qWaitFor([this] { return _root.remove(); }, 10000));
}

void UpdateSetup::writeOldInstallation() const
{
    // config.ini is also in newVersion(), while user-notes.txt and plugins/old.so are not, so a
    // test can tell replaced files from those the package does not name.
    write(clientPath(), clientProgram("old"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    write(installDir() + QStringLiteral("/config.ini"), "version=1.0.3\n");
    write(installDir() + QStringLiteral("/user-notes.txt"), "kept\n");
    write(installDir() + QStringLiteral("/plugins/old.so"), "old plugin");
}

void UpdateSetup::write(const QString &path, const QByteArray &content, QFile::Permissions permissions)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // QVERIFY marks the test as failed but returns from this function only; the caller goes on.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    file.close();
    // Permissions come last, so that a new file can be filled and still end up read-only.
    QVERIFY(file.setPermissions(permissions));
}

QStringList UpdateSetup::arguments() const
{
    return {native(packagePath()), native(clientPath()), native(extractDir()), native(installDir())};
}

std::optional<UpdaterArguments> UpdateSetup::parsedArguments() const
{
    return UpdaterArguments::parse(toPaths(arguments()), nullptr);
}

int UpdateSetup::runUpdater() const
{
    const std::optional<UpdaterArguments> parsed = parsedArguments();
    // -1 here means that the arguments did not parse and the updater never ran.
    if (!parsed)
        return -1;
    UpdateLog log(toPath(logPath()), false);
    Updater updater(*parsed, log, UpdaterTiming{.clientExit = 60s, .grace = 0ms});
    return updater.run(std::nullopt);
}

QProcessEnvironment UpdateSetup::programEnvironment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VELMORA_CLIENT_PID"), QString::number(endedProcessId()));
    environment.insert(QStringLiteral("VELMORA_TEST_MARKER"), markerPath());
    return environment;
}

QStringList UpdateSetup::snapshot(const QString &dir)
{
    QStringList lines;
    const QDir base(dir);
    // Hidden and System bring in dot files and broken symbolic links too, so a leftover of that
    // kind shows up in a comparison.
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        QString line = base.relativeFilePath(info.filePath()) + QLatin1Char(' ');
        if (info.isDir()) {
            line += QStringLiteral("dir");
        } else {
            QFile file(info.filePath());
            // Qt's permission flags in hexadecimal, not the octal mode: owner read and write
            // contribute 6000. A file that cannot be opened ends its line here.
            line += QString::number(int(info.permissions()), 16);
            if (file.open(QIODevice::ReadOnly)) {
                const QByteArray content = file.readAll();
                // Content of up to 80 bytes is shown as it is; from 81 bytes on its SHA-256 stands
                // in.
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
    // QDirIterator promises no order, so the lines are sorted to make two snapshots comparable.
    lines.sort();
    return lines;
}

QByteArray UpdateSetup::bytes(const QString &path)
{
    QFile file(path);
    // A missing file reads as empty, which lets callers poll the marker before it exists.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QJsonObject UpdateSetup::failureMarker() const
{
    QFile file(failureMarkerPath());
    // Text that is not a JSON object gives an empty object as well.
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

QString UpdateSetup::restartedClient() const
{
    if (!log().contains(QStringLiteral("客户端已重新启动")))
        return {};
    // A line end shows that the report is complete, not half written.
    if (!QTest::qWaitFor([this] { return read(markerPath()).endsWith(QLatin1Char('\n')); }, 10000))
        return QStringLiteral("<the client did not report>");
    // Takes the text before the first space, so with several reports the first one counts.
    return read(markerPath()).section(QLatin1Char(' '), 0, 0);
}
