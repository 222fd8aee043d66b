#pragma once

#include <filesystem>
#include <string>

// Unpacks an update package into a directory of its own. The whole package is refused when any
// entry could land outside that directory (an absolute name, a drive letter, a name with ".." or
// ':', a name whose cleaned path leaves the directory) or is a symbolic link: every entry is
// checked before the first file is written, so a refused package leaves the directory empty.
// Backslashes count as separators on every platform. Entry names are read as UTF-8.
class SafeExtractor
{
public:
    // Why an entry name (UTF-8) is refused, or an empty text when it may be unpacked.
    static std::string refusalOf(const std::string &entryName);

    // Empties (or creates) targetDir and unpacks the package into it. Files take the Unix
    // permissions stored in the package where it has them (always readable by their owner). A
    // damaged entry (its CRC) fails the unpacking. False, with errorText(), on a refusal or any
    // failure; the directory is then left empty.
    bool extract(const std::filesystem::path &packagePath, const std::filesystem::path &targetDir);

    const std::string &errorText() const { return _error; }
    int fileCount() const { return _fileCount; }
    // The directory whose content is to be installed: targetDir, or its only entry when the
    // package holds exactly one top-level directory and no file beside it.
    const std::filesystem::path &payloadDir() const { return _payloadDir; }

private:
    bool fail(const std::string &error);

    std::string _error;
    int _fileCount = 0;
    std::filesystem::path _payloadDir;
};
