#include "models/json.h"

#include <QRegularExpression>

#include <vector>

namespace {

// Copies value with every "token" member masked. The value comes from parseJson, so the
// recursion is bounded by kMaxJsonDepth.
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

bool jsonNestsDeeperThan(std::string_view text, int limit)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '[':
        case '{':
            if (++depth > limit)
                return true;
            break;
        case ']':
        case '}':
            if (depth > 0)
                --depth;
            break;
        default:
            break;
        }
    }
    return false;
}

JsonParseResult parseJson(std::string_view text)
{
    JsonParseResult result;
    if (jsonNestsDeeperThan(text, kMaxJsonDepth)) {
        result.error = QStringLiteral("JSON嵌套超过%1层").arg(kMaxJsonDepth);
        return result;
    }
    try {
        result.value = Json::parse(text.begin(), text.end());
    } catch (const Json::exception &e) {
        result.error = QString::fromUtf8(e.what());
    }
    return result;
}

QString jsonText(const Json &value)
{
    return QString::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

std::optional<QString> memberText(const Json &object, const char *key)
{
    if (!object.is_object())
        return std::nullopt;
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    return it->is_string() ? QString::fromStdString(it->get<std::string>()) : jsonText(*it);
}

QString jsonTextWithoutToken(const Json &value)
{
    return jsonText(withoutToken(value));
}

QString bodyTextWithoutToken(const QString &bodyText)
{
    return bodyTextWithoutToken(bodyText, parseJson(bodyText.toStdString()));
}

QString bodyTextWithoutToken(const QString &bodyText, const JsonParseResult &parsed)
{
    if (parsed.value)
        return jsonTextWithoutToken(*parsed.value);
    // Not decodable (or too deep to decode): mask what looks like a token member all the same.
    static const QRegularExpression tokenPair(QStringLiteral(R"(("token"\s*:\s*)("(?:[^"\\]|\\.)*"|[^,}\]\s]+))"));
    QString masked = bodyText;
    masked.replace(tokenPair, QStringLiteral(R"(\1"***")"));
    return masked;
}
