/*
 * Downloads an update package, starts the external updater with it and ends the client, showing
 * the progress in a dialog. run opens the dialog and starts _startUpdate, which awaits
 * _downloadZipFile and then _runUpdater. Status and progress pass through _setStatus to _refresh,
 * which derives the widgets' state from the stored text, the progress and two flags. The download
 * fills the first 80 % of the bar, starting the updater the rest. The dialog can disappear during
 * a wait, so the coroutines check a QPointer before they touch it again.
 */
#include "screens/auth/update_progress_dialog.h"

#include "utils/auto_updater.h"
#include "utils/colors.h"
#include "utils/logger.h"
#include "utils/theme.h"
#include "widgets/common/custom_button.h"
#include "widgets/common/icons.h"
#include "widgets/common/text_label.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QNetworkReply>
#include <QProgressBar>
#include <QSaveFile>
#include <QUrl>
#include <QVBoxLayout>

#include <qcoro/qcoronetworkreply.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace {

const QString &kTag = AutoUpdater::tag;

constexpr int kBarSteps = 1000; // the bar's range: progress in tenths of a percent

// Stores the text as UTF-8; the handlers read what() back with fromUtf8, so Chinese messages
// survive the way through std::exception.
std::runtime_error failure(const QString &text)
{
    return std::runtime_error(text.toStdString());
}

// Bytes as megabytes with one decimal: "3.0MB".
QString megabytes(qint64 bytes)
{
    return QString::number(double(bytes) / 1024.0 / 1024.0, 'f', 1) + QStringLiteral("MB");
}

// The package on its way to disk: every piece of the answer is written as it arrives, so the
// package is never held in memory as a whole.
struct Transfer
{
    explicit Transfer(const QString &path)
        : file(path)
    {}

    // Writes to a temporary file that takes the target's place only on commit. A transfer dropped
    // before that leaves an earlier package at the same path as it was.
    QSaveFile file;
    bool started = false;
    qint64 received = 0;
    qint64 total = 0; // the declared length; 0 when none was declared
    // The first failure stays here: once it is set, take writes nothing more.
    QString error;

    // Writes what the reply has received so far; false (with error) when the download must stop.
    bool take(QNetworkReply *reply)
    {
        if (!error.isEmpty())
            return false;
        // The first call opens the file even when no data has come, so an empty answer with status
        // 200 can still be committed.
        if (!started && !begin(reply))
            return false;
        const QByteArray piece = reply->readAll();
        if (piece.isEmpty())
            return true;
        // A short write counts as a failure too, since the package would have a gap.
        if (file.write(piece) != piece.size()) {
            error = QStringLiteral("写入更新包失败: ") + file.errorString();
            return false;
        }
        received += piece.size();
        return true;
    }

private:
    // Opens the file once the answer's status is known to be 200.
    bool begin(QNetworkReply *reply)
    {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Any other status is refused, even a successful one such as 206, so an error page is
        // never written as the package. Without an HTTP answer the status reads as 0.
        if (status != 200) {
            error = QStringLiteral("下载失败: HTTP ") + QString::number(status);
            return false;
        }
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        // A missing, unreadable or negative length becomes 0, which turns off both the percentage
        // and the later length check.
        total = length.isValid() ? std::max<qint64>(0, length.toLongLong()) : 0;
        if (!file.open(QIODevice::WriteOnly)) {
            error = QStringLiteral("无法写入更新包 ") + file.fileName() + QStringLiteral(": ") + file.errorString();
            return false;
        }
        started = true;
        return true;
    }
};

} // namespace

