// A client in miniature for the single-instance tests: it starts a SingleInstance on the server
// name it is given and tells on standard output (in UTF-8) what became of it.
//
//   single_instance_probe SERVER_NAME [ARGUMENT...]
//
// Prints "primary" or "secondary"; a primary then prints "activated ARGUMENT|ARGUMENT..." for each
// later start and runs until it is killed; a secondary ends with 0.
//
//   single_instance_probe --silent SERVER_NAME
//
// A server on that name, open to its own user as the client's is, that never answers: prints
// "listening", then "received N" for each peer once it has gone, N being the bytes the peer wrote.
// It stands for a hung client and, on Windows, for another user's pipe of the client's name.
//
//   single_instance_probe --claim SERVER_NAME
//
// A client before its first frame: it has claimed its place and does not listen yet. Prints
// "claimed" and runs until it is killed.

#include "platform/single_instance.h"

#include <QCoreApplication>
#include <QLocalServer>
#include <QLocalSocket>

#include <cstdio>
#include <memory>

namespace {

void say(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

int silentServer(QCoreApplication &application, const QString &name)
{
    QLocalServer server;
    server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!server.listen(name)) {
        say(QStringLiteral("cannot listen: ") + server.errorString());
        return 3;
    }
    QObject::connect(&server, &QLocalServer::newConnection, &server, [&server] {
        while (QLocalSocket *socket = server.nextPendingConnection()) {
            const auto received = std::make_shared<qint64>(0);
            QObject::connect(socket, &QLocalSocket::readyRead, socket,
                             [socket, received] { *received += socket->readAll().size(); });
            QObject::connect(socket, &QLocalSocket::disconnected, socket, [socket, received] {
                *received += socket->readAll().size();
                say(QStringLiteral("received ") + QString::number(*received));
                socket->deleteLater();
            });
        }
    });
    say(QStringLiteral("listening"));
    return application.exec();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() < 2)
        return 2;
    if (arguments.at(1) == QLatin1String("--silent"))
        return arguments.size() == 3 ? silentServer(application, arguments.at(2)) : 2;
    if (arguments.at(1) == QLatin1String("--claim")) {
        if (arguments.size() != 3)
            return 2;
        SingleInstance instance(arguments.at(2));
        if (instance.claim(arguments) != SingleInstance::Role::Primary)
            return 3;
        say(QStringLiteral("claimed"));
        return application.exec();
    }
    SingleInstance instance(arguments.at(1));
    QObject::connect(&instance, &SingleInstance::activationRequested, [](const QStringList &received) {
        say(QStringLiteral("activated ") + received.mid(2).join(QLatin1Char('|')));
    });
    if (instance.start(arguments) == SingleInstance::Role::Secondary) {
        say(QStringLiteral("secondary"));
        return 0;
    }
    say(QStringLiteral("primary"));
    return application.exec();
}
