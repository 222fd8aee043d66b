#include "services/api_response.h"

namespace {

Json withoutToken(const Json &value)
{
    if (value.is_object()) {
        Json copy = Json::object();
        for (auto it = value.begin(); it != value.end(); ++it)
            copy[it.key()] = it.key() == "token" ? Json("***") : withoutToken(it.value());
        return copy;
    }
    if (value.is_array()) {
        Json copy = Json::array();
        for (const Json &item : value)
            copy.push_back(withoutToken(item));
        return copy;
    }
    return value;
}

} // namespace

QString jsonText(const Json &value)
{
    return QString::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

std::optional<QString> memberText(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    return it->is_string() ? QString::fromStdString(it->get<std::string>()) : jsonText(*it);
}

QString jsonTextWithoutToken(const Json &value)
{
    return jsonText(withoutToken(value));
}

QString ApiResponse::toString() const
{
    return QStringLiteral("ApiResponse{success: %1, message: %2, data: %3, statusCode: %4}")
        .arg(success ? QStringLiteral("true") : QStringLiteral("false"), message,
             data ? jsonTextWithoutToken(*data) : QStringLiteral("null"),
             statusCode ? QString::number(*statusCode) : QStringLiteral("null"));
}
