/*
 * Builds the default set of outside functions for the update flow. The functions look up paths and
 * the application object when they are called, while the public key is copied once, here.
 */
#include "services/updater_system.h"

#include "update_public_key.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>

#include <cstdlib>

UpdaterSystem UpdaterSystem::defaults()
{
    UpdaterSystem system;
    system.exit = [](int code) {
        // QCoreApplication::exit only asks the event loop to return, so the caller goes on running
        // after it; without an application there is no loop to leave and the process ends at once.
        if (QCoreApplication::instance())
            QCoreApplication::exit(code);
        else
            std::exit(code);
    };
    system.startDetached = [](const UpdaterLaunch &launch, QString *error) {
        QProcess process;
        process.setProgram(launch.program);
        process.setArguments(launch.arguments);
        process.setWorkingDirectory(launch.workingDirectory);
        process.setProcessEnvironment(launch.environment);
        process.setStandardInputFile(QProcess::nullDevice());
        if (process.startDetached())
            return true;
        if (error)
            *error = process.errorString();
        return false;
    };
    system.executablePath = [] { return QCoreApplication::applicationFilePath(); };
    system.temporaryDirectory = [] { return QDir::tempPath(); };
    system.updatePublicKey = QString::fromLatin1(BuildConfig::updatePublicKey);
    return system;
}
