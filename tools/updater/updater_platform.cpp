#include "updater_platform.h"

#include <zip.h>

#include <algorithm>
#include <thread>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cwchar>
#include <string_view>
#else
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;
#endif

#ifdef __linux__
#include <fstream>
#include <iterator>
#endif

namespace {

#ifdef _WIN32

std::string utf8FromWide(const std::wstring &text)
{
    if (text.empty())
        return {};
    // The first call only measures and the second one converts. The length is passed explicitly,
    // so no terminator is counted in the result.
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<size_t>(size > 0 ? size : 0), '\0');
    if (size > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), size, nullptr,
                            nullptr);
    return result;
}

// Variable names are ASCII.
std::wstring wideFromAscii(const char *text)
{
    std::wstring result;
    for (const char *c = text; *c; ++c)
        result.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*c)));
    return result;
}

std::error_code lastError()
{
    return std::error_code(static_cast<int>(GetLastError()), std::system_category());
}

#else

std::error_code lastError()
{
    // Must be read straight after the failed call, since a later call may overwrite errno.
    return std::error_code(errno, std::system_category());
}

// Opens path with flags and writes what it holds through to the disk.
std::error_code syncPath(const std::filesystem::path &path, int flags)
{
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0)
        return lastError();
    // The error is taken before close(), which could change errno.
    const std::error_code failure = ::fsync(fd) == 0 ? std::error_code() : lastError();
    ::close(fd);
    return failure;
}

#endif

#ifdef __linux__
// The state letter of /proc/<pid>/stat ("R", "S", "Z", ...), or 0 when unreadable.
char linuxProcessState(std::int64_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat", std::ios::binary);
    if (!stat)
        return 0;
    const std::string line((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // "pid (name) S ...": the name may hold blanks and parentheses, the state follows the last ')'.
    const size_t close = line.rfind(')');
    // The state stands two places after the parenthesis, past one blank: in "12 (a) b) Z 1" the
    // last ')' follows the b, and the letter found is Z.
    return close != std::string::npos && close + 2 < line.size() ? line[close + 2] : 0;
}
#endif

#ifndef _WIN32
// What the processes between fork and exec report to the updater through a pipe, one message per
// write (small enough to arrive whole).
struct StartReport
{
    char kind = 0; // 'p': the client's process id, 'd': chdir failed, 'e': exec failed
    long long value = 0;
};

// Runs between fork and exec, so it makes no call but write(). A message this small goes into a
// pipe in one piece, so those of the two processes cannot mix. A write interrupted by a signal is
// repeated.
void report(int fd, char kind, long long value)
{
    const StartReport message{kind, value};
    ssize_t written = 0;
    do
        written = ::write(fd, &message, sizeof message);
    while (written < 0 && errno == EINTR);
}
#endif

} // namespace

void UpdaterPlatform::hardenStartup()
{
#ifdef _WIN32
    // The updater runs from a directory anybody may have dropped a DLL into (the temporary
    // directory): only System32 is searched, and the current directory is taken off the search.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    SetDllDirectoryW(L"");
#endif
}

std::optional<std::string> UpdaterPlatform::environmentVariable(const char *name)
{
#ifdef _WIN32
    const std::wstring wideName = wideFromAscii(name);
    // Cleared first, because a size of 0 is explained only by the last error, which could
    // otherwise be left from an earlier call.
    SetLastError(ERROR_SUCCESS);
    const DWORD size = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
    if (size == 0)
        return GetLastError() == ERROR_ENVVAR_NOT_FOUND ? std::nullopt : std::optional<std::string>(std::string());
    std::wstring value(size, L'\0');
    const DWORD length = GetEnvironmentVariableW(wideName.c_str(), value.data(), size);
    // The first call counts the terminator, the second does not: "4321" gives size 5 and length 4.
    // A length of size or more means that the variable grew between the calls, and the value is
    // then taken as empty.
    value.resize(length < size ? length : 0);
    return utf8FromWide(value);
#else
    const char *value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
#endif
}

bool UpdaterPlatform::isProcessRunning(std::int64_t pid)
{
    if (pid <= 0)
        return false;
#ifdef _WIN32
    // Checked before the cast to DWORD, which would cut a larger number down to the id of some
    // other process.
    if (pid > static_cast<std::int64_t>(MAXDWORD))
        return false;
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    // Access denied means that the process exists but may not be opened, so it counts as running.
    // Other errors count as not running.
    if (!process)
        return GetLastError() == ERROR_ACCESS_DENIED;
    // A process handle becomes signalled when the process ends; with a wait of 0, a timeout means
    // that it is still running.
    const DWORD state = WaitForSingleObject(process, 0);
    CloseHandle(process);
    return state == WAIT_TIMEOUT;
#else
    // A number that does not survive the cast names no process: with a 32-bit pid_t, 4294967297
    // would turn into 1.
    if (pid != static_cast<pid_t>(pid))
        return false;
    // Signal 0 delivers nothing and only checks that the process is there. EPERM means that it
    // exists but may not be signalled by this user.
    if (::kill(static_cast<pid_t>(pid), 0) != 0)
        return errno == EPERM;
#ifdef __linux__
    // An ended process that its parent has not collected yet still answers kill(), and waiting for
    // it could last until the deadline. An unreadable state (0) leaves the answer at running.
    const char state = linuxProcessState(pid);
    if (state == 'Z' || state == 'X')
        return false;
#endif
    return true;
#endif
}

UpdaterPlatform::WatchedProcess::WatchedProcess(std::int64_t pid)
    : _pid(pid)
{
    _ended = pid <= 0;
#ifdef _WIN32
    if (pid > static_cast<std::int64_t>(MAXDWORD)) {
        _ended = true;
    } else if (!_ended) {
        if (HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid))) {
            _handle = reinterpret_cast<std::intptr_t>(process);
        } else {
            // No such process: it has ended, and its id may name another one at any moment.
            _ended = GetLastError() != ERROR_ACCESS_DENIED;
        }
    }
