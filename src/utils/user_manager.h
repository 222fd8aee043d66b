#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// The process-wide login state. currentToken is absent while nobody is signed in.
class UserManager
{
public:
    static inline std::optional<QString> currentToken;
    // What an action tried while nobody is signed in says.
    static inline const QString notSignedInText = QStringLiteral("用户未登录，请重新登录");

    static QCoro::Task<> initialize();
    static void setLoginStatus(const QString &token);
};
