/*
 * Converts a connection code between the platform's JSON and typed fields, and names its type for
 * display. Reading goes member by member through JsonReader, which refuses a wrong type, while
 * absent members fall back to defaults. Writing uses the same key names, so fromJson can read what
 * toJson wrote.
 */
#include "models/connection_model.h"

#include "models/json_reader.h"

#include <string>

namespace {

// The JSON type holds its texts as UTF-8 std::string, which toStdString yields.
std::string std8(const QString &text)
{
    return text.toStdString();
}

} // namespace

// The object is filled locally and returned only after the last read, so a member of the wrong
// type leaves the caller with an exception and no half-filled code.
ConnectionCode ConnectionCode::fromJson(const Json &json)
{
    const Json &object = JsonReader::object(json, "ConnectionCode");
    ConnectionCode code;
    code.id = JsonReader::integer(object, "id");
    code.code = JsonReader::text(object, "code");
    code.projectCode = JsonReader::text(object, "projectCode");
    code.price = JsonReader::number(object, "price");
    code.operators = JsonReader::text(object, "operators");
    code.origins = JsonReader::text(object, "origins");
    code.segment = JsonReader::text(object, "segment");
    code.segmentType = JsonReader::text(object, "segmentType");
    code.contract = JsonReader::text(object, "contract");
    code.status = JsonReader::integer(object, "status");
    code.type = JsonReader::integer(object, "type");
    code.cardStatus = JsonReader::text(object, "cardStatus");
    // Kept optional so that a code with no time of last use stays distinct from one whose text is
    // empty.
    code.lastUsedTime = JsonReader::optionalText(object, "lastUsedTime");
    code.createdAt = JsonReader::text(object, "createdAt");
    code.updatedAt = JsonReader::text(object, "updatedAt");
    code.createBy = JsonReader::integer(object, "createBy");
    code.updateBy = JsonReader::integer(object, "updateBy");
    code.projectName = JsonReader::text(object, "projectName");
    code.joined = JsonReader::boolean(object, "joined");
    return code;
}

// Json keeps members in the order they are added, so the order of these assignments is the order
// of the keys in the written text.
Json ConnectionCode::toJson() const
{
    Json json = Json::object();
    json["id"] = id;
    json["code"] = std8(code);
    json["projectCode"] = std8(projectCode);
    json["price"] = price;
    json["operators"] = std8(operators);
    json["origins"] = std8(origins);
    json["segment"] = std8(segment);
    json["segmentType"] = std8(segmentType);
    json["contract"] = std8(contract);
    json["status"] = status;
    json["type"] = type;
    json["cardStatus"] = std8(cardStatus);
    json["lastUsedTime"] = lastUsedTime ? Json(std8(*lastUsedTime)) : Json(nullptr);
    json["createdAt"] = std8(createdAt);
    json["updatedAt"] = std8(updatedAt);
    json["createBy"] = createBy;
    json["updateBy"] = updateBy;
    json["projectName"] = std8(projectName);
    json["joined"] = joined;
    return json;
}

// A code whose "type" was absent holds 0 and so falls to the default label.
QString ConnectionCode::typeLabel() const
{
    switch (type) {
    case 1:
        return QStringLiteral("公开");
    case 2:
        return QStringLiteral("私有");
    default:
        return QStringLiteral("未知");
    }
}
