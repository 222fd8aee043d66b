#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// What an install is about to change in an installation, written whole to the disk before its
// first change and removed once the install is complete or has been undone: a journal left behind
// means an install that was interrupted, to be rolled back. Paths inside the installation are
// relative and '/'-separated (UTF-8), in the order of the changes.
struct UpdateJournal
{
    struct File
    {
        std::string path;
        // The installation has a file there: it is moved into the backup directory (same relative
        // path) before the new one is copied. Otherwise the file is added.
        bool replace = false;
        // The replaced file's permissions, put back when it is restored.
        std::optional<std::filesystem::perms> permissions;
    };

    std::filesystem::path installDir;
    std::filesystem::path backupDir;
    std::vector<std::string> createdDirectories; // parents before children
    std::vector<File> files;

    std::string toJson() const;
    // Nothing, with error set, unless text is a journal whose paths all stay inside its
    // directories.
    static std::optional<UpdateJournal> fromJson(const std::string &text, std::string *error);

    // Written to a file beside path, flushed to the disk and renamed over path.
    bool write(const std::filesystem::path &path, std::string *error) const;
    static std::optional<UpdateJournal> read(const std::filesystem::path &path, std::string *error);
};
