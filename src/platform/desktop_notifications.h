#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QDBusServiceWatcher;
class QSystemTrayIcon;

// Desktop notifications: on Linux through the session's freedesktop notification service over
// D-Bus, on Windows (and wherever that service does not answer) as the tray icon's message. Never
// blocks: the bus is asked asynchronously, and a bus that fails to answer leads to the tray icon.
// On the bus a notification names the application (its display name) and shows its icon (the
// window icon, sent as the "image-data" hint: the client carries no icon file). Tests replace the
// whole mechanism with a backend of their own.
class DesktopNotifications : public QObject
{
    Q_OBJECT

public:
    // What a notification says; onClicked runs when the user clicks it. A second action (both an
    // actionLabel and onAction) is a button of its own where the service draws buttons (it lists
    // "actions" among its capabilities), under the key "secondary"; the tray icon's message has no
    // buttons, and its click runs onAction and then onClicked.
    struct Notification
    {
        QString title{};
        QString body{};
        std::function<void()> onClicked{};
        QString actionLabel{};
        std::function<void()> onAction{};

        bool hasAction() const { return !actionLabel.isEmpty() && onAction; }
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
    // Through the freedesktop service (Linux and the like): once the service has said whether it
    // draws buttons (asked at the first notification and kept while the same program owns the
    // service's name), the notification is sent.
    void showOnBus(Notification notification);
    void askCapabilities();
    void notifyOnBus(Notification notification);

private slots:
    // The service's ActionInvoked signal: a notification of ours was clicked ("default") or its
    // second button pressed ("secondary").
    void onActionInvoked(uint id, const QString &action);
    // Its NotificationClosed signal: the notification can no longer be clicked.
    void onNotificationClosed(uint id, uint reason);
    // Another program took the service's name (or none has it now): its capabilities are asked anew.
    void onServiceOwnerChanged(const QString &service, const QString &oldOwner, const QString &newOwner);

private:
    struct Actions
    {
        std::function<void()> onClicked;
        std::function<void()> onAction;
    };

    bool _listening = false;
    QHash<uint, Actions> _actions;

    // Whether the service draws buttons, as the program named by _capabilitiesOwner (its unique
    // name on the bus) answered; the notifications shown while the question is open wait for it.
    std::optional<bool> _serviceShowsActions;
    QString _capabilitiesOwner;
    bool _askingCapabilities = false;
    QList<Notification> _waitingForCapabilities;
    QDBusServiceWatcher *_serviceWatcher = nullptr;

    QPointer<QSystemTrayIcon> _tray;
    std::function<void()> _trayClick;
};
