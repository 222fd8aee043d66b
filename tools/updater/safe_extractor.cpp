#include "safe_extractor.h"

#include "updater_files.h"
#include "updater_platform.h"

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <vector>

namespace fs = std::filesystem;
using updater_files::utf8;

namespace {

constexpr std::uint32_t kFileTypeMask = 0170000;
constexpr std::uint32_t kSymbolicLink = 0120000;

// One entry of the package as it will be written.
struct PlannedEntry
{
    zip_uint64_t index = 0;
    fs::path target; // full path inside the target directory; empty for the directory itself
    bool directory = false;
    // Unix permissions stored in the package, when it has any.
    std::optional<fs::perms> permissions;
};

// The archive is only read, so it is discarded rather than closed, which would be the call that
// commits changes.
struct ArchiveCloser
{
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

std::string withSlashes(std::string name)
{
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

std::string systemText(int code)
{
    return std::generic_category().message(code);
}

// Empties dir, or creates it. A symbolic link in its place is refused: emptying it would empty
// whatever it points to.
bool makeEmptyDir(const fs::path &dir, std::string *error)
{
    // Tested first, so that a link is refused before anything is removed through it.
    if (updater_files::isSymbolicLink(dir)) {
        *error = "目录是符号链接: " + utf8(dir);
        return false;
    }
    const bool exists = updater_files::occupied(dir);
    if (exists && !updater_files::isRealDirectory(dir)) {
        *error = "路径已被文件占用: " + utf8(dir);
        return false;
    }
    if (exists) {
        if (const std::error_code removed = updater_files::removeTree(dir)) {
            *error = "无法清空目录: " + utf8(dir) + " (" + UpdaterPlatform::errorText(removed) + ")";
            return false;
        }
    }
    std::error_code created;
    fs::create_directories(dir, created);
    if (created) {
        *error = "无法创建目录: " + utf8(dir) + " (" + UpdaterPlatform::errorText(created) + ")";
        return false;
    }
    return true;
}

// Streams one entry to target in blocks of 64 KiB, so memory use does not grow with the file size.
// On failure a partly written file may remain; extract() clears it away.
bool writeEntry(zip_t *archive, zip_uint64_t index, const fs::path &target, std::string *error)
{
    std::error_code created;
    // A package may list "bin/app" without an entry for "bin/", so the parent cannot be taken as
    // existing.
    fs::create_directories(target.parent_path(), created);
    if (created) {
        *error = "无法创建目录: " + utf8(target.parent_path());
        return false;
    }
    zip_file_t *in = zip_fopen_index(archive, index, 0);
    if (!in) {
        *error = "无法读取条目: " + utf8(target) + " (" + zip_strerror(archive) + ")";
        return false;
    }
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    if (!out) {
        // Saved before zip_fclose(), which could change errno.
        const int code = errno;
        zip_fclose(in);
        *error = "无法写入文件: " + utf8(target) + " (" + systemText(code) + ")";
        return false;
    }
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        const zip_int64_t read = zip_fread(in, buffer.data(), buffer.size());
        if (read < 0) {
            // libzip checks the CRC when the entry's last byte has been read.
            zip_error_t *failure = zip_file_get_error(in);
            *error = zip_error_code_zip(failure) == ZIP_ER_CRC
                         ? "条目已损坏: " + utf8(target)
                         : "无法读取条目: " + utf8(target) + " (" + zip_error_strerror(failure) + ")";
            zip_fclose(in);
            return false;
        }
        if (read == 0)
            break;
        out.write(buffer.data(), static_cast<std::streamsize>(read));
        if (!out) {
            const int code = errno;
            zip_fclose(in);
            *error = "无法写入文件: " + utf8(target) + " (" + systemText(code) + ")";
            return false;
        }
    }
    const int closed = zip_fclose(in);
    if (closed != 0) {
        *error = closed == ZIP_ER_CRC ? "条目已损坏: " + utf8(target) : "无法读取条目: " + utf8(target);
        return false;
    }
    // The stream buffers its output, so a full disk may show up only when the rest is flushed
    // here; the destructor would swallow that error.
    out.close();
    if (!out) {
        *error = "无法写入文件: " + utf8(target);
        return false;
    }
    return true;
}

} // namespace

std::string SafeExtractor::refusalOf(const std::string &entryName)
{
    const std::string name = withSlashes(entryName);
    if (name.empty())
        return "条目名称为空";
    const auto isAsciiLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (name.front() == '/' || (name.size() >= 2 && isAsciiLetter(name[0]) && name[1] == ':'))
        return "条目使用绝对路径: " + entryName;
    if (name.find("..") != std::string::npos)
        return "条目名称包含\"..\": " + entryName;
    // No valid file name on Windows holds a colon (drive letters, alternate data streams).
    if (name.find(':') != std::string::npos)
        return "条目名称包含\":\": " + entryName;
    // Windows drops a trailing dot or space from a name ("velmora.exe." is velmora.exe), and its
    // device names stand for the device in every folder and with any extension ("nul.txt" is NUL):
    // such an entry would land on another file than the one it names, or on a device.
    for (std::size_t start = 0; start <= name.size();) {
        const std::size_t end = std::min(name.find('/', start), name.size());
        const std::string part = name.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".")
            continue;
        if (part.back() == '.' || part.back() == ' ')
            return "条目名称以点或空格结尾: " + entryName;
        std::string device = part.substr(0, part.find('.'));
        while (!device.empty() && device.back() == ' ')
            device.pop_back();
        std::transform(device.begin(), device.end(), device.begin(),
                       [](unsigned char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c); });
        const bool numbered = device.size() == 4 &&
                              (device.compare(0, 3, "COM") == 0 || device.compare(0, 3, "LPT") == 0) &&
                              device[3] >= '1' && device[3] <= '9';
        if (numbered || device == "CON" || device == "PRN" || device == "AUX" || device == "NUL")
            return "条目名称是Windows的设备名: " + entryName;
    }
    return {};
}

