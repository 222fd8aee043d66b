#pragma once

#include "models/json.h"
#include "models/page.h"

#include <QString>

#include <cstdint>
#include <optional>

// One entry of the user's cost list as the recharge records show it.
struct RechargeRecordItem
{
    std::int64_t id = 0;
    QString orderId;
    std::int64_t userId = 0;
    double amount = 0.0;
    std::int64_t type = 0;
    QString source;
    QString content;
    // 3 pending, 4 done, 5 failed, 6 timed out; anything else is unknown.
    std::int64_t status = 0;
    std::optional<QString> deductionTime;
    QString projectCode;
    QString phoneNumber;
    std::optional<QString> lockTime;
    std::int64_t endType = 0;
    std::int64_t sessionStatus = 0;
    QString sessionContent;
    QString code;

    // Strict: an absent or null member takes its default; a member of another type (or a value
    // that is not an object) throws JsonReadError. "amount" accepts any JSON number.
    static RechargeRecordItem fromJson(const Json &json);
    // The sixteen members in the order above; deductionTime and lockTime null when none.
    Json toJson() const;

    // The time shown for the record: "-" without a deduction time; an ISO 8601 date, or date and
    // time ("T" or a blank between; seconds, fraction and zone optional), as "2024-03-05 08:07" -
    // the fields as written when there is no zone, in UTC when there is one; any other text as it is.
    QString formattedDeductionTime() const;
    // The formatting of formattedDeductionTime for any text (the empty text gives "-").
    static QString formatTime(const QString &text);
};

// One page of the recharge records.
using RechargeRecordData = Page<RechargeRecordItem>;
