/*
 * Runs a child program and talks to it over pipes: commands go to its standard input, event lines
 * come back on its standard error. Reading happens only while waitFor, pumpUntil or quit runs; all
 * three go through readFor, which queues the parsed events. Events read while pumping therefore
 * stay queued for a later waitFor.
 */
#include "child_process.h"

#include <algorithm>

ChildProcess::ChildProcess(const QString &program, const QStringList &arguments,
                           const QProcessEnvironment &environment)
{
    _process.setProgram(program);
    _process.setArguments(arguments);
    _process.setProcessEnvironment(environment);
    _process.setProcessChannelMode(QProcess::SeparateChannels);
    _process.setStandardOutputFile(QProcess::nullDevice());
    _process.setReadChannel(QProcess::StandardError);
    _process.start();
    _process.waitForStarted(5000);
}

ChildProcess::~ChildProcess()
{
    if (_process.state() != QProcess::NotRunning) {
        _process.kill();
        _process.waitForFinished(5000);
    }
}

qint64 ChildProcess::pid() const
{
    return _process.processId();
}

bool ChildProcess::running() const
{
    return _process.state() != QProcess::NotRunning;
}

void ChildProcess::send(const QString &command)
{
    _process.write(command.toUtf8() + '\n');
    _process.waitForBytesWritten(1000);
}

std::optional<QStringList> ChildProcess::waitFor(const QString &event, Steady::duration timeout)
{
    const auto deadline = Steady::now() + timeout;
    while (true) {
        while (!_events.empty()) {
            // Events ahead of the wanted one are dropped, so wait in the order the child reports:
            // with "ready" and "shown" queued, waiting for "shown" first loses "ready".
            const QStringList words = _events.front();
            _events.erase(_events.begin());
            if (words.value(0) == event)
                return words.mid(1);
            if (words.value(0) == QLatin1String("failed")) {
                _failure = words.mid(1).join(QLatin1Char(' '));
                return std::nullopt;
            }
        }
        if (Steady::now() >= deadline || !running())
            return std::nullopt;
        readFor(deadline);
    }
}

void ChildProcess::pumpUntil(Steady::time_point until)
{
    while (Steady::now() < until && running())
        readFor(until);
}

bool ChildProcess::quit(Steady::duration timeout)
{
    send(QStringLiteral("quit"));
    pumpUntil(Steady::now() + timeout);
    // waitForFinished returns false for a process that has already ended, which the pumping may
    // have noticed, hence the second check.
    return _process.waitForFinished(0) || !running();
}

const QString &ChildProcess::failure() const
{
    return _failure;
}

void ChildProcess::readFor(Steady::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Steady::now()).count();
    // At most 100 ms at a time, so that the callers' loops soon recheck the deadline; at least 1,
    // as a negative time would wait without limit.
    if (!_process.canReadLine())
        _process.waitForReadyRead(int(std::clamp<long long>(left, 1, 100)));
    while (_process.canReadLine()) {
        const QString line = QString::fromUtf8(_process.readLine()).trimmed();
        if (line.startsWith(QLatin1String("velmora-bench ")))
            _events.push_back(line.mid(14).split(QLatin1Char(' '), Qt::SkipEmptyParts));
    }
}
