/*
 * Reads and writes catalogue projects, replacing an unreadable one by a logged placeholder. Since
 * Project::fromJson catches the error itself, an object with a mistyped member does not stop Page
 * from reading the rest of its list.
 */
#include "models/project_model.h"

#include "models/json_reader.h"
#include "utils/logger.h"

namespace {

void logReadFailure(const QString &what, const Json &json, const std::exception &failure)
{
    AppLogger::error(QStringLiteral("解析%1失败").arg(what),
                     QStringLiteral("JSON: ") + jsonTextWithoutToken(json) + QStringLiteral(", Error: ") +
                         QString::fromUtf8(failure.what()),
                     QStringLiteral("ProjectModel"));
}

} // namespace

Project Project::fromJson(const Json &json)
{
    try {
        const Json &object = JsonReader::object(json, "Project");
        // Called only for its check, with the result dropped: an id of "7" or 7.0 throws and turns
        // the whole entry into the placeholder.
        JsonReader::integer(object, "id");
        Project project;
        project.code = JsonReader::text(object, "code");
        project.name = JsonReader::text(object, "name", QStringLiteral("未知项目"));
        project.price = JsonReader::number(object, "price");
        return project;
    } catch (const std::exception &failure) {
        logReadFailure(QStringLiteral("Project"), json, failure);
        return Project{QStringLiteral("error"), QStringLiteral("数据解析失败"), 0.0};
    }
}

Json Project::toJson() const
{
    Json json = Json::object();
    json["code"] = code.toStdString();
    json["name"] = name.toStdString();
    json["price"] = price;
    return json;
}
