#include "models/phone_session_model.h"
#include "my_app.h"
#include "platform/clipboard.h"
#include "platform/desktop_notifications.h"
#include "platform/window_manager.h"
#include "screens/home/code_arrival_alert.h"
#include "services/number_sessions.h"
#include "support/private_session_bus.h"
#include "support/sandbox_fixture.h"
#include "utils/storage_helper.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

// The freedesktop service on the session bus: Linux and the other free desktops (Windows notifies
// through the tray icon, and its Qt has no D-Bus).
#ifndef Q_OS_WIN
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QImage>
#endif

namespace {

// A window manager that records what it is asked.
class RecordingWindows : public WindowManager
{
public:
    // Names in the order of the calls. The click test compares the whole list, so a repeated or
    // reordered request fails it.
    QStringList calls;
    bool requestAttention() override
    {
        // Returning true reports the request as carried out.
        calls << QStringLiteral("attention");
        return true;
    }
    bool bringToFront() override
    {
        calls << QStringLiteral("front");
        return true;
    }
};

// A number whose SMS came with the code 482913, or (withCode false) without one.
std::shared_ptr<PhoneSession> arrivedSession(bool withCode)
{
    auto session = std::make_shared<PhoneSession>(
        PhoneInfo{QStringLiteral("13812345678"), QStringLiteral("44"), QStringLiteral("1")}, QStringLiteral("wx"),
        QStringLiteral("星聊"));
    if (withCode)
        session->updateCodeInfo(QStringLiteral("482913"), QStringLiteral("【星聊】482913"), 7);
    else
        session->updateCodeInfo(std::nullopt, QStringLiteral("【星聊】欢迎注册"), 7);
    return session;
}

#ifndef Q_OS_WIN
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

// The freedesktop notification service, as a test plays it on a bus of its own.
class FakeNotificationService : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Call
    {
        QString summary;
        QString body;
        QStringList actions;
        QString appName;
        // The "image-data" hint as the service reads it, and the type it came as.
        QImage icon;
        QString iconSignature;
    };
    QList<Call> calls;
    // What GetCapabilities answers; a service of the oldest kind does not know the method.
    QStringList capabilities;
    bool knowsCapabilities = true;
    int capabilityQuestions = 0;

public slots:
    QStringList GetCapabilities()
    {
        ++capabilityQuestions;
        if (!knowsCapabilities)
            sendErrorReply(QDBusError::UnknownMethod, QStringLiteral("No such method"));
        return capabilities;
    }

    uint Notify(const QString &appName, uint, const QString &, const QString &summary, const QString &body,
                const QStringList &actions, const QVariantMap &hints, int)
    {
        Call call{summary, body, actions, appName, {}, {}};
        if (const QVariant image = hints.value(QStringLiteral("image-data")); image.canConvert<QDBusArgument>()) {
            const auto argument = image.value<QDBusArgument>();
            call.iconSignature = argument.currentSignature();
            int width = 0, height = 0, stride = 0, bits = 0, channels = 0;
            bool alpha = false;
            QByteArray pixels;
            argument.beginStructure();
            argument >> width >> height >> stride >> alpha >> bits >> channels >> pixels;
            argument.endStructure();
            if (alpha && bits == 8 && channels == 4 && pixels.size() >= qsizetype(stride) * height)
                call.icon = QImage(reinterpret_cast<const uchar *>(pixels.constData()), width, height, stride,
                                   QImage::Format_RGBA8888)
                                .copy();
        }
        calls.append(call);
        return uint(40 + calls.size());
    }
};

