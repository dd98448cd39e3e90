/*
 * Turns the figures the benchmarks left in results(), hostLatencies() and lv2Skipped() into a
 * printed table of rows, followed by lines that hold ratios, shares and counts against fixed
 * limits. Rows are looked up by exact name, so a benchmark that is renamed must be renamed here
 * too, or its line silently disappears. A partial run therefore prints only the comparisons whose
 * rows it has. Verdicts are text only: a missed target changes no return value. The benchmarks
 * must have finished before printTargets is called.
 */
#include "BenchResults.h"

#include <cstdio>
#include <string>

namespace tonvik::bench
{
namespace
{
// Looks up without inserting: operator[] would add a row of zeros, which would then pass for a
// measured one. The pointer refers into the map itself, and null means the row did not run.
const RowResult* find (const char* name)
{
    const auto it = results().find (name);
    return it != results().end() ? &it->second : nullptr;
}

// The limit itself still passes. The verdict uses the unrounded value, so with a limit of 1.3 a
// ratio of 1.304 prints as 1.30 and is still MISSED.
void valueLine (const std::string& label, double ratio, double limit)
{
    std::printf ("  %-44s %8.2f   (at most %.2f: %s)\n", label.c_str(), ratio, limit, ratio <= limit ? "met" : "MISSED");
}

// Compares CPU cost per second of audio. If either row is absent, or the reference cost is not
// above zero, no line is printed, which avoids both a division by zero and a verdict without a
// measurement.
void ratioLine (const std::string& label, const std::string& row, const std::string& reference, double limit)
{
    const auto* a = find (row.c_str());
    const auto* b = find (reference.c_str());
    if (a == nullptr || b == nullptr || b->cpuMsPerSecond <= 0.0)
        return;
    valueLine (label, a->cpuMsPerSecond / b->cpuMsPerSecond, limit);
}

/** What one cab costs besides its two convolvers, and what the chain costs without cabs, each
    held against the convolution those limits were set for: the framework reference on the
    same IR. Against our own convolvers the same work would look larger the cheaper they got. */
void overheadLines (const std::string& suffix)
{
    const auto* oneCab = find (("one cab" + suffix).c_str());
    const auto* convolvers = find (("one cab convolvers" + suffix).c_str());
    const auto* framework = find (("framework convolvers" + suffix).c_str());
    const auto* noCabs = find (("no cabs" + suffix).c_str());
    // All four rows are required, so one missing row drops both lines, even though the first line
    // does not use the row without cabs.
    if (oneCab == nullptr || convolvers == nullptr || framework == nullptr || noCabs == nullptr
        || framework->cpuMsPerSecond <= 0.0)
        return;

    // With one cab at 10 ms/s, its convolvers at 8, the framework at 20 and no cabs at 3, the work
    // beside the convolvers is 2 and one cab on the reference is 22. The lines then show 2 / 20 =
    // 0.10 and 3 / 22 = 0.14, both met. Divided by our own convolvers, the first would be 2 / 8 =
    // 0.25.
    const auto besideConvolvers = oneCab->cpuMsPerSecond - convolvers->cpuMsPerSecond;
    const auto oneCabOnReference = besideConvolvers + framework->cpuMsPerSecond;
    valueLine ("one cab beside its convolvers / reference" + suffix, besideConvolvers / framework->cpuMsPerSecond, 0.15);
    valueLine ("no cabs / one cab on the reference" + suffix, noCabs->cpuMsPerSecond / oneCabOnReference, 0.15);
}

/** The paced rows, for information: caches evicted before every block, which a host does not do. */
void pacedContextLines (const std::string& suffix)
{
    // Like ratioLine, but without a limit or a verdict, so these lines cannot be read as targets.
    const auto information = [] (const std::string& label, const RowResult* a, const RowResult* b)
    {
        if (a != nullptr && b != nullptr && b->cpuMsPerSecond > 0.0)
            std::printf ("  %-44s %8.2f   (for information)\n", label.c_str(), a->cpuMsPerSecond / b->cpuMsPerSecond);
    };
    const auto* oneCab = find (("one cab" + suffix).c_str());
    information ("  one cab paced / one cab back to back" + suffix, find (("one cab paced" + suffix).c_str()), oneCab);
    information ("  defaults paced / defaults back to back" + suffix, find (("defaults paced" + suffix).c_str()),
                 find (("defaults" + suffix).c_str()));
    information ("  no cabs paced / one cab back to back" + suffix, find (("no cabs paced" + suffix).c_str()), oneCab);
    information ("  one cab core-cold / one cab back to back" + suffix, find (("one cab core-cold" + suffix).c_str()), oneCab);
    information ("  convolvers paced / framework paced" + suffix, find (("one cab convolvers paced" + suffix).c_str()),
                 find (("framework convolvers paced" + suffix).c_str()));
}

/** The instances as a host runs them: what the threads beside the audio thread cost per
    instance, playing and not, and what all threads cost against the audio thread's share. */
void hostLines()
{
    for (const char* count : { "1", "4", "16" })
    {
        const std::string suffix = std::string (" ") + count;
        // The value passed on is a cost per instance in ms of CPU per second, not a ratio, so the
        // limit is 1.0 ms/s whatever the number of instances.
        for (const char* row : { "host other threads / inst", "host not playing / inst" })
            if (const auto* r = find ((row + suffix).c_str()))
                valueLine (row + suffix + " (ms/s)", r->cpuMsPerSecond, 1.0);
    }
    const auto* audio = find ("host audio thread / inst 16");
    const auto* others = find ("host other threads / inst 16");
    // A limit of 1.2 lets the other threads cost a fifth of the audio thread: 10 ms/s of audio and
    // 1.5 beside it give 11.5 / 10 = 1.15, which is met.
    if (audio != nullptr && others != nullptr && audio->cpuMsPerSecond > 0.0)
        valueLine ("host 16: all threads / audio thread", (audio->cpuMsPerSecond + others->cpuMsPerSecond) / audio->cpuMsPerSecond, 1.2);

    // A cab change automated by the host, heard in the output: within one 16 ms tick in 99 of
    // 100 changes, over every rate.
    int within = 0, changes = 0;
    // Events are pooled over the rows, so a row with more changes weighs more in the final share.
    // The separate rows get no verdict.
    for (const auto& [name, latency] : hostLatencies())
    {
        std::printf ("  %-44s median %6.1f ms, worst %6.1f ms, %d of %d within 16 ms   (for information)\n",
                     name.c_str(), latency.medianMs, latency.worstMs, latency.withinTick, latency.events);
        within += latency.withinTick;
        changes += latency.events;
    }
    // The verdict compares whole numbers, free of rounding: of 200 changes, 198 in time give 19800
    // >= 19800 and are met, while 197 give 19700 and are missed.
    if (changes > 0)
        std::printf ("  %-44s %7.1f %%   (at least 99 %%: %s)\n", "cab changes heard within 16 ms, 44.1-192 kHz",
                     100.0 * within / changes, within * 100 >= changes * 99 ? "met" : "MISSED");
}

/** Tonvik's LV2 against LSP Impulse Responses on the same taps, both run as a host runs them. */
void lv2Lines()
{
    // A recorded reason replaces the whole LV2 section, including any LV2 rows that did run.
    if (! lv2Skipped().empty())
    {
        std::printf ("  %-44s skipped: %s\n", "LV2 rows against LSP", lv2Skipped().c_str());
        return;
    }
    ratioLine ("LV2 paced 64, 1 instance: Tonvik / LSP", "lv2 tonvik paced 64 x1", "lv2 lsp paced 64 x1", 0.5);
    if (const auto* host = find ("lv2 host alone paced 64 x1"))
    {
        std::printf ("  %-44s %8.2f ms/s   (for information: part of both x1 rows)\n", "LV2 paced 64: the host loop alone",
                     host->cpuMsPerSecond);
        const auto* tonvikAlone = find ("lv2 tonvik paced 64 x1");
        const auto* lspAlone = find ("lv2 lsp paced 64 x1");
        // The host loop's cost sits in both rows and pulls their ratio towards 1. With Tonvik at 3
        // ms/s, LSP at 7 and the loop at 1, the plain ratio is 0.43 and the net one 2 / 6 = 0.33.
        // The condition keeps the divisor above zero.
        if (tonvikAlone != nullptr && lspAlone != nullptr && lspAlone->cpuMsPerSecond > host->cpuMsPerSecond)
            std::printf ("  %-44s %8.2f   (for information)\n", "LV2 paced 64, 1 instance, less the host loop",
                         (tonvikAlone->cpuMsPerSecond - host->cpuMsPerSecond) / (lspAlone->cpuMsPerSecond - host->cpuMsPerSecond));
    }
    ratioLine ("LV2 paced 64, 16 instances: Tonvik / LSP", "lv2 tonvik paced 64 x16", "lv2 lsp paced 64 x16", 0.5);
    const auto* tonvik = find ("lv2 tonvik paced 64 x16");
    const auto* lsp = find ("lv2 lsp paced 64 x16");
    if (tonvik != nullptr && lsp != nullptr)
    {
        // The bar is LSP's own p99 from this run, not a fixed figure, and an equal value counts as
        // missed.
        const auto met = tonvik->p99PercentOfPeriod < lsp->p99PercentOfPeriod;
        std::printf ("  %-44s %7.1f %%   (below LSP's %.1f %%: %s)\n", "LV2 paced 64, 16 instances: p99 of the block",
                     tonvik->p99PercentOfPeriod, lsp->p99PercentOfPeriod, met ? "met" : "MISSED");
    }
    ratioLine ("LV2 back to back 64: Tonvik / LSP", "lv2 tonvik 64", "lv2 lsp 64", 0.3);
    // Only the 64-sample blocks above carry a back-to-back target; these sizes show how the ratio
    // moves with the block size.
    for (const char* block : { "32", "128", "512" })
    {
        const auto* a = find ((std::string ("lv2 tonvik ") + block).c_str());
        const auto* b = find ((std::string ("lv2 lsp ") + block).c_str());
        if (a != nullptr && b != nullptr && b->cpuMsPerSecond > 0.0)
            std::printf ("  %-44s %8.2f   (for information)\n", (std::string ("LV2 back to back ") + block + ": Tonvik / LSP").c_str(),
                         a->cpuMsPerSecond / b->cpuMsPerSecond);
    }
}

void blockLine (const char* row)
{
    const auto* r = find (row);
    if (r == nullptr)
        return;
    // Both bounds must hold, and both are strict: a worst block of 24 % with a p99 of 11 % is
    // missed, and so is a worst block of exactly 25 %.
    const bool met = r->maxPercentOfPeriod < 25.0 && r->p99PercentOfPeriod < 10.0;
    std::printf ("  %-4s worst block %6.2f %%, p99 %6.2f %% of its period   (below 25 %% and 10 %%: %s)\n",
                 row, r->maxPercentOfPeriod, r->p99PercentOfPeriod, met ? "met" : "MISSED");
}
} // namespace

void printTargets()
{
    // With nothing recorded there is nothing to judge, so not even the headings are printed. A
    // skip reason alone is enough to go on, so that it still gets reported.
    if (results().empty() && hostLatencies().empty() && lv2Skipped().empty())
        return;

    std::printf ("\nRows, from this run (heap calls: allocations and releases on the audio thread):\n  %-24s %12s %10s %10s %10s\n",
                 "row", "cpu ms/s", "p99 %", "max %", "heap calls");
    for (const auto& [name, row] : results())
        std::printf ("  %-24s %12.3f %10.2f %10.2f %10.0f\n", name.c_str(), row.cpuMsPerSecond, row.p99PercentOfPeriod,
                     row.maxPercentOfPeriod, row.audioAllocations);

    std::printf ("\nTargets, from this run:\n");
    ratioLine ("B3 / B1 cost per second of audio", "B3", "B1", 1.3);
    ratioLine ("B4 / B1 cost per second of audio", "B4", "B1", 2.5);
    for (const char* block : { "64", "128" })
    {
        // The leading space is part of the row names, as in "one cab 64".
        const std::string suffix = std::string (" ") + block;
        ratioLine ("defaults / one cab" + suffix, "defaults" + suffix, "one cab" + suffix, 1.05);
        // Both two-cab lines divide by "one cab beside two cabs", a separate row from the "one
        // cab" that the defaults are held against.
        ratioLine ("two cabs blend 0 / one cab" + suffix, "two cabs blend 0" + suffix, "one cab beside two cabs" + suffix, 1.05);
        // Two running cabs well under twice one: the second pays for its products and inverse
        // transforms, not for its input's forward transforms.
        ratioLine ("two cabs blend 0.5 / one cab" + suffix, "two cabs blend 0.5" + suffix,
                   "one cab beside two cabs" + suffix, 1.8);
        overheadLines (suffix);
        ratioLine ("one cab convolvers / framework reference" + suffix, "one cab convolvers" + suffix,
                   "framework convolvers" + suffix, 0.5);
        pacedContextLines (suffix);
    }
    ratioLine ("B1c / B1c framework", "B1c", "B1c framework", 0.5);

    // The spaces in these strings complete the row names: "zita convolvers 64" and "zita
    // convolvers at the audio rate 64".
    for (const char* rate : { " ", " at the audio rate " })
        for (const char* block : { "64", "128" })
        {
            const auto* ours = find ((std::string ("our convolvers beside zita") + rate + block).c_str());
            const auto* zita = find ((std::string ("zita convolvers") + rate + block).c_str());
            if (ours != nullptr && zita != nullptr && zita->cpuMsPerSecond > 0.0)
                std::printf ("  %-44s %8.2f   (for information)\n",
                             (std::string ("our convolvers / zita-convolver") + rate + block).c_str(),
                             ours->cpuMsPerSecond / zita->cpuMsPerSecond);
        }

    double allocations = 0.0;
    // References are left out by a piece of their name, so a new reference row needs one of these
    // two pieces or its heap calls count against the target. "our convolvers beside zita" contains
    // neither and is counted.
    for (const auto& [name, row] : results())
        if (name.find ("framework") == std::string::npos && name.find ("zita convolvers") == std::string::npos)
            allocations += row.audioAllocations;
    // The target is zero over the sum, so a single heap call in one row is enough to miss it; the
    // table above shows which row it came from.
    std::printf ("  %-44s %8.0f   (none: %s)\n", "audio-thread heap calls, all rows but references", allocations,
                 allocations == 0.0 ? "met" : "MISSED");

    hostLines();
    lv2Lines();

    blockLine ("B1");
    blockLine ("B3");
    blockLine ("B5");
}
} // namespace tonvik::bench
