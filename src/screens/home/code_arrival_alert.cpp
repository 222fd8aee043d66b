#include "screens/home/code_arrival_alert.h"

#include "models/phone_session_model.h"
#include "platform/clipboard.h"
#include "platform/desktop_notifications.h"
#include "platform/window_manager.h"
#include "utils/logger.h"
#include "utils/storage_helper.h"

CodeArrivalAlert::CodeArrivalAlert(NumberSessions *numbers, QWidget *window, std::function<void()> showReception,
                                   QObject *parent)
    : QObject(parent)
    , _numbers(numbers)
    , _window(window)
    , _showReception(std::move(showReception))
{
    connect(numbers, &NumberSessions::codeArrived, this, &CodeArrivalAlert::onArrival);
}

void CodeArrivalAlert::onArrival(const NumberSessions::SessionPtr &session)
{
    QWidget *window = _window ? _window->window() : nullptr;
    if (!window || !session || (window->isActiveWindow() && !window->isMinimized()))
        return;
    WindowManager::instance()->requestAttention();
    if (!StorageHelper::codeNotificationsEnabled())
        return;

    const PhoneSession &arrived = *session;
    QString body = tr("号码: ") + arrived.phoneInfo.number;
    // What the notification's second action copies: the code, or the SMS that came without one.
    QString copied;
    if (arrived.hasReceivedCode()) {
        body += QLatin1Char('\n') + tr("验证码: ") + *arrived.code;
        copied = *arrived.code;
    } else if (arrived.content && !arrived.content->isEmpty()) {
        body += QLatin1Char('\n') + *arrived.content;
        copied = *arrived.content;
    }
    const std::weak_ptr<PhoneSession> weak = session;
    DesktopNotifications::Notification notification{.title = tr("收到验证码 - ") + arrived.projectName, .body = body};
    // A click may come after the home screen (and this alert with it) has gone, e.g. after signing out.
    notification.onClicked = [self = QPointer<CodeArrivalAlert>(this), weak] {
        if (!self || !self->_window)
            return;
        WindowManager::instance()->bringToFront();
        if (self->_showReception)
            self->_showReception();
        if (const auto clicked = weak.lock(); clicked && self->_numbers)
            self->_numbers->showArrival(clicked);
    };
    // The copy leaves the window where it is; it copies what the notification shows, whatever has
    // become of the screen since.
    if (!copied.isEmpty()) {
        notification.actionLabel = tr("复制验证码");
        notification.onAction = [copied] {
            if (const auto failed = Clipboard::copyPrivately(copied))
                AppLogger::warning(QStringLiteral("通知中的验证码未复制: ") + *failed, QStringLiteral("NOTIFY"));
        };
    }
    DesktopNotifications::instance()->show(std::move(notification));
    AppLogger::info(QStringLiteral("已发送到码通知: ") + arrived.phoneInfo.number, QStringLiteral("NOTIFY"));
}
