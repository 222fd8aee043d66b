#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// The updater's command line: <package.zip> <clientExecutable> <extractDir> <installDir>, each a
// full path, the client executable inside the installation. The files the updater keeps beside
// the extract directory (its log, lock, journal, failure marker, the record of the last installed
// package and the backup of the replaced files) lie in the extract directory's parent, the
// client's private update directory.
class UpdaterArguments
{
public:
    // The arguments after the program's name; nothing (with error set, UTF-8) unless they are
    // exactly four full paths and the client executable lies inside the installation.
    static std::optional<UpdaterArguments> parse(const std::vector<std::filesystem::path> &arguments,
                                                 std::string *error);
    static std::string usage();

    const std::filesystem::path &package() const { return _package; }
    const std::filesystem::path &clientExecutable() const { return _clientExecutable; }
    const std::filesystem::path &extractDir() const { return _extractDir; }
    const std::filesystem::path &installDir() const { return _installDir; }
    // The client executable relative to the installation.
    std::filesystem::path clientRelativePath() const;

    // The parent of the extract directory.
    std::filesystem::path updateDir() const;
    std::filesystem::path logPath() const;
    std::filesystem::path backupDir() const;
    std::filesystem::path journalPath() const;
    std::filesystem::path lockPath() const;
    std::filesystem::path failureMarkerPath() const;
    std::filesystem::path installRecordPath() const;

private:
    std::filesystem::path _package;
    std::filesystem::path _clientExecutable;
    std::filesystem::path _extractDir;
    std::filesystem::path _installDir;
};
