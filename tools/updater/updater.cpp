#include "updater.h"

#include "install_record.h"
#include "installer.h"
#include "safe_extractor.h"
#include "update_lock.h"
#include "update_log.h"
#include "updater_files.h"
#include "updater_platform.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <exception>
#include <thread>

namespace fs = std::filesystem;
using updater_files::utf8;

namespace {

const char kClientPidVariable[] = "VELMORA_CLIENT_PID";

// A whole number in a variable's value, blanks around it allowed: nothing when the variable is not
// set, 0 when it holds no number above 0.
std::optional<std::int64_t> numberIn(const char *variable)
{
    const std::optional<std::string> value = UpdaterPlatform::environmentVariable(variable);
    if (!value)
        return std::nullopt;
    const size_t first = value->find_first_not_of(" \t\r\n");
    const size_t last = value->find_last_not_of(" \t\r\n");
    if (first == std::string::npos)
        return 0;
    std::int64_t number = 0;
    const char *begin = value->data() + first;
    const char *end = value->data() + last + 1;
    const auto [stop, error] = std::from_chars(begin, end, number);
    return error == std::errc() && stop == end && number > 0 ? number : 0;
}

std::string durationText(std::chrono::milliseconds duration)
{
    return duration.count() % 1000 == 0 ? std::to_string(duration.count() / 1000) + " 秒"
                                        : std::to_string(duration.count()) + " 毫秒";
}

} // namespace

UpdaterTiming UpdaterTiming::fromEnvironment()
{
    UpdaterTiming timing;
    if (const std::optional<std::int64_t> wait = numberIn("VELMORA_UPDATER_CLIENT_WAIT_MS"); wait > 0)
        timing.clientExit = std::chrono::milliseconds(*wait);
    if (const std::optional<std::int64_t> wait = numberIn("VELMORA_UPDATER_LOCK_WAIT_MS"); wait > 0)
        timing.lock = std::chrono::milliseconds(*wait);
    return timing;
}

Updater::Updater(UpdaterArguments arguments, UpdateLog &log, UpdaterTiming timing)
    : _arguments(std::move(arguments))
    , _log(log)
    , _timing(timing)
{}

std::optional<std::int64_t> Updater::clientPidFromEnvironment()
{
    return numberIn(kClientPidVariable);
}

int Updater::run(std::optional<std::int64_t> clientPid)
{
    const UpdaterPlatform::WatchedProcess client(clientPid.value_or(0));
    return run(clientPid, client);
}

int Updater::run(std::optional<std::int64_t> clientPid, const UpdaterPlatform::WatchedProcess &client)
{
    _log.write("更新器已启动: 更新包 " + utf8(_arguments.package()) + ", 客户端 " +
               utf8(_arguments.clientExecutable()) + ", 解压目录 " + utf8(_arguments.extractDir()) + ", 安装目录 " +
               utf8(_arguments.installDir()));
    UpdateLock lock;
    UpdateLock::Result locked = lock.acquire(_arguments.lockPath(), std::chrono::milliseconds(0));
    _waitedForLock = locked == UpdateLock::Result::Busy;
    if (_waitedForLock) {
        _log.write("另一个更新器正在运行，最多等待 " + durationText(_timing.lock) + ": " + utf8(_arguments.lockPath()));
        locked = lock.acquire(_arguments.lockPath(), _timing.lock);
    }
    if (locked == UpdateLock::Result::Busy) {
        _log.write("另一个更新器正在运行，本次更新退出: " + utf8(_arguments.lockPath()));
        return AnotherUpdaterRunning;
    }
    if (!waitForClient(clientPid, client))
        return ClientStillRunning;
    if (locked == UpdateLock::Result::Failed)
        return failed("无法锁定更新目录: " + utf8(_arguments.lockPath()) + " (" + lock.errorText() + ")");
    try {
        return update();
    } catch (const std::exception &error) {
        // Whatever went wrong, the user gets a client back and the reason.
        return failed(std::string("意外错误: ") + error.what());
    }
}

int Updater::update()
{
    Installer installer(_arguments.installDir(), _arguments.backupDir(), _arguments.journalPath(), &_log);
    installer._afterFileInstalled = _afterFileInstalled;
    installer._copiedAcrossFileSystems = _copiedAcrossFileSystems;
    // An install that an earlier run left unfinished is undone first; the package is then
    // installed from the start. When it cannot be undone nothing new goes on top.
    if (installer.hasJournal() && !installer.recover())
        return failed(installer.errorText());
    // Only after an interrupted run has been undone: the record describes the installation as it
    // was before that run.
    if (_waitedForLock && installedMeanwhile())
        return NothingToDo;

    const std::string problem = unsafeDirectoryProblem();
    if (!problem.empty())
        return failed(problem);
    std::error_code ignored;
    if (!fs::is_regular_file(fs::status(_arguments.package(), ignored)))
        return failed("更新包不存在: " + utf8(_arguments.package()));

    _log.write("正在解压更新包到 " + utf8(_arguments.extractDir()));
    SafeExtractor extractor;
    if (!extractor.extract(_arguments.package(), _arguments.extractDir()))
        return failed("解压失败: " + extractor.errorText());
    _log.write("解压完成: " + std::to_string(extractor.fileCount()) + " 个文件, 更新内容目录 " +
               utf8(extractor.payloadDir()));

    // The client is started from the installation after the update: a package without it would
    // leave the user without one.
    const fs::path client = _arguments.clientRelativePath();
    if (!updater_files::isRealFile(extractor.payloadDir() / client))
        return failed("更新包中没有客户端程序: " + updater_files::genericUtf8(client));

    _log.write("正在安装到 " + utf8(_arguments.installDir()) + " (备份目录 " + utf8(_arguments.backupDir()) + ")");
    if (!installer.install(extractor.payloadDir(), _arguments.clientExecutable()))
        return failed(installer.errorText());
    _log.write("安装完成: " + std::to_string(installer.installedFiles().size()) + " 个文件");

    recordInstall();
    removeFailureMarker();
    if (!startClient())
        return Failed;
    _log.write("更新完成");
    return Updated;
}

