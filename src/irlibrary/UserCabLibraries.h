#pragma once

#include "irlibrary/IRFileLoader.h"
#include "irlibrary/UserCabJobLink.h"
#include "irlibrary/UserCabsState.h"
#include "irlibrary/UserIRBank.h"
#include "irlibrary/UserIRJobs.h"
#include "irlibrary/UserIRNotices.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

/** Owner of both cabs' user IR libraries and the one-thread pool that loads them.

    A job builds a LoadResult without touching shared members, stores it under `lock`
    as the cab's pending result and calls onResultsReady; applyPendingResults then
    publishes it on the message thread. Every request moves the cab's generation on,
    so a result made for an older request is thrown away. */
class UserCabLibraries
{
public:
    using CabPaths = tonvik::userir::CabPaths;
    using UserCabsState = tonvik::userir::UserCabsState;
    using IRLoadError = tonvik::userir::IRLoadError;
    using SkipStats = tonvik::userir::SkipStats;

    struct CabContents
    {
        juce::StringArray paths;
        int selected = 0;
        CabCore::UserIRBank::IRList irs;
    };

    struct LoadResult
    {
        uint64_t generation = 0;
        bool ok = false;
        bool fromImport = false;
        bool revertedToFactory = false;
        CabContents contents;
        juce::String message;
    };

    /** Frees a result with everything it holds; does nothing for null. */
    static void deleteLoadResult (LoadResult* result) noexcept;

    struct LoadResultDeleter
    {
        void operator() (LoadResult* result) const noexcept { deleteLoadResult (result); }
    };
    using LoadResultPtr = std::unique_ptr<LoadResult, LoadResultDeleter>;

    static constexpr const char* jobFailedNotice =
        "Something went wrong while loading IRs. Both cabs are unchanged. Please try again.";

    UserCabLibraries();
    ~UserCabLibraries();

    /** Cancels every job, waits at most shutdownWaitMs for the pool to be idle, cuts
        the jobs' link to this object, drops pending results and clears the callbacks.
        Safe to call more than once. */
    void shutdown();

    static constexpr int shutdownWaitMs = 2000;

    /** Runs `body` on the pool; dropped once shutdown has begun. A body that uses this
        object must not outlive it: prefer submitLinkedJob. */
    void submitJob (std::function<void (juce::ThreadPoolJob&)> body);

    /** Runs `body` on the pool with a host that reaches this object only through the
        job link, so the body can outlive it safely. */
    void submitLinkedJob (std::function<void (tonvik::userir::JobHost&)> body);

    /** Sets jobFailed and reports it through onResultsReady. Never throws. */
    void markJobFailed() noexcept;

    /** Message thread: publishes the newest results, fires the callbacks, queues notices. */
    void applyPendingResults();

    /** Cab number 1 or 2 (anything else means cab 1). */
    void resetCabToFactory (int cab);
    void selectUserIR (int cab, int index);

    /** Caller holds `lock`. Copies the cab's selection into activeIndex, updates its
        tail time and reports the selection. */
    void publishSelection (int cabIndex);

    /** The text of the user-library tree as it would be saved now. */
    juce::String createBaselineText() const;

    /** Puts the "USER_CABS" tree of the saved libraries into a valid state tree, last. */
    void writeState (juce::ValueTree& state) const;

    /** Reloads the libraries that the state's "USER_CABS" part names, in the background.
        False (and nothing changes) when that part is invalid. */
    bool restoreAsync (const juce::ValueTree& state);

    /** Message thread: imports the chosen files and folders into cab 1 or 2. */
    void importFiles (int cab, const juce::Array<juce::File>& files);

    static IRLoadError loadIRFile (const juce::String& path, CabCore::UserIRBank::IR& out, uint64_t& bytesUsed)
    {
        return tonvik::userir::loadIRFile (path, out, bytesUsed);
    }

    static juce::String describeSkips (const SkipStats& stats, const juce::String& cabLabel)
    {
        return tonvik::userir::describeSkips (stats, cabLabel);
    }

    //==============================================================================
    // Cancellation protocol used by the jobs. cabIndex is 0 or 1.

    /** Starts a request: moves the generation on, drops the pending result, progress 0.
        Returns the generation the job must carry. */
    uint64_t beginRequest (int cabIndex);

    /** True while `generation` is still the cab's current request. */
    bool isCurrentRequest (int cabIndex, uint64_t generation) const;

    /** True when a job working for `generation` must stop now. */
    bool shouldStop (juce::ThreadPoolJob& job, int cabIndex, uint64_t generation) const;

    /** Stores the result as the cab's pending result when its generation is still
        current (replacing an older one); otherwise drops it. True when stored. */
    bool storeResult (int cabIndex, LoadResultPtr result);

    /** Calls onResultsReady when it is set; for the worker thread. */
    void notifyResultsReady();

    //==============================================================================
    static int cabIndexFor (int cab) noexcept { return cab == 2 ? 1 : 0; }

    double getTailSeconds (int cabIndex) const noexcept { return tailSeconds[(size_t) juce::jlimit (0, 1, cabIndex)].load(); }
    int getNumJobs() const;

    std::function<void (int cab, int index)> onSelectionChanged;
    std::function<void()> onResultsReady;
    std::function<void()> onUserCabsChanged;
    std::function<void (int cab)> onCabReverted;

    std::array<CabCore::UserIRBank, 2> banks;
    juce::CriticalSection lock;
    UserCabsState loaded;
    UserCabsState persisted;
    std::array<uint64_t, 2> generation { { 0, 0 } };
    std::array<LoadResultPtr, 2> pending;
    // Written under `lock`, read without it by the editor and the processor.
    std::array<std::atomic<int>, 2> activeIndex { { 0, 0 } };
    std::array<std::atomic<float>, 2> progress { { -1.0f, -1.0f } };
    std::array<std::atomic<double>, 2> tailSeconds { { 0.5, 0.5 } };
    juce::StringArray messages;
    std::array<juce::String, 2> lastRestoreNotice;
    std::atomic<bool> shuttingDown { false };
    std::atomic<bool> jobFailed { false };

private:
    class Job;

    void cancelRequestLocked (int cabIndex);

    std::shared_ptr<UserCabJobLink> jobLink = std::make_shared<UserCabJobLink> (*this);
    // Made by the first job, so that an instance without user IRs has no thread waking for nothing.
    std::unique_ptr<juce::ThreadPool> pool;

    JUCE_DECLARE_NON_COPYABLE (UserCabLibraries)
};
