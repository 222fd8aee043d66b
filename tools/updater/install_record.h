#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

// What a run that installed its package leaves in the update directory (update_installed.json):
// which package, by its path, size and SHA-256, went into which installation. An updater that had
// to wait for another one reads it to tell whether that one has installed its package already. An
// install that fails or is rolled back leaves the record of the one before, which is what the
// installation is again.
struct InstallRecord
{
    std::filesystem::path installDir;
    std::filesystem::path package;
    std::uintmax_t packageSize = 0;
    std::string packageSha256;

    // The record of package installed into installDir; nothing, with error set, when the package
    // cannot be read.
    static std::optional<InstallRecord> of(const std::filesystem::path &package,
                                           const std::filesystem::path &installDir, std::string *error);
    // Nothing when there is none or it cannot be read.
    static std::optional<InstallRecord> read(const std::filesystem::path &path);
    // Written to a file beside path, flushed to the disk and renamed over path.
    bool write(const std::filesystem::path &path, std::string *error) const;

    // True when this is the record of package, as it is now, installed into installDir. Its
    // content is read only when its path and size are the recorded ones.
    bool isOf(const std::filesystem::path &package, const std::filesystem::path &installDir) const;
};
