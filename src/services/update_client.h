#pragma once

#include "models/failed_update.h"
#include "models/package_checks.h"
#include "models/update_info.h"
#include "services/update_http_client.h"
#include "services/updater_handover.h"
#include "services/updater_system.h"
#include "utils/clock.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QObject;

// A reply of the version request.
struct UpdateHttpReply
{
    int statusCode = 0;
    QString body;
    // Header names as the server sent them; several values of one header joined by ",".
    QList<QPair<QString, QString>> headers;
};

// The update's work outside the user interface: the version check, the download of the package
// with its progress, the package's checks, writing the updater out of the client's resources and
// starting it. Holds no state of its own: every operation lives for one run of the flow. Nothing
// here throws to its caller unless it says so.
class UpdateClient
{
public:
    static inline const QString &tag = UpdateHttpClient::tag;

    // Asks the platform for a newer version: an UpdateInfo, or nothing when the check failed.
    static QCoro::Task<std::optional<UpdateInfo>> checkForUpdate() noexcept;

    // Downloads the package at address into the update directory, writing each piece as it
    // arrives, then checks it against checks (see verifyPackage). progress is called
    // with the bytes received so far and the declared length (0 when none was declared) after each
    // piece and once more at the end. The download belongs to context: it stops when context is
    // destroyed, and then completes with nothing, logging nothing. The package's path, or nothing
    // when the download failed (the reason is logged).
    static QCoro::Task<std::optional<QString>> downloadPackage(QObject *context, QString address, PackageChecks checks,
                                                               std::function<void(qint64, qint64)> progress);
    // The updater's command line for package: finds the updater, creates the extract directory in
    // the update directory and names the running installation. Throws std::runtime_error when the
    // updater cannot be found or the directory cannot be created.
    static UpdaterLaunch prepareUpdaterLaunch(const QString &package);
    // Starts the updater of launch detached, logging its command line; the handover tells when it
    // has started. Throws std::runtime_error when it could not be started.
    static UpdaterHandover startUpdater(const UpdaterLaunch &launch);
    // Completes with true once the updater of handover has written that it has started, looking
    // after first and then every poll until limit (counted from now) has passed; false when it has
    // not by then (logged). A process that was started may still fail to run on its own (a missing
    // library, a refused program): only its own word counts.
    static QCoro::Task<bool> waitForUpdaterStart(UpdaterHandover handover, Clock::Duration first,
                                                 Clock::Duration poll, Clock::Duration limit);

    // The report of the updater's last run when it failed, read once per process at the first
    // call (and removed); nothing at later calls and when there is none.
    static std::optional<FailedUpdate> takeFailedUpdate() noexcept;
    // True once takeFailedUpdate has found a report in this process.
    static bool updateFailedThisSession();

    // The outside world of the flow; tests replace its parts. resetSystem() restores the defaults.
    static UpdaterSystem &system();
    static void resetSystem();

private:
    // The tests check the update directory, the package's name and checks and the updater's
    // extraction directly.
    friend class TestUpdateClient;

    // GET apiBaseUrl + "/api/v1/client/version?client=1&version=1.0.3". Throws std::runtime_error
    // for a transport failure, a rejected certificate or a body that is not UTF-8.
    static QCoro::Task<UpdateHttpReply> _makeHttpRequest();
    static std::unique_ptr<UpdateHttpClient> _getConfiguredHttpClient();

    // Where the updater program is: the copy from the resources, then updater.exe in the working
    // directory, beside the executable and in the directories of PATH. Nothing when none is found.
    static std::optional<QString> _findUpdaterExe() noexcept;
    // Writes the updater from the resources into the update directory; its path, or nothing.
    static std::optional<QString> _extractUpdaterFromAssets() noexcept;

    // The directory the flow keeps its files in: on Windows "velmora-update" in the user's
    // temporary directory; on other systems, whose temporary directory other users share, a
    // directory of its own in it ("velmora-update-<user id>", mode 0700), refused when it is a
    // symbolic link, belongs to another user or is open to others. Creates it; throws
    // std::runtime_error when refused.
    static QString updateDirectory();
    // The file name the package is saved under: the last segment of its address when that is a
    // plain file name once decoded, otherwise "update.zip".
    static QString packageFileName(const QUrl &address);
    // True when the address may be downloaded from: https, or http on a loopback host.
    static bool isAllowedDownloadUrl(const QUrl &address);
    // Throws std::runtime_error unless the file at path has the SHA-256 of checks (when given),
    // carries a valid signature in checks when the update public key of system() is set (ignored
    // otherwise), and is a readable ZIP archive; checked in that order.
    static void verifyPackage(const QString &path, const PackageChecks &checks);
};
