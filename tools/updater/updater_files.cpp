#include "updater_files.h"

#include "updater_platform.h"

#include <fstream>

namespace fs = std::filesystem;

namespace updater_files {

namespace {

fs::file_status linkStatus(const fs::path &path)
{
    std::error_code ignored;
    return fs::symlink_status(path, ignored);
}

std::string fromU8(const std::u8string &text)
{
    return std::string(text.begin(), text.end());
}

} // namespace

std::string utf8(const fs::path &path)
{
    return fromU8(path.u8string());
}

std::string genericUtf8(const fs::path &path)
{
    return fromU8(path.generic_u8string());
}

fs::path pathFromUtf8(std::string_view text)
{
    return fs::path(std::u8string(text.begin(), text.end()));
}

fs::path cleanPath(const fs::path &path)
{
    fs::path clean = path.lexically_normal();
    // Normalizing keeps a trailing separator as an empty file name: /a/b/../c/ becomes /a/c/,
    // whose parent is /a/c. A bare root has no relative part and stays as it is.
    if (!clean.has_filename() && clean.has_relative_path())
        clean = clean.parent_path();
    return clean;
}

bool isInside(const fs::path &path, const fs::path &dir)
{
    const fs::path cleanedPath = cleanPath(path);
    const fs::path cleanedDir = cleanPath(dir);
    auto part = cleanedPath.begin();
    for (const fs::path &dirPart : cleanedDir) {
        if (part == cleanedPath.end() || !UpdaterPlatform::sameName(*part, dirPart))
            return false;
        ++part;
    }
    return true;
}

bool samePath(const fs::path &a, const fs::path &b)
{
    return isInside(a, b) && isInside(b, a);
}

bool occupied(const fs::path &path)
{
    const fs::file_status status = linkStatus(path);
    // A path whose status cannot be determined counts as occupied, so that it is not mistaken for
    // a free one.
    return fs::exists(status) || status.type() == fs::file_type::unknown;
}

bool isRealDirectory(const fs::path &path)
{
    return fs::is_directory(linkStatus(path));
}

bool isRealFile(const fs::path &path)
{
    return fs::is_regular_file(linkStatus(path));
}

bool isSymbolicLink(const fs::path &path)
{
    return fs::is_symlink(linkStatus(path));
}

std::error_code makeOwnerWritable(const fs::path &path)
{
    const fs::file_status status = linkStatus(path);
    std::error_code error;
    // Only for regular files: on a link, fs::permissions would follow it and change the target.
    if (fs::is_regular_file(status) && (status.permissions() & fs::perms::owner_write) == fs::perms::none)
        fs::permissions(path, fs::perms::owner_write, fs::perm_options::add, error);
    return error;
}

std::error_code removeFile(const fs::path &path)
{
    if (!occupied(path))
        return {};
    // Refused here because fs::remove would delete an empty directory.
    if (isRealDirectory(path))
        return std::make_error_code(std::errc::is_a_directory);
    if (const std::error_code error = makeOwnerWritable(path))
        return error;
    std::error_code error;
    fs::remove(path, error);
    return error;
}

std::error_code removeTree(const fs::path &path)
{
    if (!occupied(path))
        return {};
    if (!isRealDirectory(path))
        return removeFile(path);
    std::error_code error;
    // Each directory is opened up before the walk enters it, each file before it is removed.
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, error);
    // The walk only prepares permissions and does not enter linked directories. An entry is opened
    // up before increment() descends into it.
    for (fs::recursive_directory_iterator it(path, error), end; !error && it != end; it.increment(error)) {
        const fs::file_status status = linkStatus(it->path());
        std::error_code ignored;
        if (fs::is_directory(status))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        else
            makeOwnerWritable(it->path());
    }
    // A failed preparation is no failure yet: only the result of remove_all counts.
    error.clear();
    fs::remove_all(path, error);
    return error;
}

std::error_code copyDurably(const fs::path &source, const fs::path &target)
{
    if (occupied(target))
        return std::make_error_code(std::errc::file_exists);
    std::error_code error;
    fs::copy_file(source, target, fs::copy_options::none, error);
    if (!error)
        error = UpdaterPlatform::flushFile(target);
    if (error) {
        // A copy cut short by a full disk, or one not known to be on it, is no copy.
        removeFile(target);
        return error;
    }
    // The directory's entry as after the updater's renames: a directory that cannot be flushed
    // does not fail the copy.
    UpdaterPlatform::flushDirectory(target.parent_path());
    return {};
}

bool writeFileDurably(const fs::path &path, const std::string &content, std::string *error)
{
    fs::path temporary = path;
    // In the same directory as path, so that the rename does not have to cross file systems.
    temporary += ".tmp";
    const auto fail = [&](const std::string &text) {
        if (error)
            *error = "无法写入 " + utf8(path) + ": " + text;
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return false;
    };
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out)
            return fail("无法创建 " + utf8(temporary));
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        // Closed before the check, because buffered bytes may fail to reach the file only now.
        out.close();
        if (!out)
            return fail("无法写入 " + utf8(temporary));
    }
    // Flushed before the rename: otherwise a power cut could leave path naming a file whose
    // content never reached the disk.
    if (const std::error_code flushed = UpdaterPlatform::flushFile(temporary))
        return fail(UpdaterPlatform::errorText(flushed));
    std::error_code renamed;
    fs::rename(temporary, path, renamed);
    if (renamed)
        return fail(UpdaterPlatform::errorText(renamed));
    // The rename itself on the disk, too.
    UpdaterPlatform::flushDirectory(path.parent_path());
    return true;
}

} // namespace updater_files
