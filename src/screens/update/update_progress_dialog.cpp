/*
 * Carries out an update inside a dialog that shows each step. run() opens it and starts
 * _startUpdate(), which downloads the package and hands the file to _runUpdater(). Each step
 * reports through setStatus(), which stores text and progress, lets refresh() bring the widgets in
 * line with the fields, and then emits the signal. The dialog may be destroyed during a wait, so
 * the coroutines test a QPointer before touching it again. Once the updater is known to run, the
 * process ends even if the dialog is gone.
 */
#include "screens/update/update_progress_dialog.h"

#include "screens/update/update_style.h"
#include "services/update_client.h"
#include "utils/clock.h"
#include "utils/colors.h"
#include "utils/logger.h"
#include "widgets/common/custom_button.h"
#include "widgets/common/icons.h"
#include "widgets/common/text_label.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

namespace {

const QString &kTag = UpdateClient::tag;

constexpr int kBarSteps = 1000; // the bar's range: progress in tenths of a percent

// Bytes as megabytes with one decimal: "3.0MB".
QString megabytes(qint64 bytes)
{
    // A megabyte is 1024 times 1024 bytes here, so 1572864 bytes give "1.5MB".
    return QString::number(double(bytes) / 1024.0 / 1024.0, 'f', 1) + QStringLiteral("MB");
}

} // namespace

UpdateProgressDialog::UpdateProgressDialog(QWidget *host, QString download, PackageChecks checks)
    : OverlayDialog(host, Options{.closeOnEscape = false, .closeOnOutsideClick = false})
    , _download(std::move(download))
    , _checks(std::move(checks))
    , _statusText(tr("准备下载..."))
{
    const DialogStyle &style = Theme::updateDialog;
    QVBoxLayout *column = setUpPanel(style);
    setObjectName(QStringLiteral("updateProgressDialog"));
    const QString title = tr("正在更新");
    setAccessibleName(title);

    addTitleRow(column, style, title, Icons::Kind::Download, Theme::updateDownloadIcon, tr("下载图标"));

    auto *body = new QVBoxLayout;
    body->setSpacing(style.lineSpacing);
    _bar = new QProgressBar(panel());
    _bar->setRange(0, kBarSteps);
    _bar->setTextVisible(false);
    _bar->setFixedHeight(Theme::updateProgressHeight);
    _bar->setAccessibleName(tr("更新进度"));
    // The corner radius is half the bar's height, which gives the track and the filled part round
    // ends.
    _bar->setStyleSheet(QStringLiteral("QProgressBar { border: none; border-radius: %1px; background: %2; }"
                                       "QProgressBar::chunk { border-radius: %1px; background: %3; }")
                            .arg(QString::number(Theme::updateProgressHeight / 2),
                                 Colors::css(Theme::updateProgressTrack), Colors::css(Theme::updateProgressFill)));
    body->addWidget(_bar);
    _status = TextLabel::wrapped(QString(), style.text, panel());
    body->addWidget(_status);
    _percent = TextLabel::wrapped(QString(), Theme::updatePercentText, panel());
    body->addWidget(_percent);
    _restartLine = TextLabel::wrapped(tr("更新器已启动，应用将自动重启"), Theme::updateStartedText, panel());
    _restartLine->hide();
    body->addWidget(_restartLine);
    column->addLayout(body);

    // The row is a widget of its own, not just a layout, so that it can be hidden and shown as a
    // whole.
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
    // Has to come last, since it uses the bar, the labels and the button row made above. It fills
    // the empty labels with the initial status and "0.0%", and emits no signal because it bypasses
    // setStatus().
    refresh();
}

QCoro::Task<bool> UpdateProgressDialog::run(QWidget *host, QString download, PackageChecks checks)
{
    auto *dialog = new UpdateProgressDialog(host, std::move(download), std::move(checks));
    dialog->open();
    // Not awaited: a QCoro task runs at once up to its first suspension and goes on by itself
    // afterwards. This function waits for the dialog to close instead, which after an error
    // happens later than the end of the update.
    dialog->_startUpdate();
    const int result = co_await dialog->result();
    co_return result == Accepted;
}

