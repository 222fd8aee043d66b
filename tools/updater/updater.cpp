#include "updater.h"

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

} // namespace

Updater::Updater(UpdaterArguments arguments, UpdateLog &log, UpdaterTiming timing)
    : _arguments(std::move(arguments))
    , _log(log)
    , _timing(timing)
{}

std::optional<std::int64_t> Updater::clientPidFromEnvironment()
{
    const std::optional<std::string> value = UpdaterPlatform::environmentVariable(kClientPidVariable);
    if (!value)
        return std::nullopt;
    const size_t first = value->find_first_not_of(" \t\r\n");
    const size_t last = value->find_last_not_of(" \t\r\n");
    if (first == std::string::npos)
        return 0;
    std::int64_t pid = 0;
    const char *begin = value->data() + first;
    const char *end = value->data() + last + 1;
    const auto [stop, error] = std::from_chars(begin, end, pid);
    return error == std::errc() && stop == end && pid > 0 ? pid : 0;
}

int Updater::run(std::optional<std::int64_t> clientPid)
{
    _log.write("更新器已启动: 更新包 " + utf8(_arguments.package()) + ", 客户端 " +
               utf8(_arguments.clientExecutable()) + ", 解压目录 " + utf8(_arguments.extractDir()) + ", 安装目录 " +
               utf8(_arguments.installDir()));
    UpdateLock lock;
    const UpdateLock::Result locked = lock.acquire(_arguments.lockPath(), _timing.lock);
    if (locked == UpdateLock::Result::Busy) {
        _log.write("另一个更新器正在运行，本次更新退出: " + utf8(_arguments.lockPath()));
        return AnotherUpdaterRunning;
    }
    if (!waitForClient(clientPid))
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
    // An install that an earlier run left unfinished is undone first; the package is then
    // installed from the start. When it cannot be undone nothing new goes on top.
    if (installer.hasJournal() && !installer.recover())
        return failed(installer.errorText());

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

    removeFailureMarker();
    if (!startClient())
        return Failed;
    _log.write("更新完成");
    return Updated;
}

bool Updater::waitForClient(std::optional<std::int64_t> clientPid)
{
    if (!clientPid || *clientPid <= 0) {
        const std::string grace = std::to_string(_timing.grace.count());
        _log.write(clientPid ? "VELMORA_CLIENT_PID 无效，等待 " + grace + " 毫秒"
                             : "未提供客户端进程号，等待 " + grace + " 毫秒");
        std::this_thread::sleep_for(_timing.grace);
        return true;
    }
    _log.write("等待客户端退出 (PID " + std::to_string(*clientPid) + ")");
    if (!UpdaterPlatform::waitForProcessEnd(*clientPid, _timing.clientExit)) {
        // Replacing the files of a running client could break it; starting a second one would
        // leave two. Nothing is touched.
        _log.write("客户端在 " + std::to_string(_timing.clientExit.count() / 1000) + " 秒内未退出，更新取消");
        return false;
    }
    _log.write("客户端已退出");
    return true;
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
