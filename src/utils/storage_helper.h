#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// The remembered login handed between storage and the login screen.
struct SavedLoginInfo
{
    bool rememberMe = false;
    QString account;
    QString password;
};

// The few values that outlive a run. The token and the saved password live in the operating
// system's credential store; the other entries are per-user preferences. No operation throws:
// failures are logged and answered with the neutral result.
class StorageHelper
{
public:
    static inline const QString tokenKey = QStringLiteral("kolvi_user_token");
    static inline const QString tokenExpireKey = QStringLiteral("kolvi_token_expire");
    static inline const QString rememberMeKey = QStringLiteral("kolvi_remember_me");
    static inline const QString savedAccountKey = QStringLiteral("kolvi_saved_account");
    static inline const QString savedPasswordKey = QStringLiteral("kolvi_saved_password");

    static QCoro::Task<> saveToken(QString token);
    static QCoro::Task<std::optional<QString>> getToken();
    static QCoro::Task<> clearToken();
    static QCoro::Task<bool> isTokenExpired();
    static QCoro::Task<> saveLoginInfo(QString account, QString password, bool rememberMe);
    static QCoro::Task<SavedLoginInfo> getSavedLoginInfo();

    // Name of the credential-store service the secrets are filed under ("Velmora"); test
    // programs file theirs under a name of their own.
    static QString keychainService();
    static void setKeychainService(const QString &service);
};
