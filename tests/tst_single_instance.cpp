#include "platform/single_instance.h"
#include "support/log_capture.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// A probe program (single_instance_probe) started on server, with its output collected: a client
// in miniature, or a server of that name that never answers.
struct Probe
{
    enum class Kind { Client, SilentServer, ClaimOnly };

    Probe(const QString &server, const QStringList &arguments, Kind kind = Kind::Client)
    {
        process.setProgram(QStringLiteral(VELMORA_SINGLE_INSTANCE_PROBE));
        if (kind == Kind::SilentServer)
            process.setArguments({QStringLiteral("--silent"), server});
        else if (kind == Kind::ClaimOnly)
            process.setArguments({QStringLiteral("--claim"), server});
        else
            process.setArguments(QStringList{server} + arguments);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start();
    }
    ~Probe()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }
    // Everything printed so far, read without blocking (a Windows program ends its lines with
    // "\r\n").
    QStringList lines()
    {
        output += QString::fromUtf8(process.readAllStandardOutput());
        QStringList lines;
        for (const QString &line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            lines << line.trimmed();
        return lines;
    }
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
    void aRuntimeDirectoryPreparedBySomebodyElseIsNotUsed_data();
    void aRuntimeDirectoryPreparedBySomebodyElseIsNotUsed();
    void aSecondClientBringsTheFirstForward();
    void aServerThatNeverAnswersIsNotHandedOver();
    void aStartWhileTheClientHasNotListenedYetWaitsForIt();
    void aClientGoneBeforeListeningHoldsNoStartUp_data();
    void aClientGoneBeforeListeningHoldsNoStartUp();
    void thePipesServerProcessAndUserAreFound();
    void aPipeOfAnotherUserIsHandedNothing_data();
    void aPipeOfAnotherUserIsHandedNothing();

private:
    // The command line of a start made by this test program.
    QStringList startArguments(const QString &argument) const
    {
        return {QStringLiteral("tst_single_instance"), _server, argument};
    }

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

void TestSingleInstance::aRuntimeDirectoryPreparedBySomebodyElseIsNotUsed_data()
{
    // What another user could have left at <tmp>/velmora-runtime-<uid> before this user's first
    // start without XDG_RUNTIME_DIR.
    QTest::addColumn<QString>("prepared");
    QTest::addColumn<QString>("problem");
    QTest::newRow("symbolic link") << "link" << "是符号链接";
    QTest::newRow("another user's") << "owner" << "属于其他用户";
    QTest::newRow("open to others") << "open" << "可被其他用户访问";
    QTest::newRow("not a directory") << "file" << "不是目录";
}

void TestSingleInstance::aRuntimeDirectoryPreparedBySomebodyElseIsNotUsed()
{
#ifdef Q_OS_WIN
    QSKIP("on Windows the name is a pipe's, after the session and the user");
#else
    QFETCH(QString, prepared);
    QFETCH(QString, problem);
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray tmp = qgetenv("TMPDIR");
    const auto restore = qScopeGuard([&] {
        qputenv("XDG_RUNTIME_DIR", runtime);
        qputenv("TMPDIR", tmp);
    });
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", QFile::encodeName(_dir->path()));
    const QString path = _dir->filePath(QStringLiteral("velmora-runtime-") + QString::number(::getuid()));
    const QString elsewhere = _dir->filePath(QStringLiteral("theirs"));
    QVERIFY(QDir().mkpath(elsewhere));
    if (prepared == QLatin1String("link")) {
        QVERIFY(QFile::link(elsewhere, path));
    } else if (prepared == QLatin1String("file")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else {
        QVERIFY(QDir().mkpath(path));
        if (prepared == QLatin1String("open")) {
            QVERIFY(QFile::setPermissions(path, QFile::Permissions(0x7777)));
        } else if (::getuid() != 0 || ::chown(QFile::encodeName(path).constData(), 65534, 65534) != 0) {
            QSKIP("another owner needs root to hand the directory over");
        }
    }
    LogCapture log;
    // Not used: the client runs without single instance, and says why.
    QCOMPARE(SingleInstance::defaultServerName(), QString());
    QVERIFY(log.contains(QStringLiteral("[SINGLE_INSTANCE] 没有可用的运行目录，允许多个客户端同时运行")));
    const QStringList lines = log.lines();
    QVERIFY2(std::any_of(lines.begin(), lines.end(),
                         [&](const QString &line) { return line.contains(problem) && line.contains(path); }),
             qPrintable(lines.join(QLatin1Char('\n'))));
    // Nothing was made inside somebody else's directory.
    QCOMPARE(QDir(elsewhere).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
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
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), _dir->path());
    environment.insert(QStringLiteral("HOME"), _dir->path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), _dir->filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       QStringLiteral("unix:path=/nonexistent/velmora-bus"));
    environment.insert(QStringLiteral("VELMORA_API_BASE_URL"), QStringLiteral("http://127.0.0.1:9"));
    const auto client = [&environment](QProcess &process) {
        process.setProcessEnvironment(environment);
        process.setProgram(QStringLiteral(VELMORA_CLIENT));
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start();
    };
    QProcess first;
    client(first);
    const auto firstLog = [&first] { return QString::fromUtf8(first.readAllStandardError()); };
    QString log;
    QTRY_VERIFY_WITH_TIMEOUT((log += firstLog()).contains(QStringLiteral("短信验证码平台应用启动")), 20000);
#ifdef Q_OS_WIN
    // Listening: its pipe, named after this session and user, takes a connection.
    const auto listening = [] {
        QLocalSocket socket;
        socket.connectToServer(SingleInstance::defaultServerName());
        return socket.waitForConnected(1000);
    };
    QTRY_VERIFY_WITH_TIMEOUT(listening(), 20000);
#else
    // Listening: its socket is there.
    QTRY_VERIFY_WITH_TIMEOUT(
        !QDir(_dir->path()).entryList({QStringLiteral("velmora-client-*.socket")}, QDir::System).isEmpty(), 20000);
#endif

    QProcess second;
    client(second);
    QVERIFY(second.waitForFinished(20000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QTRY_VERIFY_WITH_TIMEOUT((log += firstLog()).contains(QStringLiteral("另一次启动请求显示窗口")), 10000);
    QCOMPARE(first.state(), QProcess::Running);
    first.kill();
    first.waitForFinished();
#endif
}

// The hand-over counts only once the running client has answered: a server that takes the
// arguments and says nothing (a hung client) leaves this start to be the client.
void TestSingleInstance::aServerThatNeverAnswersIsNotHandedOver()
{
    Probe hung(_server, {}, Probe::Kind::SilentServer);
    QTRY_VERIFY(hung.says(QStringLiteral("listening")));
    LogCapture log;
    SingleInstance instance(_server);
    QCOMPARE(instance.start(startArguments(QStringLiteral("unanswered"))), SingleInstance::Role::Primary);
    QVERIFY(log.contains(QStringLiteral("[SINGLE_INSTANCE] 运行中的客户端没有确认，本次启动作为客户端运行")));
    // It was sent the arguments all the same.
    QTRY_VERIFY(hung.lines().filter(QStringLiteral("received ")).size() == 1);
    QVERIFY(hung.lines().filter(QStringLiteral("received ")).constFirst() != QStringLiteral("received 0"));
    QVERIFY(instance._server && instance._server->isListening());
#ifndef Q_OS_WIN
    // The socket is this client's now: the next start reaches it. (A pipe of the same name on
    // Windows has instances of both servers, and a start meets either.)
    QSignalSpy activations(&instance, &SingleInstance::activationRequested);
    Probe later(_server, {QStringLiteral("later")});
    QTRY_COMPARE(activations.count(), 1);
    QCOMPARE(activations.constFirst().constFirst().toStringList().mid(2), QStringList{QStringLiteral("later")});
    QVERIFY(later.ended());
    QVERIFY(later.says(QStringLiteral("secondary")));
#endif
}

// The client claims its place before its window is shown and listens only once the first frame
// is out: a start meanwhile waits for it rather than becoming a second client.
void TestSingleInstance::aStartWhileTheClientHasNotListenedYetWaitsForIt()
{
    SingleInstance claimed(_server);
    QCOMPARE(claimed.claim(startArguments(QStringLiteral("first"))), SingleInstance::Role::Primary);
    QVERIFY(!claimed._server);
    QSignalSpy activations(&claimed, &SingleInstance::activationRequested);
    Probe later(_server, {QStringLiteral("later")});
    // Long enough for the probe to start and reach the lock; it neither runs as a client nor ends.
    QTest::qWait(500);
    QVERIFY(!later.says(QStringLiteral("primary")) && !later.says(QStringLiteral("secondary")));
    QCOMPARE(later.process.state(), QProcess::Running);

    claimed.listen();
    QTRY_COMPARE(activations.count(), 1);
    QCOMPARE(activations.constFirst().constFirst().toStringList().mid(2), QStringList{QStringLiteral("later")});
    QVERIFY(later.ended());
    QVERIFY(later.says(QStringLiteral("secondary")));
}

void TestSingleInstance::aClientGoneBeforeListeningHoldsNoStartUp_data()
{
    QTest::addColumn<bool>("crashed");
    QTest::newRow("closed before its first frame") << false;
    QTest::newRow("killed before its first frame") << true;
}

// A client that goes before it listens (closed at once, or killed) leaves the lock to the next
// start, which becomes the client without waiting for it.
void TestSingleInstance::aClientGoneBeforeListeningHoldsNoStartUp()
{
    QFETCH(bool, crashed);
    if (crashed) {
        Probe claimed(_server, {}, Probe::Kind::ClaimOnly);
        QTRY_VERIFY(claimed.says(QStringLiteral("claimed")));
        claimed.process.kill();
        QVERIFY(claimed.process.waitForFinished());
    } else {
        SingleInstance claimed(_server);
        QCOMPARE(claimed.claim(startArguments(QStringLiteral("first"))), SingleInstance::Role::Primary);
    }
    LogCapture log;
    SingleInstance next(_server);
    QCOMPARE(next.start(startArguments(QStringLiteral("next"))), SingleInstance::Role::Primary);
    QVERIFY2(log.lines().filter(QStringLiteral("启动锁被占用")).isEmpty(),
             qPrintable(log.lines().join(QLatin1Char('\n'))));
    QVERIFY(next._server && next._server->isListening());
    QSignalSpy activations(&next, &SingleInstance::activationRequested);
    Probe later(_server, {QStringLiteral("later")});
    QTRY_COMPARE(activations.count(), 1);
    QVERIFY(later.ended());
    QVERIFY(later.says(QStringLiteral("secondary")));
}

// The lookup behind the hand-over: the process that serves the pipe and the account it runs as.
void TestSingleInstance::thePipesServerProcessAndUserAreFound()
{
#ifndef Q_OS_WIN
    QSKIP("a pipe's server process is Windows'");
#else
    Probe running(_server, {});
    QTRY_VERIFY(running.says(QStringLiteral("primary")));
    QLocalSocket socket;
    socket.connectToServer(_server);
    QVERIFY(socket.waitForConnected());
    const SingleInstance::PipeServer server = SingleInstance::pipeServer(socket);
    QCOMPARE(server.failure, QString());
    QCOMPARE(qint64(server.processId), running.process.processId());
    QVERIFY2(server.user.startsWith(QStringLiteral("S-1-5-")), qPrintable(server.user));
    QCOMPARE(server.user, SingleInstance::currentUser());
    socket.abort();

    // A client of this user is handed the arguments through the same check.
    SingleInstance later(_server);
    QCOMPARE(later.start(startArguments(QStringLiteral("checked"))), SingleInstance::Role::Secondary);
    QTRY_VERIFY(running.says(QStringLiteral("activated checked")));
#endif
}

void TestSingleInstance::aPipeOfAnotherUserIsHandedNothing_data()
{
#ifndef Q_OS_WIN
    QSKIP("a pipe's server process is Windows'");
#else
    // Every process under Wine runs as the same user: the account the server must run as is
    // changed instead.
    QTest::addColumn<QString>("serverUser");
    const QString ours = SingleInstance::currentUser();
    QVERIFY2(ours.startsWith(QStringLiteral("S-1-5-")), qPrintable(ours));
    const qsizetype lastPart = ours.lastIndexOf(QLatin1Char('-')) + 1;
    QTest::newRow("the system account") << QStringLiteral("S-1-5-18");
    QTest::newRow("another account of this machine")
        << ours.left(lastPart) + QString::number(ours.mid(lastPart).toULongLong() + 1);
    QTest::newRow("an account whose SID begins with ours") << ours + QStringLiteral("0");
    QTest::newRow("an account whose SID ours begins with") << ours.chopped(1);
#endif
}

// Pipe names are machine-wide: another user may create the client's pipe first. Nothing is
// written to it, and this start becomes the client and says why.
void TestSingleInstance::aPipeOfAnotherUserIsHandedNothing()
{
#ifdef Q_OS_WIN
    QFETCH(QString, serverUser);
    Probe squatter(_server, {}, Probe::Kind::SilentServer);
    QTRY_VERIFY(squatter.says(QStringLiteral("listening")));
    LogCapture log;
    SingleInstance instance(_server);
    instance._serverUser = serverUser;
    QCOMPARE(instance.start(startArguments(QStringLiteral("secret"))), SingleInstance::Role::Primary);
    // It was connected to, and left without a byte.
    QTRY_VERIFY(squatter.lines().contains(QStringLiteral("received 0")));
    QCOMPARE(squatter.lines().filter(QStringLiteral("received ")), QStringList{QStringLiteral("received 0")});
    const QStringList why = log.lines().filter(QStringLiteral("属于其他用户"));
    QCOMPARE(why.size(), 1);
    QVERIFY2(why.constFirst().contains(QStringLiteral("服务端进程 %1 ").arg(squatter.process.processId())),
             qPrintable(why.constFirst()));
    QVERIFY(why.constFirst().contains(QStringLiteral("本次启动作为客户端运行")));
    QVERIFY(log.lines().filter(QStringLiteral("没有确认")).isEmpty());
    QVERIFY(instance._server && instance._server->isListening());
#endif
}

QTEST_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
