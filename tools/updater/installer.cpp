#include "installer.h"

#include "update_log.h"
#include "updater_files.h"
#include "updater_platform.h"

#include <algorithm>

namespace fs = std::filesystem;
using updater_files::occupied;
using updater_files::utf8;

namespace {

std::string withReason(const std::string &text, const std::error_code &error)
{
    return text + " (" + UpdaterPlatform::errorText(error) + ")";
}

} // namespace

Installer::Installer(fs::path installDir, fs::path backupDir, UpdateLog *log)
    : _installDir(updater_files::cleanPath(installDir))
    , _backupDir(updater_files::cleanPath(backupDir))
    , _log(log)
{}

void Installer::note(const std::string &message)
{
    if (_log)
        _log->write(message);
}

bool Installer::fail(const std::string &error)
{
    _error = error;
    note("安装失败: " + error);
    rollback();
    return false;
}

bool Installer::install(const fs::path &payloadDir, const fs::path &clientExecutable)
{
    _error.clear();
    _installed.clear();
    _written.clear();
    _createdDirs.clear();

    if (fs::is_symlink(fs::symlink_status(_backupDir)))
        return fail("备份目录是符号链接: " + utf8(_backupDir));
    if (const std::error_code removed = updater_files::removeTree(_backupDir))
        return fail(withReason("无法清空备份目录: " + utf8(_backupDir), removed));
    std::error_code created;
    fs::create_directories(_backupDir, created);
    if (created)
        return fail(withReason("无法创建备份目录: " + utf8(_backupDir), created));
    if (!updater_files::isRealDirectory(_installDir))
        return fail("安装目录不存在: " + utf8(_installDir));

    std::vector<fs::path> files;
    std::error_code listed;
    for (fs::recursive_directory_iterator it(payloadDir, listed), end; !listed && it != end; it.increment(listed)) {
        if (!updater_files::isRealDirectory(it->path()))
            files.push_back(it->path().lexically_relative(payloadDir));
    }
    if (listed)
        return fail(withReason("无法读取更新内容: " + utf8(payloadDir), listed));
    std::sort(files.begin(), files.end(), [](const fs::path &a, const fs::path &b) {
        return updater_files::genericUtf8(a) < updater_files::genericUtf8(b);
    });

    for (const fs::path &relative : files)
        if (!installFile(payloadDir, relative))
            return false;

    if (updater_files::isRealFile(clientExecutable)) {
        std::error_code error;
        const fs::perms permissions = fs::status(clientExecutable, error).permissions();
        fs::perms runnable = permissions | fs::perms::owner_read | fs::perms::owner_exec;
        if ((permissions & fs::perms::group_read) != fs::perms::none)
            runnable |= fs::perms::group_exec;
        if ((permissions & fs::perms::others_read) != fs::perms::none)
            runnable |= fs::perms::others_exec;
        if (!error)
            fs::permissions(clientExecutable, runnable, fs::perm_options::replace, error);
        if (error)
            return fail("无法设置客户端的执行权限: " + utf8(clientExecutable));
    }
    return true;
}

bool Installer::installFile(const fs::path &payloadDir, const fs::path &relative)
{
    const fs::path source = payloadDir / relative;
    const fs::path target = _installDir / relative;
    bool replaced = false;
    if (occupied(target)) {
        if (updater_files::isRealDirectory(target))
            return fail("目标是目录: " + utf8(target));
        const fs::path backup = _backupDir / relative;
        std::error_code error;
        fs::create_directories(backup.parent_path(), error);
        if (!error)
            fs::rename(target, backup, error);
        if (error)
            return fail(withReason("无法备份文件: " + utf8(target), error));
        replaced = true;
    } else if (!makeParentDirs(relative)) {
        return fail("无法创建目录: " + utf8(target.parent_path()));
    }
    // Recorded before the copy, so that a half-written file is removed too.
    _written.push_back({relative, replaced});
    std::error_code copied;
    fs::copy_file(source, target, fs::copy_options::none, copied);
    if (copied)
        return fail(withReason("无法复制文件: " + utf8(target), copied));
    const std::string name = updater_files::genericUtf8(relative);
    _installed.push_back(name);
    note((replaced ? "已替换: " : "已新增: ") + name);
    return true;
}

bool Installer::makeParentDirs(const fs::path &relative)
{
    fs::path dir = _installDir;
    for (auto part = relative.begin(); std::next(part) != relative.end(); ++part) {
        dir /= *part;
        if (updater_files::isRealDirectory(dir))
            continue;
        std::error_code error;
        if (occupied(dir) || !fs::create_directory(dir, error) || error)
            return false;
        _createdDirs.push_back(dir);
    }
    return true;
}

void Installer::rollback()
{
    for (auto it = _written.rbegin(); it != _written.rend(); ++it) {
        const fs::path target = _installDir / it->relative;
        if (const std::error_code error = updater_files::removeFile(target))
            note(withReason("恢复时无法删除: " + utf8(target), error));
        std::error_code error;
        if (it->replaced)
            fs::rename(_backupDir / it->relative, target, error);
        if (error)
            note(withReason("恢复时无法还原: " + utf8(target), error));
    }
    for (auto it = _createdDirs.crbegin(); it != _createdDirs.crend(); ++it) {
        std::error_code ignored;
        fs::remove(*it, ignored);
    }
    if (!_written.empty() || !_createdDirs.empty())
        note("已恢复安装目录");
    _written.clear();
    _createdDirs.clear();
    _installed.clear();
}
