#include "models/phone_session_model.h"
#include "platform/desktop_notifications.h"
#include "platform/window_manager.h"
#include "screens/home/code_arrival_alert.h"
#include "services/number_sessions.h"
#include "support/private_session_bus.h"
#include "support/sandbox_fixture.h"
#include "utils/storage_helper.h"

#include <QApplication>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

// The freedesktop service on the session bus: Linux and the other free desktops (Windows notifies
// through the tray icon, and its Qt has no D-Bus).
#ifndef Q_OS_WIN
#include <QDBusConnection>
#include <QDBusMessage>
#endif

namespace {

// A window manager that records what it is asked.
class RecordingWindows : public WindowManager
{
public:
    QStringList calls;
    bool requestAttention() override
    {
        calls << QStringLiteral("attention");
        return true;
    }
    bool bringToFront() override
    {
        calls << QStringLiteral("front");
        return true;
    }
};

#ifndef Q_OS_WIN
// The freedesktop notification service, as a test plays it on a bus of its own.
class FakeNotificationService : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Call
    {
        QString summary;
        QString body;
        QStringList actions;
    };
    QList<Call> calls;

public slots:
    uint Notify(const QString &, uint, const QString &, const QString &summary, const QString &body,
                const QStringList &actions, const QVariantMap &, int)
    {
        calls.append({summary, body, actions});
        return uint(40 + calls.size());
    }
};
#endif

} // namespace

// A code that arrives while the user looks elsewhere: attention, a notification, a way back.
class TestCodeArrivalAlert : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void whenTheUserLooksElsewhere_data();
    void whenTheUserLooksElsewhere();
    void clickingTheNotificationBringsTheCardForward();
    void theSessionsNotificationServiceIsAsked();
    void withoutAServiceTheWindowIsNotHeldUp();

private:
    std::unique_ptr<TemporarySettings> _settings;
    std::unique_ptr<RecordingWindows> _windows;
    WindowManager *_previousWindows = nullptr;
    QList<DesktopNotifications::Notification> _shown;
    PrivateSessionBus _bus;
    QString _busAddress;
};

void TestCodeArrivalAlert::initTestCase()
{
    _settings = std::make_unique<TemporarySettings>();
#ifndef Q_OS_WIN
    // A session bus of the test's own, before anything in the process asks for one.
    if (_bus.start())
        _busAddress = _bus.address();
#endif
}

void TestCodeArrivalAlert::init()
{
    _settings->clear();
    _windows = std::make_unique<RecordingWindows>();
    _previousWindows = WindowManager::setInstance(_windows.get());
    _shown.clear();
    DesktopNotifications::setBackend([this](const DesktopNotifications::Notification &n) { _shown << n; });
}

void TestCodeArrivalAlert::cleanup()
{
    DesktopNotifications::setBackend({});
    WindowManager::setInstance(_previousWindows);
    _windows.reset();
}

void TestCodeArrivalAlert::whenTheUserLooksElsewhere_data()
{
    QTest::addColumn<QString>("window"); // "active", "behind", "minimised"
    QTest::addColumn<bool>("notificationsOn");
    QTest::addColumn<bool>("codeOnly"); // an SMS without a code otherwise
    QTest::addColumn<bool>("attention");
    QTest::addColumn<bool>("notified");
    QTest::newRow("behind another window") << "behind" << true << true << true << true;
    QTest::newRow("minimised") << "minimised" << true << true << true << true;
    QTest::newRow("an SMS without a code") << "behind" << true << false << true << true;
    QTest::newRow("notifications turned off") << "behind" << false << true << true << false;
    QTest::newRow("the window in front") << "active" << true << true << false << false;
}

void TestCodeArrivalAlert::whenTheUserLooksElsewhere()
{
    QFETCH(QString, window);
    QFETCH(bool, notificationsOn);
    QFETCH(bool, codeOnly);
    QFETCH(bool, attention);
    QFETCH(bool, notified);
    StorageHelper::setCodeNotificationsEnabled(notificationsOn);

    QWidget client;
    client.resize(400, 300);
    QWidget other;
    other.resize(200, 200);
    client.show();
    other.show();
    QApplication::setActiveWindow(window == QLatin1String("active") ? &client : &other);
    if (window == QLatin1String("minimised")) {
        QApplication::setActiveWindow(&client);
        client.showMinimized();
    }
    QTRY_COMPARE(client.isActiveWindow() && !client.isMinimized(), window == QLatin1String("active"));

    NumberSessions numbers;
    CodeArrivalAlert alert(&numbers, &client, [] {});
    auto session = std::make_shared<PhoneSession>(
        PhoneInfo{QStringLiteral("13812345678"), QStringLiteral("44"), QStringLiteral("1")}, QStringLiteral("wx"),
        QStringLiteral("星聊"));
    session->updateCodeInfo(codeOnly ? std::optional<QString>(QStringLiteral("482913")) : std::nullopt,
                            QStringLiteral("【星聊】欢迎注册"), 7);
    emit numbers.codeArrived(session);

    QCOMPARE(_windows->calls.contains(QStringLiteral("attention")), attention);
    QCOMPARE(_shown.size(), notified ? 1 : 0);
    if (notified) {
        QVERIFY(_shown[0].title.contains(QStringLiteral("星聊")));
        QVERIFY(_shown[0].body.contains(QStringLiteral("13812345678")));
        QVERIFY(_shown[0].body.contains(codeOnly ? QStringLiteral("482913") : QStringLiteral("【星聊】欢迎注册")));
    }
}

