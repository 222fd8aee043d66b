#pragma once

#include "services/api_response.h"

#include <QString>

#include <cstdint>

// The signed-in user's profile, as the server sends it in GET /api/v1/user.
struct UserData
{
    double balance = 0;
    std::int64_t maxLockNumber = 0;
    QString nickName;
    double referralAmount = 0;
    QString referralCode;
    std::int64_t roleId = 0;
    QString roleKey;
    std::int64_t userId = 0;
    QString userName;

    // Strict: an absent or null member takes its default, a member of another type throws
    // JsonReadError (as does a value that is not an object).
    static UserData fromJson(const Json &json);
    // The nine members in the order above.
    Json toJson() const;

    // balance with exactly two decimals ("12.50").
    QString formattedBalance() const;
};
