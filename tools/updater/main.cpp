#include "update_log.h"
#include "updater.h"
#include "updater_arguments.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QString error;
    const std::optional<UpdaterArguments> arguments = UpdaterArguments::parse(app.arguments().mid(1), &error);
    if (!arguments) {
        std::fprintf(stderr, "velmora-updater: %s\n%s", qPrintable(error), qPrintable(UpdaterArguments::usage()));
        return Updater::BadArguments;
    }
    UpdateLog log(arguments->logPath());
    Updater updater(*arguments, log);
    return updater.run(Updater::clientPidFromEnvironment());
}
