#include "screens/home/close_guard.h"

#include "platform/window_manager.h"
#include "screens/home/close_confirm_dialog.h"
#include "services/number_sessions.h"
#include "utils/logger.h"

#include <QCloseEvent>

namespace {
const QString kTag = QStringLiteral("HOME");
}

CloseGuard::CloseGuard(QWidget *screen, NumberSessions *numbers)
    : QObject(screen)
    , _screen(screen)
    , _numbers(numbers)
{
    // The screen is put into its window after it has been created: the window is known once the
    // screen is shown.
    screen->installEventFilter(this);
}

void CloseGuard::closeByUser()
{
    _userClose = true;
    closeWindow();
    _userClose = false;
}

void CloseGuard::closeWindow()
{
    WindowManager *windows = WindowManager::instance();
    if (!windows->close())
        AppLogger::error(QStringLiteral("关闭窗口失败"), windows->lastError(), kTag);
}

void CloseGuard::watch(QWidget *window)
{
    if (window == _window)
        return;
    if (_window)
        _window->removeEventFilter(this);
    _window = window;
    if (_window)
        _window->installEventFilter(this);
}

bool CloseGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _screen && event->type() == QEvent::Show) {
        watch(_screen->window());
    } else if (watched == _window && _window && event->type() == QEvent::Close && !_closing &&
               (event->spontaneous() || _userClose) && _numbers && _numbers->waitingCount() > 0) {
        event->ignore();
        if (!_asking)
            _confirmClose();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

QCoro::Task<> CloseGuard::_confirmClose()
{
    QPointer<CloseGuard> self(this);
    _asking = true;
    AppLogger::info(QStringLiteral("还有号码在等待验证码，关闭前询问"), kTag);
    const bool close = co_await CloseConfirmDialog::run(_screen, _numbers);
    if (!self)
        co_return;
    _asking = false;
    if (!close)
        co_return;
    _closing = true;
    closeWindow();
    _closing = false;
}
