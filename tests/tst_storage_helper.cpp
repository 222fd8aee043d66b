/*
 * Runs StorageHelper and UserManager::initialize() against a credential store, under a service
 * name of its own and with temporary settings. A process works in one of two modes: with
 * VELMORA_EXPECT_NO_KEYRING set, only the failure test does its work; otherwise that test is the
 * one skipped. Before a test that needs the store, init() empties both the store and the settings,
 * so tests do not depend on each other's entries. The tests drive the coroutines to their end with
 * QCoro::waitFor, then check the returned values, the entries left in the preferences and the
 * captured log lines.
 */
#include "support/log_capture.h"
#include "support/sandbox_fixture.h"
#include "support/stored_settings.h"
#include "utils/storage_helper.h"
#include "utils/user_manager.h"

#include <QDateTime>
#include <QDirIterator>
#include <QSettings>
#include <QTest>

#include <qcoro/qcorotask.h>

class TestStorageHelper : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase() once and init() before every test and every data row. A slot
    // ending in _data supplies the rows for the test of the same name.
    void initTestCase();
    void init();

    void nothingStored();
    void tokenRoundTrip();
    void initializeHonoursExpiry_data();
    void initializeHonoursExpiry();
    void rememberedLoginOnAndOff();
    void secretsNeverReachPreferencesOrLogs();
    void pendingPasswordRemovalIsRetried_data();
    void pendingPasswordRemovalIsRetried();

    void withoutKeyringEveryOperationFailsNeutrally();

private:
    // Set once for the whole run. init() uses it both to choose the tests and to decide whether
    // the store may be touched.
    bool _noKeyring = false;
    std::unique_ptr<TemporarySettings> _settings;
};

void TestStorageHelper::initTestCase()
{
    // The variable's presence is what counts, not its value: setting it to 0 still selects the
    // mode without a keyring.
    _noKeyring = qEnvironmentVariableIsSet("VELMORA_EXPECT_NO_KEYRING");
    _settings = std::make_unique<TemporarySettings>();
    StorageHelper::setKeychainService(QStringLiteral("Velmora-test-storage"));
}

void TestStorageHelper::init()
{
    // A QSKIP in init() returns from it at once and keeps the test body from running, so the
    // cleaning below is not reached for a skipped test. The name compared here must match the
    // slot's name exactly, so renaming the test means changing both strings.
    if (_noKeyring) {
        if (QLatin1String(QTest::currentTestFunction()) != QLatin1String("withoutKeyringEveryOperationFailsNeutrally"))
            QSKIP("needs the Secret Service");
    } else if (QLatin1String(QTest::currentTestFunction()) ==
               QLatin1String("withoutKeyringEveryOperationFailsNeutrally")) {
        QSKIP("runs without a Secret Service only");
    }
    _settings->clear();
    UserManager::currentToken.reset();
    if (!_noKeyring) {
        // Clearing the settings does not reach the credential store, so the token and password of
        // an earlier test are removed through StorageHelper itself.
        QCoro::waitFor(StorageHelper::clearToken());
        QCoro::waitFor(StorageHelper::saveLoginInfo(QString(), QString(), false));
        // Saving with remember-me off leaves a flag entry of false in the preferences, as
        // rememberedLoginOnAndOff() shows. A second clearing is needed for a test to start with no
        // entries.
        _settings->clear();
    }
}

void TestStorageHelper::nothingStored()
{
    LogCapture log;
    QCoro::waitFor(UserManager::initialize());
    QVERIFY(!UserManager::currentToken);
    QVERIFY(log.contains(QStringLiteral("[USER_MANAGER] 未发现本地Token")));

    const SavedLoginInfo info = QCoro::waitFor(StorageHelper::getSavedLoginInfo());
    QCOMPARE(info.rememberMe, false);
    QCOMPARE(info.account, QString());
    QCOMPARE(info.password, QString());
    QVERIFY(log.contains(QStringLiteral("[STORAGE] 读取保存的登录信息: 记住我=false, 账户=无")));
}

void TestStorageHelper::tokenRoundTrip()
{
    LogCapture log;
    QCoro::waitFor(StorageHelper::saveToken(QStringLiteral("tok-123")));
    QCOMPARE(QCoro::waitFor(StorageHelper::getToken()), std::optional<QString>(QStringLiteral("tok-123")));
    QVERIFY(log.contains(QStringLiteral("[STORAGE] Token已保存")));
    QVERIFY(log.contains(QStringLiteral("[STORAGE] 读取Token: 已找到")));

    // The log capture runs through the whole test, so it has to hold the lines for the found token
    // as well as those for the missing one.
    QCoro::waitFor(StorageHelper::clearToken());
    QCOMPARE(QCoro::waitFor(StorageHelper::getToken()), std::nullopt);
    QVERIFY(log.contains(QStringLiteral("[STORAGE] Token已清除")));
    QVERIFY(log.contains(QStringLiteral("[STORAGE] 读取Token: 未找到")));
}

