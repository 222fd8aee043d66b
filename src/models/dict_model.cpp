/*
 * Reads dictionary options leniently, writes them back and looks up the label for a value. One
 * malformed entry becomes a visible placeholder option and a log line instead of an exception, so
 * a caller converting many entries can carry on.
 */
#include "models/dict_model.h"

#include "models/json_reader.h"
#include "utils/logger.h"

DictOption DictOption::fromJson(const Json &json)
{
    try {
        const Json &object = JsonReader::object(json, "DictOption");
        DictOption option;
        option.label = JsonReader::text(object, "label", QStringLiteral("未知"));
        // Unlike the label, the value takes any JSON type through memberText: true gives "true",
        // absent or null gives an empty text.
        option.value = memberText(object, "value").value_or(QString());
        return option;
    } catch (const std::exception &failure) {
        AppLogger::error(QStringLiteral("解析DictOption失败"),
                         QStringLiteral("JSON: ") + jsonTextWithoutToken(json) + QStringLiteral(", Error: ") +
                             QString::fromUtf8(failure.what()),
                         QStringLiteral("DictModel"));
        return DictOption{QStringLiteral("解析失败"), QStringLiteral("error")};
    }
}

Json DictOption::toJson() const
{
    Json json = Json::object();
    json["label"] = label.toStdString();
    json["value"] = value.toStdString();
    return json;
}

// The comparison is exact and case-sensitive, and an unknown value is returned so that there is
// still something to show.
QString findLabel(const std::vector<DictOption> &options, const QString &value)
{
    for (const DictOption &option : options)
        if (option.value == value)
            return option.label;
    return value;
}
