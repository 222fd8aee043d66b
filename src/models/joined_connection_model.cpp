/*
 * Converts a joined connection between the platform's JSON and typed fields, and names its status
 * for display. Reading and writing use the same key names, so an item survives the trip through
 * toJson and fromJson. A key added to one side has to be added to the other to keep that.
 */
#include "models/joined_connection_model.h"

#include "models/json_reader.h"

// The first member of a wrong type ends the read with an exception, and no partly filled item is
// returned.
JoinedConnectionItem JoinedConnectionItem::fromJson(const Json &json)
{
    const Json &object = JsonReader::object(json, "JoinedConnectionItem");
    JoinedConnectionItem item;
    item.projectCode = JsonReader::text(object, "projectCode");
    item.projectName = JsonReader::text(object, "projectName");
    item.userId = JsonReader::integer(object, "userId");
    // An absent code is no error and leaves an empty identity.
    item.connectionCode = JsonReader::text(object, "connectionCode");
    item.status = JsonReader::integer(object, "status");
    item.createdAt = JsonReader::text(object, "createdAt");
    item.updatedAt = JsonReader::text(object, "updatedAt");
    item.price = JsonReader::number(object, "price");
    item.operators = JsonReader::text(object, "operators");
    item.origins = JsonReader::text(object, "origins");
    item.segment = JsonReader::text(object, "segment");
    item.segmentType = JsonReader::text(object, "segmentType");
    item.contract = JsonReader::text(object, "contract");
    return item;
}

// The assignments set the key order of the output, since Json keeps members as they were added.
Json JoinedConnectionItem::toJson() const
{
    Json json = Json::object();
    json["projectCode"] = projectCode.toStdString();
    json["projectName"] = projectName.toStdString();
    json["userId"] = userId;
    json["connectionCode"] = connectionCode.toStdString();
    json["status"] = status;
    json["createdAt"] = createdAt.toStdString();
    json["updatedAt"] = updatedAt.toStdString();
    json["price"] = price;
    json["operators"] = operators.toStdString();
    json["origins"] = origins.toStdString();
    json["segment"] = segment.toStdString();
    json["segmentType"] = segmentType.toStdString();
    json["contract"] = contract.toStdString();
    return json;
}

// Status 0, the default when the member was absent, gets the same label as an unrecognised number
// such as 3.
QString JoinedConnectionItem::statusLabel() const
{
    switch (status) {
    case 1:
        return QStringLiteral("开启");
    case 2:
        return QStringLiteral("暂停");
    default:
        return QStringLiteral("未知");
    }
}
