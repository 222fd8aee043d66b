/*
 * Sends a refund application: the session's number and the file paths become a JSON body, which is
 * posted with the token, and the whole answer, not just its "data", goes to RefundData for
 * reading.
 */
#include "services/refund_api.h"

#include "services/api_groups.h"
#include "services/api_service.h"
#include "utils/logger.h"

QCoro::Task<ApiResult<RefundData>> RefundApi::applyRefund(QStringList files, std::int64_t sessionId,
                                                          QString token) noexcept
{
    // Built here rather than inside the co_await expression (GCC 12 miscompiles braced
    // initialisers there). The platform expects sessionId before files.
    Json paths = Json::array();
    // With no files the array made above stays empty, so the body still carries "files": [] rather
    // than null.
    for (const QString &file : files)
        paths.push_back(file.toStdString());
    Json body = Json::object();
    body["sessionId"] = sessionId;
    body["files"] = std::move(paths);

    const ApiResponse response =
        co_await ApiService::post(QStringLiteral("/api/v1/balance/refund"), std::move(body), token);
    AppLogger::debug(QStringLiteral("退款申请响应: ") + ApiGroups::outcome(response.success, response.message),
                     QStringLiteral("REFUND_APPLY"));
    co_return ApiResults::read<RefundData>(
        response, [](const Json &answer, ApiResult<RefundData> &) { return RefundData::fromAnswer(answer); });
}
