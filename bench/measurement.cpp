/*
 * Reduces benchmark samples to median, percentile and maximum, and reads a process's CPU time from
 * Linux's /proc.
 */
#include "measurement.h"

#include <QByteArray>
#include <QFile>
#include <QList>

#include <algorithm>
#include <cmath>
#include <unistd.h>

namespace BenchMeasure {

Stats statsOf(std::vector<double> values, double fraction)
{
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    const double median = values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
    // Nearest rank, counted from 1: ten values at 0.95 give 9.5, rounded up to 10, so index 9. The
    // clamp keeps a fraction of 0 at the first value.
    const auto rank = std::size_t(std::ceil(fraction * double(values.size())));
    return {median, values[std::clamp<std::size_t>(rank, 1, values.size()) - 1], values.back()};
}

std::optional<double> cpuSecondsFrom(const QString &statPath)
{
    QFile stat(statPath);
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray text = stat.readAll();
    // Fields after the command name, which is in parentheses and may hold spaces.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return std::nullopt;
    // Counting the state field as 0, these are the user and system time in clock ticks: 250 ticks
    // at 100 per second are 2.5 s.
    const double ticks = fields[11].toDouble() + fields[12].toDouble();
    return ticks / double(sysconf(_SC_CLK_TCK));
}

std::optional<double> cpuSeconds(qint64 pid)
{
    return cpuSecondsFrom(QStringLiteral("/proc/%1/stat").arg(pid));
}

} // namespace BenchMeasure
