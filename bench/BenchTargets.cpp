#include "BenchResults.h"

#include <cstdio>

namespace tonvik::bench
{
namespace
{
const RowResult* find (const char* name)
{
    const auto it = results().find (name);
    return it != results().end() ? &it->second : nullptr;
}

void ratioLine (const char* label, const char* row, const char* reference, double limit)
{
    const auto* a = find (row);
    const auto* b = find (reference);
    if (a == nullptr || b == nullptr || b->cpuMsPerSecond <= 0.0)
        return;
    const auto ratio = a->cpuMsPerSecond / b->cpuMsPerSecond;
    std::printf ("  %-34s %8.2f   (at most %.1f: %s)\n", label, ratio, limit, ratio <= limit ? "met" : "MISSED");
}

void blockLine (const char* row)
{
    const auto* r = find (row);
    if (r == nullptr)
        return;
    const bool met = r->maxPercentOfPeriod < 25.0 && r->p99PercentOfPeriod < 10.0;
    std::printf ("  %-4s worst block %6.2f %%, p99 %6.2f %% of its period   (below 25 %% and 10 %%: %s)\n",
                 row, r->maxPercentOfPeriod, r->p99PercentOfPeriod, met ? "met" : "MISSED");
}
} // namespace

void printTargets()
{
    if (results().empty())
        return;

    std::printf ("\nTargets, from this run:\n");
    ratioLine ("B3 / B1 cost per second of audio", "B3", "B1", 1.3);
    ratioLine ("B4 / B1 cost per second of audio", "B4", "B1", 2.5);
    blockLine ("B1");
    blockLine ("B3");
    blockLine ("B5");

    const auto floor = floorFlopsPerSecond();
    const auto bound = convolutionLowerBoundFlopsPerSecond();
    if (const auto* conv = find ("B1c"); conv != nullptr && floor > 0.0 && bound > 0.0)
    {
        const auto boundMs = 1000.0 * bound / floor;
        const auto ratio = conv->cpuMsPerSecond / boundMs;
        std::printf ("  floor %.2f GFLOP/s; B1's convolvers need at least %.1f MFLOP/s = %.2f ms/s;\n"
                     "  they take %.2f ms/s = %.2fx that bound   (at most 4: %s)\n",
                     floor * 1.0e-9, bound * 1.0e-6, boundMs, conv->cpuMsPerSecond, ratio, ratio <= 4.0 ? "met" : "MISSED");
    }
}
} // namespace tonvik::bench
