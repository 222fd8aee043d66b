/*
 * Tells whether a process id is still in use and polls until it is not, using process handles on
 * Windows and signal 0 elsewhere.
 */
#include "process_waiter.h"

#include <QDeadlineTimer>
#include <QThread>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#include <sys/types.h>
#endif

#ifdef Q_OS_LINUX
#include <QFile>
#endif

namespace {

#ifdef Q_OS_LINUX
// The state letter of /proc/<pid>/stat ("R", "S", "Z", ...), or 0 when unreadable.
char linuxProcessState(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    // "pid (name) S ...": the name may hold blanks and parentheses, the state follows the last ')'.
    const qsizetype close = line.lastIndexOf(')');
    // For "42 (a) b) S 1" the last ')' is followed by a blank, then by the state 'S', hence the
    // offset of 2.
    return close >= 0 && close + 2 < line.size() ? line.at(close + 2) : 0;
}
#endif

} // namespace

bool ProcessWaiter::isRunning(qint64 pid)
{
    // To kill(), zero and negative ids mean process groups, not one process.
    if (pid <= 0)
        return false;
#ifdef Q_OS_WIN
    if (pid > qint64(MAXDWORD))
        return false;
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    // Being denied access proves that the process exists; EPERM below means the same.
    if (!process)
        return GetLastError() == ERROR_ACCESS_DENIED;
    const DWORD state = WaitForSingleObject(process, 0);
    CloseHandle(process);
    // A process object can outlive its process while handles are open, so only an unsignalled one
    // counts as running.
    return state == WAIT_TIMEOUT;
#else
    if (pid != static_cast<pid_t>(pid))
        return false;
    if (::kill(static_cast<pid_t>(pid), 0) != 0)
        return errno == EPERM;
#ifdef Q_OS_LINUX
    const char state = linuxProcessState(pid);
    if (state == 'Z' || state == 'X')
        return false;
#endif
    return true;
#endif
}

bool ProcessWaiter::waitForExit(qint64 pid, std::chrono::milliseconds timeout)
{
    const QDeadlineTimer deadline(timeout);
    while (isRunning(pid)) {
        // Checked after isRunning(), so a process that has already ended gives true even with a
        // zero timeout.
        if (deadline.hasExpired())
            return false;
        QThread::msleep(100);
    }
    return true;
}
