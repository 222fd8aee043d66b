#pragma once

#include "models/payment_order_model.h"
#include "models/recharge_record_model.h"
#include "services/api_groups.h"

#include <QString>

#include <qcoro/qcorotask.h>

// Top-ups: creating a payment order, and the user's recharge records (the cost list of type 1).
class RechargeApi
{
public:
    static constexpr int pageSize = 20;
    // "type" of the cost list that holds the recharges.
    static constexpr int rechargeType = 1;

    // POST /api/v1/order/pay with {"amount": amount}, the amount always written with a decimal
    // point (100.0, 12.5). record: the order in the answer's "data"; readError when the request
    // succeeded but "data" is absent, null, not an object or does not convert; neither when the
    // request failed (the caller shows the message).
    static QCoro::Task<ApiResult<PaymentOrderData>> createPaymentOrder(QString token, double amount) noexcept;
    // GET /api/v1/cost?pageIndex=..&pageSize=20&type=1. record: the page when the request
    // succeeded and its "data" is not null and converts; readError: the conversion's error text
    // when it does not; neither when "data" is absent or null (the caller then shows the message).
    static QCoro::Task<ApiResult<RechargeRecordData>> getRechargeRecords(int page, QString token) noexcept;

    // The body of an order: {"amount": amount} as a JSON decimal.
    static Json paymentOrderBody(double amount);
    // The amount as the order's body and log write it: the shortest decimal form with at least one
    // decimal ("100.0", "12.5").
    static QString amountText(double amount);

private:
    // The tests check the records path directly.
    friend class TestRechargeModels;

    static QString rechargeRecordsPath(int page);
};
