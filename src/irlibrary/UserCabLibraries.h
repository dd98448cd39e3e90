#pragma once

#include "irlibrary/UserIRBank.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <functional>

/** Owner of both cabs' user IR libraries and the one-thread pool that loads them. */
class UserCabLibraries
{
public:
    UserCabLibraries();
    ~UserCabLibraries();

    /** Cancels every job, waits for the pool to be idle and clears the callbacks. Safe to call twice. */
    void shutdown();

    /** Runs `body` on the pool unless shutting down. */
    void submitJob (std::function<void (juce::ThreadPoolJob&)> body);

    /** Message thread: applies finished job results. */
    void applyPendingResults();

    /** The text of the user-library tree as it would be saved now. */
    juce::String createBaselineText() const;

    double getTailSeconds (int cabIndex) const noexcept { return tailSeconds[(size_t) juce::jlimit (0, 1, cabIndex)].load(); }
    int getNumJobs() const { return pool.getNumJobs(); }

    std::function<void (int cab, int index)> onSelectionChanged;
    std::function<void()> onResultsReady;
    std::function<void()> onUserCabsChanged;
    std::function<void (int cab)> onCabReverted;

    std::array<CabCore::UserIRBank, 2> banks;
    juce::CriticalSection lock;
    std::array<std::atomic<int>, 2> activeIndex { { 0, 0 } };
    std::array<std::atomic<float>, 2> progress { { -1.0f, -1.0f } };
    std::array<std::atomic<double>, 2> tailSeconds { { 0.5, 0.5 } };
    juce::StringArray messages;
    std::atomic<bool> shuttingDown { false };
    std::atomic<bool> jobFailed { false };

private:
    class Job;
    juce::ThreadPool pool { 1 };

    JUCE_DECLARE_NON_COPYABLE (UserCabLibraries)
};
