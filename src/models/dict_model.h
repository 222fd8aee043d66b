#pragma once

#include "models/json.h"

#include <QString>

#include <vector>

// One option of a platform dictionary (provinces, operators): the text shown and the value sent.
struct DictOption
{
    QString label = QStringLiteral("未知");
    QString value;

    // Never fails: "value" may be any value (the number 11 gives "11"); a "label" that is not
    // text is logged and gives the option ("解析失败", "error").
    static DictOption fromJson(const Json &json);
    Json toJson() const;

    bool operator==(const DictOption &) const = default;
};

// The label of the first option whose value is value; value itself when none matches or options
// is empty.
QString findLabel(const std::vector<DictOption> &options, const QString &value);
