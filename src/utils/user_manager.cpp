#include "utils/user_manager.h"

#include "utils/logger.h"
#include "utils/storage_helper.h"

namespace {
const QString kTag = QStringLiteral("USER_MANAGER");
}

QCoro::Task<> UserManager::initialize()
{
    try {
        AppLogger::info(QStringLiteral("初始化用户管理器"), kTag);
        // Start-up does not wait for this, so a sign-in may store a new token meanwhile; what
        // was read before that must then neither be removed nor become the current token.
        const int writesBefore = StorageHelper::tokenWriteCount();
        const auto signedInMeanwhile = [writesBefore] { return StorageHelper::tokenWriteCount() != writesBefore; };
        const std::optional<QString> token = co_await StorageHelper::getToken();
        if (!token) {
            AppLogger::info(QStringLiteral("未发现本地Token"), kTag);
            co_return;
        }
        const bool expired = co_await StorageHelper::isTokenExpired();
        if (signedInMeanwhile())
            co_return;
        if (expired) {
            co_await StorageHelper::clearToken();
            AppLogger::warning(QStringLiteral("Token已过期，已清除本地Token"), kTag);
        } else {
            currentToken = token;
            AppLogger::success(QStringLiteral("发现有效Token，用户已登录"), kTag);
        }
    } catch (const std::exception &e) {
        AppLogger::error(QStringLiteral("初始化用户管理器失败"), QString::fromStdString(e.what()), kTag);
    }
}

void UserManager::setLoginStatus(const QString &token)
{
    currentToken = token;
    AppLogger::info(QStringLiteral("用户登录状态已更新"), kTag);
}
