#pragma once

#include "models/json.h"

#include <QString>

#include <cstdint>
#include <vector>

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
struct JoinedConnectionData
{
    std::vector<JoinedConnectionItem> list;
    // Joined connections over all pages.
    std::int64_t count = 0;
    std::int64_t pageIndex = 1;
    std::int64_t pageSize = 10;

    // Strict, throws JsonReadError (see JoinedConnectionItem::fromJson).
    static JoinedConnectionData fromJson(const Json &json);
};
