/*
 * Carries a job's stop checks, progress and results to the UserCabLibraries behind the link. Each
 * answer is preset to the one for a missing owner, stop or not stored, and changes only if the
 * link runs the callback.
 */
#include "irlibrary/LibraryJobHost.h"

#include "irlibrary/UserCabLibraries.h"

LibraryJobHost::LibraryJobHost (std::shared_ptr<UserCabJobLink> linkIn, juce::ThreadPoolJob& jobIn)
    : link (std::move (linkIn)), job (jobIn)
{
}

bool LibraryJobHost::shouldStop (int cabIndex, uint64_t generation)
{
    bool stop = true;
    link->withOwner ([&] (UserCabLibraries& libs) { stop = libs.shouldStop (job, cabIndex, generation); });
    return stop;
}

bool LibraryJobHost::setProgress (int cabIndex, uint64_t generation, float fraction)
{
    bool current = false;
    link->withOwner ([&] (UserCabLibraries& libs)
    {
        const auto c = (size_t) juce::jlimit (0, 1, cabIndex);
        // The generation check and the progress store share one lock, so code holding the same
        // lock cannot change the generation between them.
        const juce::ScopedLock sl (libs.lock);
        current = libs.generation[c] == generation;
        if (current)
            libs.progress[c].store (fraction);
    });
    return current;
}

bool LibraryJobHost::storeResult (int cabIndex, uint64_t generation, bool fromImport,
                                  tonvik::userir::CabOutcome&& outcome)
{
    if (job.shouldExit())
        return false;

    // The outcome's lists are moved into the result before the owner is asked, so the caller's
    // outcome is used up even when the answer is false.
    UserCabLibraries::LoadResultPtr result (new UserCabLibraries::LoadResult());
    result->generation = generation;
    result->ok = outcome.ok;
    result->fromImport = fromImport;
    result->revertedToFactory = outcome.revertedToFactory;
    result->contents.paths = std::move (outcome.paths);
    result->contents.selected = outcome.selected;
    result->contents.irs = std::move (outcome.irs);
    result->message = std::move (outcome.message);

    bool stored = false;
    link->withOwner ([&] (UserCabLibraries& libs) { stored = libs.storeResult (cabIndex, std::move (result)); });
    return stored;
}

void LibraryJobHost::resultsReady()
{
    link->withOwner ([] (UserCabLibraries& libs) { libs.notifyResultsReady(); });
}
