#include "models/phone_info_model.h"

#include "models/dict_model.h"
#include "models/json_reader.h"
#include "utils/logger.h"

namespace {

// "number" as the card shows it and the platform is asked about it: a text that is not blank, or
// the digits of an integer. Anything else leaves nothing to show, poll or release.
QString readNumber(const Json &object)
{
    const auto it = object.find("number");
    if (it != object.end()) {
        if (it->is_string()) {
            QString number = QString::fromStdString(it->get_ref<const std::string &>());
            if (!number.trimmed().isEmpty())
                return number;
        } else if (it->is_number_integer()) {
            return jsonText(*it);
        }
    }
    throw JsonReadError("number", "非空文本或整数", it == object.end() ? Json() : *it);
}

// An origin or operator code: its text; "未知" when absent, and for a value of another type, which
// is logged with the record.
QString readCode(const Json &object, const char *member)
{
    const auto it = object.find(member);
    if (it == object.end())
        return QStringLiteral("未知");
    if (it->is_string())
        return QString::fromStdString(it->get_ref<const std::string &>());
    AppLogger::error(QStringLiteral("解析PhoneInfo失败"),
                     QStringLiteral("JSON: ") + jsonTextWithoutToken(object) + QStringLiteral(", Error: ") +
                         QString::fromUtf8(JsonReadError(member, "文本", *it).what()),
                     QStringLiteral("PhoneInfoModel"));
    return QStringLiteral("未知");
}

} // namespace

PhoneInfo PhoneInfo::fromJson(const Json &json)
{
    const Json &object = JsonReader::object(json, "PhoneInfo");
    PhoneInfo info;
    info.number = readNumber(object);
    info.origin = readCode(object, "origin");
    info.operatorCode = readCode(object, "operator");
    return info;
}

Json PhoneInfo::toJson() const
{
    Json json = Json::object();
    json["number"] = number.toStdString();
    json["origin"] = origin.toStdString();
    json["operator"] = operatorCode.toStdString();
    return json;
}

QString PhoneInfo::originText(const std::vector<DictOption> &provinces, const std::vector<DictOption> &operators) const
{
    return findLabel(provinces, origin) + QStringLiteral(" / ") + findLabel(operators, operatorCode);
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
