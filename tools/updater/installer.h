#pragma once

#include <filesystem>
#include <string>
#include <vector>

class UpdateLog;

// Copies a payload directory into the installation. Each file it replaces is first moved into a
// backup directory (emptied at the start); on any failure the installer removes the files it
// added, puts the backup back and removes the directories it created, so that the installation
// is left as it was. The client executable is made runnable in the end, whatever the payload's
// permissions.
class Installer
{
public:
    Installer(std::filesystem::path installDir, std::filesystem::path backupDir, UpdateLog *log = nullptr);

    bool install(const std::filesystem::path &payloadDir, const std::filesystem::path &clientExecutable);

    const std::string &errorText() const { return _error; }
    // The payload's files by their path relative to the installation ('/'-separated), as installed.
    const std::vector<std::string> &installedFiles() const { return _installed; }

private:
    struct Written
    {
        std::filesystem::path relative;
        bool replaced = false; // the old file lies in the backup
    };

    bool installFile(const std::filesystem::path &payloadDir, const std::filesystem::path &relative);
    bool makeParentDirs(const std::filesystem::path &relative);
    bool fail(const std::string &error);
    void rollback();
    void note(const std::string &message);

    std::filesystem::path _installDir;
    std::filesystem::path _backupDir;
    UpdateLog *_log = nullptr;
    std::string _error;
    std::vector<std::string> _installed;
    std::vector<Written> _written;
    std::vector<std::filesystem::path> _createdDirs; // in the order of creation
};