// The fake service on a connection of its own, as another program on the bus. It leaves the bus at
// the end and waits until the client's connection has heard so: the next one is another program.
class ServiceOnTheBus
{
public:
    explicit ServiceOnTheBus(const QString &address)
        : _connection(QDBusConnection::connectToBus(address, QStringLiteral("fake-notifications")))
    {
        registered = _connection.isConnected() &&
                     _connection.registerObject(kPath, &fake, QDBusConnection::ExportAllSlots) &&
                     _connection.registerService(kService);
    }
    ~ServiceOnTheBus()
    {
        QDBusServiceWatcher watcher(kService, QDBusConnection::sessionBus(),
                                    QDBusServiceWatcher::WatchForUnregistration);
        bool gone = false;
        QObject::connect(&watcher, &QDBusServiceWatcher::serviceUnregistered, [&gone] { gone = true; });
        // A question on the same connection: the bus has taken the watcher's match by its answer.
        const bool wasThere = QDBusConnection::sessionBus().interface()->isServiceRegistered(kService);
        _connection.unregisterService(kService);
        _connection.unregisterObject(kPath);
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-notifications"));
        if (wasThere && !QTest::qWaitFor([&gone] { return gone; }, 5000))
            qWarning("The client's connection did not hear that the notification service left");
    }
    ServiceOnTheBus(const ServiceOnTheBus &) = delete;
    ServiceOnTheBus &operator=(const ServiceOnTheBus &) = delete;

    // The user picks an action (or clicks, "default") on the notification id.
    bool invoke(uint id, const QString &action)
    {
        QDBusMessage signal =
            QDBusMessage::createSignal(kPath, QStringLiteral("org.freedesktop.Notifications"),
                                       QStringLiteral("ActionInvoked"));
        signal << id << action;
        return _connection.send(signal);
    }

    FakeNotificationService fake;
    bool registered = false;

private:
    QDBusConnection _connection;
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
    void theCopyButtonCopiesWhatArrived_data();
    void theCopyButtonCopiesWhatArrived();
    void theSessionsNotificationServiceIsAsked();
    void theServiceIsAskedWhetherItDrawsButtons_data();
    void theServiceIsAskedWhetherItDrawsButtons();
    void theServicesButtons_data();
    void theServicesButtons();
    void theCopyReachesTheSystemClipboard();
    void withoutAServiceTheWindowIsNotHeldUp();

private:
    struct Copy
    {
        QString text;
        Clipboard::Kind kind;
        bool operator==(const Copy &) const = default;
    };

    std::unique_ptr<TemporarySettings> _settings;
    std::unique_ptr<RecordingWindows> _windows;
    WindowManager *_previousWindows = nullptr;
    QList<DesktopNotifications::Notification> _shown;
    QList<Copy> _copies;
    PrivateSessionBus _bus;
    // Stays empty when no bus could be started and on Windows. The D-Bus tests skip themselves on
    // that.
    QString _busAddress;
};

void TestCodeArrivalAlert::initTestCase()
{
    _settings = std::make_unique<TemporarySettings>();
    // As the client starts: the application's name and icon.
    MyApp::applyTheme(*qApp);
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
    _copies.clear();
    Clipboard::setBackend({.copy = [this](const QString &text, Clipboard::Kind kind) {
        _copies.append({text, kind});
        return std::optional<QString>();
    }});
}

