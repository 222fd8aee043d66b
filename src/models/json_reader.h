#pragma once

#include "models/json.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

// Raised when a JSON value is not of the type a record expects. what() is a readable sentence
// naming the member, the expected type and the value found (its tokens masked as in
// jsonTextWithoutToken), e.g. "roleId" 应为整数，实际为小数 2.0
class JsonReadError : public std::runtime_error
{
public:
    JsonReadError(std::string member, std::string expected, const Json &found);

    const std::string &member() const { return _member; }
    const std::string &expected() const { return _expected; }

private:
    std::string _member;
    std::string _expected;
};

// Strict readers for the records received from the server. Each takes an object and a member
// name: an absent or null member gives the default, a member of another type throws JsonReadError.
// An integer must be written as a JSON integer (2.0 is refused); a decimal number accepts any JSON
// number.
class JsonReader
{
public:
    // value itself, when it is an object; otherwise throws JsonReadError naming what.
    static const Json &object(const Json &value, const char *what);

    static QString text(const Json &object, const char *member, const QString &fallback = QString());
    static std::int64_t integer(const Json &object, const char *member, std::int64_t fallback = 0);
    static double number(const Json &object, const char *member, double fallback = 0.0);
    static bool boolean(const Json &object, const char *member, bool fallback = false);

    // The same readers, giving nothing for an absent or null member.
    static std::optional<QString> optionalText(const Json &object, const char *member);
    static std::optional<std::int64_t> optionalInteger(const Json &object, const char *member);
    static std::optional<double> optionalNumber(const Json &object, const char *member);
    static std::optional<bool> optionalBoolean(const Json &object, const char *member);

    // A member that must be an array or an object; absent or null gives nullptr.
    static const Json *optionalArray(const Json &object, const char *member);
    static const Json *optionalObject(const Json &object, const char *member);

    // Short name of a value's JSON type for messages ("文本", "整数", "小数", ...).
    static std::string typeName(const Json &value);
};
