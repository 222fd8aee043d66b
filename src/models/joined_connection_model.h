#pragma once

#include "models/json.h"
#include "models/page.h"

#include <QString>

#include <cstdint>

// One connection the user has joined.
struct JoinedConnectionItem
{
    QString projectCode;
    QString projectName;
    std::int64_t userId = 0;
    // The row's identity for selection, copy and the requests.
    QString connectionCode;
    // 1 running, 2 paused.
    std::int64_t status = 0;
    // When the user joined.
    QString createdAt;
    QString updatedAt;
    double price = 0;
    QString operators;
    QString origins;
    QString segment;
    QString segmentType;
    // Contact information.
    QString contract;

    // Strict: an absent or null member takes its default; a member of another type (or a value
    // that is not an object) throws JsonReadError. "price" accepts an integer or a decimal.
    static JoinedConnectionItem fromJson(const Json &json);
    // The thirteen keys in table order.
    Json toJson() const;
    // "开启" (1), "暂停" (2), "未知" (any other value).
    QString statusLabel() const;
};

// One page of joined connections.
using JoinedConnectionData = Page<JoinedConnectionItem>;
