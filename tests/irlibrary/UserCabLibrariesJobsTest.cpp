/*
 * Runs UserCabLibraries with its real job thread, from request to applied result. Imports and
 * restores queue a job whose outcome stays pending until applyPendingResults, which settle calls
 * once no job is left; then banks, active index, progress, messages and persisted state are
 * checked. The later tests delete or shut down the object while a job runs, which must block until
 * the job has returned and everything it captured is released. Cab numbers count from 1 in
 * requests and callbacks and from 0 in the arrays.
 */
#include "IRTestFiles.h"
#include "irlibrary/UserCabLibraries.h"
#include "irlibrary/UserCabsTree.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace tonvik::test;
using namespace tonvik::userir;

namespace
{
const auto shortIR = makeWav (48000, 1, 480, 16);

// Records the callbacks of one UserCabLibraries. The lambdas capture this, so the object must stay
// in place while callbacks can arrive.
struct Calls
{
    explicit Calls (UserCabLibraries& libs)
    {
        libs.onSelectionChanged = [this] (int cab, int index) { selections.push_back ({ cab, index }); };
        libs.onResultsReady = [this] { ++resultsReady; };
        libs.onUserCabsChanged = [this] { ++userCabsChanged; };
        libs.onCabReverted = [this] (int cab) { reverted.push_back (cab); };
    }

