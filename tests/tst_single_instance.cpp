/*
 * Runs single-instance handling across real processes rather than inside the test. Small probe
 * programs are started on a shared server name, and the lines they print ("primary", "secondary",
 * "activated ...") tell which one leads and what it was handed. init() gives each test function
 * and data row a new directory and server name, so no socket is carried over from one to the next.
 * Output arrives asynchronously, so the tests poll for it. Other tests check the socket's
 * permissions and its default path, and the last one starts the real client twice.
 */
#include "platform/single_instance.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// A probe program (single_instance_probe) started on server, with its output collected.
struct Probe
{
    // Returns without waiting for the process, so two probes built one after the other really
    // compete. The server name is the first argument, and the rest is what the probe hands over.
    // Standard error goes to the test's own, which leaves only the protocol lines to parse.
    Probe(const QString &server, const QStringList &arguments)
    {
        process.setProgram(QStringLiteral(VELMORA_SINGLE_INSTANCE_PROBE));
        process.setArguments(QStringList{server} + arguments);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start();
    }
    // Also covers a failed QVERIFY, which returns from the test while probes still run. Waiting
    // after the kill keeps QProcess from being destroyed with a live child.
    ~Probe()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }
    // Everything printed so far, read without blocking.
    QStringList lines()
    {
        // Reading drains the process's buffer, so the text is accumulated here; a line seen once
        // can be asked for again later.
        output += QString::fromUtf8(process.readAllStandardOutput());
        return output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // Compares whole lines: "activated" alone does not match "activated second".
    bool says(const QString &line) { return lines().contains(line); }
    // Whether the probe has ended (or ends within 10 s).
    bool ended() { return process.state() == QProcess::NotRunning || process.waitForFinished(10000); }

    QProcess process;
    QString output;
};

} // namespace

// One client at a time: later starts hand their arguments to the running client and end.
class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void twoStartsAtOnceLeaveOneClient();
    void aLaterStartActivatesTheRunningClient();
    void aSocketLeftByACrashedClientIsReplaced();
    void theSocketServesItsUserOnly();
    void theSocketLivesInTheSessionsRuntimeDirectory_data();
    void theSocketLivesInTheSessionsRuntimeDirectory();
    void aSecondClientBringsTheFirstForward();

private:
    // Replaced by init(), which deletes the previous test's directory with whatever was left in
    // it.
    std::unique_ptr<QTemporaryDir> _dir;
    QString _server;
};

void TestSingleInstance::init()
{
    _dir = std::make_unique<QTemporaryDir>();
    QVERIFY(_dir->isValid());
#ifdef Q_OS_WIN
    // A pipe name is not a path, so the directory's random name is borrowed to make it unique.
    _server = QStringLiteral("velmora-test-") + QFileInfo(_dir->path()).fileName();
#else
    _server = _dir->filePath(QStringLiteral("client.socket"));
#endif
}

