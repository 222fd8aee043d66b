#pragma once

#include "models/json.h"

#include <QString>

#include <cstdint>
#include <optional>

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

// The answer of GET /api/v1/user, read once for every screen that asks for the profile.
struct UserProfile
{
    UserData user;
    // The profile came from the answer's "data" object; the sign-in check reads nothing else.
    bool fromDataMember = false;
    // Members as log and message lines write them: texts bare, other values as JSON, "null" when
    // absent or null.
    QString roleKeyText;
    QString roleIdText;
    QString userNameText;
    QString userIdText;
    // "nickName", or "userName" when there is no nickName; nothing when neither is there.
    std::optional<QString> displayName;

    // The record is the answer's "data" when present and not null, otherwise the whole answer.
    // Throws JsonReadError when it is no object or one of its members has the wrong type.
    static UserProfile fromAnswer(const Json &answer);
};
