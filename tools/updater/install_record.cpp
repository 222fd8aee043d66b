/*
 * Builds, stores and checks the record of one installed package. The static of measures and hashes
 * the package, write saves the result as JSON, and read turns that file back into a record or
 * nothing. isOf then compares a record with a package on disk, going from the cheap checks to the
 * full hash.
 */
#include "install_record.h"

#include "file_digest.h"
#include "updater_files.h"

#include <nlohmann/json.hpp>

#include <fstream>

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using updater_files::utf8;

namespace {

// Records are a few hundred bytes.
constexpr std::streamsize kMaxRecordSize = 64 * 1024;

} // namespace

std::optional<InstallRecord> InstallRecord::of(const fs::path &package, const fs::path &installDir, std::string *error)
{
    InstallRecord record;
    record.installDir = installDir;
    record.package = package;
    std::error_code sized;
    record.packageSize = fs::file_size(package, sized);
    // A failed size query skips the hashing, so both kinds of failure end as an empty digest and
    // share one error path.
    const std::optional<std::string> digest = sized ? std::nullopt : file_digest::sha256OfFile(package);
    if (!digest) {
        if (error)
            *error = "无法读取更新包: " + utf8(package);
        return std::nullopt;
    }
    record.packageSha256 = *digest;
    return record;
}

std::optional<InstallRecord> InstallRecord::read(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string text(static_cast<std::size_t>(kMaxRecordSize) + 1, '\0');
    in.read(text.data(), kMaxRecordSize + 1);
    text.resize(static_cast<std::size_t>(in.gcount()));
    // With exceptions turned off, malformed or empty text gives a discarded value, which the next
    // check turns into nothing.
    const ordered_json json = ordered_json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return std::nullopt;
    const auto textOf = [&json](const char *key) -> std::optional<std::string> {
        const auto it = json.find(key);
        return it != json.end() && it->is_string() ? std::optional<std::string>(it->get<std::string>()) : std::nullopt;
    };
    const auto size = json.find("packageSize");
    const std::optional<std::string> installDir = textOf("installDir");
    const std::optional<std::string> package = textOf("package");
    const std::optional<std::string> digest = textOf("packageSha256");
    // All four fields are required with the right type. A packageSize of -1 or 1.5 is not an
    // unsigned number and rejects the record, so the conversion below cannot wrap or truncate.
    if (!installDir || !package || !digest || size == json.end() || !size->is_number_unsigned())
        return std::nullopt;
    InstallRecord record;
    record.installDir = updater_files::pathFromUtf8(*installDir);
    record.package = updater_files::pathFromUtf8(*package);
    record.packageSize = size->get<std::uintmax_t>();
    record.packageSha256 = *digest;
    return record;
}

bool InstallRecord::write(const fs::path &path, std::string *error) const
{
    ordered_json json;
    json["installDir"] = utf8(installDir);
    json["package"] = utf8(package);
    json["packageSize"] = packageSize;
    json["packageSha256"] = packageSha256;
    std::string text;
    try {
        text = json.dump(2) + '\n';
    } catch (const nlohmann::json::exception &) {
        // A path that is not UTF-8 could not be read back as the same path.
        if (error)
            *error = "路径不是有效的UTF-8: " + utf8(package);
        return false;
    }
    return updater_files::writeFileDurably(path, text, error);
}

bool InstallRecord::isOf(const fs::path &otherPackage, const fs::path &otherInstallDir) const
{
    if (!updater_files::samePath(installDir, otherInstallDir) || !updater_files::samePath(package, otherPackage))
        return false;
    std::error_code sized;
    // file_size runs first and sets sized, so a package that is gone or cannot be queried does not
    // match, whatever size was recorded.
    if (fs::file_size(otherPackage, sized) != packageSize || sized)
        return false;
    // An unreadable file yields an empty optional, which never equals a string, so the answer is
    // false.
    return file_digest::sha256OfFile(otherPackage) == packageSha256;
}
