#include "platform/single_instance.h"

#include "models/json.h"
#include "platform/private_directory.h"
#include "utils/logger.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QTimer>

#ifdef Q_OS_WIN
#include <QLockFile>
#include <QScopeGuard>

#include <windows.h>

#include <sddl.h>
#else
#include <cerrno>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace {

const QString kTag = QStringLiteral("SINGLE_INSTANCE");
constexpr qint64 kMaxMessageBytes = 64 * 1024;
constexpr char kAnswer[] = "ok\n";

#ifndef Q_OS_WIN
// The display this process runs on, as a part of a file name: "wayland-0", "_1" for ":1".
QString displayTag()
{
    QString display = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (display.isEmpty())
        display = qEnvironmentVariable("DISPLAY");
    if (display.isEmpty())
        return QStringLiteral("default");
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9._-]"));
    return display.replace(unsafe, QStringLiteral("_")).left(40);
}
#endif

// The lock file that lets two starts at the same moment take turns.
QString lockPathFor(const QString &serverName)
{
#ifdef Q_OS_WIN
    return QDir(QDir::tempPath()).absoluteFilePath(serverName + QStringLiteral(".lock"));
#else
    return serverName + QStringLiteral(".lock");
#endif
}

#ifdef Q_OS_WIN
// The text of the error the last failed system call left; read before anything else can replace it.
QString lastSystemError()
{
    return qt_error_string(int(GetLastError()));
}

// The account a process runs as, a SID in its text form; empty when its token cannot be read (as
// for another user's process, which a process without administrator rights may not look into),
// and then failure says why.
QString processUser(HANDLE process, QString *failure)
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &token)) {
        *failure = QStringLiteral("无法读取进程的令牌: ") + lastSystemError();
        return {};
    }
    const auto closeToken = qScopeGuard([token] { CloseHandle(token); });
    DWORD size = 0;
    // Asks for the size first: this call fails with ERROR_INSUFFICIENT_BUFFER.
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    const auto buffer = std::make_unique<char[]>(size);
    if (!GetTokenInformation(token, TokenUser, buffer.get(), size, &size)) {
        *failure = QStringLiteral("无法读取进程的用户: ") + lastSystemError();
        return {};
    }
    wchar_t *text = nullptr;
    if (!ConvertSidToStringSidW(reinterpret_cast<const TOKEN_USER *>(buffer.get())->User.Sid, &text)) {
        *failure = QStringLiteral("无法读取进程的用户: ") + lastSystemError();
        return {};
    }
    const QString user = QString::fromWCharArray(text);
    LocalFree(text);
    return user;
}
#endif

} // namespace

// The lock that lets two starts at the same moment take turns. On POSIX systems a lock the system
// holds on the file (flock): it is let go when its holder ends, however it ends, and nothing is
// written, so a start never waits for the disk. The file stays where it is: removing it would let
// a start that waits on the old file and one that makes a new one both hold the lock. On Windows
// a QLockFile, which takes over the lock of a holder that has died.
class SingleInstance::StartLock
{
public:
    explicit StartLock(QString path)
        : _path(std::move(path))
#ifdef Q_OS_WIN
        , _file(_path)
#endif
    {}

    ~StartLock()
    {
#ifndef Q_OS_WIN
        if (_descriptor >= 0)
            ::close(_descriptor);
#endif
    }

    StartLock(const StartLock &) = delete;
    StartLock &operator=(const StartLock &) = delete;

