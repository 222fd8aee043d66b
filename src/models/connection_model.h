#pragma once

#include "models/json.h"
#include "models/page.h"

#include <QString>

#include <cstdint>
#include <optional>

// One exclusive connection code offered by the platform.
struct ConnectionCode
{
    std::int64_t id = 0;
    QString code;
    QString projectCode;
    double price = 0;
    QString operators;
    QString origins;
    QString segment;
    QString segmentType;
    QString contract;
    std::int64_t status = 0;
    // 1 public, 2 private.
    std::int64_t type = 0;
    QString cardStatus;
    std::optional<QString> lastUsedTime;
    QString createdAt;
    QString updatedAt;
    std::int64_t createBy = 0;
    std::int64_t updateBy = 0;
    QString projectName;
    // The current user has joined this code.
    bool joined = false;

    // Strict: an absent or null member takes its default; a member of another type (or a value
    // that is not an object) throws JsonReadError. "price" accepts an integer or a decimal.
    static ConnectionCode fromJson(const Json &json);
    // The nineteen keys in table order; the price as a decimal, lastUsedTime null when none.
    Json toJson() const;
    // "公开" (1), "私有" (2), "未知" (any other value).
    QString typeLabel() const;
};

// One page of connection codes.
using ConnectionData = Page<ConnectionCode>;
