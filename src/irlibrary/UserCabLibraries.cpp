/*
 * Runs load jobs on a one-thread pool and turns their results into the published IRs, the
 * selection and the saved state of two cabs. A request moves the cab's generation on, its job
 * leaves a result in `pending`, and applyPendingResults takes it over if the generation still
 * matches. `lock` guards the libraries, generations and pending results, while the atomics can be
 * read without it. Jobs get back here through the shared link, which shutdown detaches after its
 * bounded wait.
 */
#include "irlibrary/UserCabLibraries.h"

#include <juce_data_structures/juce_data_structures.h>

class UserCabLibraries::Job final : public juce::ThreadPoolJob
{
public:
    Job (std::shared_ptr<UserCabJobLink> linkIn, std::function<void (juce::ThreadPoolJob&)> bodyIn)
        : juce::ThreadPoolJob ("tonvik user IRs"), link (std::move (linkIn)), body (std::move (bodyIn)) {}

    JobStatus runJob() override
    {
        try
        {
            // An exception must not leave runJob, as it would escape on the pool's thread. The
            // failure goes through the link, so it is dropped when the owner is already detached.
            body (*this);
        }
        catch (...)
        {
            link->withOwner ([] (UserCabLibraries& owner) { owner.markJobFailed(); });
        }
        // Returned after a failure too, so the pool drops the job instead of running it again.
        return jobHasFinished;
    }

private:
    std::shared_ptr<UserCabJobLink> link;
    std::function<void (juce::ThreadPoolJob&)> body;
};

//==============================================================================
void UserCabLibraries::deleteLoadResult (LoadResult* result) noexcept
{
    delete result;
}

UserCabLibraries::UserCabLibraries() = default;

UserCabLibraries::~UserCabLibraries()
{
    shutdown();

    // A job still stuck after the bounded wait keeps only the detached link; its pool
    // is deleted once it ends rather than killing its thread.
    if (pool != nullptr && pool->getNumJobs() > 0)
        releasePoolWhenIdle (std::move (pool));
}

void UserCabLibraries::shutdown()
{
    // The flag goes up before `lock` is taken: submitJob tests it under that lock, so from the
    // next block on no job can be added.
    if (shuttingDown.exchange (true))
        return;

    {
        // Makes the results of all earlier requests outdated, so running jobs see shouldStop turn
        // true and storeResult refuses them.
        const juce::ScopedLock sl (lock);
        for (auto& g : generation)
            ++g;
    }

    juce::ThreadPool* jobs = nullptr;
    {
        // No job can make the pool any more: they are refused once the flag is set.
        const juce::ScopedLock sl (lock);
        // Only the pointer is fetched under `lock`. Waiting with it held would block a job inside
        // isCurrentRequest or storeResult, and the wait would run to its time limit.
        jobs = pool.get();
    }
    if (jobs != nullptr)
        jobs->removeAllJobs (true, shutdownWaitMs);
    // Called without `lock`, because detach waits for a running withOwner call, which could never
    // end if it needed that lock.
    jobLink->detach();

    const juce::ScopedLock sl (lock);
    for (auto& p : pending)
        p.reset();
    onResultsReady = nullptr;
    onUserCabsChanged = nullptr;
    onSelectionChanged = nullptr;
    onCabReverted = nullptr;
}

void UserCabLibraries::submitJob (std::function<void (juce::ThreadPoolJob&)> body)
{
    try
    {
        // Checked and queued under the lock: shutdown sets its flag before it empties
        // the pool, so no job can slip in behind it.
        const juce::ScopedLock sl (lock);
        if (shuttingDown.load())
            return;
        // With a single thread, jobs run one at a time in the order queued, so a new request's job
        // starts once the older one has returned.
        if (pool == nullptr)
            pool = std::make_unique<juce::ThreadPool> (1);
        pool->addJob (new Job (jobLink, std::move (body)), true);
    }
    catch (...)
    {
        markJobFailed();
    }
}

int UserCabLibraries::getNumJobs() const
{
    const juce::ScopedLock sl (lock);
    return pool != nullptr ? pool->getNumJobs() : 0;
}

void UserCabLibraries::markJobFailed() noexcept
{
    // Set before the notification, so an applyPendingResults call that it triggers already sees
    // the flag.
    jobFailed.store (true);
    notifyResultsReady();
}

void UserCabLibraries::notifyResultsReady()
{
    // Swallows what the callback throws, since markJobFailed is noexcept and an exception leaving
    // it would end the process.
    try
    {
        if (onResultsReady)
            onResultsReady();
    }
    catch (...)
    {
    }
}

//==============================================================================
void UserCabLibraries::cancelRequestLocked (int cabIndex)
{
    // Caller holds `lock` and passes 0 or 1, which is not clamped here. A progress of -1 means
    // that no request is under way.
    const auto c = (size_t) cabIndex;
    ++generation[c];
    pending[c].reset();
    progress[c].store (-1.0f);
}

