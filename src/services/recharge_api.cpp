/*
 * Creates payment orders and reads pages of recharge records. Both coroutines send their request,
 * log its outcome and give ApiResults::read a converter for the answer. A converter returns
 * nullopt when there is nothing to convert, while "data" of the wrong shape ends as a read error.
 */
#include "services/recharge_api.h"

#include "models/json_reader.h"
#include "services/api_service.h"
#include "utils/logger.h"

#include <optional>

namespace {

const QString kOrderTag = QStringLiteral("PAYMENT_ORDER");
const QString kRecordsTag = QStringLiteral("RECHARGE_RECORDS");

} // namespace

QString RechargeApi::rechargeRecordsPath(int page)
{
    return QStringLiteral("/api/v1/cost?pageIndex=%1&pageSize=%2&type=%3").arg(page).arg(pageSize).arg(rechargeType);
}

Json RechargeApi::paymentOrderBody(double amount)
{
    Json body = Json::object();
    // A double is written in its shortest form that reads back the same, always with a decimal
    // point or exponent: 100.0, 12.5.
    body["amount"] = amount;
    return body;
}

QString RechargeApi::amountText(double amount)
{
    // Dumped through the same Json type that paymentOrderBody fills, so the text shown or logged
    // cannot differ from the number sent.
    return QString::fromStdString(Json(amount).dump());
}

QCoro::Task<ApiResult<PaymentOrderData>> RechargeApi::createPaymentOrder(QString token, double amount) noexcept
{
    Json body = paymentOrderBody(amount);
    const ApiResponse response = co_await ApiService::post(QStringLiteral("/api/v1/order/pay"), std::move(body), token);
    AppLogger::debug(QStringLiteral("创建支付订单响应: ") + ApiGroups::outcome(response.success, response.message),
                     kOrderTag);
    co_return ApiResults::read<PaymentOrderData>(
        response, [](const Json &answer, ApiResult<PaymentOrderData> &) -> std::optional<PaymentOrderData> {
            // An answer that is no object carries no order: the request counts as refused.
            if (!answer.is_object())
                return std::nullopt;
            // A missing or null "data" is a read error here, unlike in getRechargeRecords: an
            // accepted order without its data is of no use.
            return PaymentOrderData::fromJson(JsonReader::object(ApiGroups::dataOf(answer), "data"));
        });
}

QCoro::Task<ApiResult<RechargeRecordData>> RechargeApi::getRechargeRecords(int page, QString token) noexcept
{
    const ApiResponse response = co_await ApiService::get(rechargeRecordsPath(page), token);
    AppLogger::debug(QStringLiteral("获取充值记录响应: ") + ApiGroups::outcome(response.success, response.message),
                     kRecordsTag);
    co_return ApiResults::read<RechargeRecordData>(
        response, [](const Json &answer, ApiResult<RechargeRecordData> &) -> std::optional<RechargeRecordData> {
            const Json &data = ApiGroups::dataOf(answer);
            // Tested before the object check below, which would turn an absent page into a read
            // error and hide the platform's message from the caller.
            if (data.is_null())
                return std::nullopt;
            return RechargeRecordData::fromJson(JsonReader::object(data, "data"));
        });
}
