/*
 * Maps a cost record between JSON and its fields, and formats its deduction time for display.
 * RechargeRecordItem::fromJson lets JsonReadError out, so one mistyped record fails the whole Page
 * being read. Missing members come back from toJson as their defaults, except the two optional
 * times, which are written as null.
 */
#include "models/recharge_record_model.h"

#include "models/json_reader.h"
#include "utils/date_time_text.h"


#include <string>

namespace {

std::string std8(const QString &text)
{
    return text.toStdString();
}

// Keeps an absent text apart from an empty one: no value becomes null, while "" stays "".
Json textOrNull(const std::optional<QString> &text)
{
    return text ? Json(std8(*text)) : Json(nullptr);
}

} // namespace

RechargeRecordItem RechargeRecordItem::fromJson(const Json &json)
{
    const Json &object = JsonReader::object(json, "RechargeRecordItem");
    RechargeRecordItem item;
    item.id = JsonReader::integer(object, "id");
    item.orderId = JsonReader::text(object, "orderId");
    item.userId = JsonReader::integer(object, "userId");
    item.amount = JsonReader::number(object, "amount");
    item.type = JsonReader::integer(object, "type");
    item.source = JsonReader::text(object, "source");
    item.content = JsonReader::text(object, "content");
    item.status = JsonReader::integer(object, "status");
    // Read as optional, not defaulted to "", so that toJson can tell a missing time from an empty
    // one.
    item.deductionTime = JsonReader::optionalText(object, "deductionTime");
    item.projectCode = JsonReader::text(object, "projectCode");
    item.phoneNumber = JsonReader::text(object, "phoneNumber");
    item.lockTime = JsonReader::optionalText(object, "lockTime");
    item.endType = JsonReader::integer(object, "endType");
    item.sessionStatus = JsonReader::integer(object, "sessionStatus");
    item.sessionContent = JsonReader::text(object, "sessionContent");
    item.code = JsonReader::text(object, "code");
    return item;
}

Json RechargeRecordItem::toJson() const
{
    Json json = Json::object();
    json["id"] = id;
    json["orderId"] = std8(orderId);
    json["userId"] = userId;
    json["amount"] = amount;
    json["type"] = type;
    json["source"] = std8(source);
    json["content"] = std8(content);
    json["status"] = status;
    json["deductionTime"] = textOrNull(deductionTime);
    json["projectCode"] = std8(projectCode);
    json["phoneNumber"] = std8(phoneNumber);
    json["lockTime"] = textOrNull(lockTime);
    json["endType"] = endType;
    json["sessionStatus"] = sessionStatus;
    json["sessionContent"] = std8(sessionContent);
    json["code"] = std8(code);
    return json;
}

QString RechargeRecordItem::formattedDeductionTime() const
{
    // A missing time and an empty one meet here as the empty text, which formatTime shows as "-".
    return formatTime(deductionTime.value_or(QString()));
}

QString RechargeRecordItem::formatTime(const QString &text)
{
    if (text.isEmpty())
        return QStringLiteral("-");
    // A text for which utcMinutes gives no value is shown unchanged, so an unexpected format stays
    // visible in the list.
    return DateTimeText::utcMinutes(text, DateTimeText::TimePart::Optional).value_or(text);
}
