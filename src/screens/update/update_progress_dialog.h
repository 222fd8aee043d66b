#pragma once

#include "models/package_checks.h"
#include "widgets/common/overlay_dialog.h"

#include <QString>

#include <optional>

class CustomButton;
class QLabel;
class QProgressBar;

// The update itself: downloads the package into the update directory, finds the updater, starts it
// with the package and the installation's paths, and ends the client 5 seconds later so that the
// updater can replace it. Shows a progress bar, the status line and the percentage; offers "关闭"
// (closing with Rejected) only once it has come to an end, and not while the status speaks of the
// restart. Neither Escape nor a click outside closes it.
class UpdateProgressDialog : public OverlayDialog
{
    Q_OBJECT

public:
    // download: the package's address; checks: what the package must match (see UpdateClient).
    UpdateProgressDialog(QWidget *host, QString download, PackageChecks checks = {});

    // Opens the dialog over host, starts the update and completes with the value it closed with:
    // false by "关闭", true when it closes itself as the client ends for the updater.
    static QCoro::Task<bool> run(QWidget *host, QString download, PackageChecks checks = {});

    double progress() const { return _progress; }
    QString statusText() const { return _statusText; }
    // The update has come to an end: an error is shown, or the updater has started.
    bool hasEnded() const { return _isFinished; }

signals:
    // The status line or the progress changed (progress from 0.0 to 1.0).
    void statusChanged(const QString &status, double progress);

protected:

private:
    // The tests open the dialog and start the update themselves, to record every step from the first.
    friend class TestUpdateDialogs;

    QCoro::Task<> _startUpdate();
    // The package file, or nothing when the download failed (the reason is logged).
    QCoro::Task<std::optional<QString>> _downloadZipFile();
    // Throws std::runtime_error when the updater cannot be found or started.
    QCoro::Task<> _runUpdater(QString file);
    void _showError(const QString &text);

    void setStatus(const QString &text, std::optional<double> progress = std::nullopt);
    void showDownloadProgress(qint64 received, qint64 total);
    void refresh();

    QString _download;
    PackageChecks _checks;
    double _progress = 0.0;
    QString _statusText;
    bool _isFinished = false;
    bool _updaterStarted = false;

    QProgressBar *_bar = nullptr;
    QLabel *_status = nullptr;
    QLabel *_percent = nullptr;
    QLabel *_restartLine = nullptr;
    QWidget *_buttonRow = nullptr;
    CustomButton *_closeButton = nullptr;
};