#endif
}

UpdaterPlatform::WatchedProcess::~WatchedProcess()
{
#ifdef _WIN32
    if (_handle)
        CloseHandle(reinterpret_cast<HANDLE>(_handle));
#endif
}

bool UpdaterPlatform::WatchedProcess::waitForEnd(std::chrono::milliseconds limit) const
{
    if (_ended)
        return true;
    const auto deadline = std::chrono::steady_clock::now() + limit;
#ifdef _WIN32
    if (_handle) {
        const long long milliseconds = limit.count();
        const DWORD state = WaitForSingleObject(
            reinterpret_cast<HANDLE>(_handle),
            static_cast<DWORD>(std::clamp<long long>(milliseconds, 0, static_cast<long long>(INFINITE) - 1)));
        if (state == WAIT_OBJECT_0)
            return true;
        if (state == WAIT_TIMEOUT)
            return false;
    }
    // A process this user may not open (another user's), or one that cannot be waited for, is
    // looked at until the limit.
#endif
    while (isProcessRunning(_pid)) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

std::optional<std::int64_t> UpdaterPlatform::startDetached(const std::filesystem::path &program,
                                                           const std::filesystem::path &workingDirectory,
                                                           const char *withoutVariable, std::string *error)
{
#ifdef _WIN32
    // Quoted, so that a path with blanks stays one argument. The string is kept modifiable because
    // CreateProcessW may write into its command line.
    std::wstring commandLine = L"\"" + program.wstring() + L"\"";
    // The environment block of this process less the variable: "name=value\0" entries and a
    // closing "\0". Names compare without regard to case, as Windows does.
    const std::wstring variable = wideFromAscii(withoutVariable);
    std::wstring environment;
    if (LPWCH block = GetEnvironmentStringsW()) {
        for (const wchar_t *entry = block; *entry; entry += std::wcslen(entry) + 1) {
            const std::wstring_view text(entry);
            // The '=' must follow the name directly: when PID is to be left out, PID2=7 stays. The
            // size is compared first, so that the index lies inside the entry.
            const bool named = text.size() > variable.size() && text[variable.size()] == L'=' &&
                               CompareStringOrdinal(text.data(), static_cast<int>(variable.size()), variable.c_str(),
                                                    static_cast<int>(variable.size()), TRUE) == CSTR_EQUAL;
            if (!named) {
                environment.append(text);
                environment.push_back(L'\0');
            }
        }
        FreeEnvironmentStringsW(block);
    }
    // With no entries the block still needs two terminators: this one and the closing one below.
    if (environment.empty())
        environment.push_back(L'\0');
    environment.push_back(L'\0');

    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    // FALSE keeps inheritable handles of the updater out of the new process.
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                        CREATE_UNICODE_ENVIRONMENT | CREATE_NEW_PROCESS_GROUP | DETACHED_PROCESS, environment.data(),
                        workingDirectory.c_str(), &startup, &process)) {
        if (error)
            *error = errorText(lastError());
        return std::nullopt;
    }
    // Closing these handles does not end the process; it only gives up the updater's hold on it.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<std::int64_t>(process.dwProcessId);
