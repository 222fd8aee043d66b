#include "installer.h"

#include "update_log.h"
#include "updater_files.h"
#include "updater_platform.h"

#include <algorithm>

namespace fs = std::filesystem;
using updater_files::occupied;
using updater_files::pathFromUtf8;
using updater_files::utf8;

namespace {

std::string withReason(const std::string &text, const std::error_code &error)
{
    return text + " (" + UpdaterPlatform::errorText(error) + ")";
}

} // namespace

Installer::Installer(fs::path installDir, fs::path backupDir, fs::path journalPath, UpdateLog *log)
    : _installDir(updater_files::cleanPath(installDir))
    , _backupDir(updater_files::cleanPath(backupDir))
    , _journalPath(std::move(journalPath))
    , _log(log)
{}

void Installer::note(const std::string &message)
{
    // The log is optional: without one the messages are dropped.
    if (_log)
        _log->write(message);
}

bool Installer::fail(const std::string &error)
{
    // Returns false so that a failing step can record its error and leave in one statement.
    _error = error;
    return false;
}

bool Installer::hasJournal() const
{
    return occupied(_journalPath);
}

bool Installer::recover()
{
    _error.clear();
    note("发现未完成的安装，正在回滚: " + utf8(_journalPath));
    std::string problem;
    // An unreadable journal is left where it is, so install() keeps refusing while it exists.
    const std::optional<UpdateJournal> journal = UpdateJournal::read(_journalPath, &problem);
    if (!journal) {
        note("无法回滚: " + problem);
        return fail("未完成的安装无法回滚: " + problem);
    }
    return rollback(*journal);
}

bool Installer::install(const fs::path &payloadDir, const fs::path &clientExecutable)
{
    _error.clear();
    _installed.clear();

    if (hasJournal())
        return fail("未完成的安装尚未回滚: " + utf8(_journalPath));
    if (!updater_files::isRealDirectory(_installDir))
        return fail("安装目录不存在: " + utf8(_installDir));
    // Through a link, clearing the backup and moving files into it could act on a place outside
    // the backup path.
    if (updater_files::isSymbolicLink(_backupDir))
        return fail("备份目录是符号链接: " + utf8(_backupDir));

    UpdateJournal journal;
    // Both steps come before the old backup is cleared and the first file is moved, so a failure
    // here needs no rollback.
    if (!plan(payloadDir, &journal) || !probeWritable(journal))
        return false;

    // The backup of an earlier update goes only now: without a journal nothing in it is needed.
    if (const std::error_code removed = updater_files::removeTree(_backupDir))
        return fail(withReason("无法清空备份目录: " + utf8(_backupDir), removed));
    // The backup has to start out empty: rollback() takes whatever it finds there for the original
    // of the file with the same path.
    std::error_code created;
    fs::create_directories(_backupDir, created);
    if (created)
        return fail(withReason("无法创建备份目录: " + utf8(_backupDir), created));

    std::string problem;
    // The journal must exist before the first file moves. If the program ends halfway, it is the
    // record that tells recover() which files to put back and which to delete.
    if (!journal.write(_journalPath, &problem))
        return fail("无法写入安装日志: " + problem);

    // From here on every failure is rolled back.
    for (const UpdateJournal::File &file : journal.files) {
        if (!installFile(payloadDir, file))
            return failAndRollback(journal, _error);
        // The optional hook gets the number of files installed so far: 1 after the first.
        if (_afterFileInstalled)
            _afterFileInstalled(_installed.size());
    }

    // When no such file exists the step is skipped, and the install goes on.
    if (updater_files::isRealFile(clientExecutable)) {
        std::error_code error;
        const fs::perms permissions = fs::status(clientExecutable, error).permissions();
        // The owner can always read and run the client; group and others may run it only if they
        // may read it. For example 0644 becomes 0755, 0640 becomes 0750 and 0600 becomes 0700.
        fs::perms runnable = permissions | fs::perms::owner_read | fs::perms::owner_exec;
        if ((permissions & fs::perms::group_read) != fs::perms::none)
            runnable |= fs::perms::group_exec;
        if ((permissions & fs::perms::others_read) != fs::perms::none)
            runnable |= fs::perms::others_exec;
        if (!error)
            fs::permissions(clientExecutable, runnable, fs::perm_options::replace, error);
        // Catches a failure to read the permissions as well as one to set them, since both use the
        // same error variable.
        if (error)
            return failAndRollback(journal, "无法设置客户端的执行权限: " + utf8(clientExecutable));
    }

    // The installed files reach the disk before the journal goes: a power cut after the commit
    // point must not leave files that were never written. A file that cannot be flushed is only
    // noted.
    std::vector<fs::path> directories;
    for (const std::string &relative : _installed) {
        const fs::path target = _installDir / pathFromUtf8(relative);
        if (const std::error_code error = UpdaterPlatform::flushFile(target))
            note(withReason("无法将文件写入磁盘: " + utf8(target), error));
        // Each directory is listed once, however many files it received, and flushed after the
        // contents of all files.
        if (std::find(directories.begin(), directories.end(), target.parent_path()) == directories.end())
            directories.push_back(target.parent_path());
    }
    for (const fs::path &directory : directories)
        UpdaterPlatform::flushDirectory(directory);

    // The commit point: without the journal the install stands.
    std::error_code committed;
    fs::remove(_journalPath, committed);
    // While the journal exists the next run would roll back anyway, so the install is undone now
    // and reported as failed.
    if (committed)
        return failAndRollback(journal, withReason("无法删除安装日志: " + utf8(_journalPath), committed));
    UpdaterPlatform::flushDirectory(_journalPath.parent_path());
    return true;
}

