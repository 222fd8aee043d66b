/*
 * Turns number search answers into records. PhoneSearchData::fromData picks the first array
 * element and hands it to PhoneInfo::fromJson, which catches its own failures and returns a
 * placeholder record.
 */
#include "models/phone_info_model.h"

#include "models/json_reader.h"
#include "utils/logger.h"

PhoneInfo PhoneInfo::fromJson(const Json &json)
{
    try {
        const Json &object = JsonReader::object(json, "PhoneInfo");
        PhoneInfo info;
        // memberText takes other types too, so 138 gives "138", whereas the two readers below
        // throw into the catch.
        info.number = memberText(object, "number").value_or(QStringLiteral("无"));
        info.origin = JsonReader::text(object, "origin", QStringLiteral("未知"));
        info.operatorCode = JsonReader::text(object, "operator", QStringLiteral("未知"));
        return info;
    } catch (const std::exception &failure) {
        AppLogger::error(QStringLiteral("解析PhoneInfo失败"),
                         QStringLiteral("JSON: ") + jsonTextWithoutToken(json) + QStringLiteral(", Error: ") +
                             QString::fromUtf8(failure.what()),
                         QStringLiteral("PhoneInfoModel"));
        return PhoneInfo{QStringLiteral("解析失败"), QString(), QString()};
    }
}

Json PhoneInfo::toJson() const
{
    Json json = Json::object();
    json["number"] = number.toStdString();
    json["origin"] = origin.toStdString();
    json["operator"] = operatorCode.toStdString();
    return json;
}

PhoneSearchData PhoneSearchData::fromData(const Json &data)
{
    PhoneSearchData search;
    search.hasData = !data.is_null();
    // This object check runs outside the try block of PhoneInfo::fromJson, so [5] throws to the
    // caller, while [{"origin": 5}] sets first to the placeholder.
    if (data.is_array() && !data.empty())
        search.first = PhoneInfo::fromJson(JsonReader::object(data.front(), "data[0]"));
    return search;
}
