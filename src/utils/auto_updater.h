#pragma once

#include "models/update_info.h"
#include "utils/clock.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class LoginScreen;
class QNetworkAccessManager;
class QNetworkReply;
class QWidget;

// The HTTP client of the update flow, separate from the platform's API client: one per operation,
// closed with it. Every request it starts has 15 seconds to establish its connection (TCP and
// TLS); once the request has gone out, the answer is waited for without a limit. Certificates are
// verified normally; a rejected certificate is logged and fails the request.
class UpdateHttpClient
{
public:
    explicit UpdateHttpClient(std::chrono::milliseconds connectTimeout);
    ~UpdateHttpClient();

    UpdateHttpClient(const UpdateHttpClient &) = delete;
    UpdateHttpClient &operator=(const UpdateHttpClient &) = delete;

    QNetworkAccessManager *manager() const { return _manager; }
    std::chrono::milliseconds connectTimeout() const { return _connectTimeout; }

    // Starts a GET of url without headers of its own. The reply belongs to the client. Redirects
    // are followed only to addresses the update flow accepts (https, or http on loopback).
    QNetworkReply *get(const QUrl &url);
    // True when reply was given up because its connection was not established in time.
    static bool connectionTimedOut(const QNetworkReply *reply);

private:
    QNetworkAccessManager *_manager = nullptr; // owned; deleted later by the destructor
    std::chrono::milliseconds _connectTimeout;
};

// A reply of the version request.
struct UpdateHttpReply
{
    int statusCode = 0;
    QString body;
    // Header names as the server sent them; several values of one header joined by ",".
    QList<QPair<QString, QString>> headers;
};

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
};

// The version check, the forced-update dialog and the hand-over to the external updater. Holds
// no state of its own: every operation lives for one run of the flow. Nothing here throws to its
// caller unless it says so.
class AutoUpdater
{
public:
    static inline const QString tag = QStringLiteral("UPDATER");

    // Started, without waiting for it, each time the login screen opens: checks for a newer
    // version and, when one is announced, shows the forced-update dialog 3 seconds later unless the
    // screen has closed or its user has signed in meanwhile. Updating hands over to performUpdate;
    // refusing ends the process after a 2-second message.
    static QCoro::Task<> checkUpdateOnStartup(LoginScreen *screen);
    // The same over any screen; leaving, when given, tells that the screen is about to go away
    // although it is still shown (then no dialog appears).
    static QCoro::Task<> checkUpdateOnStartup(QWidget *screen, std::function<bool()> leaving = {});

    // Asks the platform for a newer version: an UpdateInfo, or nothing when the check failed.
    static QCoro::Task<std::optional<UpdateInfo>> checkForUpdate() noexcept;
    // Shows the forced-update dialog over screen: true to update, false to quit.
    static QCoro::Task<bool> showUpdateDialog(QWidget *screen, UpdateInfo info);
    // Downloads the package and starts the updater in the update progress dialog. False at once,
    // showing nothing, without an update or download address; otherwise the value the dialog
    // closed with (false after an error).
    static QCoro::Task<bool> performUpdate(QWidget *screen, UpdateInfo info);

    // GET apiBaseUrl + "/api/v1/client/version?client=1&version=1.0.3". Throws std::runtime_error
    // for a transport failure, a rejected certificate or a body that is not UTF-8.
    static QCoro::Task<UpdateHttpReply> _makeHttpRequest();
    static std::unique_ptr<UpdateHttpClient> _getConfiguredHttpClient();

    // Where the updater program is: the copy from the resources, then updater.exe in the working
    // directory, beside the executable and in the directories of PATH. Nothing when none is found.
    static std::optional<QString> _findUpdaterExe() noexcept;
    // Writes the updater from the resources into the update directory; its path, or nothing.
    static std::optional<QString> _extractUpdaterFromAssets() noexcept;

    // The directory the flow keeps its files in: on Windows the user's temporary directory; on
    // other systems, whose temporary directory other users share, a directory of its own in it
    // ("velmora-update-<user id>", mode 0700), refused when it is a symbolic link, belongs to
    // another user or is open to others. Creates it; throws std::runtime_error when refused.
    static QString _updateDirectory();
    // The file name the package is saved under: the last segment of its address when that is a
    // plain file name once decoded, otherwise "update.zip".
    static QString _packageFileName(const QUrl &address);
    // True when the address may be downloaded from: https, or http on a loopback host.
    static bool _isAllowedDownloadUrl(const QUrl &address);
    // Throws std::runtime_error unless the file at path has the SHA-256 expected (when given) and
    // is a readable ZIP archive.
    static void _verifyPackage(const QString &path, const std::optional<QString> &sha256);
    // Completes after delay on the clock in use.
    static QCoro::Task<> _wait(Clock::Duration delay);

    // The outside world of the flow; tests replace its parts. resetSystem() restores the defaults.
    static UpdaterSystem &system();
    static void resetSystem();
};
