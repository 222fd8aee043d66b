/*
 * Retries a non-blocking file lock until it is taken, fails or the deadline passes. The handle
 * stays in the object from a successful acquire() to release() or destruction, and -1 stands for
 * no lock held.
 */
#include "update_lock.h"

#include "updater_platform.h"

#include <thread>

UpdateLock::~UpdateLock()
{
    release();
}

UpdateLock::Result UpdateLock::acquire(const std::filesystem::path &path, std::chrono::milliseconds wait)
{
    release();
    _error.clear();
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        std::error_code error;
        switch (UpdaterPlatform::tryLockFile(path, &_handle, &error)) {
        case UpdaterPlatform::LockAttempt::Taken:
            return Result::Taken;
        case UpdaterPlatform::LockAttempt::Failed:
            _handle = -1;
            _error = UpdaterPlatform::errorText(error);
            return Result::Failed;
        case UpdaterPlatform::LockAttempt::Busy:
            break;
        }
        _handle = -1;
        // Checked after the attempt, so that a wait of 0 still makes one try before it gives Busy.
        if (std::chrono::steady_clock::now() >= deadline) {
            _error = UpdaterPlatform::errorText(error);
            return Result::Busy;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

void UpdateLock::release()
{
    if (_handle != -1)
        UpdaterPlatform::unlockFile(_handle);
    _handle = -1;
}
