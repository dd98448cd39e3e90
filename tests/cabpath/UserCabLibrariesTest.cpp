#include "cabpath/TestIRs.h"
#include "irlibrary/UserCabLibraries.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

using namespace tonvik::test;
using Libraries = UserCabLibraries;

namespace
{
/** Everything the four callbacks report. */
struct Calls
{
    explicit Calls (Libraries& libs)
    {
        libs.onSelectionChanged = [this] (int cab, int index) { selections.push_back ({ cab, index }); };
        libs.onResultsReady = [this] { ++resultsReady; };
        libs.onUserCabsChanged = [this] { ++userCabsChanged; };
        libs.onCabReverted = [this] (int cab) { reverted.push_back (cab); };
    }

    int total() const { return (int) selections.size() + userCabsChanged + (int) reverted.size(); }

    std::vector<std::pair<int, int>> selections;
    std::atomic<int> resultsReady { 0 };
    int userCabsChanged = 0;
    std::vector<int> reverted;
};

struct IRSpec
{
    double seconds;
    double rate;
};

Libraries::LoadResultPtr makeResult (uint64_t generation, bool ok, bool fromImport, std::vector<IRSpec> irs = {},
                                     int selected = 0, const juce::String& message = {})
{
    Libraries::LoadResultPtr result (new Libraries::LoadResult());
    result->generation = generation;
    result->ok = ok;
    result->fromImport = fromImport;
    result->message = message;
    result->contents.selected = selected;
    for (size_t i = 0; i < irs.size(); ++i)
    {
        const auto name = "ir" + juce::String ((int) i + 1);
        std::vector<float> samples ((size_t) juce::roundToInt (irs[i].seconds * irs[i].rate), 0.1f);
        result->contents.irs.push_back (makeUserIR (samples, irs[i].rate, name));
        result->contents.paths.add ("/irs/" + name + ".wav");
    }
    return result;
}

void waitForPool (Libraries& libs)
{
    while (libs.getNumJobs() > 0)
        juce::Thread::sleep (1);
}

/** Runs a test job on the pool that delivers `result` for cab index c, as a real job would. */
void deliver (Libraries& libs, int c, Libraries::LoadResultPtr result)
{
    auto shared = std::make_shared<Libraries::LoadResultPtr> (std::move (result));
    libs.submitJob ([&libs, c, shared] (juce::ThreadPoolJob&)
    {
        libs.storeResult (c, std::move (*shared));
        libs.notifyResultsReady();
    });
    waitForPool (libs);
}

/** Imports `irs` into the cab through the pool and applies the result. */
void importInto (Libraries& libs, int c, std::vector<IRSpec> irs, int selected, const juce::String& message = {})
{
    const auto generation = libs.beginRequest (c);
    deliver (libs, c, makeResult (generation, true, true, std::move (irs), selected, message));
    libs.applyPendingResults();
}

void restoreInto (Libraries& libs, int c, const juce::String& message, bool ok = true)
{
    const auto generation = libs.beginRequest (c);
    deliver (libs, c, makeResult (generation, ok, false, ok ? std::vector<IRSpec> { { 0.1, 48000.0 } } : std::vector<IRSpec> {}, ok ? 1 : 0, message));
    libs.applyPendingResults();
}
} // namespace

