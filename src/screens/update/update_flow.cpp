#include "screens/update/update_flow.h"

#include "screens/update/forced_update_dialog.h"
#include "screens/update/update_failed_dialog.h"
#include "screens/update/update_progress_dialog.h"
#include "screens/update/update_style.h"
#include "services/update_client.h"
#include "utils/clock.h"
#include "utils/logger.h"
#include "widgets/common/message_strip.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace {

QString errorText(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

} // namespace

QCoro::Task<> UpdateFlow::checkUpdateOnStartup(QWidget *screen, std::function<bool()> stillOpen)
{
    const QString &tag = UpdateClient::tag;
    QPointer<QWidget> guard(screen);
    const auto shown = [&guard, &stillOpen] { return guard && guard->isVisible() && (!stillOpen || stillOpen()); };
    // Where the dialogs go: over the screen while it is shown, otherwise over whatever its window
    // shows by then (the home screen after a quick sign-in): a forced update is never skipped by
    // signing in first. Nothing once the window itself has gone (the client is ending).
    QPointer<QWidget> window(screen ? screen->window() : nullptr);
    const auto host = [&guard, &window, &shown]() -> QWidget * {
        if (shown())
            return guard;
        if (window && window->isVisible()) {
            AppLogger::info(QStringLiteral("登录界面已关闭，更新对话框显示在当前界面上"), UpdateClient::tag);
            return window;
        }
        return nullptr;
    };

    // An update that the updater could not install is shown instead of being forced again: it
    // would fail the same way, and the client would start, download and end over and over.
    if (const std::optional<FailedUpdate> failed = UpdateClient::takeFailedUpdate()) {
        co_await ClockTimer::wait(Theme::updateDialogDelay);
        if (QWidget *over = host())
            co_await showFailedUpdate(over, *failed);
        co_return;
    }
    if (UpdateClient::updateFailedThisSession()) {
        AppLogger::info(QStringLiteral("本次运行中更新已失败，不再检查更新"), tag);
        co_return;
    }

    const std::optional<UpdateInfo> info = co_await UpdateClient::checkForUpdate();
    if (!info || !info->hasUpdate)
        co_return;

    QString problem;
    try {
        co_await ClockTimer::wait(Theme::updateDialogDelay);
        QPointer<QWidget> over(host());
        if (!over) {
            AppLogger::info(QStringLiteral("窗口已关闭，不再显示更新对话框"), tag);
            co_return;
        }
        const UpdateInfo announced = *info;
        const bool update = co_await showUpdateDialog(over, announced);
        if (update && over) {
            co_await performUpdate(over, announced);
            co_return;
        }
        AppLogger::warning(QStringLiteral("用户拒绝强制更新，应用将退出"), tag);
        if (over && over->isVisible()) {
            MessageStrip::showMessage(over, QObject::tr("由于未更新，应用即将退出"), MessageStrip::Kind::Error,
                                      Theme::updateRefusalExitDelay);
            co_await ClockTimer::wait(Theme::updateRefusalExitDelay);
        }
        UpdateClient::system().exit(0);
        co_return;
    } catch (const std::exception &error) {
        problem = errorText(error);
    } catch (...) {
        problem = QStringLiteral("未知错误");
    }
    AppLogger::error(QStringLiteral("启动时检查更新失败"), problem, tag);
    if (QWidget *over = host()) {
        MessageStrip::showMessage(over, QObject::tr("检查更新失败，应用将退出: ") + problem, MessageStrip::Kind::Error,
                                  Theme::updateErrorExitDelay);
        co_await ClockTimer::wait(Theme::updateErrorExitDelay);
    }
    UpdateClient::system().exit(0);
}

QCoro::Task<bool> UpdateFlow::showUpdateDialog(QWidget *screen, UpdateInfo info)
{
    auto *dialog = new ForcedUpdateDialog(screen, info);
    // Must come before the wait, which suspends this coroutine: the user can answer only a dialog
    // that is already open.
    dialog->open();
    const int result = co_await dialog->result();
    co_return result == OverlayDialog::Accepted;
}

QCoro::Task<> UpdateFlow::showFailedUpdate(QWidget *screen, FailedUpdate failed)
{
    auto *dialog = new UpdateFailedDialog(screen, failed);
    dialog->open();
    co_await dialog->result();
}

QCoro::Task<bool> UpdateFlow::performUpdate(QWidget *screen, UpdateInfo info)
{
    if (!info.hasUpdate || info.download.isEmpty())
        co_return false;
    const bool result = co_await UpdateProgressDialog::run(screen, info.download, info.packageChecks());
    co_return result;
}
