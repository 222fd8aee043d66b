#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// SHA-256 in standard C++, as lowercase hexadecimal text: what tells the updater that a package is
// the one it installed before.
namespace file_digest {

std::string sha256(std::string_view data);
// The digest of the file's content; nothing when it cannot be read.
std::optional<std::string> sha256OfFile(const std::filesystem::path &path);

} // namespace file_digest
