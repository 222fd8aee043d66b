#include "platform/desktop_notifications.h"

#include "utils/logger.h"

#include <QApplication>
#include <QSystemTrayIcon>

#include <utility>

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QIcon>
#include <QImage>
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
const QString kSecondaryAction = QStringLiteral("secondary");

// The side of the icon sent with a notification; the services scale it to their own.
constexpr int kIconSide = 64;

// The window icon as the "image-data" hint: (iiibiiay), width, height, bytes per row, alpha, bits
// per sample, samples per pixel and the pixels, RGBA without premultiplication. Nothing when the
// application has no icon.
QVariant iconHint()
{
    const QIcon icon = QApplication::windowIcon();
    if (icon.isNull())
        return {};
    const QImage image =
        icon.pixmap(QSize(kIconSide, kIconSide), 1.0).toImage().convertToFormat(QImage::Format_RGBA8888);
    if (image.isNull())
        return {};
    QDBusArgument argument;
    argument.beginStructure();
    argument << int(image.width()) << int(image.height()) << int(image.bytesPerLine()) << true << 8 << 4
             << QByteArray(reinterpret_cast<const char *>(image.constBits()), qsizetype(image.sizeInBytes()));
    argument.endStructure();
    return QVariant::fromValue(argument);
}

#endif

} // namespace

DesktopNotifications::DesktopNotifications(QObject *parent)
    : QObject(parent)
{}

DesktopNotifications *DesktopNotifications::instance()
{
    // The application object owns the instance. The QPointer turns null when that object deletes
    // it, so a later call makes a new one instead of returning a dangling pointer.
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
    // The message has no buttons: its click does both (the latest message's, as the tray shows one).
    _trayClick = [onAction = notification.hasAction() ? notification.onAction : std::function<void()>(),
                  onClicked = notification.onClicked] {
        if (onAction)
            onAction();
        if (onClicked)
            onClicked();
    };
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        AppLogger::warning(QStringLiteral("没有可用的通知方式，未显示通知"), kTag);
        return;
    }
    QSystemTrayIcon *tray = trayIcon();
    tray->show();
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
    if (!_serviceWatcher) {
        _serviceWatcher =
            new QDBusServiceWatcher(kService, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(_serviceWatcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
                &DesktopNotifications::onServiceOwnerChanged);
    }
    if (_serviceShowsActions) {
        notifyOnBus(std::move(notification));
        return;
    }
    _waitingForCapabilities.append(std::move(notification));
    if (!_askingCapabilities)
        askCapabilities();
}

void DesktopNotifications::askCapabilities()
{
    _askingCapabilities = true;
    const QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetCapabilities"));
    auto *watcher =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, serviceAnswerMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *finished) {
        finished->deleteLater();
        _askingCapabilities = false;
        const QDBusPendingReply<QStringList> reply = *finished;
        const QList<Notification> waiting = std::exchange(_waitingForCapabilities, {});
        if (reply.isError()) {
            const QDBusError::ErrorType error = reply.error().type();
            if (error != QDBusError::UnknownMethod && error != QDBusError::UnknownInterface &&
                error != QDBusError::NotSupported) {
                // Nobody answers for the service: it would not take the notifications either.
                AppLogger::warning(QStringLiteral("通知服务不可用: ") + reply.error().message(), kTag);
                for (const Notification &notification : waiting)
                    showInTray(notification);
                return;
            }
            // A service that does not say what it shows gets what every service shows.
            _serviceShowsActions = false;
        } else {
            _serviceShowsActions = reply.value().contains(QStringLiteral("actions"));
        }
        _capabilitiesOwner = reply.reply().service();
        for (const Notification &notification : waiting)
            notifyOnBus(notification);
    });
}

void DesktopNotifications::notifyOnBus(Notification notification)
{
    QStringList actions{kDefaultAction, tr("查看")};
    if (_serviceShowsActions.value_or(false) && notification.hasAction())
        actions << kSecondaryAction << notification.actionLabel;
    QVariantMap hints;
    if (const QVariant icon = iconHint(); icon.isValid())
        hints.insert(QStringLiteral("image-data"), icon);
    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    // The summary is plain text to every service; the body may be read as markup, so it is escaped.
    call << QApplication::applicationDisplayName() << uint(0) << QString() << notification.title
         << notification.body.toHtmlEscaped() << actions << hints << int(-1);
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
                if (notification.onClicked || notification.hasAction())
                    _actions.insert(reply.value(), {notification.onClicked, notification.onAction});
            });
}

void DesktopNotifications::onServiceOwnerChanged(const QString &, const QString &, const QString &newOwner)
{
    // The answer may have come before the news of its owner: an answer of the new owner stays.
    if (newOwner != _capabilitiesOwner) {
        _serviceShowsActions.reset();
        _capabilitiesOwner.clear();
    }
}

#else
void DesktopNotifications::showOnBus(Notification notification)
{
    showInTray(notification);
}

void DesktopNotifications::onServiceOwnerChanged(const QString &, const QString &, const QString &) {}
#endif

void DesktopNotifications::onNotificationClosed(uint id, uint)
{
    _actions.remove(id);
}

void DesktopNotifications::onActionInvoked(uint id, const QString &action)
{
    const auto found = _actions.find(id);
    if (found == _actions.end())
        return;
    const Actions invoked = found.value();
    _actions.erase(found);
    // The second action leaves the window where it is.
    if (action == QLatin1String("default") && invoked.onClicked)
        invoked.onClicked();
    else if (action == QLatin1String("secondary") && invoked.onAction)
        invoked.onAction();
}
