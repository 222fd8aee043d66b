/*
 * Fetches one page of the project catalogue: projectsPath builds the query, ApiService sends it
 * with the token, and the answer's "data" object is converted into the page that the caller gets.
 */
#include "services/project_api.h"

#include "models/json_reader.h"
#include "services/api_groups.h"
#include "services/api_service.h"
#include "utils/logger.h"

QString ProjectApi::projectsPath(const std::optional<QString> &name, int pageIndex)
{
    QString path = QStringLiteral("/api/v1/project?pageIndex=%1&pageSize=%2").arg(pageIndex).arg(pageSize);
    // The name is appended after the arg() calls have run, so a "%1" typed into it stays text and
    // is not taken for a placeholder.
    if (name && !name->isEmpty())
        path += QStringLiteral("&name=") + ApiGroups::encodeComponent(*name);
    return path;
}

QCoro::Task<ApiResult<ProjectListData>> ProjectApi::getProjects(std::optional<QString> name, int pageIndex,
                                                                 QString token) noexcept
{
    const ApiResponse response = co_await ApiService::get(projectsPath(name, pageIndex), token);
    AppLogger::debug(QStringLiteral("获取项目列表响应: ") + ApiGroups::outcome(response.success, response.message),
                     QStringLiteral("PROJECT"));
    co_return ApiResults::read<ProjectListData>(response, [](const Json &answer, ApiResult<ProjectListData> &) {
        return ProjectListData::fromJson(JsonReader::object(ApiGroups::dataOf(answer), "data"));
    });
}