#else
    // Everything the new process needs is prepared before fork(): between fork() and exec only
    // async-signal-safe calls are made.
    const std::string programPath = program.string();
    const std::string directory = workingDirectory.string();
    // With the '=' included, only the exact name matches and longer names with the same beginning
    // are kept. The entries are pointers into environ, not copies.
    const std::string prefix = std::string(withoutVariable) + '=';
    std::vector<char *> environment;
    for (char **entry = environ; entry && *entry; ++entry)
        if (std::strncmp(*entry, prefix.c_str(), prefix.size()) != 0)
            environment.push_back(*entry);
    environment.push_back(nullptr);
    std::string argument0 = programPath;
    char *argv[] = {argument0.data(), nullptr};

    int pipeEnds[2] = {-1, -1};
    // Close-on-exec is what signals success: a successful execve() closes the client's write end
    // without a message.
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
        if (error)
            *error = errorText(lastError());
        return std::nullopt;
    }
    // A child that starts a session of its own and forks the client, then ends at once: the client
    // is nobody's child but init's, and never a zombie of the updater's.
    const pid_t child = ::fork();
    if (child < 0) {
        // Saved before the two close() calls can change errno.
        const std::error_code failure = lastError();
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        if (error)
            *error = errorText(failure);
        return std::nullopt;
    }
    if (child == 0) {
        ::close(pipeEnds[0]);
        ::setsid();
        const pid_t client = ::fork();
        if (client == 0) {
            // A blocked signal mask survives exec, and so does an ignored SIGPIPE. Both are reset
            // so that the client does not start with the updater's settings.
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            ::signal(SIGPIPE, SIG_DFL);
            if (::chdir(directory.c_str()) != 0) {
                report(pipeEnds[1], 'd', errno);
                ::_exit(127);
            }
            ::execve(programPath.c_str(), argv, environment.data());
            report(pipeEnds[1], 'e', errno);
            ::_exit(127);
        }
        // The child alone knows the client's id, so it passes the id on, or 'f' with the error
        // when the second fork failed.
        report(pipeEnds[1], client < 0 ? 'f' : 'p', client < 0 ? errno : client);
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    // The messages end when the client's exec succeeded (the pipe closes on exec) or it failed.
    long long clientPid = -1;
    int failure = 0;
    char failedStep = 0;
    StartReport message;
    // read() returns 0 once the last write end is closed, which is why the updater closed its own
    // first; otherwise this loop would wait forever. The 'p' of the child and a 'd' or 'e' of the
    // client may arrive in either order.
    for (;;) {
        const ssize_t got = ::read(pipeEnds[0], &message, sizeof message);
        if (got < 0 && errno == EINTR)
            continue;
        if (got != static_cast<ssize_t>(sizeof message))
            break;
        if (message.kind == 'p') {
            clientPid = message.value;
        } else {
            failedStep = message.kind;
            failure = static_cast<int>(message.value);
        }
    }
    ::close(pipeEnds[0]);
    // Collects the short-lived child, so that it does not stay behind as a zombie. The client
    // itself is not waited for.
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // An id alone does not prove a start: when the program is missing, 'p' with 4321 and 'e' with
    // ENOENT both arrive, and the result is a failure.
    if (failedStep != 0 || clientPid <= 0) {
        if (error) {
            const std::string text = errorText(std::error_code(failure, std::system_category()));
            *error = failedStep == 'd' ? "无法进入工作目录 " + directory + ": " + text : text;
        }
        return std::nullopt;
    }
    return clientPid;
#endif
}

