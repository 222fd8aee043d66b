#include "platform/desktop_notifications.h"

#include "utils/logger.h"

#include <QApplication>
#include <QSystemTrayIcon>

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QVariantMap>
#endif

namespace {

const QString kTag = QStringLiteral("NOTIFY");

DesktopNotifications::Backend &backend()
{
    static DesktopNotifications::Backend current;
    return current;
}

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kDefaultAction = QStringLiteral("default");

#endif

} // namespace

DesktopNotifications::DesktopNotifications(QObject *parent)
    : QObject(parent)
{}

DesktopNotifications *DesktopNotifications::instance()
{
    static QPointer<DesktopNotifications> notifications;
    if (!notifications)
        notifications = new DesktopNotifications(QCoreApplication::instance());
    return notifications;
}

void DesktopNotifications::setBackend(Backend replacement)
{
    backend() = std::move(replacement);
}

void DesktopNotifications::show(Notification notification)
{
    if (backend()) {
        backend()(notification);
        return;
    }
    showOnBus(std::move(notification));
}

void DesktopNotifications::showInTray(const Notification &notification)
{
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        AppLogger::warning(QStringLiteral("没有可用的通知方式，未显示通知"), kTag);
        return;
    }
    QSystemTrayIcon *tray = trayIcon();
    tray->show();
    _trayClick = notification.onClicked;
    tray->showMessage(notification.title, notification.body, QSystemTrayIcon::Information);
}

QSystemTrayIcon *DesktopNotifications::trayIcon()
{
    if (!_tray) {
        _tray = new QSystemTrayIcon(QApplication::windowIcon(), this);
        _tray->setToolTip(QApplication::applicationDisplayName());
        connect(_tray, &QSystemTrayIcon::messageClicked, this, [this] {
            if (_trayClick)
                _trayClick();
        });
    }
    return _tray;
}

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
void DesktopNotifications::showOnBus(Notification notification)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        showInTray(notification);
        return;
    }
    if (!_listening) {
        _listening = bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                                 SLOT(onActionInvoked(uint, QString))) &&
                     bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                                 SLOT(onNotificationClosed(uint, uint)));
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    // The summary is plain text to every service; the body may be read as markup, so it is escaped.
    call << QApplication::applicationDisplayName() << uint(0) << QString() << notification.title
         << notification.body.toHtmlEscaped() << QStringList{kDefaultAction, tr("查看")} << QVariantMap{} << int(-1);
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, serviceAnswerMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, notification = std::move(notification)](QDBusPendingCallWatcher *finished) {
                finished->deleteLater();
                const QDBusPendingReply<uint> reply = *finished;
                if (reply.isError()) {
                    AppLogger::warning(QStringLiteral("通知服务不可用: ") + reply.error().message(), kTag);
                    showInTray(notification);
                    return;
                }
                if (notification.onClicked)
                    _clickActions.insert(reply.value(), notification.onClicked);
            });
}

#else
void DesktopNotifications::showOnBus(Notification notification)
{
    showInTray(notification);
}
#endif

void DesktopNotifications::onNotificationClosed(uint id, uint)
{
    _clickActions.remove(id);
}

void DesktopNotifications::onActionInvoked(uint id, const QString &action)
{
    const auto found = _clickActions.find(id);
    if (found == _clickActions.end())
        return;
    const std::function<void()> onClicked = found.value();
    _clickActions.erase(found);
    if (action == QLatin1String("default") && onClicked)
        onClicked();
}
