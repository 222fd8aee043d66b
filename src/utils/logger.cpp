/*
 * Formats log messages and hands them to a list of outputs. AppLogger's level methods put the tag
 * in front and pass a LogEvent to the one shared ConsoleLogger, created on first use. Its log()
 * drops the event if admits() says no and otherwise calls the outputs in the order they were
 * added. The boxed stderr printer is registered in the constructor, so it comes first.
 */
#include "utils/logger.h"

#include <QDateTime>
#include <QStringList>

#include <cstdio>

#ifndef VELMORA_DEVELOPMENT
// A build that defines nothing logs; one must define this as 0 to silence every level.
#define VELMORA_DEVELOPMENT 1
#endif

namespace {

constexpr int kLineLength = 80;

QString levelLabel(LogLevel level)
{
    switch (level) {
    case LogLevel::Debug:
        return QStringLiteral("🐛 DEBUG");
    case LogLevel::Info:
        return QStringLiteral("💡 INFO");
    case LogLevel::Warning:
        return QStringLiteral("⚠️ WARNING");
    case LogLevel::Error:
        return QStringLiteral("⛔ ERROR");
    }
    return {};
}

void printToConsole(const LogEvent &event)
{
    const QByteArray text = ConsoleLogger::boxed(event).join(QLatin1Char('\n')).toUtf8() + '\n';
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stderr);
    std::fflush(stderr);
}

} // namespace

std::unique_ptr<ConsoleLogger> AppLogger::_loggerInstance;

ConsoleLogger::ConsoleLogger()
{
    addOutput(printToConsole);
}

bool ConsoleLogger::admits(const LogEvent &)
{
    return VELMORA_DEVELOPMENT != 0;
}

QStringList ConsoleLogger::boxed(const LogEvent &event)
{
    const QString horizontal(kLineLength - 1, QChar(0x2500));
    const QString dotted(kLineLength - 1, QChar(0x2504));
    QStringList out;
    out << QChar(0x250C) + horizontal;
    out << QStringLiteral("│ %1  %2")
               .arg(levelLabel(event.level), QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss.zzz")));
    out << QChar(0x251C) + dotted;
    // A message of several lines gets one bordered row per line; split() returns one empty part
    // for an empty text, so the box still has a row.
    const QStringList lines = event.line.split(QLatin1Char('\n'));
    for (const QString &l : lines)
        out << QStringLiteral("│ ") + l;
    out << QChar(0x2514) + horizontal;
    return out;
}

void ConsoleLogger::log(const LogEvent &event)
{
    if (!admits(event))
        return;
    // Copy first: an output may add or remove outputs while it runs.
    const auto outputs = _outputs;
    // An output removed during this loop still receives this event, and one added meanwhile starts
    // with the next.
    for (const Entry &entry : outputs)
        entry.output(event);
}

int ConsoleLogger::addOutput(Output output)
{
    const int handle = _nextHandle++;
    _outputs.push_back({handle, std::move(output)});
    return handle;
}

void ConsoleLogger::removeOutput(int handle)
{
    std::erase_if(_outputs, [handle](const Entry &e) { return e.handle == handle; });
}

ConsoleLogger &AppLogger::logger()
{
    if (!_loggerInstance)
        _loggerInstance = std::make_unique<ConsoleLogger>();
    return *_loggerInstance;
}

static QString tagged(const QString &tag, const QString &message)
{
    return QLatin1Char('[') + tag + QStringLiteral("] ") + message;
}

bool AppLogger::isEnabled(LogLevel level)
{
    // An empty line is enough here because admits() ignores the event and looks only at the build
    // switch.
    return ConsoleLogger::admits({level, QString(), std::nullopt});
}

void AppLogger::debug(const QString &message, const QString &tag)
{
    logger().log({LogLevel::Debug, tagged(tag, message), std::nullopt});
}

void AppLogger::info(const QString &message, const QString &tag)
{
    logger().log({LogLevel::Info, tagged(tag, message), std::nullopt});
}

void AppLogger::success(const QString &message, const QString &tag)
{
    logger().log({LogLevel::Info, tagged(tag, QStringLiteral("✅ ") + message), std::nullopt});
}

void AppLogger::warning(const QString &message, const QString &tag)
{
    logger().log({LogLevel::Warning, tagged(tag, message), std::nullopt});
}

void AppLogger::error(const QString &message, const std::optional<QString> &error, const QString &tag)
{
    // The text goes into the line, while the event keeps the optional itself, so an output can
    // tell a missing error from the text "null".
    const QString errorText = error.value_or(QStringLiteral("null"));
    logger().log({LogLevel::Error, tagged(tag, message + QStringLiteral(": ") + errorText), error});
}