// Neither Escape nor a click outside closes the dialog; the user's way out is the close button,
// which _refresh shows once the work has ended.
UpdateProgressDialog::UpdateProgressDialog(QWidget *host, QString download, std::optional<QString> sha256)
    : OverlayDialog(host, Options{.closeOnEscape = false, .closeOnOutsideClick = false})
    , _download(std::move(download))
    , _sha256(std::move(sha256))
    , _statusText(tr("准备下载..."))
{
    setPanelWidth(Theme::updateDialogWidth);
    setObjectName(QStringLiteral("updateProgressDialog"));
    const QString title = tr("正在更新");
    setAccessibleName(title);

    auto *column = new QVBoxLayout(panel());
    const int padding = Theme::updatePadding;
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(Theme::updateSectionSpacing);

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(Theme::updateTitleSpacing);
    auto *icon = new QLabel(panel());
    const QSize iconSize(Theme::updateTitleIconPx, Theme::updateTitleIconPx);
    icon->setFixedSize(iconSize);
    icon->setPixmap(Icons::icon(Icons::Kind::Download, Theme::updateDownloadIcon).pixmap(iconSize, devicePixelRatioF()));
    icon->setAccessibleName(tr("下载图标"));
    titleRow->addWidget(icon);
    titleRow->addWidget(TextLabel::wrapped(title, Theme::updateTitlePx, Theme::updateTitleText, panel(), QFont::Bold),
                        1);
    column->addLayout(titleRow);

    auto *body = new QVBoxLayout;
    body->setSpacing(Theme::updateLineSpacing);
    _bar = new QProgressBar(panel());
    _bar->setRange(0, kBarSteps);
    _bar->setTextVisible(false);
    _bar->setFixedHeight(Theme::updateProgressHeight);
    _bar->setAccessibleName(tr("更新进度"));
    _bar->setStyleSheet(QStringLiteral("QProgressBar { border: none; border-radius: %1px; background: %2; }"
                                       "QProgressBar::chunk { border-radius: %1px; background: %3; }")
                            .arg(QString::number(Theme::updateProgressHeight / 2),
                                 Colors::css(Theme::updateProgressTrack), Colors::css(Theme::updateProgressFill)));
    body->addWidget(_bar);
    _status = TextLabel::wrapped(QString(), Theme::updateTextPx, Theme::updateBodyText, panel());
    body->addWidget(_status);
    _percent = TextLabel::wrapped(QString(), Theme::updateSmallPx, Theme::updatePercentText, panel());
    body->addWidget(_percent);
    _restartLine =
        TextLabel::wrapped(tr("更新器已启动，应用将自动重启"), Theme::updateSmallPx, Theme::updateStartedText, panel());
    // Both this line and the button row start hidden; _refresh decides when they appear.
    _restartLine->hide();
    body->addWidget(_restartLine);
    column->addLayout(body);

    _buttonRow = new QWidget(panel());
    auto *buttons = new QHBoxLayout(_buttonRow);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch(1);
    _closeButton = new CustomButton(tr("关闭"), ButtonType::outline, _buttonRow);
    _closeButton->setButtonSize(ButtonSize::medium);
    buttons->addWidget(_closeButton);
    _buttonRow->hide();
    column->addWidget(_buttonRow);

    connect(_closeButton, &QAbstractButton::clicked, this, &OverlayDialog::reject);
    // Fills in the initial text and 0.0%. It comes last because _refresh uses all of these
    // widgets.
    _refresh();
}

QCoro::Task<bool> UpdateProgressDialog::run(QWidget *host, QString download, std::optional<QString> sha256)
{
    auto *dialog = new UpdateProgressDialog(host, std::move(download), std::move(sha256));
    dialog->open();
    // The task is not awaited: it runs up to its first suspension here and then goes on by itself,
    // while run waits for the dialog. The dialog is opened first, so even a failure that comes at
    // once has a place to appear.
    dialog->_startUpdate();
    const int result = co_await dialog->result();
    // Only _runUpdater accepts the dialog, after the updater has been started; the close button
    // rejects it and gives false.
    co_return result == Accepted;
}

QCoro::Task<> UpdateProgressDialog::_startUpdate()
{
    QPointer<UpdateProgressDialog> self(this);
    QString problem;
    try {
        const std::optional<QString> file = co_await _downloadZipFile();
        if (!self)
            co_return;
        // An empty result carries no reason. Exceptions during the download have already been
        // logged there, so the dialog shows just the short text.
        if (!file) {
            _showError(tr("下载失败"));
            co_return;
        }
        const QString package = *file;
        co_await _runUpdater(package);
        co_return;
    } catch (const std::exception &error) {
        problem = QString::fromUtf8(error.what());
    }
    // The log entry is written even when the dialog has gone; only the display needs it.
    AppLogger::error(QStringLiteral("更新过程出错"), problem, kTag);
    if (self)
        _showError(tr("更新失败: ") + problem);
}