UpdaterPlatform::LockAttempt UpdaterPlatform::tryLockFile(const std::filesystem::path &path, std::intptr_t *handle,
                                                          std::error_code *error)
{
#ifdef _WIN32
    // Share mode 0: nobody else can open the file while this handle is open; the system closes it
    // when the process ends, however it ends.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        if (error)
            *error = std::error_code(static_cast<int>(code), std::system_category());
        // A sharing violation means that the file is open elsewhere, which passes with time; for
        // other errors the caller does not try again.
        return code == ERROR_SHARING_VIOLATION ? LockAttempt::Busy : LockAttempt::Failed;
    }
    *handle = reinterpret_cast<std::intptr_t>(file);
    return LockAttempt::Taken;
#else
    // flock: held by the open file, released when the process ends; O_CLOEXEC keeps it out of the
    // client that the updater starts.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (error)
            *error = lastError();
        return LockAttempt::Failed;
    }
    // LOCK_NB returns at once instead of waiting, so the caller decides how long to keep trying.
    // EWOULDBLOCK is the sign of another holder.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int code = errno;
        ::close(fd);
        if (error)
            *error = std::error_code(code, std::system_category());
        return code == EWOULDBLOCK ? LockAttempt::Busy : LockAttempt::Failed;
    }
    *handle = fd;
    return LockAttempt::Taken;
#endif
}

// Closing the handle gives up the lock. The file stays on the disk and does not count as locked by
// being there: the next run opens it again.
void UpdaterPlatform::unlockFile(std::intptr_t handle)
{
#ifdef _WIN32
    CloseHandle(reinterpret_cast<HANDLE>(handle));
#else
    ::close(static_cast<int>(handle));
#endif
}

std::error_code UpdaterPlatform::renameFile(const std::filesystem::path &from, const std::filesystem::path &to)
{
#ifdef _WIN32
    // Without MOVEFILE_COPY_ALLOWED: a move to another volume fails instead of becoming a copy
    // that may be cut off half-way under the final name.
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING))
        return lastError();
    return {};
#else
    if (::rename(from.c_str(), to.c_str()) != 0)
        return lastError();
    return {};
#endif
}

bool UpdaterPlatform::isOtherFileSystem(const std::error_code &error)
{
#ifdef _WIN32
    if (error == std::error_code(ERROR_NOT_SAME_DEVICE, std::system_category()))
        return true;
#endif
    return error == std::errc::cross_device_link;
}

std::error_code UpdaterPlatform::createNewFile(const std::filesystem::path &path)
{
#ifdef _WIN32
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return lastError();
    CloseHandle(file);
    return {};
#else
    // O_EXCL makes the check and the creation one step: an existing file is an error and is not
    // truncated, and a link at path is not followed.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return lastError();
    ::close(fd);
    return {};
#endif
}

