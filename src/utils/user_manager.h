#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// The process-wide login state. currentToken is absent while nobody is signed in.
class UserManager
{
public:
    static inline std::optional<QString> currentToken;

    static QCoro::Task<> initialize();
    static void setLoginStatus(const QString &token);
};
