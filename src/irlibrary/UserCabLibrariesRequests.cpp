// The saved-state side of UserCabLibraries and the two requests that start the jobs.
#include "irlibrary/LibraryJobHost.h"
#include "irlibrary/UserCabLibraries.h"
#include "irlibrary/UserCabsTree.h"

juce::String UserCabLibraries::createBaselineText() const
{
    // Reads `persisted`, not `loaded`, so a restore still under way is already part of the text.
    const juce::ScopedLock sl (lock);
    return tonvik::userir::userCabsText (persisted);
}

void UserCabLibraries::writeState (juce::ValueTree& state) const
{
    const juce::ScopedLock sl (lock);
    tonvik::userir::writeUserCabsInto (state, persisted);
}

bool UserCabLibraries::restoreAsync (const juce::ValueTree& state)
{
    // Parsed into a local, since a failed parse may leave part of the tree in its output.
    UserCabsState requested;
    if (! tonvik::userir::parseUserCabs (state, requested))
        return false;

    std::array<uint64_t, 2> generations {};
    {
        const juce::ScopedLock sl (lock);
        for (size_t c = 0; c < 2; ++c)
        {
            ++generation[c];
            // Saved state follows the request at once, so a save made before loading ends keeps
            // the new paths. `loaded` changes only when the result is applied.
            persisted.cab[c] = requested.cab[c];
            pending[c].reset();
            progress[c].store (0.0f);
            // Both cabs get a new generation, even one whose requested library is empty.
            generations[c] = generation[c];
        }
    }

    submitLinkedJob ([libraries = requested.cab, generations] (tonvik::userir::JobHost& host)
    {
        tonvik::userir::runRestoreJob (host, libraries, generations);
    });
    return true;
}

void UserCabLibraries::importFiles (int cab, const juce::Array<juce::File>& files)
{
    const auto c = cabIndexFor (cab);
    // `persisted` stays unchanged until the import's result is applied.
    const auto requestGeneration = beginRequest (c);

    submitLinkedJob ([c, requestGeneration, files] (tonvik::userir::JobHost& host)
    {
        tonvik::userir::runImportJob (host, c, requestGeneration, files);
    });
}

void UserCabLibraries::submitLinkedJob (std::function<void (tonvik::userir::JobHost&)> body)
{
    // Captures a copy of the link instead of `this`, so a body that outlives this object still has
    // a valid link to ask.
    submitJob ([link = jobLink, body = std::move (body)] (juce::ThreadPoolJob& job)
    {
        LibraryJobHost host (link, job);
        body (host);
    });
}
