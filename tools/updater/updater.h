#pragma once

#include "updater_arguments.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

class UpdateLog;

struct UpdaterTiming
{
    // The longest wait for the client named by VELMORA_CLIENT_PID.
    std::chrono::milliseconds clientExit{60000};
    // Without a process id the client cannot be watched; it gets this long to end.
    std::chrono::milliseconds grace{2000};
};

// One run of the updater: wait for the client to end, unpack the package into the extract
// directory, install it over the client's directory (restoring the backup on failure) and start
// the client again, also after a failure, so that the user is never left without a client.
class Updater
{
public:
    enum ExitCode : int {
        Updated = 0,
        Failed = 1, // nothing changed (the backup was restored); the old client was restarted
        BadArguments = 2,
        ClientStillRunning = 3, // the client did not end in time: nothing touched, nothing started
    };

    Updater(UpdaterArguments arguments, UpdateLog &log, UpdaterTiming timing = {});

    // The process id in VELMORA_CLIENT_PID: nothing when absent; 0 when it is not a process id.
    static std::optional<std::int64_t> clientPidFromEnvironment();

    int run(std::optional<std::int64_t> clientPid);

private:
    bool waitForClient(std::optional<std::int64_t> clientPid);
    std::string unsafeDirectoryProblem() const;
    int failed(const std::string &reason);
    bool startClient();

    UpdaterArguments _arguments;
    UpdateLog &_log;
    UpdaterTiming _timing;
};