void UserCabLibraries::applyPendingResults()
{
    const juce::ScopedLock sl (lock);

    // The flag does not tell which cab's job failed, so both requests are cancelled. This also
    // empties both pending slots, and the loop below then finds nothing to apply.
    if (jobFailed.exchange (false))
    {
        cancelRequestLocked (0);
        cancelRequestLocked (1);
        tonvik::userir::queueNotice (messages, jobFailedNotice);
    }

    for (int c = 0; c < 2; ++c)
    {
        auto result = std::move (pending[(size_t) c]);
        if (result == nullptr)
            continue;

        // Progress stays as it is here, because it belongs to the newer request.
        if (result->generation != generation[(size_t) c])
            continue;

        auto& cabLoaded = loaded.cab[(size_t) c];
        if (result->ok)
        {
            // The IRs are published before publishSelection runs, as that looks the selected one
            // up in the bank to work out the tail.
            banks[(size_t) c].publish (std::move (result->contents.irs));
            cabLoaded.paths = std::move (result->contents.paths);
            cabLoaded.selected = result->contents.selected;
            persisted.cab[(size_t) c] = cabLoaded;
            publishSelection (c);

            if (result->fromImport && onUserCabsChanged)
                onUserCabsChanged();
            if (result->revertedToFactory && onCabReverted)
                onCabReverted (c + 1);
        }
        else if (result->fromImport)
        {
            // A failed import puts the saved state back to what is loaded. A failed restore leaves
            // it alone, so the next save still names the libraries that restoreAsync stored there.
            persisted.cab[(size_t) c] = cabLoaded;
        }

        progress[(size_t) c].store (-1.0f);

        // Repeated restores with the same message queue it once. An import clears the memory, so
        // the sequence restore, import, restore with one failing text shows that text twice.
        auto& lastNotice = lastRestoreNotice[(size_t) c];
        if (result->fromImport)
            lastNotice = {};
        else if (result->message == lastNotice)
            continue;
        else
            lastNotice = result->message;

        if (result->message.isNotEmpty())
            tonvik::userir::queueNotice (messages, result->message);
    }
}

void UserCabLibraries::publishSelection (int cabIndex)
{
    const auto c = (size_t) juce::jlimit (0, 1, cabIndex);
    const auto index = loaded.cab[c].selected;
    activeIndex[c].store (index);

    const auto irs = banks[c].snapshot();
    double tail = 0.5;
    // The selection is 1-based, so 0 keeps the 0.5 s default. An IR of 48000 samples at 48 kHz
    // gives 1.002 s, while one of 4800 samples gives 0.102 s and is raised to 0.5.
    if (index >= 1 && index <= (int) irs->size())
    {
        const auto& ir = (*irs)[(size_t) index - 1];
        if (ir.sampleRate > 0.0)
            tail = juce::jmax (0.5, ir.buffer.getNumSamples() / ir.sampleRate + 0.002);
    }
    tailSeconds[c].store (tail);

    if (onSelectionChanged)
        onSelectionChanged ((int) c + 1, index);
}

void UserCabLibraries::resetCabToFactory (int cab)
{
    const auto c = cabIndexFor (cab);
    const juce::ScopedLock sl (lock);

    // Comes first so that a load still running cannot bring IRs back after the reset.
    cancelRequestLocked (c);
    banks[(size_t) c].publish ({});

    auto& cabLoaded = loaded.cab[(size_t) c];
    cabLoaded.paths.clear();
    cabLoaded.selected = 0;
    persisted.cab[(size_t) c] = cabLoaded;

    publishSelection (c);

    if (onUserCabsChanged)
        onUserCabsChanged();
}

void UserCabLibraries::selectUserIR (int cab, int index)
{
    const auto c = cabIndexFor (cab);
    const juce::ScopedLock sl (lock);

    auto& cabLoaded = loaded.cab[(size_t) c];
    // With three paths, 0 and 4 are ignored and a running request carries on. Going back to the
    // factory IR takes resetCabToFactory.
    if (index < 1 || index > cabLoaded.paths.size())
        return;

    // A load in progress is given up, as its result would overwrite this choice.
    cancelRequestLocked (c);
    cabLoaded.selected = index;
    persisted.cab[(size_t) c] = cabLoaded;
    publishSelection (c);

    if (onUserCabsChanged)
        onUserCabsChanged();
}

//==============================================================================
uint64_t UserCabLibraries::beginRequest (int cabIndex)
{
    const auto c = (size_t) juce::jlimit (0, 1, cabIndex);
    const juce::ScopedLock sl (lock);
    ++generation[c];
    pending[c].reset();
    progress[c].store (0.0f);
    return generation[c];
}

bool UserCabLibraries::isCurrentRequest (int cabIndex, uint64_t requestGeneration) const
{
    const juce::ScopedLock sl (lock);
    return generation[(size_t) juce::jlimit (0, 1, cabIndex)] == requestGeneration;
}

bool UserCabLibraries::shouldStop (juce::ThreadPoolJob& job, int cabIndex, uint64_t requestGeneration) const
{
    // The generation is tested last because that takes `lock`; the two cheaper tests can settle
    // the answer without it.
    return job.shouldExit() || shuttingDown.load() || ! isCurrentRequest (cabIndex, requestGeneration);
}

bool UserCabLibraries::storeResult (int cabIndex, LoadResultPtr result)
{
    if (result == nullptr)
        return false;

    const auto c = (size_t) juce::jlimit (0, 1, cabIndex);
    const juce::ScopedLock sl (lock);
    // Checked under the same lock as the store, so no new request can come between. A result of
    // generation 4 arriving after beginRequest moved on to 5 is freed on return.
    if (shuttingDown.load() || result->generation != generation[c])
        return false;

    pending[c] = std::move (result);
    return true;
}