QCoro::Task<> UpdateProgressDialog::_startUpdate()
{
    QPointer<UpdateProgressDialog> self(this);
    QString problem;
    try {
        const std::optional<QString> file = co_await _downloadZipFile();
        // The dialog may have been destroyed during the download, and everything below uses its
        // members.
        if (!self)
            co_return;
        // A missing file is an ordinary failure without an exception, so it gets a short message
        // and no further log entry here.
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
    AppLogger::error(QStringLiteral("更新过程出错"), problem, kTag);
    if (self)
        _showError(tr("更新失败: ") + problem);
}

QCoro::Task<std::optional<QString>> UpdateProgressDialog::_downloadZipFile()
{
    // The download fills the first 0.8 of the progress, and starting the updater the rest: 0.8,
    // 0.9 and then 1.0.
    setStatus(tr("正在下载更新包..."), 0.0);
    return UpdateClient::downloadPackage(this, _download, _checks, [this](qint64 received, qint64 total) {
        showDownloadProgress(received, total);
    });
}

QCoro::Task<> UpdateProgressDialog::_runUpdater(QString file)
{
    QPointer<UpdateProgressDialog> self(this);
    // Kept outside the try so that it outlives the block and can be passed to the wait below.
    std::optional<UpdaterHandover> handover;
    try {
        setStatus(tr("正在启动更新器..."), 0.8);
        const UpdaterLaunch launch = UpdateClient::prepareUpdaterLaunch(file);
        setStatus(tr("正在执行更新..."), 0.9);
        handover = UpdateClient::startUpdater(launch);
    } catch (const std::exception &error) {
        AppLogger::error(QStringLiteral("启动更新器失败"), QString::fromUtf8(error.what()), kTag);
        // Logged here with the step that failed, then passed on to _startUpdate(), which shows the
        // message in the dialog.
        throw;
    }

    // The client ends only once the updater has said that it runs: a process can start and still
    // fail to run (a missing library), and a client that ended then would leave no update at all.
    const bool running = co_await UpdateClient::waitForUpdaterStart(*handover, Theme::updaterStartedDelay,
                                                                     Theme::updaterStartPoll, Theme::updaterStartLimit);
    // No exit on this path: the client stays usable and the dialog, if it still exists, shows the
    // error.
    if (!running) {
        if (self)
            _showError(tr("更新失败: 更新器未能启动，客户端将继续运行"));
        co_return;
    }
    // From here on the client ends, whatever becomes of the dialog.
    AppLogger::success(QStringLiteral("更新器已启动，更新将在后台继续进行"), kTag);
    if (self) {
        // Set before setStatus(), because the refresh() inside it reads this flag to show the line
        // about the restart.
        _updaterStarted = true;
        _isFinished = true;
        setStatus(tr("更新器已启动，正在后台执行更新..."), 1.0);
    }
    co_await ClockTimer::wait(Theme::updateExitAfterStartDelay);
    AppLogger::info(QStringLiteral("应用退出，由更新器完成更新"), kTag);
    // The flow awaiting the dialog ends first (its resumption is queued), then the process.
    if (self)
        done(Accepted);
    // The receiver is the application, not the dialog, so the queued call is delivered even when
    // the dialog has been destroyed.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { UpdateClient::system().exit(0); }, Qt::QueuedConnection);
}

void UpdateProgressDialog::_showError(const QString &text)
{
    // Set before setStatus(), whose refresh() decides from it whether the close button is shown.
    // No progress is passed, so the bar stays where the update stopped, for example at 90.0% when
    // the updater did not start.
    _isFinished = true;
    setStatus(text);
}

void UpdateProgressDialog::setStatus(const QString &text, std::optional<double> progress)
{
    // Without a progress value the old one is kept, and a given one is limited to 0.0 to 1.0. The
    // signal comes after refresh(), so a receiver finds the widgets already up to date.
    _statusText = text;
    if (progress)
        _progress = std::clamp(*progress, 0.0, 1.0);
    refresh();
    emit statusChanged(_statusText, _progress);
}

void UpdateProgressDialog::showDownloadProgress(qint64 received, qint64 total)
{
    // Without a known total no share can be computed, so only the received amount is shown and the
    // bar does not move.
    if (total <= 0) {
        setStatus(tr("下载中... ") + megabytes(received));
        return;
    }
    // Limited to 1.0 in case more arrives than was announced. With 15728640 of 31457280 bytes the
    // share is 0.5, the progress 0.4, and the text ends in "15.0MB / 30.0MB".
    const double share = std::min(1.0, double(received) / double(total));
    setStatus(tr("下载中... ") + megabytes(received) + QStringLiteral(" / ") + megabytes(total), share * 0.8);
}

void UpdateProgressDialog::refresh()
{
    // A progress of 0.4 sets the bar to 400 of 1000 and the label to "40.0%".
    _bar->setValue(qRound(_progress * kBarSteps));
    _status->setText(_statusText);
    const QString percent = QString::number(_progress * 100.0, 'f', 1) + QLatin1Char('%');
    _percent->setText(percent);
    _bar->setAccessibleDescription(_statusText + QLatin1Char(' ') + percent);

    // "关闭" once it has ended, but never while the status tells of the restart.
    const bool closable = _isFinished && !_statusText.contains(QStringLiteral("重启"));
    // Compared before the visibility is changed below: a line that is hidden but wanted, or shown
    // but not wanted, makes the two values equal. isHidden() is used because isVisible() would be
    // false for any child while the dialog itself is not yet open.
    const bool layoutChanged = _restartLine->isHidden() == _updaterStarted || _buttonRow->isHidden() == closable;
    _restartLine->setVisible(_updaterStarted);
    const bool closeAppears = closable && _buttonRow->isHidden();
    _buttonRow->setVisible(closable);
    // Only a line that appears or disappears calls for a new panel geometry, so the frequent
    // progress updates skip this.
    if (layoutChanged)
        updatePanelGeometry();
    // The focus moves once, at the moment the button appears, and not on later refreshes. While
    // the dialog is not visible it is left alone.
    if (closeAppears && isVisible())
        _closeButton->setFocus(Qt::OtherFocusReason);
}
