#include "models/json_reader.h"

#include <limits>

namespace {

// The sentence goes into logs and onto the screen: a token inside the value is masked.
std::string describe(const Json &value)
{
    std::string text = jsonTextWithoutToken(value).toStdString();
    if (text.size() > 40)
        text = text.substr(0, 37) + "...";
    return JsonReader::typeName(value) + " " + text;
}

// The member's value, or nullptr when it is absent or null. A non-object holder is an error.
const Json *lookup(const Json &object, const char *member)
{
    // find on a non-object simply returns end(), so without this check an array or a text would
    // pass as an object lacking the member.
    if (!object.is_object())
        throw JsonReadError(member, "JSON对象中的成员", object);
    const auto it = object.find(member);
    if (it == object.end() || it->is_null())
        return nullptr;
    // Json keeps its members in a vector, so adding or erasing one can leave this pointer
    // dangling.
    return &*it;
}

} // namespace

// The base is initialised before the fields, so the message is built from both texts before they
// are moved.
JsonReadError::JsonReadError(std::string member, std::string expected, const Json &found)
    : std::runtime_error("\"" + member + "\" 应为" + expected + "，实际为" + describe(found))
    , _member(std::move(member))
    , _expected(std::move(expected))
{}

std::string JsonReader::typeName(const Json &value)
{
    switch (value.type()) {
    case Json::value_t::null:
        return "null";
    case Json::value_t::object:
        return "对象";
    case Json::value_t::array:
        return "数组";
    case Json::value_t::string:
        return "文本";
    case Json::value_t::boolean:
        return "布尔值";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
        return "整数";
    case Json::value_t::number_float:
        return "小数";
    case Json::value_t::binary:
        return "二进制数据";
    case Json::value_t::discarded:
        return "无效值";
    }
    return "未知类型";
}

const Json &JsonReader::object(const Json &value, const char *what)
{
    if (!value.is_object())
        throw JsonReadError(what, "JSON对象", value);
    return value;
}

std::optional<QString> JsonReader::optionalText(const Json &object, const char *member)
{
    const Json *value = lookup(object, member);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        throw JsonReadError(member, "文本", *value);
    return QString::fromStdString(value->get_ref<const std::string &>());
}

std::optional<std::int64_t> JsonReader::optionalInteger(const Json &object, const char *member)
{
    const Json *value = lookup(object, member);
    if (!value)
        return std::nullopt;
    // This test must come first, because is_number_integer is also true for unsigned values. The
    // parser stores non-negative integers as unsigned: 9223372036854775807 still fits, while
    // 9223372036854775808 would turn negative in the conversion and is refused.
    if (value->is_number_unsigned()) {
        const auto unsignedValue = value->get<std::uint64_t>();
        if (unsignedValue > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            throw JsonReadError(member, "整数（超出范围）", *value);
        return std::int64_t(unsignedValue);
    }
    if (!value->is_number_integer())
        throw JsonReadError(member, "整数", *value);
    return value->get<std::int64_t>();
}

std::optional<double> JsonReader::optionalNumber(const Json &object, const char *member)
{
    const Json *value = lookup(object, member);
    if (!value)
        return std::nullopt;
    if (!value->is_number())
        throw JsonReadError(member, "数字", *value);
    return value->get<double>();
}

std::optional<bool> JsonReader::optionalBoolean(const Json &object, const char *member)
{
    const Json *value = lookup(object, member);
    if (!value)
        return std::nullopt;
    if (!value->is_boolean())
        throw JsonReadError(member, "布尔值", *value);
    return value->get<bool>();
}

const Json *JsonReader::optionalArray(const Json &object, const char *member)
{
    const Json *value = lookup(object, member);
    // A missing member passes through as nullptr, so callers test the pointer first; an empty
    // array gives a non-null one.
    if (value && !value->is_array())
        throw JsonReadError(member, "数组", *value);
    return value;
}

const Json *JsonReader::optionalObject(const Json &object, const char *member)
{
    const Json *value = lookup(object, member);
    if (value && !value->is_object())
        throw JsonReadError(member, "JSON对象", *value);
    return value;
}

QString JsonReader::text(const Json &object, const char *member, const QString &fallback)
{
    return optionalText(object, member).value_or(fallback);
}

std::int64_t JsonReader::integer(const Json &object, const char *member, std::int64_t fallback)
{
    return optionalInteger(object, member).value_or(fallback);
}

double JsonReader::number(const Json &object, const char *member, double fallback)
{
    return optionalNumber(object, member).value_or(fallback);
}

bool JsonReader::boolean(const Json &object, const char *member, bool fallback)
{
    return optionalBoolean(object, member).value_or(fallback);
}
