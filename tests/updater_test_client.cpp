// A stand-in for the client in the updater's tests: a small program without Qt that runs alone
// from any directory, on every platform the updater runs on.
//
//   updater_test_client --wait SECONDS   a client that runs until it is killed (at most SECONDS)
//   updater_test_client [ARGUMENTS...]   the client the updater starts again: when
//                                        VELMORA_TEST_MARKER names a file, it appends one line
//                                        "<version> <argument count> <working directory>
//                                        <VELMORA_CLIENT_PID or none>" to it and ends
//
// Its version is the text after the last "\nVELMORA-TEST-CLIENT-VERSION=" in its own file (the
// tests append it to a copy of the program: executables run with bytes after their end), or
// "unknown".

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <climits>
#include <unistd.h>
#endif

namespace {

const char kVersionTag[] = "\nVELMORA-TEST-CLIENT-VERSION=";

#ifdef _WIN32
std::string utf8(const wchar_t *text)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1)
        return {};
    std::string result(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, result.data(), size, nullptr, nullptr);
    result.resize(static_cast<size_t>(size - 1));
    return result;
}

std::wstring wide(const std::string &text)
{
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    if (size <= 1)
        return {};
    std::wstring result(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, result.data(), size);
    result.resize(static_cast<size_t>(size - 1));
    return result;
}
#endif

// The variable's value in UTF-8; empty when unset.
std::string variable(const char *name, bool *set = nullptr)
{
#ifdef _WIN32
    const std::wstring wideName = wide(name);
    const wchar_t *value = _wgetenv(wideName.c_str());
    if (set)
        *set = value != nullptr;
    return value ? utf8(value) : std::string();
#else
    const char *value = std::getenv(name);
    if (set)
        *set = value != nullptr;
    return value ? std::string(value) : std::string();
#endif
}

std::string workingDirectory()
{
#ifdef _WIN32
    wchar_t buffer[32768];
    const DWORD length = GetCurrentDirectoryW(32768, buffer);
    return length > 0 && length < 32768 ? utf8(buffer) : std::string();
#else
    char buffer[PATH_MAX];
    return ::getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
#endif
}

std::FILE *openFile(const std::string &path, const char *mode)
{
#ifdef _WIN32
    const std::wstring wideMode = wide(mode);
    return _wfopen(wide(path).c_str(), wideMode.c_str());
#else
    return std::fopen(path.c_str(), mode);
#endif
}

std::string ownPath(const char *argv0)
{
#ifdef _WIN32
    (void)argv0;
    wchar_t buffer[32768];
    const DWORD length = GetModuleFileNameW(nullptr, buffer, 32768);
    return length > 0 && length < 32768 ? utf8(buffer) : std::string();
#else
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0)
        return argv0;
    buffer[length] = '\0';
    return buffer;
#endif
}

std::string versionOf(const std::string &program)
{
    std::FILE *file = openFile(program, "rb");
    if (!file)
        return "unknown";
    std::string content;
    char buffer[65536];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        content.append(buffer, got);
    std::fclose(file);
    const size_t tag = content.rfind(kVersionTag);
    if (tag == std::string::npos)
        return "unknown";
    const size_t begin = tag + std::strlen(kVersionTag);
    const size_t end = content.find('\n', begin);
    return content.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 3 && std::strcmp(argv[1], "--wait") == 0) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(argv[2]));
        while (std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return 0;
    }
    const std::string marker = variable("VELMORA_TEST_MARKER");
    if (marker.empty())
        return 0;
    bool pidSet = false;
    const std::string pid = variable("VELMORA_CLIENT_PID", &pidSet);
    const std::string line = versionOf(ownPath(argv[0])) + ' ' + std::to_string(argc - 1) + ' ' + workingDirectory() +
                             ' ' + (pidSet ? pid : std::string("none")) + '\n';
    std::FILE *out = openFile(marker, "ab");
    if (!out)
        return 1;
    std::fwrite(line.data(), 1, line.size(), out);
    return std::fclose(out) == 0 ? 0 : 1;
}
