#include "models/json.h"

#include <QRegularExpression>

#include <limits>
#include <unordered_map>
#include <vector>

namespace {

// No answer of the platform holds an object anywhere near this wide: a wider one is refused
// before it is decoded.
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

// Builds the decoded value as nlohmann's own DOM parser does, but finds a repeated member name
// through an index of each open object instead of looking through the members read so far: an
// object of n members costs n steps, not n². As there, a repeated name keeps its first place and
// takes the last value.
class OrderedDomBuilder
{
public:
    using string_t = Json::string_t;

    Json result;
    QString error;

    bool null() { return add(nullptr); }
    bool boolean(bool value) { return add(value); }
    bool number_integer(Json::number_integer_t value) { return add(value); }
    bool number_unsigned(Json::number_unsigned_t value) { return add(value); }
    bool number_float(Json::number_float_t value, const string_t &) { return add(value); }
    bool string(string_t &value) { return add(std::move(value)); }
    bool binary(Json::binary_t &value) { return add(Json::binary(std::move(value))); }

    bool start_object(std::size_t)
    {
        _open.push_back(put(Json::object()));
        _names.emplace_back();
        return true;
    }
    bool key(string_t &name)
    {
        auto &members = static_cast<Json::object_t::Container &>(_open.back()->get_ref<Json::object_t &>());
        const auto [at, added] = _names.back().try_emplace(name, members.size());
        if (added)
            members.emplace_back(std::move(name), nullptr);
        _member = &members[at->second].second;
        return true;
    }
    bool end_object()
    {
        _open.pop_back();
        _names.pop_back();
        return true;
    }
    bool start_array(std::size_t)
    {
        _open.push_back(put(Json::array()));
        _names.emplace_back();
        return true;
    }
    bool end_array() { return end_object(); }

    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &exception)
    {
        error = QString::fromUtf8(exception.what());
        return false;
    }

private:
    bool add(Json value)
    {
        put(std::move(value));
        return true;
    }

    // Places value where the text has it: the whole result, the member named last, or the end of
    // the open array. Returns where it now lives.
    Json *put(Json value)
    {
        if (_open.empty()) {
            result = std::move(value);
            return &result;
        }
        if (_open.back()->is_array()) {
            auto &items = _open.back()->get_ref<Json::array_t &>();
            items.push_back(std::move(value));
            return &items.back();
        }
        *_member = std::move(value);
        return _member;
    }

    // The arrays and objects open now, innermost last; for each, the index of its member names
    // (empty for an array).
    std::vector<Json *> _open;
    std::vector<std::unordered_map<std::string, std::size_t>> _names;
    Json *_member = nullptr;
};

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
    OrderedDomBuilder builder;
    try {
        if (Json::sax_parse(text.begin(), text.end(), &builder))
            result.value = std::move(builder.result);
        else
            result.error = builder.error;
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
