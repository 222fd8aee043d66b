#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>
#include <vector>

// A benchmark's child process: the events it reports on standard error as lines
// "velmora-bench <event> <word>...", and a channel for commands on its standard input. Its
// standard output goes to the null device. The child is killed when this is destroyed.
class ChildProcess
{
public:
    using Steady = std::chrono::steady_clock;

    ChildProcess(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment);
    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    qint64 pid() const;
    bool running() const;

    void send(const QString &command);

    // Reads the child's reports (which must not fill their pipe) until an event named event or a
    // "failed" line arrives; its words after the name, or nothing on failure, exit or time-out.
    std::optional<QStringList> waitFor(const QString &event, Steady::duration timeout);

    // Keeps reading the child's reports until the moment until.
    void pumpUntil(Steady::time_point until);

    // Asks the child to quit and waits for it at most timeout; whether it ended.
    bool quit(Steady::duration timeout);

    // The words of the last "failed" report.
    const QString &failure() const;

private:
    void readFor(Steady::time_point deadline);

    QProcess _process;
    std::vector<QStringList> _events;
    QString _failure;
};
