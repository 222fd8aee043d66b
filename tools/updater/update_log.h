#pragma once

#include <filesystem>
#include <string>

// The updater's log: one line per step, each after a timestamp, appended to a file in UTF-8. Every
// line is also written to standard error (unless echo is off) for whoever watches the updater from
// a console. A log that cannot be written never stops the update.
class UpdateLog
{
public:
    explicit UpdateLog(std::filesystem::path path, bool echo = true);

    const std::filesystem::path &path() const { return _path; }
    // message: UTF-8.
    void write(const std::string &message);

private:
    std::filesystem::path _path;
    bool _echo = true;
};
