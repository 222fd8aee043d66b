#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

// The lock one updater holds on its update directory for its whole run, so that a second one
// started on the same directories changes nothing. The system releases it when the process ends,
// however it ends.
class UpdateLock
{
public:
    enum class Result { Taken, Busy, Failed };

    UpdateLock() = default;
    ~UpdateLock();
    UpdateLock(const UpdateLock &) = delete;
    UpdateLock &operator=(const UpdateLock &) = delete;

    // Tries until wait has passed while another process holds it. Failed: the lock file cannot be
    // opened at all (errorText() says why).
    Result acquire(const std::filesystem::path &path, std::chrono::milliseconds wait);
    void release();

    const std::string &errorText() const { return _error; }

private:
    std::intptr_t _handle = -1;
    std::string _error;
};