//==============================================================================
TEST (UserCabLibraries, AJobResultIsPublishedOnlyWhenApplied)
{
    Libraries libs;
    Calls calls (libs);

    const auto generation = libs.beginRequest (1);
    EXPECT_EQ (libs.progress[1].load(), 0.0f);
    deliver (libs, 1, makeResult (generation, true, true, { { 0.2, 44100.0 }, { 1.5, 48000.0 } }, 2, "Skipped one file."));

    EXPECT_EQ (calls.resultsReady.load(), 1);
    EXPECT_EQ (libs.banks[1].version.load(), 0);
    EXPECT_EQ (libs.activeIndex[1].load(), 0);

    libs.applyPendingResults();
    EXPECT_EQ (libs.banks[1].version.load(), 1);
    EXPECT_EQ (libs.banks[1].getNames(), juce::StringArray ({ "ir1", "ir2" }));
    EXPECT_EQ (libs.banks[1].getPaths(), juce::StringArray ({ "/irs/ir1.wav", "/irs/ir2.wav" }));
    EXPECT_EQ (libs.loaded.cab[1].paths, libs.banks[1].getPaths());
    EXPECT_EQ (libs.persisted.cab[1].paths, libs.loaded.cab[1].paths);
    EXPECT_EQ (libs.persisted.cab[1].selected, 2);
    EXPECT_EQ (libs.activeIndex[1].load(), 2);
    EXPECT_NEAR (libs.getTailSeconds (1), 1.502, 1.0e-9);
    EXPECT_EQ (libs.progress[1].load(), -1.0f);
    EXPECT_EQ (calls.selections, (std::vector<std::pair<int, int>> { { 2, 2 } }));
    EXPECT_EQ (calls.userCabsChanged, 1);
    EXPECT_EQ (libs.messages, juce::StringArray ("Skipped one file."));
    EXPECT_EQ (libs.banks[0].version.load(), 0);

    // Tail times: a short IR and the factory IR both give half a second.
    libs.selectUserIR (2, 1);
    EXPECT_NEAR (libs.getTailSeconds (1), 0.5, 1.0e-12);
    libs.resetCabToFactory (2);
    EXPECT_NEAR (libs.getTailSeconds (1), 0.5, 1.0e-12);

    // Nothing left to apply.
    const auto before = calls.total();
    libs.applyPendingResults();
    EXPECT_EQ (calls.total(), before);
}

TEST (UserCabLibraries, StaleResultsAreDroppedSilently)
{
    Libraries libs;
    Calls calls (libs);

    {
        const juce::ScopedLock sl (libs.lock);
        libs.generation[0] = 5;
        libs.pending[0] = makeResult (4, true, true, { { 0.1, 48000.0 } }, 1, "old news");
        libs.progress[0].store (0.3f);
    }
    libs.applyPendingResults();
    EXPECT_EQ (calls.total(), 0);
    EXPECT_TRUE (libs.messages.isEmpty());
    EXPECT_EQ (libs.progress[0].load(), 0.3f);
    EXPECT_EQ (libs.banks[0].version.load(), 0);
    EXPECT_EQ (libs.pending[0], nullptr);

    // A job whose request was superseded before it finished cannot even store its result.
    const auto old = libs.beginRequest (0);
    libs.beginRequest (0);
    EXPECT_FALSE (libs.storeResult (0, makeResult (old, true, true, { { 0.1, 48000.0 } }, 1)));
}

TEST (UserCabLibraries, ARepeatedRestoreNoticeIsQueuedOnceUntilAnImport)
{
    Libraries libs;
    Calls calls (libs);

    restoreInto (libs, 0, "IR missing: a.wav");
    restoreInto (libs, 0, "IR missing: a.wav");
    EXPECT_EQ (libs.messages.size(), 1);

    // The same notice for cab 2 is cab 2's own; cab 1's memory is untouched by it.
    restoreInto (libs, 1, "IR missing: a.wav");
    EXPECT_EQ (libs.messages.size(), 2);
    restoreInto (libs, 0, "IR missing: a.wav");
    EXPECT_EQ (libs.messages.size(), 2);

    importInto (libs, 0, { { 0.1, 48000.0 } }, 1);
    restoreInto (libs, 0, "IR missing: a.wav");
    EXPECT_EQ (libs.messages.size(), 3);
    EXPECT_EQ (calls.userCabsChanged, 1); // only the import is a user action
}

