#pragma once

#include "updater_arguments.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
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
};

// One run of the updater: lock the update directory, wait for the client to end, roll back an
// install that an earlier run left unfinished, unpack the package into the extract directory,
// check that it brings the client executable, install it over the client's directory (restoring
// the backup on failure) and start the client again, also after a failure, so that the user is
// never left without a client. A run that fails after taking the lock leaves a marker
// (update_failed.json beside the log) for the client to show at its next start; a successful one
// removes an old marker.
class Updater
{
public:
    enum ExitCode : int {
        Updated = 0,
        Failed = 1, // nothing changed (the backup was restored); the old client was restarted
        BadArguments = 2,
        ClientStillRunning = 3,    // the client did not end in time: nothing touched, nothing started
        AnotherUpdaterRunning = 4, // another updater holds the lock: nothing touched, nothing started
    };

    Updater(UpdaterArguments arguments, UpdateLog &log, UpdaterTiming timing = {});

    // The process id in VELMORA_CLIENT_PID: nothing when absent; 0 when it is not a process id.
    static std::optional<std::int64_t> clientPidFromEnvironment();

    int run(std::optional<std::int64_t> clientPid);

private:
    friend class TestUpdater;

    int update();
    bool waitForClient(std::optional<std::int64_t> clientPid);
    std::string unsafeDirectoryProblem() const;
    int failed(const std::string &reason);
    void writeFailureMarker(const std::string &reason);
    void removeFailureMarker();
    bool startClient();

    UpdaterArguments _arguments;
    UpdateLog &_log;
    UpdaterTiming _timing;
    // Handed to the installer: called after each installed file (tests stop the process there).
    std::function<void(std::size_t)> _afterFileInstalled;
};