void TestSingleInstance::twoStartsAtOnceLeaveOneClient()
{
    Probe first(_server, {QStringLiteral("first")});
    Probe second(_server, {QStringLiteral("second")});
    // Either process may win, so the test waits until both have stated their role before it
    // decides which is which.
    QTRY_VERIFY((first.says(QStringLiteral("primary")) || first.says(QStringLiteral("secondary"))) &&
                (second.says(QStringLiteral("primary")) || second.says(QStringLiteral("secondary"))));
    const bool firstLeads = first.says(QStringLiteral("primary"));
    Probe &leader = firstLeads ? first : second;
    Probe &follower = firstLeads ? second : first;
    // Had both said "primary", second would be the follower here and fail this check. Had both
    // said "secondary", the wait for "activated" below would time out.
    QVERIFY(!follower.says(QStringLiteral("primary")));
    QVERIFY(follower.ended());
    QCOMPARE(follower.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(follower.process.exitCode(), 0);
    // The one that stays was asked for its window, with the other's arguments.
    QTRY_VERIFY(
        leader.says(QStringLiteral("activated ") + (firstLeads ? QStringLiteral("second") : QStringLiteral("first"))));
    QCOMPARE(leader.process.state(), QProcess::Running);
}

void TestSingleInstance::aLaterStartActivatesTheRunningClient()
{
    Probe running(_server, {});
    QTRY_VERIFY(running.says(QStringLiteral("primary")));
    // An option-like argument and one with a space and non-ASCII text: both must arrive unsplit
    // and undamaged. The second round also shows that the running client still listens after its
    // first hand-over.
    for (const QString &argument : {QStringLiteral("--one"), QStringLiteral("两个 words")}) {
        Probe later(_server, {argument});
        QVERIFY(later.ended());
        QCOMPARE(later.process.exitCode(), 0);
        QVERIFY(later.says(QStringLiteral("secondary")));
        QTRY_VERIFY(running.says(QStringLiteral("activated ") + argument));
    }
}

void TestSingleInstance::aSocketLeftByACrashedClientIsReplaced()
{
    {
        Probe crashed(_server, {});
        QTRY_VERIFY(crashed.says(QStringLiteral("primary")));
        crashed.process.kill(); // no chance to remove its socket
        QVERIFY(crashed.process.waitForFinished());
    }
#ifndef Q_OS_WIN
    // The premise of the test: without the leftover file, the next start would have nothing to
    // replace.
    QVERIFY(QFileInfo::exists(_server));
#endif
    Probe next(_server, {});
    QTRY_VERIFY(next.says(QStringLiteral("primary")));
    // Saying "primary" is not enough; a further start must reach the new leader through the
    // replaced socket.
    Probe later(_server, {QStringLiteral("again")});
    QVERIFY(later.ended());
    QCOMPARE(later.process.exitCode(), 0);
    QTRY_VERIFY(next.says(QStringLiteral("activated again")));
}

void TestSingleInstance::theSocketServesItsUserOnly()
{
#ifdef Q_OS_WIN
    QSKIP("a pipe's access list is the system's to check");
#else
    Probe running(_server, {});
    QTRY_VERIFY(running.says(QStringLiteral("primary")));
    struct stat status = {};
    // lstat looks at the entry itself, so a symbolic link to a socket would fail the S_ISSOCK
    // check.
    QCOMPARE(::lstat(QFile::encodeName(_server).constData(), &status), 0);
    QVERIFY(S_ISSOCK(status.st_mode));
    QCOMPARE(status.st_uid, ::getuid());
    // 077 covers the group and other bits: mode 0700 leaves 0, while 0755 would leave 055 and
    // fail.
    QCOMPARE(status.st_mode & 077, 0u);
#endif
}

void TestSingleInstance::theSocketLivesInTheSessionsRuntimeDirectory_data()
{
    QTest::addColumn<bool>("runtimeDirectory");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("fileName");
    // The colon of the display becomes an underscore (":7" gives "_7"), the dot in ":0.1" stays,
    // and an empty display gives "default".
    QTest::newRow("runtime directory, X display") << true << ":7"
                                                  << "velmora-client-_7.socket";
    QTest::newRow("runtime directory, no display") << true << ""
                                                   << "velmora-client-default.socket";
    QTest::newRow("temporary directory") << false << ":0.1"
                                         << "velmora-client-_0.1.socket";
}

void TestSingleInstance::theSocketLivesInTheSessionsRuntimeDirectory()
{
#ifdef Q_OS_WIN
    QSKIP("on Windows the name is a pipe's, after the session and the user");
#else
    QFETCH(bool, runtimeDirectory);
    QFETCH(QString, display);
    QFETCH(QString, fileName);
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray tmp = qgetenv("TMPDIR");
    const QByteArray x11 = qgetenv("DISPLAY");
    const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
    // Runs on early returns too, such as a failing QCOMPARE, so this row's directory does not leak
    // into later tests, whose child processes inherit the environment.
    const auto restore = qScopeGuard([&] {
        qputenv("XDG_RUNTIME_DIR", runtime);
        qputenv("TMPDIR", tmp);
        qputenv("DISPLAY", x11);
        qputenv("WAYLAND_DISPLAY", wayland);
    });
    // Keeps the Wayland display of the session running the tests from affecting a name expected to
    // follow DISPLAY.
    qunsetenv("WAYLAND_DISPLAY");
    qputenv("DISPLAY", display.toUtf8());
    QString expectedDirectory;
    if (runtimeDirectory) {
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(_dir->path()));
        expectedDirectory = _dir->path();
    } else {
        qunsetenv("XDG_RUNTIME_DIR");
        qputenv("TMPDIR", QFile::encodeName(_dir->path()));
        // The temporary directory may be shared between users, hence a subdirectory named after
        // the user id, such as velmora-runtime-1000 for id 1000.
        expectedDirectory = _dir->filePath(QStringLiteral("velmora-runtime-") + QString::number(::getuid()));
    }
    const QString name = SingleInstance::defaultServerName();
    QCOMPARE(name, QDir(expectedDirectory).absoluteFilePath(fileName));
    if (!runtimeDirectory) {
        // A directory of this user's own, made for it.
        QFileInfo directory(expectedDirectory);
        // Nothing in the test creates this directory, so it must come from the defaultServerName()
        // call above.
        QVERIFY(directory.isDir());
        QCOMPARE(directory.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                            QFile::WriteOther | QFile::ExeOther),
                 QFile::Permissions());
    }
#endif
}

void TestSingleInstance::aSecondClientBringsTheFirstForward()
{
#ifndef VELMORA_CLIENT
    QSKIP("the client is not built in this tree");
#else
    // The real client, twice, in a session of its own (its socket in a runtime directory of the
    // test's, no credential store to wait for, a server address where nothing answers).
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Both clients get the same directory and so meet at the same socket, apart from any client
    // already running in the user's session.
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), _dir->path());
    environment.insert(QStringLiteral("HOME"), _dir->path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), _dir->filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       QStringLiteral("unix:path=/nonexistent/velmora-bus"));
    environment.insert(QStringLiteral("VELMORA_API_BASE_URL"), QStringLiteral("http://127.0.0.1:9"));
    // Standard error stays readable because the test follows the client's log there.
    const auto client = [&environment](QProcess &process) {
        process.setProcessEnvironment(environment);
        process.setProgram(QStringLiteral(VELMORA_CLIENT));
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start();
    };
    QProcess first;
    client(first);
    // Each read drains the stream, so the waits below append to log instead of searching only the
    // newest piece.
    const auto firstLog = [&first] { return QString::fromUtf8(first.readAllStandardError()); };
    QString log;
    QTRY_VERIFY_WITH_TIMEOUT((log += firstLog()).contains(QStringLiteral("短信验证码平台应用启动")), 20000);
    // Listening: its socket is there.
    QTRY_VERIFY_WITH_TIMEOUT(
        !QDir(_dir->path()).entryList({QStringLiteral("velmora-client-*.socket")}, QDir::System).isEmpty(), 20000);

    // Started only once the first one's socket exists, so the roles are settled, unlike in
    // twoStartsAtOnceLeaveOneClient().
    QProcess second;
    client(second);
    QVERIFY(second.waitForFinished(20000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QTRY_VERIFY_WITH_TIMEOUT((log += firstLog()).contains(QStringLiteral("另一次启动请求显示窗口")), 10000);
    QCOMPARE(first.state(), QProcess::Running);
    // The first client would go on running; it has to be gone before its QProcess is destroyed.
    first.kill();
    first.waitForFinished();
#endif
}

QTEST_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
