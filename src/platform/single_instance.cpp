#include "platform/single_instance.h"

#include "models/json.h"
#include "platform/private_directory.h"
#include "utils/logger.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QRegularExpression>
#include <QTimer>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

const QString kTag = QStringLiteral("SINGLE_INSTANCE");
constexpr qint64 kMaxMessageBytes = 64 * 1024;
constexpr char kAnswer[] = "ok\n";

// The display this process runs on, as a part of a file name: "wayland-0", "_1" for ":1".
[[maybe_unused]] QString displayTag()
{
    QString display = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (display.isEmpty())
        display = qEnvironmentVariable("DISPLAY");
    if (display.isEmpty())
        return QStringLiteral("default");
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9._-]"));
    return display.replace(unsafe, QStringLiteral("_")).left(40);
}

// The lock file that lets two starts at the same moment take turns.
QString lockPathFor(const QString &serverName)
{
#ifdef Q_OS_WIN
    return QDir(QDir::tempPath()).absoluteFilePath(serverName + QStringLiteral(".lock"));
#else
    return serverName + QStringLiteral(".lock");
#endif
}

} // namespace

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
        const PrivateDirectory::Result prepared =
            PrivateDirectory::prepare(QDir::tempPath(), QStringLiteral("velmora-runtime"));
        if (!prepared.path.isEmpty())
            directory = prepared.path;
        else
            AppLogger::warning(QStringLiteral("没有可用的运行目录，允许多个客户端同时运行"), kTag);
    }
    if (directory.isEmpty())
        return {};
    return QDir(directory).absoluteFilePath(QStringLiteral("velmora-client-") + displayTag() +
                                            QStringLiteral(".socket"));
#endif
}

SingleInstance::Role SingleInstance::start(const QStringList &arguments)
{
    if (_name.isEmpty())
        return Role::Primary;
    QLockFile lock(lockPathFor(_name));
    // A lock whose holder has died is taken over at once; a living holder is done in a moment.
    if (!lock.tryLock(int(handOverTime.count())))
        AppLogger::warning(QStringLiteral("启动锁被占用: ") + lock.fileName(), kTag);
    if (handOver(arguments)) {
        AppLogger::info(QStringLiteral("客户端已在运行，已交给它打开窗口"), kTag);
        return Role::Secondary;
    }
    listen();
    return Role::Primary;
}

bool SingleInstance::handOver(const QStringList &arguments)
{
    QLocalSocket socket;
    socket.connectToServer(_name);
    if (!socket.waitForConnected(int(handOverTime.count())))
        return false;
#ifdef Q_OS_WIN
    // The running client may bring its window to the front: this start is what the user just did.
    AllowSetForegroundWindow(ASFW_ANY);
#endif
    Json message = Json::object();
    Json list = Json::array();
    for (const QString &argument : arguments)
        list.push_back(argument.toStdString());
    message["arguments"] = std::move(list);
    socket.write(QByteArray::fromStdString(message.dump() + "\n"));
    if (!socket.waitForBytesWritten(int(handOverTime.count())))
        return false;
    // The running client answers once it has taken the request; one that is listening but does not
    // answer is there all the same, and a second client would only poll beside it.
    if (!socket.waitForReadyRead(int(handOverTime.count())) || socket.readLine() != kAnswer)
        AppLogger::warning(QStringLiteral("运行中的客户端没有确认"), kTag);
    return true;
}

bool SingleInstance::listen()
{
    _server = new QLocalServer(this);
    _server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(_server, &QLocalServer::newConnection, this, &SingleInstance::accept);
    if (_server->listen(_name))
        return true;
    // Nobody answered there: what is left is the socket of a client that ended without removing it.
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
