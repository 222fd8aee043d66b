/*
 * Both captures register a listener when built and take it away when destroyed, so a capture must
 * exist before the lines it should see are written. The log queries filter the events stored so
 * far.
 */
#include "log_capture.h"

#include "utils/plain_console.h"

LogCapture::LogCapture()
{
    // The listener holds this, so the destructor needs the handle to remove it.
    _handle = AppLogger::logger().addOutput([this](const LogEvent &event) { _events.append(event); });
}

LogCapture::~LogCapture()
{
    AppLogger::logger().removeOutput(_handle);
}

QStringList LogCapture::lines() const
{
    QStringList out;
    for (const LogEvent &event : _events)
        out << event.line;
    return out;
}

bool LogCapture::contains(const QString &line) const
{
    return lines().contains(line);
}

QStringList LogCapture::startingWith(const QString &prefix) const
{
    QStringList out;
    for (const QString &line : lines())
        if (line.startsWith(prefix))
            out << line;
    return out;
}

ConsoleCapture::ConsoleCapture()
{
    PlainConsole::setOutput([this](const QString &line) { _lines << line; });
}

ConsoleCapture::~ConsoleCapture()
{
    PlainConsole::setOutput(nullptr);
}
