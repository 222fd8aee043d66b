#include "utils/storage_helper.h"

#include "utils/logger.h"

#include <QDateTime>
#include <QSet>
#include <QSettings>
#include <QTimer>

#include <qt6keychain/keychain.h>

#include <qcoro/qcorosignal.h>

#include <memory>
#include <stdexcept>

namespace {

const QString kTag = QStringLiteral("STORAGE");

struct StorageError : std::runtime_error
{
    explicit StorageError(const QString &text)
        : std::runtime_error(text.toStdString())
    {}
    QString text() const { return QString::fromStdString(what()); }
};

QString &preferencesName()
{
    static QString name = QStringLiteral("VelmoraClient");
    return name;
}

std::unique_ptr<QSettings> preferences()
{
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Velmora"),
                                       preferencesName());
}

void syncOrThrow(QSettings &settings)
{
    settings.sync();
    if (settings.status() != QSettings::NoError)
        throw StorageError(QStringLiteral("偏好设置写入失败 (%1)").arg(int(settings.status())));
}

// Credential-store jobs that gave up waiting but have not finished yet. They stay alive until their
// late answer arrives (the store's backend still refers to them) and are then deleted unread.
QSet<QKeychain::Job *> &abandonedJobs()
{
    static QSet<QKeychain::Job *> jobs;
    return jobs;
}

// While the keychain is held, credential-store jobs wait before they start; releasing it fires
// the timer that wakes them.
bool keychainHeld = false;

// Announces, from the event loop, that keychain work held back at start-up may go on.
class KeychainGate : public QObject
{
    Q_OBJECT

public:
    void open()
    {
        QMetaObject::invokeMethod(this, &KeychainGate::opened, Qt::QueuedConnection);
    }

signals:
    void opened();
};

KeychainGate *keychainReleased()
{
    static KeychainGate gate;
    return &gate;
}

std::chrono::milliseconds &keychainTimeoutSetting()
{
    static std::chrono::milliseconds timeout = StorageHelper::defaultKeychainTimeout;
    return timeout;
}

// Runs a credential-store job to its end. EntryNotFound counts as "nothing stored"; any other
// error (no Secret Service, locked store, refused access) is a failure of the operation, and so
// is a store that has not answered within the keychain time-out.
QCoro::Task<std::optional<QString>> runJob(QKeychain::Job *job)
{
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    while (keychainHeld)
        co_await qCoro(keychainReleased(), &KeychainGate::opened);
    // Start from the event loop so the wait below is connected before the job can finish.
    QTimer::singleShot(0, job, &QKeychain::Job::start);
    const auto finished = co_await qCoro(job, &QKeychain::Job::finished, keychainTimeoutSetting());
    if (!finished) {
        abandonedJobs().insert(job);
        QObject::connect(job, &QKeychain::Job::finished, job, [job] {
            abandonedJobs().remove(job);
            job->deleteLater();
        });
        throw StorageError(QStringLiteral("凭据存储未响应 (%1 ms)").arg(keychainTimeoutSetting().count()));
    }
    job->deleteLater();
    switch (job->error()) {
    case QKeychain::NoError:
        if (auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(job))
            co_return read->textData();
        co_return QString();
    case QKeychain::EntryNotFound:
        co_return std::nullopt;
    default:
        throw StorageError(job->errorString());
    }
}

QCoro::Task<std::optional<QString>> readSecret(QString key)
{
    auto *job = new QKeychain::ReadPasswordJob(StorageHelper::keychainService());
    job->setKey(key);
    co_return co_await runJob(job);
}

QCoro::Task<> writeSecret(QString key, QString value)
{
    auto *job = new QKeychain::WritePasswordJob(StorageHelper::keychainService());
    job->setKey(key);
    job->setTextData(value);
    co_await runJob(job);
}

QCoro::Task<> deleteSecret(QString key)
{
    auto *job = new QKeychain::DeletePasswordJob(StorageHelper::keychainService());
    job->setKey(key);
    co_await runJob(job);
}

QString failureText(const std::exception &e)
{
    return QString::fromStdString(e.what());
}

} // namespace

namespace {
int tokenWrites = 0;

QString &serviceName()
{
    static QString name = QStringLiteral("Velmora");
    return name;
}
} // namespace

QString StorageHelper::keychainService()
{
    return serviceName();
}

void StorageHelper::setKeychainService(const QString &service)
{
    serviceName() = service;
}

QString StorageHelper::preferencesApplication()
{
    return preferencesName();
}

void StorageHelper::setPreferencesApplication(const QString &application)
{
    preferencesName() = application;
}

void StorageHelper::setKeychainTimeout(std::chrono::milliseconds timeout)
{
    keychainTimeoutSetting() = timeout;
}

void StorageHelper::holdKeychain()
{
    keychainHeld = true;
}

void StorageHelper::releaseKeychain()
{
    if (!keychainHeld)
        return;
    keychainHeld = false;
    keychainReleased()->open();
}

int StorageHelper::tokenWriteCount()
{
    return tokenWrites;
}