void TestCodeArrivalAlert::cleanup()
{
    Clipboard::setBackend({});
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
    // The missing code changes the text of the notification, not whether the user is told.
    QTest::newRow("an SMS without a code") << "behind" << true << false << true << true;
    // The switch governs the notification alone; the window still asks for attention.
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
    // Both windows are shown, so activating the other one is what leaves the client behind.
    QApplication::setActiveWindow(window == QLatin1String("active") ? &client : &other);
    if (window == QLatin1String("minimised")) {
        // The client is made active first, so this row minimises the window the user was in and
        // does not merely repeat the "behind" row.
        QApplication::setActiveWindow(&client);
        client.showMinimized();
    }
    // Activation and minimising may reach the window later through the event loop. The state has
    // to settle before the signal goes out, because the expected result depends on it.
    QTRY_COMPARE(client.isActiveWindow() && !client.isMinimized(), window == QLatin1String("active"));

    NumberSessions numbers;
    // The third argument is the callback for showing the reception; nothing is clicked here, so it
    // is empty.
    CodeArrivalAlert alert(&numbers, &client, [] {});
    auto session = std::make_shared<PhoneSession>(
        PhoneInfo{QStringLiteral("13812345678"), QStringLiteral("44"), QStringLiteral("1")}, QStringLiteral("wx"),
        QStringLiteral("星聊"));
    session->updateCodeInfo(codeOnly ? std::optional<QString>(QStringLiteral("482913")) : std::nullopt,
                            QStringLiteral("【星聊】欢迎注册"), 7);
    // The signal is emitted directly, so no server or polling is needed. The checks below follow
    // without waiting, which requires the alert to react within the emit.
    emit numbers.codeArrived(session);

    QCOMPARE(_windows->calls.contains(QStringLiteral("attention")), attention);
    QCOMPARE(_shown.size(), notified ? 1 : 0);
    if (notified) {
        QVERIFY(_shown[0].title.contains(QStringLiteral("星聊")));
        QVERIFY(_shown[0].body.contains(QStringLiteral("13812345678")));
        // With a code the body has to carry the code, without one the text of the SMS.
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
    // Watches the request to show the arrived card, which has to come from the click and not from
    // the arrival.
    QSignalSpy shown(&numbers, &NumberSessions::arrivalShowRequested);
    emit numbers.codeArrived(session);
    QCOMPARE(_shown.size(), 1);
    QCOMPARE(shown.count(), 0);

    _shown[0].onClicked();
    // Exact list: attention from the arrival, then the window brought forward by the click.
    QCOMPARE(_windows->calls, (QStringList{QStringLiteral("attention"), QStringLiteral("front")}));
    QCOMPARE(receptionShown, 1);
    QCOMPARE(shown.count(), 1);

    // A click after the alert has gone (the home screen closed on signing out) does nothing.
    int goneShown = 0;
    auto gone = std::make_unique<CodeArrivalAlert>(&numbers, &client, [&goneShown] { ++goneShown; });
    // The first alert is still connected, so this emit reaches both: one notification from before
    // plus two makes three. The newer alert connected last, so the last entry is its own.
    emit numbers.codeArrived(session);
    QCOMPARE(_shown.size(), 3); // one from each alert
    gone.reset();
    _windows->calls.clear();
    // The copied callback outlives its alert, so it has to notice by itself that the alert is
    // gone.
    _shown.last().onClicked();
    QCOMPARE(goneShown, 0);
    QVERIFY(_windows->calls.isEmpty());
}

void TestCodeArrivalAlert::theCopyButtonCopiesWhatArrived_data()
{
    QTest::addColumn<bool>("withCode");
    QTest::addColumn<QString>("copied");
    QTest::newRow("a code") << true << QStringLiteral("482913");
    QTest::newRow("an SMS without a code") << false << QStringLiteral("【星聊】欢迎注册");
}

void TestCodeArrivalAlert::theCopyButtonCopiesWhatArrived()
{
    QFETCH(bool, withCode);
    QFETCH(QString, copied);
    QWidget client;
    QWidget other;
    client.show();
    other.show();
    QApplication::setActiveWindow(&other);
    QTRY_VERIFY(!client.isActiveWindow());

    NumberSessions numbers;
    int receptionShown = 0;
    CodeArrivalAlert alert(&numbers, &client, [&receptionShown] { ++receptionShown; });
    QSignalSpy shown(&numbers, &NumberSessions::arrivalShowRequested);
    emit numbers.codeArrived(arrivedSession(withCode));
    QCOMPARE(_shown.size(), 1);
    QCOMPARE(_shown[0].actionLabel, QStringLiteral("复制验证码"));
    QVERIFY(_shown[0].onAction);

    // Copied privately (clipboard managers leave it out); the window stays where it is.
    _shown[0].onAction();
    QCOMPARE(_copies, (QList<Copy>{{copied, Clipboard::Kind::Private}}));
    QCOMPARE(_windows->calls, QStringList{QStringLiteral("attention")});
    QCOMPARE(receptionShown, 0);
    QCOMPARE(shown.count(), 0);
    QVERIFY(!client.isActiveWindow());
}

void TestCodeArrivalAlert::theSessionsNotificationServiceIsAsked()
{
#ifdef Q_OS_WIN
    QSKIP("Windows notifies through the tray icon");
#else
    if (_busAddress.isEmpty())
        QSKIP("dbus-daemon is not installed");
    ServiceOnTheBus service(_busAddress);
    QVERIFY(service.registered);
    FakeNotificationService &fake = service.fake;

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
    // The bus delivers the two in order: once ours has been handled, the other one has been too.
    QVERIFY(service.invoke(7, QStringLiteral("default")));
    QVERIFY(service.invoke(41, QStringLiteral("default")));
    QTRY_COMPARE(clicks, 1);
#endif
}

void TestCodeArrivalAlert::theServiceIsAskedWhetherItDrawsButtons_data()
{
    QTest::addColumn<QStringList>("capabilities");
    QTest::addColumn<bool>("knowsCapabilities");
    QTest::addColumn<QStringList>("actions");
    const QStringList clickOnly{QStringLiteral("default"), QStringLiteral("查看")};
    QTest::newRow("a service that draws buttons")
        << QStringList{QStringLiteral("body"), QStringLiteral("actions")} << true
        << (clickOnly + QStringList{QStringLiteral("secondary"), QStringLiteral("复制验证码")});
    QTest::newRow("a service without buttons")
        << QStringList{QStringLiteral("body"), QStringLiteral("body-markup")} << true << clickOnly;
    QTest::newRow("a service that does not say") << QStringList{} << false << clickOnly;
}

void TestCodeArrivalAlert::theServiceIsAskedWhetherItDrawsButtons()
{
#ifdef Q_OS_WIN
    QSKIP("Windows notifies through the tray icon");
#else
    if (_busAddress.isEmpty())
        QSKIP("dbus-daemon is not installed");
    QFETCH(QStringList, capabilities);
    QFETCH(bool, knowsCapabilities);
    QFETCH(QStringList, actions);
    // Every row is another program: what the one before said does not hold for it.
    ServiceOnTheBus service(_busAddress);
    QVERIFY(service.registered);
    service.fake.capabilities = capabilities;
    service.fake.knowsCapabilities = knowsCapabilities;
    DesktopNotifications::setBackend({});

    QWidget client;
    QWidget other;
    client.show();
    other.show();
    QApplication::setActiveWindow(&other);
    QTRY_VERIFY(!client.isActiveWindow());
    NumberSessions numbers;
    CodeArrivalAlert alert(&numbers, &client, [] {});
    // Two codes before the service has answered, a third after: the service is asked once.
    emit numbers.codeArrived(arrivedSession(true));
    emit numbers.codeArrived(arrivedSession(true));
    QTRY_COMPARE(service.fake.calls.size(), 2);
    emit numbers.codeArrived(arrivedSession(true));
    QTRY_COMPARE(service.fake.calls.size(), 3);
    QCOMPARE(service.fake.capabilityQuestions, 1);

    const QImage icon = QApplication::windowIcon()
                            .pixmap(QSize(64, 64), 1.0)
                            .toImage()
                            .convertToFormat(QImage::Format_RGBA8888);
    for (const FakeNotificationService::Call &call : std::as_const(service.fake.calls)) {
        QCOMPARE(call.actions, actions);
        QCOMPARE(call.appName, QStringLiteral("Velmora 客户端"));
        // The application icon, as pixels: the client has no icon file to name.
        QCOMPARE(call.iconSignature, QStringLiteral("(iiibiiay)"));
        QCOMPARE(call.icon.size(), QSize(64, 64));
        QCOMPARE(call.icon, icon);
    }
#endif
}

void TestCodeArrivalAlert::theServicesButtons_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("withCode");
    QTest::addColumn<QString>("copied"); // nothing copied when empty
    QTest::newRow("复制验证码") << QStringLiteral("secondary") << true << QStringLiteral("482913");
    QTest::newRow("复制验证码 on an SMS without a code")
        << QStringLiteral("secondary") << false << QStringLiteral("【星聊】欢迎注册");
    QTest::newRow("the notification itself") << QStringLiteral("default") << true << QString();
}