// Gives the path only after the file has been committed and _verifyPackage has returned.
// Exceptions on the way are caught and logged here and become an empty result, so the caller needs
// no handler for them.
QCoro::Task<std::optional<QString>> UpdateProgressDialog::_downloadZipFile()
{
    QPointer<UpdateProgressDialog> self(this);
    _setStatus(tr("正在下载更新包..."), 0.0);
    // Closed on every way out, before the result is given.
    std::unique_ptr<UpdateHttpClient> client;
    QString problem;
    try {
        const QUrl url(_download, QUrl::TolerantMode);
        // The address is checked before any client exists. User name and password are cut from the
        // message because it goes to the log.
        if (!AutoUpdater::_isAllowedDownloadUrl(url))
            throw failure(QStringLiteral("拒绝下载非HTTPS地址: ") + url.toString(QUrl::RemoveUserInfo));
        const QString path = QDir::toNativeSeparators(
            QDir(AutoUpdater::_updateDirectory()).filePath(AutoUpdater::_packageFileName(url)));

        client = AutoUpdater::_getConfiguredHttpClient();
        QNetworkReply *reply = client->get(url);
        // Shared by the coroutine and the readyRead handler, so the handler never writes to a
        // transfer that has been destroyed.
        auto transfer = std::make_shared<Transfer>(path);
        // With the dialog as context the connection ends when the dialog is destroyed, so the
        // captured this stays valid.
        connect(reply, &QNetworkReply::readyRead, this, [this, reply, transfer] {
            if (transfer->take(reply)) {
                _showDownloadProgress(transfer->received, transfer->total);
                return;
            }
            // Stopped from the event loop, not from inside the reply's own signal.
            QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
        });
        // A dialog closed with its window takes its download with it.
        connect(this, &QObject::destroyed, reply,
                [reply] { QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection); });
        // A reply that has already ended would not signal its end again, so there is nothing to
        // wait for.
        if (!reply->isFinished())
            co_await qCoro(reply).waitForFinished();
        // The members are gone with the dialog. Returning releases the client, and the uncommitted
        // file is discarded with the transfer.
        if (!self)
            co_return std::nullopt;

        // The transfer's own error is looked at first: it leads to an abort, and the reply would
        // then report just the cancellation instead of, say, a full disk.
        if (!transfer->error.isEmpty())
            throw failure(transfer->error);
        if (UpdateHttpClient::connectionTimedOut(reply))
            throw failure(QStringLiteral("连接服务器超时（%1毫秒内未能建立连接）")
                              .arg(qint64(client->connectTimeout().count())));
        if (reply->error() != QNetworkReply::NoError) {
            const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            // A status other than 200 is the clearer message. A connection that breaks after a 200
            // has no such status and falls through to the reply's own text.
            if (status.isValid() && status.toInt() != 200)
                throw failure(QStringLiteral("下载失败: HTTP ") + QString::number(status.toInt()));
            throw failure(reply->errorString());
        }
        // What is left of the answer, or the whole of an empty one.
        if (!transfer->take(reply))
            throw failure(transfer->error);
        _showDownloadProgress(transfer->received, transfer->total);
        // A decoded (compressed) answer has another length than the one declared.
        if (transfer->total > 0 && transfer->received != transfer->total && !reply->hasRawHeader("Content-Encoding"))
            throw failure(QStringLiteral("更新包不完整: 收到%1字节，应为%2字节")
                              .arg(transfer->received)
                              .arg(transfer->total));
        // Up to this point the data lies in the temporary file; the commit puts it at path.
        if (!transfer->file.commit())
            throw failure(QStringLiteral("保存更新包失败: ") + transfer->file.errorString());
        client.reset();
        // Another program may have removed the file since the commit.
        if (!QFileInfo::exists(path))
            co_return std::nullopt;
        // The check reads the committed file by its path; an exception from it ends in the handler
        // below, and no path is given.
        AutoUpdater::_verifyPackage(path, _sha256);
        AppLogger::success(QStringLiteral("ZIP文件下载完成: ") + path, kTag);
        co_return path;
    } catch (const std::exception &error) {
        problem = QString::fromUtf8(error.what());
    }
    client.reset();
    AppLogger::error(QStringLiteral("下载ZIP文件失败"), problem, kTag);
    co_return std::nullopt;
}