void TestCodeArrivalAlert::clickingTheNotificationBringsTheCardForward()
{
    QWidget client;
    QWidget other;
    client.show();
    other.show();
    QApplication::setActiveWindow(&other);
    QTRY_VERIFY(!client.isActiveWindow());

    NumberSessions numbers;
    int receptionShown = 0;
    CodeArrivalAlert alert(&numbers, &client, [&receptionShown] { ++receptionShown; });
    auto session = std::make_shared<PhoneSession>(
        PhoneInfo{QStringLiteral("13812345678"), QStringLiteral("44"), QStringLiteral("1")}, QStringLiteral("wx"),
        QStringLiteral("星聊"));
    session->updateCodeInfo(QStringLiteral("482913"), QStringLiteral("【星聊】482913"), 7);
    QSignalSpy shown(&numbers, &NumberSessions::arrivalShowRequested);
    emit numbers.codeArrived(session);
    QCOMPARE(_shown.size(), 1);
    QCOMPARE(shown.count(), 0);

    _shown[0].onClicked();
    QCOMPARE(_windows->calls, (QStringList{QStringLiteral("attention"), QStringLiteral("front")}));
    QCOMPARE(receptionShown, 1);
    QCOMPARE(shown.count(), 1);

    // A click after the alert has gone (the home screen closed on signing out) does nothing.
    int goneShown = 0;
    auto gone = std::make_unique<CodeArrivalAlert>(&numbers, &client, [&goneShown] { ++goneShown; });
    emit numbers.codeArrived(session);
    QCOMPARE(_shown.size(), 3); // one from each alert
    gone.reset();
    _windows->calls.clear();
    _shown.last().onClicked();
    QCOMPARE(goneShown, 0);
    QVERIFY(_windows->calls.isEmpty());
}

void TestCodeArrivalAlert::theSessionsNotificationServiceIsAsked()
{
#ifdef Q_OS_WIN
    QSKIP("Windows notifies through the tray icon");
#else
    if (_busAddress.isEmpty())
        QSKIP("dbus-daemon is not installed");
    // The service on a connection of its own, as another program on the bus.
    QDBusConnection service = QDBusConnection::connectToBus(_busAddress, QStringLiteral("fake-notifications"));
    QVERIFY(service.isConnected());
    FakeNotificationService fake;
    QVERIFY(service.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &fake,
                                   QDBusConnection::ExportAllSlots));
    QVERIFY(service.registerService(QStringLiteral("org.freedesktop.Notifications")));
    const auto unregister = qScopeGuard([&service] {
        service.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
        service.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-notifications"));
    });

    DesktopNotifications::setBackend({});
    int clicks = 0;
    DesktopNotifications::instance()->show({.title = QStringLiteral("收到验证码 - 星聊"),
                                            .body = QStringLiteral("号码: 13812345678\n验证码: <b>482913</b>"),
                                            .onClicked = [&clicks] { ++clicks; }});
    QTRY_COMPARE(fake.calls.size(), 1);
    QCOMPARE(fake.calls[0].summary, QStringLiteral("收到验证码 - 星聊"));
    // The body is escaped: a service that reads markup shows the characters.
    QCOMPARE(fake.calls[0].body, QStringLiteral("号码: 13812345678\n验证码: &lt;b&gt;482913&lt;/b&gt;"));
    QVERIFY(fake.calls[0].actions.contains(QStringLiteral("default")));

    // The service's click on another notification does nothing; on ours, runs the click.
    const auto click = [&service](uint id) {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                         QStringLiteral("org.freedesktop.Notifications"),
                                                         QStringLiteral("ActionInvoked"));
        signal << id << QStringLiteral("default");
        return service.send(signal);
    };
    // The bus delivers the two in order: once ours has been handled, the other one has been too.
    QVERIFY(click(7));
    QVERIFY(click(41));
    QTRY_COMPARE(clicks, 1);
#endif
}

void TestCodeArrivalAlert::withoutAServiceTheWindowIsNotHeldUp()
{
#ifdef Q_OS_WIN
    QSKIP("Windows notifies through the tray icon");
#else
    if (_busAddress.isEmpty())
        QSKIP("dbus-daemon is not installed");
    // Nobody owns the service's name: the call fails and the tray (absent here) is tried; show()
    // itself returns at once and the event loop goes on.
    DesktopNotifications::setBackend({});
    DesktopNotifications::instance()->show({.title = QStringLiteral("收到验证码"), .body = QStringLiteral("x")});
    bool ticked = false;
    QTimer::singleShot(0, [&ticked] { ticked = true; });
    QTRY_VERIFY(ticked);
#endif
}

QTEST_MAIN(TestCodeArrivalAlert)
#include "tst_code_arrival_alert.moc"
