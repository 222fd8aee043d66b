#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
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
    // Preference: desktop notifications when a code arrives while the window is in the background.
    static inline const QString codeNotificationsKey = QStringLiteral("kolvi_code_notifications");
    // Preference flag (no secret): arriving codes are copied at once.
    static inline const QString codeAutoCopyKey = QStringLiteral("kolvi_code_auto_copy");
    // Preference flag (no secret): the saved password was to be removed but the store refused.
    static inline const QString passwordDeletePendingKey = QStringLiteral("kolvi_password_delete_pending");

    // How long a credential-store read, write or removal may take before it counts as failed.
    static constexpr std::chrono::milliseconds defaultKeychainTimeout{5000};

    static QCoro::Task<> saveToken(QString token);
    static QCoro::Task<std::optional<QString>> getToken();
    static QCoro::Task<> clearToken();
    static QCoro::Task<bool> isTokenExpired();
    static QCoro::Task<> saveLoginInfo(QString account, QString password, bool rememberMe);
    static QCoro::Task<SavedLoginInfo> getSavedLoginInfo();
    // Whether a code arriving in the background is notified on the desktop (on unless turned off).
    static bool codeNotificationsEnabled();
    static void setCodeNotificationsEnabled(bool enabled);
    // Whether every arriving code is copied at once (off until turned on).
    static bool codeAutoCopyEnabled();
    static void setCodeAutoCopyEnabled(bool enabled);
    // True while a removal of the saved password is still owed to the credential store.
    static bool isPasswordDeletePending();
    // Counts the saveToken calls of this run, so a reader can tell that a newer token was written.
    static int tokenWriteCount();

    // Operations asked for while the keychain is held wait, without time limit, until it is
    // released; start-up holds it until the first frame is on the screen, so that loading the
    // store's library and its D-Bus traffic never delay that frame.
    static void holdKeychain();
    static void releaseKeychain();

    static void setKeychainTimeout(std::chrono::milliseconds timeout);

    // Name of the credential-store service the secrets are filed under ("Velmora"); test
    // programs file theirs under a name of their own.
    static QString keychainService();
    static void setKeychainService(const QString &service);

    // Application name the preferences are kept under ("VelmoraClient": the registry key
    // HKCU\Software\Velmora\VelmoraClient on Windows, the file Velmora/VelmoraClient.conf
    // elsewhere); test programs keep theirs under a name of their own.
    static QString preferencesApplication();
    static void setPreferencesApplication(const QString &application);
};