void TestCodeArrivalAlert::theServicesButtons()
{
#ifdef Q_OS_WIN
    QSKIP("Windows notifies through the tray icon");
#else
    if (_busAddress.isEmpty())
        QSKIP("dbus-daemon is not installed");
    QFETCH(QString, action);
    QFETCH(bool, withCode);
    QFETCH(QString, copied);
    ServiceOnTheBus service(_busAddress);
    QVERIFY(service.registered);
    service.fake.capabilities = QStringList{QStringLiteral("actions")};
    DesktopNotifications::setBackend({});

    QWidget client;
    QWidget other;
    client.show();
    other.show();
    QApplication::setActiveWindow(&other);
    QTRY_VERIFY(!client.isActiveWindow());
    NumberSessions numbers;
    int receptionShown = 0;
    CodeArrivalAlert alert(&numbers, &client, [&receptionShown] { ++receptionShown; });
    QSignalSpy shown(&numbers, &NumberSessions::arrivalShowRequested);
    const auto session = arrivedSession(withCode);
    emit numbers.codeArrived(session);
    QTRY_COMPARE(service.fake.calls.size(), 1);

    QVERIFY(service.invoke(41, action));
    if (copied.isEmpty()) {
        // The window comes to the front on the card; nothing is copied.
        QTRY_COMPARE(receptionShown, 1);
        QCOMPARE(_windows->calls, (QStringList{QStringLiteral("attention"), QStringLiteral("front")}));
        QCOMPARE(shown.count(), 1);
        QVERIFY(_copies.isEmpty());
    } else {
        QTRY_COMPARE(_copies.size(), 1);
        QCOMPARE(_copies[0], (Copy{copied, Clipboard::Kind::Private}));
        QCOMPARE(_windows->calls, QStringList{QStringLiteral("attention")});
        QCOMPARE(receptionShown, 0);
        QCOMPARE(shown.count(), 0);
        QVERIFY(!client.isActiveWindow());
    }
#endif
}

