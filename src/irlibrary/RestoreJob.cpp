/*
 * Reloads the user IRs of both cabs from their saved paths, one cab after the other. Each cab that
 * is not stopped stores its own outcome, and resultsReady follows once at the end, even if a cab
 * was stopped. A cab keeps its library only when its selected IR loads again; other failures drop
 * just their own entries and are counted for the notice.
 */
#include "irlibrary/IRFileLoader.h"
#include "irlibrary/UserIRJobs.h"
#include "irlibrary/UserIRNotices.h"

namespace tonvik::userir
{
namespace
{
bool existsAsFile (const juce::String& path)
{
    if (! path.startsWithChar ('/') && ! path.startsWithChar ('~'))
        return false;
    return juce::File (path).existsAsFile();
}

/** Reloads one cab; false when the job was stopped on the way. */
bool reloadCab (JobHost& host, int cabIndex, uint64_t generation, const CabPaths& library, CabOutcome& outcome)
{
    const auto& paths = library.paths;
    // The saved selection counts from 1. A value outside the list gives an empty path, which later
    // empties the library without setting revertedToFactory.
    const auto selectedPath = library.selected >= 1 && library.selected <= paths.size()
                                  ? paths[library.selected - 1] : juce::String();
    RestoreReport report;
    uint64_t bytesUsed = 0;

    for (const auto& path : paths)
    {
        if (host.shouldStop (cabIndex, generation))
            return false;

        CabCore::UserIRBank::IR ir;
        // Paths beyond maxIRsPerCab are not opened; the failure code sends them to the counting
        // below.
        const auto code = (int) outcome.irs.size() >= maxIRsPerCab ? irUnreadable : loadIRFile (path, ir, bytesUsed);
        if (code == irLoaded)
        {
            outcome.paths.add (path);
            outcome.irs.push_back (std::move (ir));
            continue;
        }

        ++(existsAsFile (path) ? report.unreadable : report.missing);
        if (report.firstFailedName.isEmpty())
            report.firstFailedName = juce::File::createFileWithoutCheckingPath (path).getFileName();
    }

    if (host.shouldStop (cabIndex, generation))
        return false;

    // Dropped entries shift the positions: with A, B and C saved, C selected and A missing, C is
    // found at index 1 and selected becomes 2.
    const auto t = selectedPath.isNotEmpty() ? outcome.paths.indexOf (selectedPath) : -1;
    report.selectedGone = selectedPath.isNotEmpty() && t < 0;
    outcome.message = composeRestoreNotice (report, cabIndex);

    if (t >= 0)
    {
        outcome.selected = t + 1;
    }
    else
    {
        // Without its selected IR the cab plays its factory IR and keeps no user library.
        outcome.paths.clear();
        outcome.irs.clear();
        outcome.selected = 0;
        outcome.revertedToFactory = report.selectedGone;
    }

    // An emptied library is still a valid outcome; only a stop returns false.
    outcome.ok = true;
    return true;
}
} // namespace

void runRestoreJob (JobHost& host, const std::array<CabPaths, 2>& libraries,
                    const std::array<uint64_t, 2>& generations)
{
    for (int c = 0; c < 2; ++c)
    {
        const auto generation = generations[(size_t) c];
        if (host.shouldStop (c, generation))
            continue;

        CabOutcome outcome;
        if (reloadCab (host, c, generation, libraries[(size_t) c], outcome))
            host.storeResult (c, generation, false, std::move (outcome));
    }

    host.resultsReady();
}
} // namespace tonvik::userir
