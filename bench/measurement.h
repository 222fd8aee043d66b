#pragma once

#include <QString>

#include <optional>
#include <vector>

// What the benchmarks share to measure: order statistics of samples and the CPU time of a process.
namespace BenchMeasure {

// The median, a nearest-rank percentile and the largest of a set of samples (all zero without any).
struct Stats
{
    double median = 0;
    double percentile = 0;
    double worst = 0;
};

// fraction: 0.95 for the 95th percentile, the smallest sample that at least 95 % of the samples
// do not exceed.
Stats statsOf(std::vector<double> values, double fraction);

// User plus system CPU time in seconds read from a /proc stat file: /proc/<pid>/stat for a
// process, /proc/<pid>/task/<tid>/stat for one of its threads (Linux).
std::optional<double> cpuSecondsFrom(const QString &statPath);
std::optional<double> cpuSeconds(qint64 pid);

} // namespace BenchMeasure
