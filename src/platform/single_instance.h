#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>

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
// Windows it is a pipe named after the session and the user. A socket left behind by a client that
// crashed is replaced; two clients started at the same moment take turns through a lock file
// beside it.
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

    // Becomes the client of this user and session, or hands arguments to the one running. A client
    // that cannot listen (its reason is logged) still runs, as Primary.
    Role start(const QStringList &arguments);

    QString serverName() const { return _name; }
    // Where the socket of this user's session is, as described above; empty when there is no
    // place for it (logged).
    static QString defaultServerName();

signals:
    // A later start asked for the window; arguments are its command line.
    void activationRequested(const QStringList &arguments);

private:
    bool handOver(const QStringList &arguments);
    bool listen();
    void accept();
    void read(QLocalSocket *socket);

    QString _name;
    QLocalServer *_server = nullptr;
};
