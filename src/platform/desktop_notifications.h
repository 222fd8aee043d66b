#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QSystemTrayIcon;

// Desktop notifications: on Linux through the session's freedesktop notification service over
// D-Bus, on Windows (and wherever that service does not answer) as the tray icon's message. Never
// blocks: the bus is asked asynchronously, and a bus that fails to answer leads to the tray icon.
// Tests replace the whole mechanism with a backend of their own.
class DesktopNotifications : public QObject
{
    Q_OBJECT

public:
    // What a notification says; onClicked runs when the user clicks it.
    struct Notification
    {
        QString title{};
        QString body{};
        std::function<void()> onClicked{};
    };
    using Backend = std::function<void(const Notification &)>;

    // How long the notification service may take to answer before the tray icon is used.
    static constexpr int serviceAnswerMs = 5000;

    static DesktopNotifications *instance();
    // Replaces the platform's notifications until reset (an empty backend restores them).
    static void setBackend(Backend backend);

    void show(Notification notification);

private:
    friend class TestApplicationIcon;

    explicit DesktopNotifications(QObject *parent = nullptr);
    // The tray icon the notifications are shown by, made at the first one: the application icon
    // (QApplication::windowIcon(), set at start), with the application's name as its tooltip.
    QSystemTrayIcon *trayIcon();
    void showInTray(const Notification &notification);
    // Through the freedesktop service (Linux and the like).
    void showOnBus(Notification notification);

private slots:
    // The service's ActionInvoked signal: a notification of ours was clicked.
    void onActionInvoked(uint id, const QString &action);
    // Its NotificationClosed signal: the notification can no longer be clicked.
    void onNotificationClosed(uint id, uint reason);

private:
    bool _listening = false;
    QHash<uint, std::function<void()>> _clickActions;

    QPointer<QSystemTrayIcon> _tray;
    std::function<void()> _trayClick;
};