void TestCodeArrivalAlert::theCopyReachesTheSystemClipboard()
{
#ifdef Q_OS_WIN
    QSKIP("Windows notifies through the tray icon");
#else
    if (_busAddress.isEmpty())
        QSKIP("dbus-daemon is not installed");
    ServiceOnTheBus service(_busAddress);
    QVERIFY(service.registered);
    service.fake.capabilities = QStringList{QStringLiteral("actions")};
    DesktopNotifications::setBackend({});
    Clipboard::setBackend({});
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));

    QWidget client;
    QWidget other;
    client.show();
    other.show();
    QApplication::setActiveWindow(&other);
    QTRY_VERIFY(!client.isActiveWindow());
    NumberSessions numbers;
    CodeArrivalAlert alert(&numbers, &client, [] {});
    emit numbers.codeArrived(arrivedSession(true));
    QTRY_COMPARE(service.fake.calls.size(), 1);

    QVERIFY(service.invoke(41, QStringLiteral("secondary")));
    QTRY_COMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("482913"));
    const QMimeData *held = QGuiApplication::clipboard()->mimeData();
    QVERIFY(held);
    QCOMPARE(held->data(QStringLiteral("x-kde-passwordManagerHint")), QByteArrayLiteral("secret"));
    QCOMPARE(_windows->calls, QStringList{QStringLiteral("attention")});
    QVERIFY(!client.isActiveWindow());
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
    // A zero timer fires once control is back in the event loop, so a tick shows that the failed
    // call does not block it.
    QTimer::singleShot(0, [&ticked] { ticked = true; });
    QTRY_VERIFY(ticked);
#endif
}

QTEST_MAIN(TestCodeArrivalAlert)
#include "tst_code_arrival_alert.moc"