bool Installer::plan(const fs::path &payloadDir, UpdateJournal *journal)
{
    // Planning only reads the disk. The journal it fills serves as the work list of install() and
    // as the undo list of rollback().
    journal->installDir = _installDir;
    journal->backupDir = _backupDir;

    std::vector<std::string> files;
    std::error_code listed;
    for (fs::recursive_directory_iterator it(payloadDir, listed), end; !listed && it != end; it.increment(listed)) {
        // Only entries that are not directories are listed; directories come into being as parents
        // of files, so an empty one in the payload is not installed.
        if (!updater_files::isRealDirectory(it->path()))
            files.push_back(updater_files::genericUtf8(it->path().lexically_relative(payloadDir)));
    }
    // A failed step also ends the loop, so the error code is what tells a complete listing from a
    // broken one.
    if (listed)
        return fail(withReason("无法读取更新内容: " + utf8(payloadDir), listed));
    // Directory iteration has no fixed order; sorting makes the order of work, and of the log, the
    // same each time.
    std::sort(files.begin(), files.end());

    for (const std::string &relative : files) {
        const fs::path relativePath = pathFromUtf8(relative);
        // Every missing parent, in order.
        fs::path parent;
        // The loop stops before the last component, the file name. For "a/b/c.txt" it looks at "a"
        // and then "a/b"; if only "a" exists, "a/b" is recorded. A parent thus always precedes its
        // children in the list, which rollback() relies on when it walks the list backwards.
        for (auto part = relativePath.begin(); std::next(part) != relativePath.end(); ++part) {
            parent /= *part;
            const std::string name = updater_files::genericUtf8(parent);
            if (!updater_files::isRealDirectory(_installDir / parent) &&
                std::find(journal->createdDirectories.begin(), journal->createdDirectories.end(), name) ==
                    journal->createdDirectories.end())
                journal->createdDirectories.push_back(name);
        }
        const fs::path target = _installDir / relativePath;
        UpdateJournal::File file;
        file.path = relative;
        // This decides how the file is undone: a replaced one is restored from the backup, a new
        // one is deleted.
        file.replace = occupied(target);
        if (updater_files::isRealFile(target)) {
            std::error_code ignored;
            // Recorded now because makeOwnerWritable() may change the permissions before the file
            // moves to the backup.
            file.permissions = fs::symlink_status(target, ignored).permissions() & fs::perms::mask;
        }
        journal->files.push_back(std::move(file));
    }
    return true;
}