std::error_code UpdaterPlatform::flushFile(const std::filesystem::path &path)
{
#ifdef _WIN32
    // FlushFileBuffers needs a handle with write access, which a file with the read-only attribute
    // refuses: the attribute is taken off for the flush and put back afterwards.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return lastError();
    const bool readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    if (readOnly && !SetFileAttributesW(path.c_str(), attributes & ~DWORD(FILE_ATTRIBUTE_READONLY)))
        return lastError();
    std::error_code failure;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        failure = lastError();
    } else {
        if (!FlushFileBuffers(file))
            failure = lastError();
        CloseHandle(file);
    }
    if (readOnly && !SetFileAttributesW(path.c_str(), attributes) && !failure)
        failure = lastError();
    return failure;
#else
    return syncPath(path, O_RDONLY);
#endif
}

std::error_code UpdaterPlatform::flushDirectory(const std::filesystem::path &directory)
{
#ifdef _WIN32
    (void)directory;
    // Reports success without doing anything, so on Windows a caller gets no flush of the
    // directory entry.
    return {};
#else
    return syncPath(directory, O_RDONLY | O_DIRECTORY);
#endif
}

bool UpdaterPlatform::sameName(const std::filesystem::path &a, const std::filesystem::path &b)
{
#ifdef _WIN32
    // Ordinal comparison after upper-casing, as NTFS compares names.
    const std::wstring &left = a.native();
    const std::wstring &right = b.native();
    return CompareStringOrdinal(left.c_str(), static_cast<int>(left.size()), right.c_str(),
                                static_cast<int>(right.size()), TRUE) == CSTR_EQUAL;
#else
    return a == b;
#endif
}

std::string UpdaterPlatform::errorText(const std::error_code &error)
{
#ifdef _WIN32
    // The system's message in the user's language, as UTF-8 (std::error_code::message() gives the
    // ANSI code page's bytes).
    if (error.category() == std::system_category()) {
        wchar_t *buffer = nullptr;
        // The system allocates the text and stores its address in buffer, hence the cast and the
        // LocalFree() below. Inserts are ignored because no arguments are passed for placeholders
        // such as %1.
        const DWORD length = FormatMessageW(
            FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
            static_cast<DWORD>(error.value()), 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
        if (length > 0 && buffer) {
            std::wstring text(buffer, length);
            LocalFree(buffer);
            // System messages end in a line break, which would split a line of the log.
            while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' '))
                text.pop_back();
            return utf8FromWide(text);
        }
        if (buffer)
            LocalFree(buffer);
        return "Windows error " + std::to_string(error.value());
    }
    return error.message();
#else
    return error.message();
#endif
}

std::tm UpdaterPlatform::localTime(std::time_t time)
{
    std::tm result = {};
#ifdef _WIN32
    // The Windows function takes the result first, the POSIX one takes it last. Both fill the
    // caller's own structure instead of a shared static one.
    localtime_s(&result, &time);
#else
    localtime_r(&time, &result);
#endif
    return result;
}

std::int64_t UpdaterPlatform::currentProcessId()
{
#ifdef _WIN32
    return static_cast<std::int64_t>(GetCurrentProcessId());
#else
    return static_cast<std::int64_t>(::getpid());
#endif
}

zip *UpdaterPlatform::openZip(const std::filesystem::path &path, int flags, int *zipError)
{
#ifdef _WIN32
    zip_error_t error;
    zip_error_init(&error);
    // Start 0 and length -1 stand for the whole file. The wide path is used as it is, without a
    // conversion that could lose characters.
    zip_source_t *source = zip_source_win32w_create(path.c_str(), 0, -1, &error);
    zip_t *archive = source ? zip_open_from_source(source, flags, &error) : nullptr;
    if (!archive) {
        // A successful open hands the source over to the archive; after a failed one it still
        // belongs to this function and must be freed here.
        if (source)
            zip_source_free(source);
        if (zipError)
            *zipError = zip_error_code_zip(&error);
    }
    zip_error_fini(&error);
    return archive;
#else
    return zip_open(path.c_str(), flags, zipError);
#endif
}
