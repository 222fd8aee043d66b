#pragma once

#include "utils/logger.h"

#include <QStringList>

// Collects the AppLogger lines written while it exists.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();

    QStringList lines() const;
    bool contains(const QString &line) const;
    // Lines that start with prefix.
    QStringList startingWith(const QString &prefix) const;
    QList<LogEvent> events() const { return _events; }
    void clear() { _events.clear(); }

private:
    int _handle = 0;
    QList<LogEvent> _events;
};

// Collects the plain console lines written while it exists.
class ConsoleCapture
{
public:
    ConsoleCapture();
    ~ConsoleCapture();
    QStringList lines() const { return _lines; }

private:
    QStringList _lines;
};
