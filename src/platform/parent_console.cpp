#include "platform/parent_console.h"

#include <QtGlobal>

#if defined(Q_OS_WIN) && VELMORA_DEVELOPMENT
#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace {

// The console's output code page before the client set it to UTF-8; put back when it ends.
UINT previousCodePage = 0;

void restoreCodePage()
{
    SetConsoleOutputCP(previousCodePage);
}

// Whether the standard handle leads somewhere: a console, a file or a pipe.
bool leadsSomewhere(DWORD which)
{
    const HANDLE handle = GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

void reopenOnConsole(FILE *stream)
{
    FILE *reopened = nullptr;
    if (freopen_s(&reopened, "CONOUT$", "w", stream) == 0)
        std::setvbuf(reopened, nullptr, _IONBF, 0);
}

} // namespace

void ParentConsole::attach()
{
    const bool output = leadsSomewhere(STD_OUTPUT_HANDLE);
    const bool error = leadsSomewhere(STD_ERROR_HANDLE);
    if ((output && error) || !AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    if (!output)
        reopenOnConsole(stdout);
    if (!error)
        reopenOnConsole(stderr);
    // The log is UTF-8; the console shows it so while the client runs.
    const UINT codePage = GetConsoleOutputCP();
    if (codePage != CP_UTF8 && SetConsoleOutputCP(CP_UTF8)) {
        previousCodePage = codePage;
        std::atexit(restoreCodePage);
    }
}

#else
void ParentConsole::attach() {}
#endif
