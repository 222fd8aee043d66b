// A client in miniature for the single-instance tests: it starts a SingleInstance on the server
// name it is given and tells on standard output what became of it.
//
//   single_instance_probe SERVER_NAME [ARGUMENT...]
//
// Prints "primary" or "secondary"; a primary then prints "activated ARGUMENT|ARGUMENT..." for each
// later start and runs until it is killed; a secondary ends with 0.

#include "platform/single_instance.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() < 2)
        return 2;
    SingleInstance instance(arguments.at(1));
    QObject::connect(&instance, &SingleInstance::activationRequested, [](const QStringList &received) {
        std::printf("activated %s\n", qPrintable(received.mid(2).join(QLatin1Char('|'))));
        std::fflush(stdout);
    });
    if (instance.start(arguments) == SingleInstance::Role::Secondary) {
        std::printf("secondary\n");
        return 0;
    }
    std::printf("primary\n");
    std::fflush(stdout);
    return application.exec();
}
