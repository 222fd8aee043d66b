#pragma once

#include <QtGlobal>

#include <chrono>

// Waits for another process to end: the client, whose files the updater is about to replace.
class ProcessWaiter
{
public:
    // True while a process with this id exists. On Linux a process that has ended but is not yet
    // reaped by its parent (a zombie) holds no files any more and counts as ended.
    static bool isRunning(qint64 pid);
    // Looks every 100 ms until the process has ended; false when it still runs after timeout.
    static bool waitForExit(qint64 pid, std::chrono::milliseconds timeout);
};