QCoro::Task<> StorageHelper::saveToken(QString token)
{
    ++tokenWrites;
    try {
        co_await writeSecret(tokenKey, token);
        AppLogger::info(QStringLiteral("Token已保存"), kTag);
    } catch (const std::exception &e) {
        AppLogger::error(QStringLiteral("保存Token失败"), failureText(e), kTag);
    }
}

QCoro::Task<std::optional<QString>> StorageHelper::getToken()
{
    try {
        std::optional<QString> token = co_await readSecret(tokenKey);
        AppLogger::debug(QStringLiteral("读取Token: ") + (token ? QStringLiteral("已找到") : QStringLiteral("未找到")),
                         kTag);
        co_return token;
    } catch (const std::exception &e) {
        AppLogger::error(QStringLiteral("读取Token失败"), failureText(e), kTag);
        co_return std::nullopt;
    }
}

QCoro::Task<> StorageHelper::clearToken()
{
    try {
        co_await deleteSecret(tokenKey);
        auto settings = preferences();
        settings->remove(tokenExpireKey);
        syncOrThrow(*settings);
        AppLogger::info(QStringLiteral("Token已清除"), kTag);
    } catch (const std::exception &e) {
        AppLogger::error(QStringLiteral("清除Token失败"), failureText(e), kTag);
    }
}

QCoro::Task<bool> StorageHelper::isTokenExpired()
{
    try {
        auto settings = preferences();
        const QVariant stored = settings->value(tokenExpireKey);
        bool expired = true;
        if (stored.isValid()) {
            // A text without zone designator is read as local time.
            const QDateTime moment = QDateTime::fromString(stored.toString(), Qt::ISODateWithMs);
            expired = !moment.isValid() || QDateTime::currentDateTime() > moment;
        }
        AppLogger::debug(
            QStringLiteral("Token过期检查: ") + (expired ? QStringLiteral("已过期") : QStringLiteral("有效")), kTag);
        co_return expired;
    } catch (const std::exception &e) {
        AppLogger::error(QStringLiteral("检查Token过期失败"), failureText(e), kTag);
        co_return true;
    }
}

QCoro::Task<> StorageHelper::saveLoginInfo(QString account, QString password, bool rememberMe)
{
    try {
        if (rememberMe) {
            // The password first: the flag and the account are recorded only once it is stored,
            // so a failed write leaves the earlier remembered login as it was.
            co_await writeSecret(savedPasswordKey, password);
            auto settings = preferences();
            settings->setValue(rememberMeKey, true);
            settings->setValue(savedAccountKey, account);
            settings->remove(passwordDeletePendingKey);
            syncOrThrow(*settings);
            AppLogger::info(QStringLiteral("已保存登录信息: 账户=") + account, kTag);
        } else {
            // Forget the flag and the account at once; the password's removal stays pending
            // until the store confirms it (a later sign-in tries again).
            {
                auto settings = preferences();
                settings->setValue(rememberMeKey, false);
                settings->remove(savedAccountKey);
                settings->setValue(passwordDeletePendingKey, true);
                syncOrThrow(*settings);
            }
            co_await deleteSecret(savedPasswordKey);
            auto settings = preferences();
            settings->remove(passwordDeletePendingKey);
            syncOrThrow(*settings);
            AppLogger::info(QStringLiteral("已清除保存的登录信息"), kTag);
        }
    } catch (const std::exception &e) {
        AppLogger::error(QStringLiteral("保存登录信息失败"), failureText(e), kTag);
    }
}

bool StorageHelper::isPasswordDeletePending()
{
    return preferences()->value(passwordDeletePendingKey, false).toBool();
}

bool StorageHelper::codeNotificationsEnabled()
{
    return preferences()->value(codeNotificationsKey, true).toBool();
}

void StorageHelper::setCodeNotificationsEnabled(bool enabled)
{
    preferences()->setValue(codeNotificationsKey, enabled);
}

bool StorageHelper::codeAutoCopyEnabled()
{
    return preferences()->value(codeAutoCopyKey, false).toBool();
}

void StorageHelper::setCodeAutoCopyEnabled(bool enabled)
{
    preferences()->setValue(codeAutoCopyKey, enabled);
}

QCoro::Task<SavedLoginInfo> StorageHelper::getSavedLoginInfo()
{
    try {
        SavedLoginInfo info;
        {
            auto settings = preferences();
            info.rememberMe = settings->value(rememberMeKey, false).toBool();
            info.account = settings->value(savedAccountKey, QString()).toString();
        }
        info.password = (co_await readSecret(savedPasswordKey)).value_or(QString());
        AppLogger::info(QStringLiteral("读取保存的登录信息: 记住我=%1, 账户=%2")
                            .arg(info.rememberMe ? QStringLiteral("true") : QStringLiteral("false"),
                                 info.account.isEmpty() ? QStringLiteral("无") : info.account),
                        kTag);
        co_return info;
    } catch (const std::exception &e) {
        AppLogger::error(QStringLiteral("读取登录信息失败"), failureText(e), kTag);
        co_return SavedLoginInfo{};
    }
}

#include "storage_helper.moc"
