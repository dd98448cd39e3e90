/*
 * Runs one import for one cab: gathers the candidates, loads the picked file first and then the
 * others until the cab is full, and stores one outcome with the IRs and a notice. The generation
 * goes with every stop check, progress update and result, so the host can turn away a run that has
 * been replaced. A stopped run returns without storing anything.
 */
#include "irlibrary/ImportCandidates.h"
#include "irlibrary/UserIRJobs.h"
#include "irlibrary/UserIRNotices.h"

#include <algorithm>
#include <vector>

namespace tonvik::userir
{
namespace
{
// Remembers the place in the candidate list, since the picked file is loaded out of turn.
struct LoadedIR
{
    int candidateIndex = 0;
    CabCore::UserIRBank::IR ir;
};

class ImportRun
{
public:
    ImportRun (JobHost& hostIn, int cabIndexIn, uint64_t generationIn)
        : host (hostIn), cabIndex (cabIndexIn), generation (generationIn) {}

    void run (const juce::Array<juce::File>& chosen)
    {
        if (! gatherImportCandidates (chosen, [this] { return stop(); }, candidates))
            return;

        const auto& paths = candidates.paths;
        report.numCandidates = paths.size();
        report.candidatesCut = candidates.cut;
        report.folderScanned = candidates.folderScanned;
        report.firstFolderName = candidates.firstFolderName;

        const auto picked = candidates.pickedPosition();
        report.hasPicked = picked >= 0;
        report.pickedPosition = picked;
        if (report.hasPicked)
        {
            report.pickedName = juce::File (candidates.pickedPath).getFileName();
            // The pick goes first so that other files cannot use up the IR slots or the memory
            // budget before it.
            report.pickedFailed = ! loadCandidate (picked);
        }

        // A failed pick skips all other files but still reaches storeResult, so that its notice is
        // delivered.
        if (! report.pickedFailed && ! loadOthers (picked))
            return;

        if (stop())
            return;

        if (host.storeResult (cabIndex, generation, true, buildOutcome()))
            host.resultsReady();
    }

private:
    bool stop() { return host.shouldStop (cabIndex, generation); }

    bool loadCandidate (int k)
    {
        CabCore::UserIRBank::IR ir;
        const auto& path = candidates.paths[k];
        // bytesUsed carries over from call to call, which makes the memory budget cover the whole
        // cab and not one file.
        const auto code = loadIRFile (path, ir, bytesUsed);
        if (code == irLoaded)
        {
            loaded.push_back ({ k, std::move (ir) });
            return true;
        }
        report.skips.record (code, juce::File::createFileWithoutCheckingPath (path).getFileName());
        return false;
    }

    bool loadOthers (int picked)
    {
        const auto n = candidates.paths.size();
        const auto pickedDone = picked >= 0 ? 1 : 0;
        int attempted = 0;

        for (int i = 0; i < n; ++i)
        {
            if (i == picked)
                continue;
            if (stop())
                return false;

            // Once the cab is full the remaining files are counted but not opened, and progress no
            // longer moves.
            if ((int) loaded.size() >= maxIRsPerCab)
            {
                ++report.skippedForLimit;
                continue;
            }

            loadCandidate (i);
            ++attempted;
            // With five candidates and a pick already tried, the first other file reports 2 / 5 =
            // 0.4. A false answer ends the run like a stop.
            if (! host.setProgress (cabIndex, generation, (float) (attempted + pickedDone) / (float) std::max (n, 1)))
                return false;
        }
        return true;
    }

    CabOutcome buildOutcome()
    {
        report.numLoaded = (int) loaded.size();

        CabOutcome outcome;
        outcome.ok = report.succeeded();
        outcome.message = composeImportNotice (report, cabIndex);
        // A failed import carries only its message, with no paths or IRs.
        if (! outcome.ok)
            return outcome;

        // Puts the pick, loaded first, back into list order, so that paths and IRs share the order
        // of the candidates.
        std::sort (loaded.begin(), loaded.end(),
                   [] (const LoadedIR& a, const LoadedIR& b) { return a.candidateIndex < b.candidateIndex; });

        for (auto& entry : loaded)
        {
            outcome.paths.add (candidates.paths[entry.candidateIndex]);
            outcome.irs.push_back (std::move (entry.ir));
        }

        const auto t = candidates.pickedPath.isNotEmpty() ? outcome.paths.indexOf (candidates.pickedPath) : -1;
        // The selection counts from 1: a pick at index 3 gives 4. Without a pick the first IR is
        // selected.
        outcome.selected = t >= 0 ? t + 1 : 1;
        return outcome;
    }

    JobHost& host;
    const int cabIndex;
    const uint64_t generation;
    ImportCandidates candidates;
    ImportReport report;
    std::vector<LoadedIR> loaded;
    uint64_t bytesUsed = 0;
};
} // namespace

void runImportJob (JobHost& host, int cabIndex, uint64_t generation, const juce::Array<juce::File>& chosen)
{
    ImportRun (host, cabIndex, generation).run (chosen);
}
} // namespace tonvik::userir
