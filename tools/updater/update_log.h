#pragma once

#include <QString>

// The updater's log: one line per step, each after a timestamp, appended to a file. Every line is
// also written to standard error (unless echo is off) for whoever watches the updater from a
// console. A log that cannot be written never stops the update.
class UpdateLog
{
public:
    explicit UpdateLog(QString path, bool echo = true);

    const QString &path() const { return _path; }
    void write(const QString &message);

private:
    QString _path;
    bool _echo = true;
};
