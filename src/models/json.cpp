#include "models/json.h"

#include <QRegularExpression>

#include <limits>
#include <vector>

namespace {

// No answer of the platform holds an object anywhere near this wide. Decoding keeps the members
// in order by looking through those already read, so each member costs as much as the object
// holds so far: a wider object is refused before it is decoded.
constexpr int kMaxJsonMembers = 10000;

enum class JsonShape { Fine, TooDeep, TooWide };

// One pass over the text, outside strings: the nesting depth, and the members of each object
// open at the moment (one ':' each at its own level).
JsonShape shapeOf(std::string_view text, int depthLimit, int memberLimit)
{
    // For each open level: the members seen when it is an object, -1 for an array.
    std::vector<int> levels;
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
            if (int(levels.size()) >= depthLimit)
                return JsonShape::TooDeep;
            levels.push_back(c == '{' ? 0 : -1);
            break;
        case ']':
        case '}':
            if (!levels.empty())
                levels.pop_back();
            break;
        case ':':
            if (!levels.empty() && levels.back() >= 0 && ++levels.back() > memberLimit)
                return JsonShape::TooWide;
            break;
        default:
            break;
        }
    }
    return JsonShape::Fine;
}

// Copies value with every "token" member masked. The value comes from parseJson, so the
// recursion is bounded by kMaxJsonDepth. Members are appended as they come (their names are
// distinct already), so the copy costs no more than reading them.
Json withoutToken(const Json &value)
{
    if (value.is_object()) {
        Json copy = Json::object();
        auto &members = static_cast<Json::object_t::Container &>(copy.get_ref<Json::object_t &>());
        members.reserve(value.size());
        for (auto it = value.begin(); it != value.end(); ++it)
            members.emplace_back(it.key(), it.key() == "token" ? Json("***") : withoutToken(it.value()));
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
    return shapeOf(text, limit, std::numeric_limits<int>::max()) == JsonShape::TooDeep;
}

JsonParseResult parseJson(std::string_view text)
{
    JsonParseResult result;
    switch (shapeOf(text, kMaxJsonDepth, kMaxJsonMembers)) {
    case JsonShape::TooDeep:
        result.error = QStringLiteral("JSON嵌套超过%1层").arg(kMaxJsonDepth);
        return result;
    case JsonShape::TooWide:
        result.error = QStringLiteral("JSON对象成员超过%1个").arg(kMaxJsonMembers);
        return result;
    case JsonShape::Fine:
        break;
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
