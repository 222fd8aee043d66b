#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>

class QLocalServer;
class QLocalSocket;

// One client at a time for each user and desktop session. The first client listens on a local
// socket that only its user can reach; a later start hands its arguments to it and ends:
//
//     SingleInstance instance;
//     if (instance.start(QCoreApplication::arguments()) == SingleInstance::Role::Secondary)
//         return 0;
//     connect(&instance, &SingleInstance::activationRequested, ...);  // bring the window forward
//
// The socket lives in XDG_RUNTIME_DIR (or a directory of this user's own in the temporary
// directory) on POSIX systems, named after the display, never in the abstract namespace; on
// Windows it is a pipe named after the session and the user. Pipe names are machine-wide, so
// another user can create ours first: a later start hands nothing to a pipe whose server process
// runs as another user. A start has handed over only once the running client has answered;
// otherwise it becomes the client itself and logs why. A socket left behind by a client that
// crashed is replaced; two clients started at the same moment take turns through a lock file
// beside it.
//
// The client itself starts in two halves: claim() before its window is shown (a later start must
// not show a window of its own), listen() once the first frame is out. The lock is held in between,
// so that a start meanwhile waits for the socket instead of becoming a second client.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    enum class Role {
        // This process is the client: it listens for later starts.
        Primary,
        // A running client took the arguments: this process ends.
        Secondary,
    };

    // How long a later start waits for the running client to take its arguments.
    static constexpr std::chrono::milliseconds handOverTime{3000};

    // serverName: the socket's path (POSIX) or the pipe's name (Windows); empty for
    // defaultServerName().
    explicit SingleInstance(QString serverName = QString(), QObject *parent = nullptr);
    ~SingleInstance() override;

    // Becomes the client of this user and session, or hands arguments to the one running: claim(),
    // then for a Primary listen() at once. A client that cannot listen (its reason is logged) still
    // runs, as Primary.
    Role start(const QStringList &arguments);
    // Hands arguments to the running client; as Primary, keeps the start-up lock until listen().
    Role claim(const QStringList &arguments);
    // Listens for later starts and lets go of the lock; does nothing but after claim()'s Primary.
    void listen();

    QString serverName() const { return _name; }
    // Where the socket of this user's session is, as described above; empty when there is no
    // place for it (logged).
    static QString defaultServerName();

signals:
    // A later start asked for the window; arguments are its command line.
    void activationRequested(const QStringList &arguments);

private:
    friend class TestSingleInstance;
    class StartLock;

    bool handOver(const QStringList &arguments);
    bool listenOnName();
    void accept();
    void read(QLocalSocket *socket);

#ifdef Q_OS_WIN
    // The process that serves the pipe a socket is connected to, and the account it runs as.
    struct PipeServer
    {
        unsigned long processId = 0;
        // A SID in its text form ("S-1-5-21-…"); empty when it could not be read.
        QString user;
        // Why the process or its account could not be read.
        QString failure;
    };
    static PipeServer pipeServer(const QLocalSocket &socket);
    // The account this process runs as, a SID in its text form; empty when it cannot be read.
    static QString currentUser();
    // Whether the server of socket runs as the account a running client must run as (logs why not);
    // processId is set to the server's process.
    bool servedByOurUser(const QLocalSocket &socket, unsigned long *processId) const;

    // The account (a SID) the running client must run as; this process's own when empty.
    QString _serverUser;
#endif

    QString _name;
    QLocalServer *_server = nullptr;
    // Held from a Primary claim() until listen().
    std::unique_ptr<StartLock> _lock;
};
