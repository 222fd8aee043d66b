/*
 * Builds one line per message and sends the same bytes to the log file and, with echo on, to
 * standard error. The stream's state is not looked at after writing, so a file that cannot be
 * opened costs the line there but not on the console.
 */
#include "update_log.h"

#include "updater_platform.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>

namespace {

// "yyyy-MM-dd HH:mm:ss.zzz" in local time.
std::string timestamp()
{
    const auto now = std::chrono::system_clock::now();
    // The remainder is the part of the current second: a count of 1700000000123 gives 123, printed
    // as ".123".
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    const std::tm local = UpdaterPlatform::localTime(std::chrono::system_clock::to_time_t(now));
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(milliseconds));
    return text;
}

} // namespace

UpdateLog::UpdateLog(std::filesystem::path path, bool echo)
    : _path(std::move(path))
    , _echo(echo)
{}

void UpdateLog::write(const std::string &message)
{
    const std::string line = timestamp() + ' ' + message + '\n';
    // Opened per line, so that every line is on disk even when the updater is killed.
    if (!_path.empty()) {
        std::ofstream file(_path, std::ios::binary | std::ios::app);
        file.write(line.data(), static_cast<std::streamsize>(line.size()));
    }
    if (_echo) {
        std::fputs(line.c_str(), stderr);
        std::fflush(stderr);
    }
}
