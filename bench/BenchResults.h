#pragma once

#include <map>
#include <string>

/** Figures the benchmarks leave behind for the summary printed after the run, so
    the targets are judged as ratios of rows measured in the same run. */
namespace tonvik::bench
{
struct RowResult
{
    double cpuMsPerSecond = 0.0;
    double p99PercentOfPeriod = 0.0;
    double maxPercentOfPeriod = 0.0;
    double audioAllocations = 0.0;
};

inline std::map<std::string, RowResult>& results()
{
    static std::map<std::string, RowResult> rows;
    return rows;
}

/** A latency measured over several events: median and worst, in ms, and how many of the
    events came within one 16 ms tick. */
struct LatencyResult
{
    double medianMs = 0.0;
    double worstMs = 0.0;
    int withinTick = 0;
    int events = 0;
};

inline std::map<std::string, LatencyResult>& hostLatencies()
{
    static std::map<std::string, LatencyResult> rows;
    return rows;
}

/** Why the rows against LSP on the LV2 host did not run, or empty. */
inline std::string& lv2Skipped()
{
    static std::string reason;
    return reason;
}

/** Prints the targets table from whatever rows ran. */
void printTargets();
} // namespace tonvik::bench
