#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

// A process the update flow starts: the updater with its command line.
struct UpdaterLaunch
{
    QString program;
    QStringList arguments;
    QString workingDirectory;
    QProcessEnvironment environment;
};

// The parts of the system the update flow reaches outside the client. The defaults are the real
// ones; tests replace them to see what would be started and that the process would end, without
// ending.
struct UpdaterSystem
{
    // Ends the process with the exit code (by default by leaving the event loop with it).
    std::function<void(int)> exit;
    // Starts a detached process; false with the reason in error when it could not be started.
    std::function<bool(const UpdaterLaunch &launch, QString *error)> startDetached;
    // The running client executable.
    std::function<QString()> executablePath;
    // The system's temporary directory.
    std::function<QString()> temporaryDirectory;
    // The updater program inside the client's resources.
    QString updaterAsset = QStringLiteral(":/assets/updater.exe");
    // Limit on establishing a connection of the update flow's HTTP client.
    std::chrono::milliseconds connectTimeout{15000};
    // Base64 of the Ed25519 public key whose signature a package must carry before the updater
    // gets it; empty: packages need no signature.
    QString updatePublicKey;

    // The real system: the event loop's exit, QProcess, the running executable, QDir::tempPath()
    // and the update public key the client was built with (VELMORA_UPDATE_PUBLIC_KEY).
    static UpdaterSystem defaults();
};
