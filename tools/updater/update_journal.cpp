/*
 * Turns the install plan into JSON and back, and stores it in a file. write() serialises the whole
 * journal before handing it to the file writer; read() loads the text and leaves the checking to
 * fromJson(). Parsing is strict, because a rollback moves and removes files at the paths found
 * here: one invalid entry rejects the whole journal.
 */
#include "update_journal.h"

#include "safe_extractor.h"
#include "updater_files.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <iterator>

namespace fs = std::filesystem;
using nlohmann::ordered_json;

namespace {

// A relative path that stays inside the directory it is taken in: the rules for package entries.
bool isSafeRelativePath(const std::string &path)
{
    return SafeExtractor::refusalOf(path).empty() && path.back() != '/' && path.find('\\') == std::string::npos;
}

} // namespace

// The lists keep their order, which a rollback relies on when it runs from the last file to the
// first. dump() throws when a string is not valid UTF-8; write() catches that.
std::string UpdateJournal::toJson() const
{
    ordered_json journal;
    journal["installDir"] = updater_files::utf8(installDir);
    journal["backupDir"] = updater_files::utf8(backupDir);
    journal["createdDirectories"] = createdDirectories;
    ordered_json entries = ordered_json::array();
    for (const File &file : files) {
        ordered_json entry;
        entry["path"] = file.path;
        entry["action"] = file.replace ? "replace" : "add";
        // Written as a decimal number, so 0644 appears as 420. The key is left out when no
        // permissions are known, and fromJson() then leaves them unset.
        if (file.permissions)
            entry["permissions"] = static_cast<unsigned>(*file.permissions);
        entries.push_back(std::move(entry));
    }
    journal["files"] = std::move(entries);
    return journal.dump(2) + '\n';
}

std::optional<UpdateJournal> UpdateJournal::fromJson(const std::string &text, std::string *error)
{
    const auto refuse = [error](const std::string &why) -> std::optional<UpdateJournal> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    // The last argument turns exceptions off: malformed text, such as a journal cut short, gives a
    // discarded value instead.
    const ordered_json journal = ordered_json::parse(text, nullptr, false);
    if (journal.is_discarded() || !journal.is_object())
        return refuse("不是JSON对象");
    // A missing key, a value that is not a string and a relative path all give nothing. A relative
    // directory would depend on the working directory of the run that reads it.
    const auto directory = [&journal](const char *key) -> std::optional<fs::path> {
        const auto it = journal.find(key);
        if (it == journal.end() || !it->is_string())
            return std::nullopt;
        const fs::path path = updater_files::pathFromUtf8(it->get<std::string>());
        return path.is_absolute() ? std::optional<fs::path>(path) : std::nullopt;
    };
    UpdateJournal parsed;
    const std::optional<fs::path> installDir = directory("installDir");
    const std::optional<fs::path> backupDir = directory("backupDir");
    if (!installDir || !backupDir)
        return refuse("缺少安装目录或备份目录");
    parsed.installDir = *installDir;
    parsed.backupDir = *backupDir;

    // Both lists must be present, though either may be empty; toJson() writes them in any case.
    const auto dirs = journal.find("createdDirectories");
    const auto files = journal.find("files");
    if (dirs == journal.end() || !dirs->is_array() || files == journal.end() || !files->is_array())
        return refuse("缺少目录或文件列表");
    for (const ordered_json &dir : *dirs) {
        if (!dir.is_string() || !isSafeRelativePath(dir.get<std::string>()))
            return refuse("目录条目无效: " + dir.dump());
        parsed.createdDirectories.push_back(dir.get<std::string>());
    }
    for (const ordered_json &entry : *files) {
        if (!entry.is_object())
            return refuse("文件条目无效: " + entry.dump());
        const auto path = entry.find("path");
        const auto action = entry.find("action");
        // The type checks come before the values are read, because get<std::string>() throws on
        // anything but a string. An action other than the two known ones is refused rather than
        // taken as "add".
        if (path == entry.end() || !path->is_string() || !isSafeRelativePath(path->get<std::string>()) ||
            action == entry.end() || !action->is_string() || (*action != "replace" && *action != "add"))
            return refuse("文件条目无效: " + entry.dump());
        File file;
        file.path = path->get<std::string>();
        file.replace = *action == "replace";
        if (const auto permissions = entry.find("permissions"); permissions != entry.end()) {
            if (!permissions->is_number_unsigned() || permissions->get<unsigned>() > 07777)
                return refuse("文件条目无效: " + entry.dump());
            file.permissions = static_cast<fs::perms>(permissions->get<unsigned>());
        }
        parsed.files.push_back(std::move(file));
    }
    return parsed;
}

bool UpdateJournal::write(const fs::path &path, std::string *error) const
{
    std::string text;
    try {
        // Done before the file is touched, so a journal that cannot be serialised leaves whatever
        // is at path as it was.
        text = toJson();
    } catch (const nlohmann::json::exception &) {
        // A path that is not UTF-8 could not be read back as the same path.
        if (error)
            *error = "路径不是有效的UTF-8: " + updater_files::utf8(path);
        return false;
    }
    return updater_files::writeFileDurably(path, text, error);
}

// Gives nothing both for a file that cannot be opened and for one with invalid content; only the
// error text tells them apart.
std::optional<UpdateJournal> UpdateJournal::read(const fs::path &path, std::string *error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error)
            *error = "无法读取 " + updater_files::utf8(path);
        return std::nullopt;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Collected separately so that the reason can be set into a message that also names the file.
    std::string why;
    std::optional<UpdateJournal> journal = fromJson(text, &why);
    if (!journal && error)
        *error = "安装日志无效 (" + why + "): " + updater_files::utf8(path);
    return journal;
}