// file is taken by value so that it lives in the coroutine's own frame. Exceptions before the
// updater has started are logged and passed on to _startUpdate, and the client then keeps running.
QCoro::Task<> UpdateProgressDialog::_runUpdater(QString file)
{
    QPointer<UpdateProgressDialog> self(this);
    UpdaterSystem &system = AutoUpdater::system();
    try {
        _setStatus(tr("正在启动更新器..."), 0.8);
        const std::optional<QString> updater = AutoUpdater::_findUpdaterExe();
        if (!updater)
            throw failure(QStringLiteral("未找到updater.exe，请确保更新器已正确安装"));

        // The installation directory is the one the running executable lies in: for
        // C:\App\client.exe it is C:\App.
        const QFileInfo executable(system.executablePath());
        const QString executablePath = QDir::toNativeSeparators(executable.absoluteFilePath());
        const QString installDirectory = QDir::toNativeSeparators(executable.absolutePath());
        const QString extractDirectory =
            QDir::toNativeSeparators(QDir(AutoUpdater::_updateDirectory()).filePath(QStringLiteral("update_extract")));
        // mkpath also succeeds when the directory exists already, so a repeated update passes
        // here.
        if (!QDir().mkpath(extractDirectory))
            throw failure(QStringLiteral("无法创建解压目录: ") + extractDirectory);

        _setStatus(tr("正在执行更新..."), 0.9);
        UpdaterLaunch launch;
        launch.program = *updater;
        // The arguments go by position: package, executable to update, extraction directory,
        // installation directory. Their order must match what the updater reads.
        launch.arguments = QStringList{QDir::toNativeSeparators(file), executablePath, extractDirectory, installDirectory};
        launch.workingDirectory = QDir::currentPath();
        // The updater inherits the whole environment of this process, with one variable added.
        launch.environment = QProcessEnvironment::systemEnvironment();
        // The updater waits for this process to end before it touches the installation.
        launch.environment.insert(QStringLiteral("VELMORA_CLIENT_PID"),
                                  QString::number(QCoreApplication::applicationPid()));
        // The quoted line is built for the log only; startDetached gets the separate arguments.
        QString commandLine = launch.program;
        for (const QString &argument : std::as_const(launch.arguments))
            commandLine += QStringLiteral(" \"") + argument + QLatin1Char('"');
        AppLogger::info(QStringLiteral("正在启动更新器: ") + launch.program, kTag);
        AppLogger::info(QStringLiteral("参数: ") + commandLine, kTag);

        QString reason;
        if (!system.startDetached(launch, &reason))
            throw failure(QStringLiteral("无法启动更新器: ") + reason);
    } catch (const std::exception &error) {
        AppLogger::error(QStringLiteral("启动更新器失败"), QString::fromUtf8(error.what()), kTag);
        // Passed on so that _startUpdate can show the reason in the dialog.
        throw;
    }

    // From here on the client ends, whatever becomes of the dialog.
    co_await AutoUpdater::_wait(Theme::updaterStartedDelay);
    AppLogger::success(QStringLiteral("更新器已启动，更新将在后台继续进行"), kTag);
    if (self) {
        // Both flags are set before _setStatus, because the refresh inside it reads them to show
        // the restart line and the close button. Closing the dialog from here on does not hold
        // back the exit below.
        _updaterStarted = true;
        _isFinished = true;
        _setStatus(tr("更新器已启动，正在后台执行更新..."), 1.0);
    }
    co_await AutoUpdater::_wait(Theme::updateExitAfterStartDelay);
    AppLogger::info(QStringLiteral("应用退出，由更新器完成更新"), kTag);
    // The flow awaiting the dialog ends first (its resumption is queued), then the process.
    if (self)
        done(Accepted);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { AutoUpdater::system().exit(0); }, Qt::QueuedConnection);
}

void UpdateProgressDialog::_showError(const QString &text)
{
    // Set first, so that the refresh in _setStatus already offers the close button. No progress is
    // given, so the bar stays where the work stopped.
    _isFinished = true;
    _setStatus(text);
}

void UpdateProgressDialog::_setStatus(const QString &text, std::optional<double> progress)
{
    _statusText = text;
    // Without a value the earlier progress stays; values outside 0 to 1 are brought to the nearer
    // end.
    if (progress)
        _progress = std::clamp(*progress, 0.0, 1.0);
    _refresh();
    // Emitted after the refresh, so a directly connected receiver finds the widgets up to date.
    emit statusChanged(_statusText, _progress);
}

void UpdateProgressDialog::_showDownloadProgress(qint64 received, qint64 total)
{
    // With no declared length there is no share to compute: the text counts up while the bar
    // stands still.
    if (total <= 0) {
        _setStatus(tr("下载中... ") + megabytes(received));
        return;
    }
    // 3 MB of 12 MB is a share of 0.25, which becomes 0.2 and shows as 20.0%. The limit matters
    // for a decoded answer, which can be longer than the declared length.
    const double share = std::min(1.0, double(received) / double(total));
    _setStatus(tr("下载中... ") + megabytes(received) + QStringLiteral(" / ") + megabytes(total), share * 0.8);
}

void UpdateProgressDialog::_refresh()
{
    _bar->setValue(qRound(_progress * kBarSteps));
    _status->setText(_statusText);
    const QString percent = QString::number(_progress * 100.0, 'f', 1) + QLatin1Char('%');
    _percent->setText(percent);
    _bar->setAccessibleDescription(_statusText + QLatin1Char(' ') + percent);

    // "关闭" once it has ended, but never while the status tells of the restart.
    const bool closable = _isFinished && !_statusText.contains(QStringLiteral("重启"));
    // A row changes when it is hidden but wanted or shown but not wanted. isHidden is asked rather
    // than isVisible, since children of a dialog not yet shown are never visible.
    const bool layoutChanged = _restartLine->isHidden() == _updaterStarted || _buttonRow->isHidden() == closable;
    _restartLine->setVisible(_updaterStarted);
    // Must be read before the next line changes the row's state.
    const bool closeAppears = closable && _buttonRow->isHidden();
    _buttonRow->setVisible(closable);
    // The panel is measured again only when a row comes or goes, not on every piece of the
    // download.
    if (layoutChanged)
        updatePanelGeometry();
    // Focus moves only at the moment the button appears, so later refreshes do not pull it back.
    if (closeAppears && isVisible())
        _closeButton->setFocus(Qt::OtherFocusReason);
}
