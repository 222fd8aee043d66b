#pragma once

#include "models/json.h"

#include <QString>

// A payment order created on the platform: its number and the address of its payment page.
struct PaymentOrderData
{
    QString orderId;
    QString payUrl;

    // Strict: an absent or null member gives ""; a member that is not a text, or a value that is
    // not an object, throws JsonReadError.
    static PaymentOrderData fromJson(const Json &json);
    // {"orderId": ..., "payUrl": ...}, in this order.
    Json toJson() const;
};