    std::vector<std::pair<int, int>> selections;
    // Atomic so that this callback may come from another thread; the plain members rely on theirs
    // coming on the test's own thread.
    std::atomic<int> resultsReady { 0 };
    int userCabsChanged = 0;
    std::vector<int> reverted;
};

// Waits up to 20 seconds for the jobs, then applies their outcomes on the calling thread. A failed
// ASSERT leaves only this helper, and the test itself goes on.
void settle (UserCabLibraries& libs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + 20000;
    while (libs.getNumJobs() > 0 && juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::sleep (1);
    ASSERT_EQ (libs.getNumJobs(), 0);
    libs.applyPendingResults();
}

juce::ValueTree stateWith (const UserCabsState& libraries)
{
    juce::ValueTree state ("tonvikParams");
    writeUserCabsInto (state, libraries);
    return state;
}
} // namespace

TEST (UserCabLibrariesJobs, ImportThroughThePool)
{
    ScratchFolder scratch;
    // "c.aif" holds WAV bytes and is still expected to load, so the content decides the format
    // once the extension has let the file in.
    for (auto* name : { "b.wav", "a.wav", "c.aif" })
        scratch.write (name, shortIR);
    scratch.write ("readme.txt", juce::MemoryBlock ("x", 1));

    UserCabLibraries libs;
    Calls calls (libs);
    libs.importFiles (2, { scratch.folder.getChildFile ("b.wav") });
    // The job may already have moved past 0, hence the inequality; -1 stands for no request in
    // progress.
    EXPECT_GE (libs.progress[1].load(), 0.0f);
    settle (libs);

    EXPECT_EQ (libs.banks[1].getNames(), juce::StringArray ({ "a", "b", "c" }));
    EXPECT_EQ (libs.activeIndex[1].load(), 2);
    EXPECT_EQ (libs.progress[1].load(), -1.0f);
    EXPECT_EQ (calls.userCabsChanged, 1);
    ASSERT_FALSE (calls.selections.empty());
    // The pair is cab 2 and IR 2, both counted from 1.
    EXPECT_EQ (calls.selections.back(), std::make_pair (2, 2));
    EXPECT_TRUE (libs.messages.isEmpty());
    EXPECT_EQ (libs.banks[0].getNames().size(), 0);

    // What is saved is what plays, and it reads back.
    juce::ValueTree state ("tonvikParams");
    libs.writeState (state);
    UserCabsState saved;
    ASSERT_TRUE (parseUserCabs (state, saved));
    EXPECT_EQ (saved.cab[1].paths, libs.banks[1].getPaths());
    EXPECT_EQ (saved.cab[1].selected, 2);
    // The baseline text must match the text made from the state just read back, so both describe
    // the same libraries.
    EXPECT_EQ (libs.createBaselineText(), userCabsText (saved));
}

TEST (UserCabLibrariesJobs, AFailedImportLeavesTheCabAndSaysSo)
{
    ScratchFolder scratch;
    scratch.write ("lib/one.wav", shortIR);
    UserCabLibraries libs;
    Calls calls (libs);
    libs.importFiles (1, { scratch.folder.getChildFile ("lib") });
    settle (libs);
    // An unchanged version shows that the bank was not even rewritten with the same content, which
    // comparing names alone would miss.
    const auto versionBefore = libs.banks[0].version.load();

    scratch.write ("empty/readme.txt", juce::MemoryBlock ("x", 1));
    libs.importFiles (1, { scratch.folder.getChildFile ("empty") });
    settle (libs);

    EXPECT_EQ (libs.banks[0].version.load(), versionBefore);
    EXPECT_EQ (libs.banks[0].getNames(), juce::StringArray ("one"));
    EXPECT_EQ (libs.activeIndex[0].load(), 1);
    EXPECT_EQ (libs.messages, juce::StringArray (
        "No IRs found in \"empty\". tonvik reads WAV and AIFF files up to 3 seconds and 4 MB, directly inside the "
        "folder you choose (subfolders are not read). CAB 1 is unchanged."));
}

TEST (UserCabLibrariesJobs, RestoreWithTheSelectedFileGoneFallsBackToTheFactoryIR)
{
    ScratchFolder scratch;
    UserCabsState session;
    session.cab[0] = { { scratch.write ("a.wav", shortIR).getFullPathName(), scratch.write ("b.wav", shortIR).getFullPathName(),
                         scratch.write ("c.wav", shortIR).getFullPathName() }, 2 };
    session.cab[1] = { { scratch.write ("d.wav", shortIR).getFullPathName() }, 1 };
    // Deleted only after all paths are in the session, so the selected second entry points to a
    // file that is gone.
    scratch.folder.getChildFile ("b.wav").deleteFile();

    UserCabLibraries libs;
    Calls calls (libs);
    ASSERT_TRUE (libs.restoreAsync (stateWith (session)));
    EXPECT_EQ (libs.persisted, session); // saved as requested while the job runs
    // A restore reports no steps, so progress stays at 0 until its outcome is applied.
    EXPECT_EQ (libs.progress[0].load(), 0.0f);
    settle (libs);

    EXPECT_EQ (libs.banks[0].getNames().size(), 0);
    EXPECT_EQ (libs.activeIndex[0].load(), 0);
    EXPECT_EQ (libs.banks[1].getNames(), juce::StringArray ("d"));
    EXPECT_EQ (libs.activeIndex[1].load(), 1);
    EXPECT_EQ (calls.reverted, std::vector<int> { 1 });
    // An import raises this callback, a restore does not, even when it reverts a cab.
    EXPECT_EQ (calls.userCabsChanged, 0);
    // Once applied, the reverted cab's list leaves the persisted state too, while the restored cab
    // keeps its own.
    EXPECT_EQ (libs.persisted.cab[0], CabPaths());
    const auto notice = "1 IR from this session is missing on this computer (e.g. \"b.wav\"). CAB 1 is back on "
                        + getFactoryCabName (1) + ".";
    EXPECT_EQ (libs.messages, juce::StringArray (notice));

    // The same session restored again with the same file missing: no second notice.
    libs.messages.clear();
    ASSERT_TRUE (libs.restoreAsync (stateWith (session)));
    settle (libs);
    EXPECT_TRUE (libs.messages.isEmpty());
}

TEST (UserCabLibrariesJobs, AnInvalidStateChangesNothing)
{
    UserCabLibraries libs;
    const auto generations = libs.generation;
    auto state = stateWith ({});
    // A selection with a leading zero makes the whole state invalid. The request is refused before
    // a generation moves or a job is queued, so work already under way would not be cancelled by
    // it.
    state.getChild (0).getChild (0).setProperty ("selected", "01", nullptr);

    EXPECT_FALSE (libs.restoreAsync (state));
    EXPECT_EQ (libs.generation, generations);
    EXPECT_EQ (libs.progress[0].load(), -1.0f);
    EXPECT_EQ (libs.getNumJobs(), 0);
}

TEST (UserCabLibrariesJobs, ARestoreSupersedesARunningImport)
{
    ScratchFolder scratch;
    // 300 files make it likely that the import is still busy when the restore arrives.
    for (int i = 0; i < 300; ++i)
        scratch.write ("many/" + juce::String (i) + ".wav", shortIR);
    UserCabsState session;
    session.cab[1] = { { scratch.write ("kept.wav", shortIR).getFullPathName() }, 1 };

    UserCabLibraries libs;
    Calls calls (libs);
    libs.importFiles (2, { scratch.folder.getChildFile ("many") });
    ASSERT_TRUE (libs.restoreAsync (stateWith (session)));
    settle (libs);

    EXPECT_EQ (libs.banks[1].getNames(), juce::StringArray ("kept"));
    // An applied import would have counted here, so 0 shows that its outcome was dropped.
    EXPECT_EQ (calls.userCabsChanged, 0);
    EXPECT_EQ (libs.persisted, session);
}

TEST (UserCabLibrariesJobs, TheNoticeQueueKeepsOnlyTheNewest)
{
    // A host restoring different sessions again and again with no editor to read them.
    UserCabLibraries libs;
    for (int i = 0; i < 40; ++i)
    {
        UserCabsState session;
        // Each session names a different file, because a repeated identical notice would be
        // suppressed and the queue would not grow.
        session.cab[0] = { { "/nowhere/missing" + juce::String (i) + ".wav" }, 1 };
        ASSERT_TRUE (libs.restoreAsync (stateWith (session)));
        settle (libs);
    }
    EXPECT_LE (libs.messages.size(), 8);
    EXPECT_TRUE (libs.messages[libs.messages.size() - 1].contains ("missing39.wav"));
}

namespace
{
/** Something a job holds whose release holds up the job thread, as a worker starved by
    a loaded machine would be held up after its job returned. */
struct SlowRelease
{
    SlowRelease (int ms, std::atomic<bool>& releasedFlag) : holdMs (ms), released (releasedFlag) {}
    ~SlowRelease()
    {
        // The flag is set only after the hold, so seeing it true proves that the release has
        // finished and not merely begun.
        juce::Thread::sleep (holdMs);
        released = true;
    }
    const int holdMs;
    std::atomic<bool>& released;
};
} // namespace

TEST (UserCabLibrariesJobs, DeletionWaitsForTheRunningJobHoweverLongItTakes)
{
    // The longest holds are past the half second after which the framework's pool used to
    // kill a worker (and with it the host); a killed thread ends this process.
    for (const int holdMs : { 700, 0, 1, 3, 650, 0, 2, 5, 0, 600 })
    {
        // Long holds run once and short ones 20 times, giving 3 + 7 * 20 = 143 deletions without a
        // long test.
        for (int cycle = 0; cycle < (holdMs > 100 ? 1 : 20); ++cycle)
        {
            SCOPED_TRACE (juce::String (holdMs) + " ms, cycle " + juce::String (cycle));
            juce::WaitableEvent entered, deleting;
            // stored starts out true, so the false expected at the end can only come from
            // storeResult turning the outcome down.
            std::atomic<bool> stopSeen { false }, stored { true }, bodyEnded { false }, released { false };

            auto libs = std::make_unique<UserCabLibraries>();
            // No later request replaces this generation, so a stop seen by the job comes from the
            // deletion itself.
            const auto generation = libs->beginRequest (0);

            // slow belongs to the closure, not to its body, so it is released when the job object
            // is destroyed. The other captures are references to locals, valid only because the
            // deletion waits for the job.
            libs->submitLinkedJob ([&, generation, holdMs, slow = std::make_shared<SlowRelease> (holdMs, released)] (JobHost& host)
            {
                entered.signal();
                // A read that does not look at the flag, then the job's cancellation point.
                deleting.wait (10000);
                juce::Thread::sleep (holdMs);
                stopSeen = host.shouldStop (0, generation);
                CabOutcome outcome;
                outcome.ok = true;
                stored = host.storeResult (0, generation, true, std::move (outcome));
                host.resultsReady();
                bodyEnded = true;
            });
            ASSERT_TRUE (entered.wait (10000));

            // This has to come before reset, which blocks this thread: the other way round, the
            // job would sit out its 10 seconds.
            deleting.signal();
            libs.reset();

            EXPECT_TRUE (bodyEnded.load()) << "deletion returned before the job did";
            EXPECT_TRUE (released.load()) << "deletion returned before the job was deleted";
            EXPECT_TRUE (stopSeen.load());
            EXPECT_FALSE (stored.load());
        }
    }
}

TEST (UserCabLibrariesJobs, DeletionWhileRealImportsRun)
{
    ScratchFolder scratch;
    for (int i = 0; i < 200; ++i)
        scratch.write ("many/" + juce::String (i) + ".wav", shortIR);

    // The fixed seed repeats the same delays of 0 to 19 ms on each run, spreading the deletions
    // over different stages of an import. Nothing is asserted; the test passes if no deletion
    // crashes or hangs.
    juce::Random random (11);
    for (int cycle = 0; cycle < 40; ++cycle)
    {
        auto libs = std::make_unique<UserCabLibraries>();
        libs->importFiles (1 + cycle % 2, { scratch.folder.getChildFile ("many") });
        juce::Thread::sleep (random.nextInt (20));
        libs.reset();
    }
}

namespace
{
// The hook is a plain function without captures, so it reaches the current round's event through
// this pointer.
juce::WaitableEvent* deletionIsWaiting = nullptr;
void signalDeletionIsWaiting() { deletionIsWaiting->signal(); }
} // namespace

// The job is held inside its run until the shutdown or the deletion waits for it, and lets go only
// then: whichever returns first, the job or the caller, is seen for certain.
TEST (UserCabLibrariesJobs, ShutdownAndDeletionReturnOnlyOnceTheRunningJobHasReturned)
{
    for (const bool deleteIt : { false, true })
    {
        SCOPED_TRACE (deleteIt ? "deletion" : "shutdown");
        juce::WaitableEvent entered, waiting;
        std::atomic<bool> bodyEnded { false }, released { false };

        auto libs = std::make_unique<UserCabLibraries>();
        const auto generation = libs->beginRequest (0);
        libs->submitLinkedJob ([&, generation, slow = std::make_shared<SlowRelease> (0, released)] (JobHost& host)
        {
            entered.signal();
            // The time limit turns a hook that is never called into a finished test instead of a
            // hang.
            waiting.wait (3000);
            host.shouldStop (0, generation);
            bodyEnded = true;
        });
        ASSERT_TRUE (entered.wait (10000));

        // Set before the hook is installed, because the hook uses the pointer without checking it.
        deletionIsWaiting = &waiting;
        SerialJobThread::whileWaitingForRunningJob = signalDeletionIsWaiting;
        if (deleteIt)
            libs.reset();
        else
            libs->shutdown();
        // Copied before the second reset: that one waits for the job as well and would hide a
        // shutdown that returned too early.
        const bool endedFirst = bodyEnded.load(), releasedFirst = released.load();
        // The hook must be gone before waiting goes out of scope, or a later wait would signal a
        // destroyed event.
        SerialJobThread::whileWaitingForRunningJob = nullptr;
        libs.reset();

        EXPECT_TRUE (endedFirst) << "returned before the job did";
        EXPECT_TRUE (releasedFirst) << "returned before the job was deleted";
    }
}
