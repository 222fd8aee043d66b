#pragma once

#include "models/json.h"

#include <QString>

#include <optional>
#include <vector>

struct DictOption;

// A number handed out by the number search: the number, its origin (province) code and its
// operator code.
struct PhoneInfo
{
    QString number = QStringLiteral("无");
    QString origin = QStringLiteral("未知");
    QString operatorCode = QStringLiteral("未知"); // "operator"

    // json must be an object whose "number" is a text that is not blank or an integer (which gives
    // its digits); JsonReadError otherwise. An "origin" or "operator" given as anything but text
    // (null included) is logged and reads as "未知", as an absent one does: the number the platform
    // rented is never lost to its other members.
    static PhoneInfo fromJson(const Json &json);
    Json toJson() const;

    // Where the number comes from and its operator as their labels read, e.g. "广东 / 中国移动"
    // (a code without a label reads as itself).
    QString originText(const std::vector<DictOption> &provinces, const std::vector<DictOption> &operators) const;
};

// The answer of the number search.
struct PhoneSearchData
{
    // The answer carried a "data" value (not null).
    bool hasData = false;
    // The first number of a non-empty "data" array; nothing when "data" is no array or empty.
    std::optional<PhoneInfo> first;

    // data: the answer's "data". The first element of an array must be an object with a readable
    // number (JsonReadError otherwise, see PhoneInfo::fromJson); further elements are not looked at.
    static PhoneSearchData fromData(const Json &data);
};
