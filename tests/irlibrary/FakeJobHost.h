/*
 * Implements JobHost in memory for tests. A job's calls carry a cab index and a generation; calls
 * whose generation matches the cab's current one are recorded, and stale ones are refused. A test
 * changes a generation to make a job stale, between calls or from inside afterProgress.
 */
#pragma once

#include "irlibrary/UserIRJobs.h"

#include <functional>
#include <optional>
#include <vector>

namespace tonvik::test
{
/** Stands in for the libraries' owner: generations the test can move on, and a
    record of everything a job reported. */
struct FakeJobHost : tonvik::userir::JobHost
{
    std::array<uint64_t, 2> generation { { 1, 1 } };
    std::array<std::vector<float>, 2> progress;
    std::array<std::optional<tonvik::userir::CabOutcome>, 2> stored;
    std::array<bool, 2> storedFromImport { { false, false } };
    int resultsReadyCalls = 0;
    std::function<void (int cabIndex, int progressCount)> afterProgress;

    bool shouldStop (int c, uint64_t g) override { return g != generation[(size_t) c]; }

    bool setProgress (int c, uint64_t g, float fraction) override
    {
        if (g != generation[(size_t) c])
            return false;
        progress[(size_t) c].push_back (fraction);
        // Runs after the fraction is recorded. If the hook moves the generation on, this call
        // still returns true and the job meets the change at its next call.
        if (afterProgress)
            afterProgress (c, (int) progress[(size_t) c].size());
        return true;
    }

    bool storeResult (int c, uint64_t g, bool fromImport, tonvik::userir::CabOutcome&& outcome) override
    {
        // Refusing before the move leaves a stale caller's outcome untouched.
        if (g != generation[(size_t) c])
            return false;
        stored[(size_t) c] = std::move (outcome);
        storedFromImport[(size_t) c] = fromImport;
        return true;
    }

    void resultsReady() override { ++resultsReadyCalls; }
};
} // namespace tonvik::test
