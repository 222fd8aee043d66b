#pragma once

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

// Log level of one event handed to the console logger.
enum class LogLevel { Debug, Info, Warning, Error };

// A complete log event: the level, the line ("[TAG] message..."), and the attached error text.
struct LogEvent
{
    LogLevel level = LogLevel::Info;
    QString line;
    std::optional<QString> error;
};

// The process-wide console logger behind AppLogger: one filter, one printer, and any number of
// outputs. The filter admits events only in development builds.
class ConsoleLogger
{
public:
    using Output = std::function<void(const LogEvent &)>;

    ConsoleLogger();

    void log(const LogEvent &event);
    // Adds an output next to the boxed console printer; returns a handle for removeOutput().
    int addOutput(Output output);
    void removeOutput(int handle);

    static bool admits(const LogEvent &event);
    // The boxed rendering of one event (line length 80, a box for every level).
    static QStringList boxed(const LogEvent &event);

private:
    struct Entry
    {
        int handle;
        Output output;
    };
    std::vector<Entry> _outputs;
    int _nextHandle = 1;
};

class AppLogger
{
public:
    // Whether an event of level would reach the outputs (never in a release build): a caller
    // whose line is costly to build, e.g. one per request, asks first.
    static bool isEnabled(LogLevel level);

    static void debug(const QString &message, const QString &tag);
    static void info(const QString &message, const QString &tag);
    static void success(const QString &message, const QString &tag);
    static void warning(const QString &message, const QString &tag);
    // A missing error object is written as "null"; a missing tag becomes "SMS_APP".
    static void error(const QString &message, const std::optional<QString> &error = std::nullopt,
                      const QString &tag = QStringLiteral("SMS_APP"));

    static ConsoleLogger &logger();

private:
    static std::unique_ptr<ConsoleLogger> _loggerInstance;
};
