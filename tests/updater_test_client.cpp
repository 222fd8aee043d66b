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

#include "updater_files.h"
#include "updater_platform.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <thread>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

namespace fs = std::filesystem;

namespace {

const char kVersionTag[] = "\nVELMORA-TEST-CLIENT-VERSION=";

fs::path ownPath(const char *argv0)
{
#ifdef _WIN32
    (void)argv0;
    wchar_t buffer[32768];
    const DWORD length = GetModuleFileNameW(nullptr, buffer, 32768);
    return length > 0 && length < 32768 ? fs::path(buffer) : fs::path();
#else
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path(argv0) : self;
#endif
}

std::string versionOf(const fs::path &program)
{
    std::ifstream file(program, std::ios::binary);
    if (!file)
        return "unknown";
    const std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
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
    const std::optional<std::string> marker = UpdaterPlatform::environmentVariable("VELMORA_TEST_MARKER");
    if (!marker || marker->empty())
        return 0;
    const std::optional<std::string> pid = UpdaterPlatform::environmentVariable("VELMORA_CLIENT_PID");
    std::error_code error;
    const std::string line = versionOf(ownPath(argv[0])) + ' ' + std::to_string(argc - 1) + ' ' +
                             updater_files::utf8(fs::current_path(error)) + ' ' + pid.value_or("none") + '\n';
    std::ofstream out(updater_files::pathFromUtf8(*marker), std::ios::binary | std::ios::app);
    out << line;
    out.close();
    return out ? 0 : 1;
}
