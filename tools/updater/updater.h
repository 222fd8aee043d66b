#pragma once

#include "updater_arguments.h"
#include "updater_platform.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

class UpdateLog;

struct UpdaterTiming
{
    // The longest wait for the client named by VELMORA_CLIENT_PID.
    std::chrono::milliseconds clientExit{60000};
    // Without a process id the client cannot be watched; it gets this long to end.
    std::chrono::milliseconds grace{2000};
    // How long an updater waits for another one to release the update directory's lock.
    std::chrono::milliseconds lock{2000};

    // The program's timing. For the tests only (the client sets neither, and neither is part of
    // the usage): VELMORA_UPDATER_CLIENT_WAIT_MS and VELMORA_UPDATER_LOCK_WAIT_MS, whole numbers of
    // milliseconds above 0, replace the waits for the client and for the lock.
    static UpdaterTiming fromEnvironment();
};

// One run of the updater: lock the update directory, wait for the client to end, roll back an
// install that an earlier run left unfinished, unpack the package into the extract directory,
// check that it brings the client executable, install it over the client's directory (restoring
// the backup on failure) and start the client again, also after a failure, so that the user is
// never left without a client. A run that fails after taking the lock leaves a marker
// (update_failed.json beside the log) for the client to show at its next start, and so does one
// whose client does not end in time; a successful one removes an old marker and records what it
// installed (update_installed.json). A run that had to wait for another one to release the lock
// and then finds that one has installed its package, or the package gone, changes nothing and
// starts nothing: the client that one started is the user's.
class Updater
{
public:
    enum ExitCode : int {
        Updated = 0,
        Failed = 1, // nothing changed (the backup was restored); the old client was restarted
        BadArguments = 2,
        // The client did not end in time: nothing installed, nothing started, the marker written.
        ClientStillRunning = 3,
        AnotherUpdaterRunning = 4, // another updater holds the lock: nothing touched, nothing started
        // It waited for another updater, which installed its package (or the package is gone since):
        // nothing touched, nothing started.
        NothingToDo = 5,
    };

    Updater(UpdaterArguments arguments, UpdateLog &log, UpdaterTiming timing = {});

    // The process id in VELMORA_CLIENT_PID: nothing when absent; 0 when it is not a process id.
    static std::optional<std::int64_t> clientPidFromEnvironment();

    // clientPid as clientPidFromEnvironment() gives it; client is that process, taken hold of as
    // the program started.
    int run(std::optional<std::int64_t> clientPid, const UpdaterPlatform::WatchedProcess &client);
    // The same with the client taken hold of now.
    int run(std::optional<std::int64_t> clientPid);

private:
    friend class TestUpdater;
    friend class TestUpdaterInterrupted;

    int update();
    bool waitForClient(std::optional<std::int64_t> clientPid, const UpdaterPlatform::WatchedProcess &client);
    bool installedMeanwhile();
    std::string unsafeDirectoryProblem() const;
    int failed(const std::string &reason);
    void writeFailureMarker(const std::string &reason);
    void removeFailureMarker();
    void recordInstall();
    bool startClient();

    UpdaterArguments _arguments;
    UpdateLog &_log;
    UpdaterTiming _timing;
    // The lock was held by another updater when this one started.
    bool _waitedForLock = false;
    // Handed to the installer (tests stop the process there): called after each installed file,
    // and when a file moved between file systems has been copied.
    std::function<void(std::size_t)> _afterFileInstalled;
    std::function<void(const std::filesystem::path &)> _copiedAcrossFileSystems;
};
