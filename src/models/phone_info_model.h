#pragma once

#include "models/json.h"

#include <QString>

#include <optional>

// A number handed out by the number search: the number, its origin (province) code and its
// operator code.
struct PhoneInfo
{
    QString number = QStringLiteral("无");
    QString origin = QStringLiteral("未知");
    QString operatorCode = QStringLiteral("未知"); // "operator"

    // Never fails: "number" may be any value (an integer gives its digits); an "origin" or
    // "operator" that is not text is logged and gives the record ("解析失败", "", "").
    static PhoneInfo fromJson(const Json &json);
    Json toJson() const;
};

// The answer of the number search.
struct PhoneSearchData
{
    // The answer carried a "data" value (not null).
    bool hasData = false;
    // The first number of a non-empty "data" array; nothing when "data" is no array or empty.
    std::optional<PhoneInfo> first;

    // data: the answer's "data". The first element of an array must be an object (JsonReadError
    // otherwise); further elements are not looked at.
    static PhoneSearchData fromData(const Json &data);
};
