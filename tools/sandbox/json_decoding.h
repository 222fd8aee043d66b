#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>

namespace sandbox {

using Json = nlohmann::ordered_json;

// Request bodies nested deeper than this are refused before anything walks them: copying,
// comparing and writing a value recurse once per level, so a very deep one would overflow the stack.
inline constexpr int kMaxJsonDepth = 256;

// True when arrays and objects in text nest deeper than limit. Brackets inside strings (escapes
// included) do not count.
bool jsonNestsDeeperThan(std::string_view text, int limit);
// text decoded as JSON; nothing when it is no JSON or nests deeper than kMaxJsonDepth.
std::optional<Json> decodeJson(std::string_view text);

} // namespace sandbox