void TestStorageHelper::initializeHonoursExpiry_data()
{
    // A QVariant column lets a row say that no entry is to be written, by holding an invalid
    // value, and lets another row hold text that is no date.
    QTest::addColumn<QVariant>("expiry");
    QTest::addColumn<bool>("kept");
    // Taken once, when the rows are built. The margins of a minute back and an hour ahead leave
    // room for the time the tests themselves take.
    const QDateTime now = QDateTime::currentDateTime();
    QTest::newRow("no expiry entry") << QVariant() << false;
    QTest::newRow("not a date-time") << QVariant(QStringLiteral("morgen")) << false;
    QTest::newRow("past") << QVariant(now.addSecs(-60).toString(Qt::ISODate)) << false;
    // This format has no zone suffix, so the text must be read back as local time.
    QTest::newRow("future, local time") << QVariant(now.addSecs(3600).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")))
                                        << true;
    // This text ends in Z. At 12:00 in a zone two hours ahead of UTC it says 11:00Z, which is
    // 13:00 local time and still valid; a reader that dropped the Z would take it as an hour past.
    QTest::newRow("future, UTC") << QVariant(now.toUTC().addSecs(3600).toString(Qt::ISODateWithMs)) << true;
}

void TestStorageHelper::initializeHonoursExpiry()
{
    QFETCH(QVariant, expiry);
    QFETCH(bool, kept);
    QCoro::waitFor(StorageHelper::saveToken(QStringLiteral("stored-token")));
    // The first row writes nothing here, so initialize() meets a stored token without an expiry
    // from this test and has to treat it as expired.
    if (expiry.isValid())
        StoredSettings::preferences().setValue(StorageHelper::tokenExpireKey, expiry);

    LogCapture log;
    QCoro::waitFor(UserManager::initialize());
    if (kept) {
        QCOMPARE(UserManager::currentToken, std::optional<QString>(QStringLiteral("stored-token")));
        QVERIFY(log.contains(QStringLiteral("[USER_MANAGER] ✅ 发现有效Token，用户已登录")));
        QVERIFY(log.contains(QStringLiteral("[STORAGE] Token过期检查: 有效")));
    } else {
        // Expiry has to clear three places: the token in memory, the one in the credential store
        // and the expiry entry in the preferences.
        QVERIFY(!UserManager::currentToken);
        QVERIFY(log.contains(QStringLiteral("[USER_MANAGER] Token已过期，已清除本地Token")));
        QCOMPARE(QCoro::waitFor(StorageHelper::getToken()), std::nullopt);
        QVERIFY(!StoredSettings::preferences().contains(StorageHelper::tokenExpireKey));
    }
}

void TestStorageHelper::rememberedLoginOnAndOff()
{
    LogCapture log;
    QCoro::waitFor(StorageHelper::saveLoginInfo(QStringLiteral("alice"), QStringLiteral("s3cret!"), true));
    SavedLoginInfo info = QCoro::waitFor(StorageHelper::getSavedLoginInfo());
    QCOMPARE(info.rememberMe, true);
    QCOMPARE(info.account, QStringLiteral("alice"));
    QCOMPARE(info.password, QStringLiteral("s3cret!"));
    QVERIFY(log.contains(QStringLiteral("[STORAGE] 已保存登录信息: 账户=alice")));
    QVERIFY(log.contains(QStringLiteral("[STORAGE] 读取保存的登录信息: 记住我=true, 账户=alice")));

    QCoro::waitFor(StorageHelper::saveLoginInfo(QStringLiteral("alice"), QStringLiteral("s3cret!"), false));
    info = QCoro::waitFor(StorageHelper::getSavedLoginInfo());
    QCOMPARE(info.rememberMe, false);
    QCOMPARE(info.account, QString());
    QCOMPARE(info.password, QString());
    QVERIFY(log.contains(QStringLiteral("[STORAGE] 已清除保存的登录信息")));
    // The flag entry stays, now false.
    QVERIFY(StoredSettings::preferences().contains(StorageHelper::rememberMeKey));
    QCOMPARE(StoredSettings::preferences().value(StorageHelper::rememberMeKey).toBool(), false);
}

void TestStorageHelper::secretsNeverReachPreferencesOrLogs()
{
    LogCapture log;
    QCoro::waitFor(StorageHelper::saveToken(QStringLiteral("tok-SECRET-42")));
    QCoro::waitFor(StorageHelper::saveLoginInfo(QStringLiteral("bob"), QStringLiteral("pw-SECRET-42"), true));
    QCoro::waitFor(StorageHelper::getToken());
    QCoro::waitFor(StorageHelper::getSavedLoginInfo());
    // The account name serves as a control: finding it shows that the saved text really was
    // collected, so the search for SECRET cannot pass merely on empty files. Token and password
    // share that word, so one search covers both.
    const QString files = _settings->storedText();
    QVERIFY(files.contains(QStringLiteral("bob")));
    QVERIFY(!files.contains(QStringLiteral("SECRET")));
    QVERIFY(!log.lines().join(QLatin1Char('\n')).contains(QStringLiteral("SECRET")));
}

void TestStorageHelper::pendingPasswordRemovalIsRetried_data()
{
    QTest::addColumn<bool>("rememberMe");
    QTest::newRow("next sign-in without remember-me") << false;
    QTest::newRow("next sign-in with remember-me") << true;
}

void TestStorageHelper::pendingPasswordRemovalIsRetried()
{
    QFETCH(bool, rememberMe);
    // What a refused removal leaves behind: the flag and account forgotten, the password still
    // in the store and the removal marked as owed.
    QCoro::waitFor(StorageHelper::saveLoginInfo(QStringLiteral("erin"), QStringLiteral("old-pass"), true));
    {
        // The inner block destroys the QSettings object, which writes out its changes, before
        // StorageHelper looks at the preferences.
        QSettings settings = StoredSettings::preferences();
        settings.setValue(StorageHelper::rememberMeKey, false);
        settings.remove(StorageHelper::savedAccountKey);
        settings.setValue(StorageHelper::passwordDeletePendingKey, true);
    }
    QVERIFY(StorageHelper::isPasswordDeletePending());

    QCoro::waitFor(StorageHelper::saveLoginInfo(QStringLiteral("erin"), QStringLiteral("new-pass"), rememberMe));
    QVERIFY(!StorageHelper::isPasswordDeletePending());
    const SavedLoginInfo info = QCoro::waitFor(StorageHelper::getSavedLoginInfo());
    QCOMPARE(info.rememberMe, rememberMe);
    // In both rows the old password must be gone: replaced by the new one with remember-me on, no
    // longer offered with it off.
    QCOMPARE(info.password, rememberMe ? QStringLiteral("new-pass") : QString());
}

void TestStorageHelper::withoutKeyringEveryOperationFailsNeutrally()
{
    LogCapture log;
    QCoro::waitFor(StorageHelper::saveToken(QStringLiteral("tok-SECRET-1")));
    QCOMPARE(QCoro::waitFor(StorageHelper::getToken()), std::nullopt);
    QCoro::waitFor(StorageHelper::saveLoginInfo(QStringLiteral("carol"), QStringLiteral("pw-SECRET-1"), true));
    const SavedLoginInfo info = QCoro::waitFor(StorageHelper::getSavedLoginInfo());
    QCOMPARE(info.rememberMe, false);
    QCOMPARE(info.password, QString());
    // The password is written first: its failure leaves no account or flag behind.
    QVERIFY(!StoredSettings::preferences().contains(StorageHelper::savedAccountKey));
    QVERIFY(!StoredSettings::preferences().contains(StorageHelper::rememberMeKey));

    // One line for each failed call above, so a silent failure and a repeated report would both be
    // noticed.
    QCOMPARE(log.startingWith(QStringLiteral("[STORAGE] 保存Token失败: ")).size(), 1);
    QCOMPARE(log.startingWith(QStringLiteral("[STORAGE] 读取Token失败: ")).size(), 1);
    QCOMPARE(log.startingWith(QStringLiteral("[STORAGE] 保存登录信息失败: ")).size(), 1);
    QCOMPARE(log.startingWith(QStringLiteral("[STORAGE] 读取登录信息失败: ")).size(), 1);
    // No clear-text fallback anywhere.
    QVERIFY(!_settings->storedText().contains(QStringLiteral("SECRET")));

    // This comes after the counts because initialize() reads the token too and would add a second
    // read failure to the log.
    QCoro::waitFor(UserManager::initialize());
    QVERIFY(!UserManager::currentToken);
}

// No widgets are used, so a QCoreApplication is enough and the test needs no display.
QTEST_GUILESS_MAIN(TestStorageHelper)
#include "tst_storage_helper.moc"
