/*
 * Decodes JSON in two passes: a scan that counts the open brackets outside strings, then the
 * parser, which runs only on text the scan lets through.
 */
#include "json_decoding.h"

namespace sandbox {

bool jsonNestsDeeperThan(std::string_view text, int limit)
{
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i; // the escaped character, a quote included, never ends the string
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit)
                return true;
        } else if ((c == ']' || c == '}') && depth > 0) {
            // A closing bracket with none open leaves depth at 0, so "]][[" still counts as two
            // levels rather than none.
            --depth;
        }
    }
    return false;
}

std::optional<Json> decodeJson(std::string_view text)
{
    if (jsonNestsDeeperThan(text, kMaxJsonDepth))
        return std::nullopt;
    Json value = Json::parse(text.begin(), text.end(), nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

} // namespace sandbox
