#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>

// Every JSON value of the client: member order is kept, and integers are told from decimals.
using Json = nlohmann::ordered_json;

// Documents nested deeper than this are refused while decoding, before anything walks them:
// copying, comparing and writing a value recurse once per level.
inline constexpr int kMaxJsonDepth = 256;

// The outcome of decoding a text: the value, or why it could not be decoded.
struct JsonParseResult
{
    std::optional<Json> value;
    QString error;
};

// Decodes text as JSON, refusing documents nested deeper than kMaxJsonDepth.
JsonParseResult parseJson(std::string_view text);
// True when arrays and objects in text nest deeper than limit (strings are skipped).
bool jsonNestsDeeperThan(std::string_view text, int limit);

// Text of a JSON value for logs and messages (compact, UTF-8 kept).
QString jsonText(const Json &value);
// A member of an object as display text: texts bare, other values as JSON text; nothing when the
// member is absent or null.
std::optional<QString> memberText(const Json &object, const char *key);
// The same as jsonText, with the value of every "token" member, at any depth, written as "***".
QString jsonTextWithoutToken(const Json &value);
// A body as a log line may show it: JSON bodies with their tokens left out as above, other texts
// with every "token": "..." pair masked the same way.
QString bodyTextWithoutToken(const QString &bodyText);
// The same for a body already decoded into parsed.
QString bodyTextWithoutToken(const QString &bodyText, const JsonParseResult &parsed);
