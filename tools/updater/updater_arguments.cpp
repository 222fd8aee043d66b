#include "updater_arguments.h"

#include "updater_files.h"

namespace fs = std::filesystem;
using updater_files::cleanPath;
using updater_files::utf8;

std::optional<UpdaterArguments> UpdaterArguments::parse(const std::vector<fs::path> &arguments, std::string *error)
{
    const auto refuse = [error](const std::string &text) -> std::optional<UpdaterArguments> {
        if (error)
            *error = text;
        return std::nullopt;
    };
    if (arguments.size() != 4)
        return refuse("需要4个参数，收到" + std::to_string(arguments.size()) + "个");
    std::vector<fs::path> paths;
    for (const fs::path &argument : arguments) {
        if (argument.empty() || !argument.is_absolute())
            return refuse("参数不是完整路径: " + utf8(argument));
        paths.push_back(cleanPath(argument));
    }
    UpdaterArguments parsed;
    parsed._package = paths[0];
    parsed._clientExecutable = paths[1];
    parsed._extractDir = paths[2];
    parsed._installDir = paths[3];
    // The client is restarted from the installation and must come with every package.
    if (updater_files::samePath(parsed._clientExecutable, parsed._installDir) ||
        !updater_files::isInside(parsed._clientExecutable, parsed._installDir))
        return refuse("客户端程序不在安装目录中: " + utf8(parsed._clientExecutable));
    return parsed;
}

std::string UpdaterArguments::usage()
{
    return "usage: velmora-updater <package.zip> <clientExecutable> <extractDir> <installDir>\n"
           "  each a full path, the client inside the installation; the client's process id comes in "
           "VELMORA_CLIENT_PID\n";
}

fs::path UpdaterArguments::clientRelativePath() const
{
    // The parts after the installation's: parse() made sure that the client lies inside it, which
    // on Windows may be written in other letter case.
    auto part = _clientExecutable.begin();
    for (auto dirPart = _installDir.begin(); dirPart != _installDir.end() && part != _clientExecutable.end(); ++dirPart)
        ++part;
    fs::path relative;
    for (; part != _clientExecutable.end(); ++part)
        relative /= *part;
    return relative;
}

fs::path UpdaterArguments::updateDir() const
{
    // Relies on the trailing separator having been removed: the parent of /u/extract is /u, but
    // the parent of /u/extract/ would be /u/extract itself.
    return _extractDir.parent_path();
}

fs::path UpdaterArguments::logPath() const
{
    return updateDir() / "updater.log";
}

fs::path UpdaterArguments::backupDir() const
{
    return updateDir() / "update_backup";
}

fs::path UpdaterArguments::journalPath() const
{
    return updateDir() / "update_journal.json";
}

fs::path UpdaterArguments::lockPath() const
{
    return updateDir() / "updater.lock";
}

fs::path UpdaterArguments::failureMarkerPath() const
{
    return updateDir() / "update_failed.json";
}

fs::path UpdaterArguments::installRecordPath() const
{
    return updateDir() / "update_installed.json";
}
