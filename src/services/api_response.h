#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

using Json = nlohmann::ordered_json;

// The result of every API call.
struct ApiResponse
{
    bool success = false;
    QString message;
    // The whole decoded answer (not its "data" member), the raw text of an undecodable body,
    // or nothing when no answer was received.
    std::optional<Json> data;
    std::optional<int> statusCode;

    QString toString() const;
};

// Text of a JSON value for logs and messages (compact, UTF-8 kept).
QString jsonText(const Json &value);
// A member of an object as display text: texts bare, other values as JSON text; nothing when the
// member is absent or null.
std::optional<QString> memberText(const Json &object, const char *key);
// The same, with the value of every "token" member left out.
QString jsonTextWithoutToken(const Json &value);
