#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

// The file operations the updater's pieces share, in standard C++. Paths are std::filesystem::path
// (wide on Windows); texts for the log and for JSON are UTF-8.
namespace updater_files {

// The path as UTF-8, with the platform's separators.
std::string utf8(const std::filesystem::path &path);
// The path as UTF-8 with '/' between its parts: the form of relative paths in the journal.
std::string genericUtf8(const std::filesystem::path &path);
std::filesystem::path pathFromUtf8(std::string_view text);

// The path without "." and ".." parts, doubled separators and a trailing separator.
std::filesystem::path cleanPath(const std::filesystem::path &path);
// True when path is dir or lies inside it (both taken clean; on Windows letter case does not count).
bool isInside(const std::filesystem::path &path, const std::filesystem::path &dir);
// True when both name the same place (taken clean; on Windows letter case does not count).
bool samePath(const std::filesystem::path &a, const std::filesystem::path &b);

// True when something (a file, a directory or a link, even a dangling one) is at path.
bool occupied(const std::filesystem::path &path);
// A directory, not a link to one.
bool isRealDirectory(const std::filesystem::path &path);
bool isRealFile(const std::filesystem::path &path);
bool isSymbolicLink(const std::filesystem::path &path);

// A file without its owner's write permission (the read-only attribute on Windows) cannot be
// removed or written over everywhere: the updater adds it first.
std::error_code makeOwnerWritable(const std::filesystem::path &path);
// Removes a file or a link, read-only or not; never a directory.
std::error_code removeFile(const std::filesystem::path &path);
// Removes a directory with everything in it, read-only files included; nothing when it is missing.
std::error_code removeTree(const std::filesystem::path &path);

// Copies the file source to target, where nothing may be yet, with its permissions, and writes the
// copy through to the disk, the directory's entry for it too (a move between file systems is such
// a copy and then the removal of source). On failure nothing is left at target.
std::error_code copyDurably(const std::filesystem::path &source, const std::filesystem::path &target);

// Writes content to a file beside path, flushes it to the disk and renames it over path, so that
// path holds either its old content or the whole new one. False, with error set, on failure.
bool writeFileDurably(const std::filesystem::path &path, const std::string &content, std::string *error);

} // namespace updater_files
