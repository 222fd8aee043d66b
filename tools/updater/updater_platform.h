#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

struct zip;

// Every call the updater makes into the operating system, for POSIX and for Windows; the rest of
// the updater is standard C++ and libzip. Texts are UTF-8.
class UpdaterPlatform
{
public:
    // Windows: DLLs are loaded from System32 only, never from the directory the updater was written
    // to nor from the working directory. Nothing elsewhere. The first call of the program.
    static void hardenStartup();

    // The variable's value (UTF-8); nothing when it is not set.
    static std::optional<std::string> environmentVariable(const char *name);

    // True while a process with this id exists. On Linux a process that has ended but is not yet
    // reaped by its parent (a zombie) holds no files any more and counts as ended.
    static bool isProcessRunning(std::int64_t pid);

    // A process the updater waits for, taken hold of when it is constructed. On Windows that is a
    // handle opened with SYNCHRONIZE, so the updater constructs it before anything else: Windows
    // gives an ended process's id to new processes soon, and an id opened later could name another
    // one. A process this user may not open (another user's) is looked at by its id, as it is
    // elsewhere.
    class WatchedProcess
    {
    public:
        // pid 0 (or less): no process, which counts as ended.
        explicit WatchedProcess(std::int64_t pid);
        ~WatchedProcess();
        WatchedProcess(const WatchedProcess &) = delete;
        WatchedProcess &operator=(const WatchedProcess &) = delete;

        // Waits until the process has ended, at most for limit; true when it has (or never existed).
        bool waitForEnd(std::chrono::milliseconds limit) const;

    private:
        std::int64_t _pid = 0;
        bool _ended = false;
        std::intptr_t _handle = 0;
    };

    // Starts program without arguments, detached from the updater (a session of its own on POSIX),
    // in workingDirectory, with the updater's environment less the variable withoutVariable. Its
    // process id, or nothing with error set.
    static std::optional<std::int64_t> startDetached(const std::filesystem::path &program,
                                                     const std::filesystem::path &workingDirectory,
                                                     const char *withoutVariable, std::string *error);

    enum class LockAttempt { Taken, Busy, Failed };
    // Takes an exclusive lock on the file at path (created when missing) without waiting. Taken:
    // *handle holds it until unlockFile or the end of the process; it is not inherited by the
    // programs the updater starts. Busy: another process holds it.
    static LockAttempt tryLockFile(const std::filesystem::path &path, std::intptr_t *handle, std::error_code *error);
    static void unlockFile(std::intptr_t handle);

    // Renames a file, over one at to as well, within one file system; never copies. Between two
    // file systems it fails with an error that isOtherFileSystem() knows.
    static std::error_code renameFile(const std::filesystem::path &from, const std::filesystem::path &to);
    // True for the error of a rename between two file systems (EXDEV; ERROR_NOT_SAME_DEVICE on
    // Windows, as MoveFileEx reports it without MOVEFILE_COPY_ALLOWED).
    static bool isOtherFileSystem(const std::error_code &error);

    // Creates an empty file; fails when something is at path already.
    static std::error_code createNewFile(const std::filesystem::path &path);
    // Writes the file's content through to the disk, also the content of a read-only file (whose
    // permissions are the same afterwards).
    static std::error_code flushFile(const std::filesystem::path &path);
    // Writes a directory's entries (a rename into it) through to the disk where the system needs
    // that to be asked for (POSIX); nothing on Windows.
    static std::error_code flushDirectory(const std::filesystem::path &directory);

    // True when two parts of a path name the same file: on Windows, whose file names do not tell
    // capitals from small letters, without regard to case; elsewhere when they are equal.
    static bool sameName(const std::filesystem::path &a, const std::filesystem::path &b);

    // The system's text for an error, in UTF-8.
    static std::string errorText(const std::error_code &error);

    static std::tm localTime(std::time_t time);
    static std::int64_t currentProcessId();

    // Opens a ZIP archive for reading with libzip (flags as zip_open's); nothing, with *zipError
    // set to libzip's error code, on failure. On Windows the path is handed over as wide text, so
    // that any name works.
    static zip *openZip(const std::filesystem::path &path, int flags, int *zipError);
};
