/*
 * Turns connection operations into ApiService calls and typed results. Each operation builds its
 * path or body, awaits the request, logs the outcome and then converts the envelope. The two lists
 * go through readPage, which may add a record or a read error, while join, toggle and exit return
 * just the envelope fields. No state is kept between calls, and parameters are taken by value
 * because they must outlive the suspension.
 */
#include "services/connection_api.h"

#include "models/json_reader.h"
#include "services/api_service.h"
#include "utils/logger.h"

#include <optional>

namespace {

// An explicit array and object keep the shape fixed: no codes gives {"connectionCodes": []} rather
// than null, and A1 with B2 gives {"connectionCodes": ["A1", "B2"]}. Callers may add members, as
// toggleConnection does.
Json codesBody(const QStringList &codes)
{
    Json list = Json::array();
    for (const QString &code : codes)
        list.push_back(code.toStdString());
    Json body = Json::object();
    body["connectionCodes"] = std::move(list);
    return body;
}

// The page in the answer's "data": nothing when the answer has no "data" or it is null (the caller
// then shows the message); a value that does not convert throws, giving the read error. (A
// successful answer is always an object; any other would be handed to fromJson and refused.)
template <typename Page> ApiResult<Page> readPage(const ApiResponse &response)
{
    // An empty optional leaves both record and readError unset. An exception from the conversion
    // is caught in ApiResults::read and becomes readError. The return type is spelled out because
    // the two returns have different types.
    return ApiResults::read<Page>(response, [](const Json &answer, ApiResult<Page> &) -> std::optional<Page> {
        const Json &data = ApiGroups::dataOf(answer);
        if (data.is_null())
            return std::nullopt;
        return Page::fromJson(JsonReader::object(data, "data"));
    });
}

} // namespace

QString ConnectionApi::connectionListPath(int pageIndex)
{
    return QStringLiteral("/api/v1/connection?pageIndex=%1&pageSize=%2").arg(pageIndex).arg(pageSize);
}

QString ConnectionApi::joinedConnectionListPath(int pageIndex)
{
    return QStringLiteral("/api/v1/connection/user?pageIndex=%1&pageSize=%2").arg(pageIndex).arg(pageSize);
}

QCoro::Task<ApiResult<ConnectionData>> ConnectionApi::getConnectionList(int pageIndex, QString token) noexcept
{
    const ApiResponse response = co_await ApiService::get(connectionListPath(pageIndex), token);
    AppLogger::debug(QStringLiteral("获取专属对接列表响应: ") + ApiGroups::outcome(response.success, response.message),
                     QStringLiteral("CONNECTION"));
    co_return readPage<ConnectionData>(response);
}

QCoro::Task<ApiOutcome> ConnectionApi::joinConnection(QString code, QString token) noexcept
{
    QStringList codes;
    codes.append(code);
    Json body = codesBody(codes);
    const ApiResponse response =
        co_await ApiService::post(QStringLiteral("/api/v1/connection/user"), std::move(body), token);
    AppLogger::debug(QStringLiteral("加入对接响应: ") + ApiGroups::outcome(response.success, response.message),
                     QStringLiteral("CONNECTION_JOIN"));
    // Neither record nor readError is set here, so answered() is false even after a join that
    // succeeded; success is the member to test.
    co_return ApiResults::withoutRecord<NoRecord>(response);
}

QCoro::Task<ApiResult<JoinedConnectionData>> ConnectionApi::getJoinedConnectionList(int pageIndex,
                                                                                     QString token) noexcept
{
    const ApiResponse response = co_await ApiService::get(joinedConnectionListPath(pageIndex), token);
    AppLogger::debug(QStringLiteral("获取已加入对接列表响应: ") +
                         ApiGroups::outcome(response.success, response.message),
                     QStringLiteral("JOINED_CONNECTION"));
    co_return readPage<JoinedConnectionData>(response);
}

QCoro::Task<ApiOutcome> ConnectionApi::toggleConnection(int action, QStringList connectionCodes, QString token) noexcept
{
    Json body = codesBody(connectionCodes);
    body["action"] = action;
    const ApiResponse response =
        co_await ApiService::put(QStringLiteral("/api/v1/connection/user"), std::move(body), token);
    // Only the log wording depends on this test: 1 is logged as start and any other value as
    // pause, while the request carries action unchanged.
    AppLogger::debug((action == 1 ? QStringLiteral("开启") : QStringLiteral("暂停")) + QStringLiteral("对接响应: ") +
                         ApiGroups::outcome(response.success, response.message),
                     QStringLiteral("CONNECTION_TOGGLE"));
    co_return ApiResults::withoutRecord<NoRecord>(response);
}

QCoro::Task<ApiOutcome> ConnectionApi::exitConnection(QStringList connectionCodes, QString token) noexcept
{
    // The codes travel in the body of the DELETE, so one request can name several connections.
    Json body = codesBody(connectionCodes);
    const ApiResponse response =
        co_await ApiService::deleteRequest(QStringLiteral("/api/v1/connection/user"), std::move(body), token);
    AppLogger::debug(QStringLiteral("退出对接响应: ") + ApiGroups::outcome(response.success, response.message),
                     QStringLiteral("CONNECTION_EXIT"));
    co_return ApiResults::withoutRecord<NoRecord>(response);
}