bool Updater::waitForClient(std::optional<std::int64_t> clientPid, const UpdaterPlatform::WatchedProcess &client)
{
    if (!clientPid || *clientPid <= 0) {
        const std::string grace = std::to_string(_timing.grace.count());
        _log.write(clientPid ? "VELMORA_CLIENT_PID 无效，等待 " + grace + " 毫秒"
                             : "未提供客户端进程号，等待 " + grace + " 毫秒");
        std::this_thread::sleep_for(_timing.grace);
        return true;
    }
    _log.write("等待客户端退出 (PID " + std::to_string(*clientPid) + ")");
    if (!client.waitForEnd(_timing.clientExit)) {
        // Replacing the files of a running client could break it; starting a second one would
        // leave two. Nothing is installed and nothing started: the user keeps the client that
        // runs, which finds the reason at its next start.
        const std::string reason = "客户端在 " + durationText(_timing.clientExit) + "内未退出，更新未安装";
        _log.write("更新取消: " + reason + " (PID " + std::to_string(*clientPid) + ")");
        writeFailureMarker(reason);
        return false;
    }
    _log.write("客户端已退出");
    return true;
}

// After a wait for another updater: that one may have installed this very package, or the
// package may be gone since (a newer one downloaded in its place, the update directory cleared).
// Either way there is nothing to do, and the client that one started is the user's.
bool Updater::installedMeanwhile()
{
    const fs::path &package = _arguments.package();
    std::error_code ignored;
    if (!fs::is_regular_file(fs::status(package, ignored))) {
        _log.write("等待另一个更新器期间更新包已不存在，本次不做任何更改，也不启动客户端: " + utf8(package));
        return true;
    }
    const std::optional<InstallRecord> record = InstallRecord::read(_arguments.installRecordPath());
    if (record && record->isOf(package, _arguments.installDir())) {
        _log.write("另一个更新器已安装此更新包，本次不做任何更改，也不启动客户端: " + utf8(package));
        return true;
    }
    return false;
}

// The extract directory is emptied and the backup directory too: neither may hold the
// installation, the package or the client, and neither may be the root of a file system.
std::string Updater::unsafeDirectoryProblem() const
{
    const fs::path updateDir = updater_files::cleanPath(_arguments.updateDir());
    for (const fs::path &dir : {_arguments.extractDir(), _arguments.backupDir()}) {
        const fs::path clean = updater_files::cleanPath(dir);
        if (!clean.has_relative_path() || updater_files::samePath(clean, updateDir))
            return "不能使用的解压目录: " + utf8(dir);
        for (const fs::path &kept : {_arguments.installDir(), _arguments.package(), _arguments.clientExecutable()})
            if (updater_files::isInside(kept, dir))
                return "解压目录 " + utf8(dir) + " 包含 " + utf8(kept);
    }
    return {};
}

int Updater::failed(const std::string &reason)
{
    _log.write("更新失败: " + reason);
    // Before the client starts: it looks for the marker as it starts.
    writeFailureMarker(reason);
    startClient();
    return Failed;
}

void Updater::writeFailureMarker(const std::string &reason)
{
    nlohmann::ordered_json marker;
    marker["reason"] = reason;
    marker["installDir"] = utf8(_arguments.installDir());
    marker["logPath"] = utf8(_arguments.logPath());
    std::string error;
    // Texts from the file system may hold bytes that are not UTF-8: they are replaced.
    const std::string text = marker.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + '\n';
    if (!updater_files::writeFileDurably(_arguments.failureMarkerPath(), text, &error))
        _log.write("无法写入更新失败标记: " + error);
}

void Updater::recordInstall()
{
    std::string error;
    const std::optional<InstallRecord> record =
        InstallRecord::of(_arguments.package(), _arguments.installDir(), &error);
    if (!record || !record->write(_arguments.installRecordPath(), &error))
        _log.write("无法记录已安装的更新包: " + error);
}

void Updater::removeFailureMarker()
{
    std::error_code error;
    fs::remove(_arguments.failureMarkerPath(), error);
    if (error)
        _log.write("无法删除更新失败标记: " + utf8(_arguments.failureMarkerPath()) + " (" +
                   UpdaterPlatform::errorText(error) + ")");
}

bool Updater::startClient()
{
    const fs::path &client = _arguments.clientExecutable();
    std::error_code ignored;
    if (!fs::is_regular_file(fs::status(client, ignored))) {
        _log.write("客户端不存在，无法重新启动: " + utf8(client));
        return false;
    }
    std::string error;
    const std::optional<std::int64_t> pid =
        UpdaterPlatform::startDetached(client, _arguments.installDir(), kClientPidVariable, &error);
    if (!pid) {
        _log.write("无法启动客户端: " + utf8(client) + " (" + error + ")");
        return false;
    }
    _log.write("客户端已重新启动: " + utf8(client) + " (PID " + std::to_string(*pid) + ")");
    return true;
}