TEST (UserCabLibraries, AJobFailureCancelsBothCabs)
{
    Libraries libs;
    Calls calls (libs);
    importInto (libs, 0, { { 0.1, 48000.0 } }, 1);
    const auto versionBefore = libs.banks[0].version.load();
    const auto selectionsBefore = calls.selections.size();

    // Cab 1 holds a finished result; cab 2's job throws.
    const auto generation = libs.beginRequest (0);
    ASSERT_TRUE (libs.storeResult (0, makeResult (generation, true, true, { { 0.1, 48000.0 }, { 0.1, 48000.0 } }, 2)));
    libs.beginRequest (1);
    libs.submitJob ([] (juce::ThreadPoolJob&) { throw std::runtime_error ("broken file"); });
    waitForPool (libs);
    EXPECT_TRUE (libs.jobFailed.load());
    EXPECT_GE (calls.resultsReady.load(), 1);

    libs.applyPendingResults();
    EXPECT_FALSE (libs.jobFailed.load());
    EXPECT_EQ (libs.progress[0].load(), -1.0f);
    EXPECT_EQ (libs.progress[1].load(), -1.0f);
    EXPECT_EQ (libs.banks[0].version.load(), versionBefore);
    EXPECT_EQ (libs.banks[0].getNames().size(), 1);
    EXPECT_EQ (calls.selections.size(), selectionsBefore);
    EXPECT_EQ (libs.messages, juce::StringArray (Libraries::jobFailedNotice));
}

TEST (UserCabLibraries, SelectingAUserIR)
{
    Libraries libs;
    Calls calls (libs);
    importInto (libs, 0, { { 0.1, 48000.0 }, { 0.6, 48000.0 } }, 1);
    const auto before = calls.total();

    for (int outOfRange : { 0, 3, -1 })
    {
        libs.selectUserIR (1, outOfRange);
        EXPECT_EQ (calls.total(), before) << outOfRange;
        EXPECT_EQ (libs.activeIndex[0].load(), 1);
    }

    const auto generation = libs.generation[0];
    libs.selectUserIR (1, 2);
    EXPECT_EQ (libs.generation[0], generation + 1);
    EXPECT_EQ (libs.activeIndex[0].load(), 2);
    EXPECT_EQ (libs.persisted.cab[0].selected, 2);
    EXPECT_NEAR (libs.getTailSeconds (0), 0.602, 1.0e-9);
    EXPECT_EQ (calls.selections.back(), std::make_pair (1, 2));

    // The same index again runs the same steps.
    const auto changes = calls.userCabsChanged;
    libs.selectUserIR (1, 2);
    EXPECT_EQ (calls.userCabsChanged, changes + 1);
    EXPECT_EQ (libs.generation[0], generation + 2);
}

TEST (UserCabLibraries, ResetToFactory)
{
    Libraries libs;
    Calls calls (libs);

    // A cab without user IRs still publishes an empty bank and reports index 0.
    libs.resetCabToFactory (2);
    EXPECT_EQ (libs.banks[1].version.load(), 1);
    EXPECT_EQ (calls.selections, (std::vector<std::pair<int, int>> { { 2, 0 } }));
    EXPECT_EQ (calls.userCabsChanged, 1);

    importInto (libs, 0, { { 0.1, 48000.0 } }, 1);
    libs.resetCabToFactory (3); // any number but 2 means cab 1
    EXPECT_TRUE (libs.banks[0].getNames().isEmpty());
    EXPECT_TRUE (libs.loaded.cab[0].paths.isEmpty());
    EXPECT_EQ (libs.persisted.cab[0].selected, 0);
    EXPECT_EQ (libs.activeIndex[0].load(), 0);
    EXPECT_EQ (calls.selections.back(), std::make_pair (1, 0));
}