bool SafeExtractor::fail(const std::string &error)
{
    _error = error;
    return false;
}

bool SafeExtractor::extract(const fs::path &packagePath, const fs::path &targetDir)
{
    _error.clear();
    _fileCount = 0;
    _payloadDir.clear();
    const fs::path root = updater_files::cleanPath(targetDir);
    std::string error;
    if (!makeEmptyDir(root, &error))
        return fail(error);

    int openError = 0;
    Archive archive(UpdaterPlatform::openZip(packagePath, ZIP_RDONLY | ZIP_CHECKCONS, &openError));
    if (!archive)
        return fail("无法打开更新包 (不是有效的ZIP文件?): " + utf8(packagePath));

    // Every entry is checked before anything is written.
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    if (count < 0)
        return fail("无法读取更新包目录");
    std::vector<PlannedEntry> plan;
    for (zip_uint64_t index = 0; index < static_cast<zip_uint64_t>(count); ++index) {
        // UTF-8, whether the entry says so or its name is in the old DOS code page.
        const char *rawName = zip_get_name(archive.get(), index, ZIP_FL_ENC_GUESS);
        if (!rawName)
            return fail("无法读取更新包目录");
        const std::string name = rawName;
        const std::string refusal = refusalOf(name);
        if (!refusal.empty())
            return fail(refusal);
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(archive.get(), index, 0, &system, &attributes) != 0)
            return fail("无法读取更新包目录");
        // The Unix mode (type and permissions) in the upper half, when a Unix system wrote it.
        const std::uint32_t mode = system == ZIP_OPSYS_UNIX ? attributes >> 16 : 0;
        if ((mode & kFileTypeMask) == kSymbolicLink)
            return fail("条目是符号链接: " + name);

        const std::string slashed = withSlashes(name);
        PlannedEntry entry;
        entry.index = index;
        // refusalOf() has turned away empty names, so back() has a character to read. A trailing
        // slash is what marks a directory in a zip.
        entry.directory = slashed.back() == '/';
        // refusalOf() has also ruled out absolute names, which would replace root in this join
        // instead of extending it.
        entry.target = updater_files::cleanPath(root / updater_files::pathFromUtf8(slashed));
        // "./" is harmless and is skipped when writing, but "." without the slash would be a file
        // in place of the root and is refused.
        if (entry.target == root && entry.directory)
            entry.target.clear(); // "./": the directory itself
        else if (entry.target == root || !updater_files::isInside(entry.target, root))
            return fail("条目路径超出解压目录: " + name);
        // The mask drops the file type and the set-user-id, set-group-id and sticky bits. Owner
        // read is added, so 0100200 ends up as 0600.
        if (mode != 0)
            entry.permissions = static_cast<fs::perms>(mode & 0777) | fs::perms::owner_read;
        plan.push_back(entry);
    }

    // The cleanup gets an error text of its own, so a failure to empty the directory does not hide
    // the one being reported.
    const auto failAndEmpty = [&](const std::string &failure) {
        archive.reset();
        std::string ignored;
        makeEmptyDir(root, &ignored);
        return fail(failure);
    };
    for (const PlannedEntry &entry : plan) {
        if (entry.target.empty())
            continue;
        if (entry.directory) {
            std::error_code created;
            fs::create_directories(entry.target, created);
            if (created)
                return failAndEmpty("无法创建目录: " + utf8(entry.target));
            continue;
        }
        if (!writeEntry(archive.get(), entry.index, entry.target, &error))
            return failAndEmpty(error);
        // Applied after the content is written and closed, since a stored mode such as 0444 takes
        // away write permission. Without a stored mode the file keeps the permissions it was
        // created with.
        if (entry.permissions) {
            std::error_code changed;
            fs::permissions(entry.target, *entry.permissions, fs::perm_options::replace, changed);
            if (changed)
                return failAndEmpty("无法设置权限: " + utf8(entry.target));
        }
        ++_fileCount;
    }
    archive.reset();
    // Directories are not counted, so a package holding nothing but directories fails too.
    if (_fileCount == 0)
        return failAndEmpty("更新包中没有文件");

    std::vector<fs::path> top;
    std::error_code listed;
    for (fs::directory_iterator it(root, listed), end; !listed && it != end; it.increment(listed))
        top.push_back(it->path());
    // With only "app/bin/x" in the package this is root/app; with a "readme" beside "app" it is
    // root. A single top-level file also gives root, because it is not a directory.
    _payloadDir = top.size() == 1 && updater_files::isRealDirectory(top.front()) ? top.front() : root;
    return true;
}