// Each directory that exists and receives a file or a new directory must let the updater create
// and remove a file: otherwise nothing is changed at all.
bool Installer::probeWritable(const UpdateJournal &journal)
{
    // The installation directory itself is probed even when no file goes directly into it.
    std::vector<fs::path> directories{_installDir};
    const auto receives = [&](const std::string &relative) {
        // A directory that is still missing is skipped, as its nearest existing ancestor stands in
        // for it. With "a" present and "a/b" and "a/b/c" to be created, only "a" is added: it is
        // the parent of "a/b", while "a/b" does not exist yet.
        const fs::path parent = (_installDir / pathFromUtf8(relative)).parent_path();
        if (updater_files::isRealDirectory(parent) &&
            std::find(directories.begin(), directories.end(), parent) == directories.end())
            directories.push_back(parent);
    };
    for (const std::string &dir : journal.createdDirectories)
        receives(dir);
    for (const UpdateJournal::File &file : journal.files)
        receives(file.path);

    const std::string stem = ".velmora-write-probe-" + std::to_string(UpdaterPlatform::currentProcessId()) + '-';
    int counter = 0;
    for (const fs::path &directory : directories) {
        fs::path probe;
        // Names already taken are passed over, so the probe does not touch an existing file.
        do
            probe = directory / (stem + std::to_string(++counter));
        while (occupied(probe));
        if (const std::error_code error = UpdaterPlatform::createNewFile(probe))
            return fail(withReason("安装目录不可写: " + utf8(directory), error));
        std::error_code removed;
        // Removal is tested too, since replacing a file means moving the old one out of its
        // directory.
        fs::remove(probe, removed);
        if (removed)
            return fail(withReason("安装目录不可写: " + utf8(directory), removed));
    }
    return true;
}

bool Installer::installFile(const fs::path &payloadDir, const UpdateJournal::File &file)
{
    const fs::path relative = pathFromUtf8(file.path);
    const fs::path source = payloadDir / relative;
    const fs::path target = _installDir / relative;
    if (occupied(target)) {
        if (updater_files::isRealDirectory(target))
            return fail("目标是目录: " + utf8(target));
        if (!file.replace)
            return fail("目标已存在: " + utf8(target));
        const fs::path backup = _backupDir / relative;
        std::error_code error;
        fs::create_directories(backup.parent_path(), error);
        if (!error)
            error = updater_files::makeOwnerWritable(target);
        if (!error)
            error = moveToBackup(target, backup);
        if (error)
            return fail(withReason("无法备份文件: " + utf8(target), error));
    } else if (file.replace) {
        return fail("无法备份文件: " + utf8(target) + " (文件已不存在)");
    } else if (!makeParentDirs(relative)) {
        return false;
    }
    std::error_code copied;
    fs::copy_file(source, target, fs::copy_options::none, copied);
    if (copied)
        return fail(withReason("无法复制文件: " + utf8(target), copied));
    _installed.push_back(file.path);
    note((file.replace ? "已替换: " : "已新增: ") + file.path);
    return true;
}

// Within one file system a rename. Between two (the backup in the temporary directory, the
// installation on another disk) a copy: the journal counts a file as moved once its backup is
// there, so the copy is written under a name of its own beside the backup and on the disk before it
// takes the backup's name, and only then is target removed. No path in a package holds "..", so
// that name is never a backup's. A copy an interrupted run left there is written again.
std::error_code Installer::moveToBackup(const fs::path &target, const fs::path &backup)
{
    std::error_code error = UpdaterPlatform::renameFile(target, backup);
    if (!UpdaterPlatform::isOtherFileSystem(error))
        return error;
    fs::path copy = backup;
    copy += "..velmora-copy";
    error = updater_files::removeFile(copy);
    if (!error)
        error = updater_files::copyDurably(target, copy);
    if (error)
        return error;
    if (_copiedAcrossFileSystems)
        _copiedAcrossFileSystems(target);
    error = UpdaterPlatform::renameFile(copy, backup);
    if (error) {
        updater_files::removeFile(copy);
        return error;
    }
    UpdaterPlatform::flushDirectory(backup.parent_path());
    error = updater_files::removeFile(target);
    // A file that stays where it was is not moved: its backup goes again, or the rollback would
    // find the backup and put it back over the file it is a copy of.
    if (error && !updater_files::removeFile(backup))
        UpdaterPlatform::flushDirectory(backup.parent_path());
    return error;
}