TEST (UserCabLibraries, FailedAndRevertingResults)
{
    Libraries libs;
    Calls calls (libs);
    importInto (libs, 0, { { 0.1, 48000.0 } }, 1);

    // A restore in flight already names other files in the saved state...
    libs.persisted.cab[0].paths = juce::StringArray ("/elsewhere/x.wav");
    // ...a failed restore changes nothing, a failed import brings the saved state back in line.
    restoreInto (libs, 0, {}, false);
    EXPECT_EQ (libs.persisted.cab[0].paths, juce::StringArray ("/elsewhere/x.wav"));
    const auto generation = libs.beginRequest (0);
    deliver (libs, 0, makeResult (generation, false, true));
    libs.applyPendingResults();
    EXPECT_EQ (libs.persisted.cab[0].paths, libs.loaded.cab[0].paths);
    EXPECT_EQ (libs.banks[0].getNames().size(), 1);

    // A restore whose selected IR is gone reverts the cab to its factory IR.
    const auto revert = libs.beginRequest (1);
    auto result = makeResult (revert, true, false, { { 0.1, 48000.0 } }, 0, "gone");
    result->revertedToFactory = true;
    deliver (libs, 1, std::move (result));
    libs.applyPendingResults();
    EXPECT_EQ (calls.reverted, std::vector<int> { 2 });
    EXPECT_EQ (libs.activeIndex[1].load(), 0);
}

TEST (UserCabLibraries, ANewerRequestCancelsARunningJob)
{
    Libraries libs;
    Calls calls (libs);
    importInto (libs, 0, { { 0.1, 48000.0 }, { 0.1, 48000.0 } }, 1);
    const auto versionBefore = libs.banks[0].version.load();

    juce::WaitableEvent started, release;
    std::atomic<bool> stopped { false }, stored { false };
    const auto generation = libs.beginRequest (0);
    libs.submitJob ([&] (juce::ThreadPoolJob& job)
    {
        started.signal();
        release.wait (5000);
        stopped = libs.shouldStop (job, 0, generation);
        if (! stopped)
            stored = libs.storeResult (0, makeResult (generation, true, true, { { 0.1, 48000.0 } }, 1));
    });

    ASSERT_TRUE (started.wait (5000));
    libs.selectUserIR (1, 2);
    release.signal();
    waitForPool (libs);

    EXPECT_TRUE (stopped.load());
    EXPECT_FALSE (stored.load());
    libs.applyPendingResults();
    EXPECT_EQ (libs.banks[0].version.load(), versionBefore);
    EXPECT_EQ (libs.activeIndex[0].load(), 2);
}

TEST (UserCabLibraries, ShutdownStopsTheRunningJobAndAcceptsNoMore)
{
    Libraries libs;
    Calls calls (libs);

    juce::WaitableEvent started;
    std::atomic<bool> sawExit { false };
    const auto generation = libs.beginRequest (1);
    libs.submitJob ([&] (juce::ThreadPoolJob& job)
    {
        started.signal();
        while (! libs.shouldStop (job, 1, generation))
            juce::Thread::sleep (1);
        sawExit = true;
        libs.storeResult (1, makeResult (generation, true, true, { { 0.1, 48000.0 } }, 1));
    });
    ASSERT_TRUE (started.wait (5000));

    libs.shutdown();
    EXPECT_TRUE (sawExit.load());
    EXPECT_EQ (libs.getNumJobs(), 0);
    EXPECT_EQ (libs.pending[1], nullptr);
    EXPECT_FALSE ((bool) libs.onResultsReady);
    EXPECT_FALSE ((bool) libs.onSelectionChanged);

    libs.shutdown(); // a second call returns at once

    std::atomic<bool> ran { false };
    libs.submitJob ([&] (juce::ThreadPoolJob&) { ran = true; });
    juce::Thread::sleep (20);
    EXPECT_EQ (libs.getNumJobs(), 0);
    EXPECT_FALSE (ran.load());
}

TEST (UserCabLibraries, BaselineTextFollowsTheSavedLibraries)
{
    Libraries libs;
    const auto empty = libs.createBaselineText();
    EXPECT_EQ (libs.createBaselineText(), empty);
    EXPECT_TRUE (empty.contains ("USER_CABS"));

    importInto (libs, 1, { { 0.1, 48000.0 } }, 1);
    const auto withIR = libs.createBaselineText();
    EXPECT_NE (withIR, empty);
    EXPECT_TRUE (withIR.contains ("/irs/ir1.wav"));

    libs.resetCabToFactory (2);
    EXPECT_EQ (libs.createBaselineText(), empty);
}
