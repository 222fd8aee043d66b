#include "update_log.h"
#include "updater.h"
#include "updater_arguments.h"
#include "updater_platform.h"

#include <cstdio>
#include <filesystem>
#include <vector>

// On Windows the arguments arrive as wide text, so that every path works whatever the code page.
#ifdef _WIN32
int wmain(int argc, wchar_t *argv[])
#else
int main(int argc, char *argv[])
#endif
{
    UpdaterPlatform::hardenStartup();
    // The client is taken hold of before anything else: the id it handed over may name another
    // process once it has ended (see WatchedProcess).
    const std::optional<std::int64_t> clientPid = Updater::clientPidFromEnvironment();
    const UpdaterPlatform::WatchedProcess client(clientPid.value_or(0));
    std::vector<std::filesystem::path> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    std::string error;
    const std::optional<UpdaterArguments> parsed = UpdaterArguments::parse(arguments, &error);
    if (!parsed) {
        std::fprintf(stderr, "velmora-updater: %s\n%s", error.c_str(), UpdaterArguments::usage().c_str());
        return Updater::BadArguments;
    }
    UpdateLog log(parsed->logPath());
    Updater updater(*parsed, log, UpdaterTiming::fromEnvironment());
    return updater.run(clientPid, client);
}