// Within one file system a rename. Between two the backup is copied to target (where nothing is
// any more) and on the disk before the backup goes: a run interrupted in between finds the backup
// still there and copies it again over whatever it had copied.
std::error_code Installer::moveBack(const fs::path &backup, const fs::path &target)
{
    std::error_code error = UpdaterPlatform::renameFile(backup, target);
    if (!UpdaterPlatform::isOtherFileSystem(error))
        return error;
    error = updater_files::copyDurably(backup, target);
    if (error)
        return error;
    if (_copiedAcrossFileSystems)
        _copiedAcrossFileSystems(target);
    return updater_files::removeFile(backup);
}

bool Installer::makeParentDirs(const fs::path &relative)
{
    fs::path dir = _installDir;
    // Creates one level at a time, from the top down, since create_directory() does not make
    // missing parents. Only new files need this: a file being replaced already has its directory.
    for (auto part = relative.begin(); std::next(part) != relative.end(); ++part) {
        dir /= *part;
        if (updater_files::isRealDirectory(dir))
            continue;
        std::error_code error;
        if (occupied(dir))
            return fail("无法创建目录: " + utf8(dir) + " (路径已被占用)");
        fs::create_directory(dir, error);
        if (error)
            return fail(withReason("无法创建目录: " + utf8(dir), error));
    }
    return true;
}

// error by value: it is often _error itself, which the rollback overwrites.
bool Installer::failAndRollback(const UpdateJournal &journal, std::string error)
{
    note("安装失败: " + error);
    // This may overwrite _error with its own problem, so the text of the failure is kept in the
    // parameter until both can be joined.
    const bool restored = rollback(journal);
    // The rollback's own problem, when it left something behind, goes with the failure.
    _error = restored ? std::move(error) : error + "; " + _error;
    _installed.clear();
    return false;
}

bool Installer::rollback(const UpdateJournal &journal)
{
    std::size_t unrestored = 0;
    for (auto it = journal.files.rbegin(); it != journal.files.rend(); ++it) {
        const fs::path target = journal.installDir / pathFromUtf8(it->path);
        if (!it->replace) {
            if (!occupied(target))
                continue;
            if (const std::error_code error = updater_files::removeFile(target)) {
                note(withReason("恢复时无法删除: " + utf8(target), error));
                ++unrestored;
            } else {
                note("已删除: " + it->path);
            }
            continue;
        }
        const fs::path backup = journal.backupDir / pathFromUtf8(it->path);
        if (occupied(backup)) {
            std::error_code error = updater_files::removeFile(target);
            if (!error)
                error = moveBack(backup, target);
            if (error) {
                note(withReason("恢复时无法还原: " + utf8(target), error));
                ++unrestored;
                continue;
            }
            note("已还原: " + it->path);
        }
        // A restored file (or one never moved) gets its own permissions again.
        if (it->permissions && updater_files::isRealFile(target)) {
            std::error_code error;
            const fs::perms current = fs::symlink_status(target, error).permissions() & fs::perms::mask;
            if (!error && current != *it->permissions)
                fs::permissions(target, *it->permissions, fs::perm_options::replace, error);
            if (error) {
                note(withReason("恢复时无法还原权限: " + utf8(target), error));
                ++unrestored;
            }
        }
    }
    for (auto it = journal.createdDirectories.rbegin(); it != journal.createdDirectories.rend(); ++it) {
        const fs::path dir = journal.installDir / pathFromUtf8(*it);
        std::error_code error;
        if (!updater_files::isRealDirectory(dir) || !fs::is_empty(dir, error) || error)
            continue;
        fs::remove(dir, error);
        if (error)
            note(withReason("恢复时无法删除目录: " + utf8(dir), error));
    }

    if (unrestored > 0) {
        // The journal and the backup stay: the next run tries again from them.
        _error = "恢复不完整: " + std::to_string(unrestored) + " 个文件未能还原，备份保留在 " + utf8(journal.backupDir);
        note(_error);
        return false;
    }
    note("已恢复安装目录");
    std::error_code removed;
    fs::remove(_journalPath, removed);
    if (removed) {
        // Rolling back again is harmless: the next run does so before it installs.
        _error = withReason("无法删除安装日志: " + utf8(_journalPath), removed);
        note(_error);
        return false;
    }
    UpdaterPlatform::flushDirectory(_journalPath.parent_path());
    return true;
}