    // Waits up to wait for the lock; false when it stays taken or the file cannot be had.
    bool tryLock(std::chrono::milliseconds wait)
    {
#ifdef Q_OS_WIN
        return _file.tryLock(int(wait.count()));
#else
        _descriptor = ::open(QFile::encodeName(_path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (_descriptor < 0)
            return false;
        const QDeadlineTimer deadline(wait);
        while (::flock(_descriptor, LOCK_EX | LOCK_NB) != 0) {
            if ((errno != EWOULDBLOCK && errno != EINTR) || deadline.hasExpired())
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
#endif
    }

    QString fileName() const { return _path; }

private:
    QString _path;
#ifdef Q_OS_WIN
    QLockFile _file;
#else
    int _descriptor = -1;
#endif
};

SingleInstance::SingleInstance(QString serverName, QObject *parent)
    : QObject(parent)
    , _name(serverName.isEmpty() ? defaultServerName() : std::move(serverName))
{}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultServerName()
{
#ifdef Q_OS_WIN
    // Pipe names are machine-wide: the session and the user make this one the session's own, and
    // the server admits this user only.
    DWORD session = 0;
    if (!ProcessIdToSessionId(GetCurrentProcessId(), &session))
        session = 0;
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9._-]"));
    QString user = qEnvironmentVariable("USERNAME");
    user.replace(unsafe, QStringLiteral("_"));
    return QStringLiteral("velmora-client-%1-%2").arg(session).arg(user);
#else
    QString directory;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QFileInfo runtimeInfo(runtime);
    if (!runtime.isEmpty() && runtimeInfo.isDir() && runtimeInfo.isAbsolute() && runtimeInfo.isWritable()) {
        directory = runtime;
    } else {
        // A directory somebody else prepared (a link, another owner's, one open to others) could
        // hand this user's starts to them: without a private one, no single instance.
        const PrivateDirectory::Result prepared =
            PrivateDirectory::prepare(QDir::tempPath(), QStringLiteral("velmora-runtime"));
        if (!prepared.problem && !prepared.path.isEmpty()) {
            directory = prepared.path;
        } else {
            if (prepared.problem)
                AppLogger::warning(QStringLiteral("运行目录不可用，") + PrivateDirectory::describe(prepared), kTag);
            AppLogger::warning(QStringLiteral("没有可用的运行目录，允许多个客户端同时运行"), kTag);
        }
    }
    if (directory.isEmpty())
        return {};
    return QDir(directory).absoluteFilePath(QStringLiteral("velmora-client-") + displayTag() +
                                            QStringLiteral(".socket"));
#endif
}

SingleInstance::Role SingleInstance::start(const QStringList &arguments)
{
    const Role role = claim(arguments);
    if (role == Role::Primary)
        listen();
    return role;
}

SingleInstance::Role SingleInstance::claim(const QStringList &arguments)
{
    if (_name.isEmpty())
        return Role::Primary;
    auto lock = std::make_unique<StartLock>(lockPathFor(_name));
    // A lock whose holder has died is taken over at once; a living holder lets go as soon as it
    // listens.
    if (!lock->tryLock(handOverTime))
        AppLogger::warning(QStringLiteral("启动锁被占用: ") + lock->fileName(), kTag);
    if (handOver(arguments)) {
        AppLogger::info(QStringLiteral("客户端已在运行，已交给它打开窗口"), kTag);
        return Role::Secondary;
    }
    _lock = std::move(lock);
    return Role::Primary;
}

void SingleInstance::listen()
{
    if (!_lock)
        return;
    listenOnName();
    _lock.reset();
}

bool SingleInstance::handOver(const QStringList &arguments)
{
    QLocalSocket socket;
    socket.connectToServer(_name);
    if (!socket.waitForConnected(int(handOverTime.count()))) {
        AppLogger::debug(QStringLiteral("没有可交给的运行中客户端: ") + socket.errorString(), kTag);
        return false;
    }
#ifdef Q_OS_WIN
    // Anybody may create a pipe of this name: nothing goes to one that another user serves.
    unsigned long serverProcess = 0;
    if (!servedByOurUser(socket, &serverProcess))
        return false;
    // The running client may bring its window to the front: this start is what the user just did.
    AllowSetForegroundWindow(DWORD(serverProcess));
#endif
    Json message = Json::object();
    Json list = Json::array();
    for (const QString &argument : arguments)
        list.push_back(argument.toStdString());
    message["arguments"] = std::move(list);
    socket.write(QByteArray::fromStdString(message.dump() + "\n"));
    const QDeadlineTimer deadline(handOverTime);
    if (!socket.waitForBytesWritten(int(deadline.remainingTime()))) {
        AppLogger::warning(QStringLiteral("无法把启动参数交给运行中的客户端，本次启动作为客户端运行"), kTag);
        return false;
    }
    // The running client answers once it has taken the request. Without the answer nobody is
    // going to show a window for this start: a client that does not answer is hung (or is not
    // ours), so this start becomes the client.
    while (!socket.canReadLine() && socket.waitForReadyRead(int(deadline.remainingTime()))) {
    }
    if (!socket.canReadLine() || socket.readLine(kMaxMessageBytes) != kAnswer) {
        AppLogger::warning(QStringLiteral("运行中的客户端没有确认，本次启动作为客户端运行"), kTag);
        return false;
    }
    return true;
}

#ifdef Q_OS_WIN
bool SingleInstance::servedByOurUser(const QLocalSocket &socket, unsigned long *processId) const
{
    const PipeServer server = pipeServer(socket);
    *processId = server.processId;
    if (server.user.isEmpty()) {
        AppLogger::warning(
            QStringLiteral("无法确认管道 %1 的服务端进程属于本用户 (%2)，不交给它，本次启动作为客户端运行")
                .arg(_name, server.failure),
            kTag);
        return false;
    }
    const QString expected = _serverUser.isEmpty() ? currentUser() : _serverUser;
    if (expected.isEmpty())
        return false;
    if (server.user != expected) {
        AppLogger::warning(QStringLiteral("管道 %1 的服务端进程 %2 属于其他用户 (%3)，不交给它，本次启动作为客户端运行")
                               .arg(_name, QString::number(server.processId), server.user),
                           kTag);
        return false;
    }
    return true;
}

SingleInstance::PipeServer SingleInstance::pipeServer(const QLocalSocket &socket)
{
    PipeServer server;
    // The socket's descriptor is the client end of the pipe.
    ULONG processId = 0;
    if (!GetNamedPipeServerProcessId(reinterpret_cast<HANDLE>(socket.socketDescriptor()), &processId)) {
        server.failure = QStringLiteral("无法取得管道的服务端进程: ") + lastSystemError();
        return server;
    }
    server.processId = processId;
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (!process) {
        const QString error = lastSystemError();
        server.failure = QStringLiteral("无法打开服务端进程 %1: %2").arg(QString::number(processId), error);
        return server;
    }
    server.user = processUser(process, &server.failure);
    CloseHandle(process);
    return server;
}

QString SingleInstance::currentUser()
{
    QString failure;
    const QString user = processUser(GetCurrentProcess(), &failure);
    if (user.isEmpty())
        AppLogger::warning(QStringLiteral("无法读取本进程的用户: ") + failure + QStringLiteral("，不交给管道的服务端"),
                           kTag);
    return user;
}
#endif

bool SingleInstance::listenOnName()
{
    _server = new QLocalServer(this);
    _server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(_server, &QLocalServer::newConnection, this, &SingleInstance::accept);
    if (_server->listen(_name))
        return true;
    // Nobody answered there: what is left is the socket of a client that ended without removing it,
    // or of one that no longer answers.
    QLocalServer::removeServer(_name);
    if (_server->listen(_name))
        return true;
    AppLogger::warning(QStringLiteral("无法监听 ") + _name + QStringLiteral(": ") + _server->errorString(), kTag);
    return false;
}

void SingleInstance::accept()
{
    while (QLocalSocket *socket = _server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        // A peer that says nothing is let go.
        QTimer::singleShot(handOverTime, socket, [socket] { socket->abort(); });
    }
}

void SingleInstance::read(QLocalSocket *socket)
{
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > kMaxMessageBytes)
            socket->abort();
        return;
    }
    const QByteArray line = socket->readLine(kMaxMessageBytes).trimmed();
    const JsonParseResult parsed = parseJson(std::string_view(line.constData(), std::size_t(line.size())));
    QStringList arguments;
    if (parsed.value && parsed.value->is_object()) {
        const auto list = parsed.value->find("arguments");
        if (list != parsed.value->end() && list->is_array())
            for (const Json &argument : *list)
                if (argument.is_string())
                    arguments << QString::fromStdString(argument.get<std::string>());
    }
    socket->write(kAnswer);
    socket->disconnectFromServer();
    AppLogger::info(QStringLiteral("另一次启动请求显示窗口"), kTag);
    emit activationRequested(arguments);
}
