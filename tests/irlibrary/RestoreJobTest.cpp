/*
 * Runs runRestoreJob against a FakeJobHost with libraries as a session stores them: a list of
 * paths and a selection counted from 1 for each cab. One call handles both cabs, each under its
 * own generation, and ends with a single resultsReady. Unlike an import, a restore keeps the
 * stored order and reports no progress. Files that can't be loaded are dropped from the list, but
 * losing the selected one empties the whole library and reverts the cab to a factory IR.
 */
#include "FakeJobHost.h"
#include "IRTestFiles.h"
#include "irlibrary/UserIRNotices.h"

#include <gtest/gtest.h>

using namespace tonvik::userir;
using namespace tonvik::test;

namespace
{
const auto shortIR = makeWav (48000, 1, 64, 16);

// present creates a loadable file and returns its path; missing returns a path in the same folder
// without creating anything.
struct RestoreFolder : ScratchFolder
{
    juce::String present (const char* name) const { return write (name, shortIR).getFullPathName(); }
    juce::String missing (const char* name) const { return folder.getChildFile (name).getFullPathName(); }
};

// A cab left out gets an empty library, which restores to an empty outcome without a message.
std::array<CabPaths, 2> libraries (CabPaths cab1, CabPaths cab2 = {}) { return { { cab1, cab2 } }; }
} // namespace

TEST (RestoreJob, ReloadsEveryFileAndKeepsTheSelection)
{
    RestoreFolder f;
    // Deliberately out of alphabetical order, so that any sorting would show. Selection 2 is then
    // "a".
    const juce::StringArray paths { f.present ("b.wav"), f.present ("a.wav"), f.present ("c.wav") };
    FakeJobHost host;
    runRestoreJob (host, libraries ({ paths, 2 }, { { paths[2] }, 1 }), { { 1, 1 } });

    for (int c = 0; c < 2; ++c)
    {
        ASSERT_TRUE (host.stored[(size_t) c].has_value());
        EXPECT_TRUE (host.stored[(size_t) c]->ok);
        EXPECT_FALSE (host.storedFromImport[(size_t) c]);
        EXPECT_FALSE (host.stored[(size_t) c]->revertedToFactory);
        EXPECT_EQ (host.stored[(size_t) c]->message, "");
    }
    EXPECT_EQ (host.stored[0]->paths, paths); // library order, not sorted
    EXPECT_EQ (host.stored[0]->selected, 2);
    EXPECT_EQ (host.stored[0]->irs[1].name, "a");
    EXPECT_EQ (host.stored[1]->selected, 1);
    EXPECT_EQ (host.resultsReadyCalls, 1);
    EXPECT_TRUE (host.progress[0].empty() && host.progress[1].empty());
}

TEST (RestoreJob, MissingAndUnreadableFiles)
{
    RestoreFolder f;
    const auto a = f.present ("a.wav"), gone = f.missing ("gone.wav"), c = f.present ("c.wav");
    // The container markers are there but no chunks follow, so the file exists and still can't be
    // read.
    const auto broken = f.write ("broken.wav", juce::MemoryBlock ("RIFF....WAVE", 12)).getFullPathName();

    struct Case
    {
        const char* name;
        int cabIndex;
        CabPaths library;
        juce::StringArray keptPaths;
        int selected;
        bool reverted;
        juce::String message;
    };
    // Selections follow their file: with the second of three gone, selection 3 becomes 2. If the
    // selected file itself is gone, the loadable ones are given up too. The count covers missing
    // and unreadable files together, three in the fourth case, and the example is the first that
    // failed in library order.
    const std::vector<Case> cases {
        { "an unselected file is missing", 0, { { a, gone, c }, 3 }, { a, c }, 2, false,
          "1 IR from this session is missing on this computer (e.g. \"gone.wav\"). CAB 1 keeps the IRs that were found." },
        { "the selected file is missing", 0, { { a, gone, c }, 2 }, {}, 0, true,
          "1 IR from this session is missing on this computer (e.g. \"gone.wav\"). CAB 1 is back on "
              + getFactoryCabName (1) + "." },
        { "the selected file is missing in cab 2", 1, { { gone, a }, 1 }, {}, 0, true,
          "1 IR from this session is missing on this computer (e.g. \"gone.wav\"). CAB 2 is back on "
              + getFactoryCabName (10) + "." },
        { "missing and unreadable", 0, { { a, broken, gone, f.missing ("gone2.aif") }, 1 }, { a }, 1, false,
          "3 IRs from this session are missing or can't be read (e.g. \"broken.wav\"). CAB 1 keeps the IRs that were found." },
        { "an empty library", 1, {}, {}, 0, false, "" },
    };

    for (const auto& k : cases)
    {
        FakeJobHost host;
        auto libs = libraries ({});
        libs[(size_t) k.cabIndex] = k.library;
        runRestoreJob (host, libs, { { 1, 1 } });

        ASSERT_TRUE (host.stored[(size_t) k.cabIndex].has_value()) << k.name;
        const auto& out = *host.stored[(size_t) k.cabIndex];
        // ok stays true even when the cab reverts: falling back is a result to apply, not a failed
        // job.
        EXPECT_TRUE (out.ok) << k.name;
        EXPECT_EQ (out.paths, k.keptPaths) << k.name;
        EXPECT_EQ (out.irs.size(), (size_t) k.keptPaths.size()) << k.name;
        EXPECT_EQ (out.selected, k.selected) << k.name;
        EXPECT_EQ (out.revertedToFactory, k.reverted) << k.name;
        EXPECT_EQ (out.message, k.message) << k.name;
    }
}

TEST (RestoreJob, TildePathsStayAsSaved)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    // The path has to begin with "~/", so the file goes straight into the home folder and no
    // ScratchFolder removes it.
    home.getChildFile ("restore-me.wav").replaceWithData (shortIR.getData(), shortIR.getSize());

    FakeJobHost host;
    runRestoreJob (host, libraries ({ { "~/restore-me.wav" }, 1 }), { { 1, 1 } });
    ASSERT_TRUE (host.stored[0].has_value());
    // The path is expanded only for reading; the library and the IR both keep the text they were
    // given.
    EXPECT_EQ (host.stored[0]->paths, juce::StringArray ("~/restore-me.wav"));
    EXPECT_EQ (host.stored[0]->irs[0].path, "~/restore-me.wav");
    home.getChildFile ("restore-me.wav").deleteFile();
}

TEST (RestoreJob, ACabWhoseRequestMovedOnGetsNothing)
{
    RestoreFolder f;
    const auto a = f.present ("a.wav");
    FakeJobHost host;
    host.generation = { { 4, 8 } };

    // Cab 1 was requested as 4 and still is 4; cab 2 was requested as 7 but has moved on to 8, so
    // only the first is stored.
    runRestoreJob (host, libraries ({ { a }, 1 }, { { a }, 1 }), { { 4, 7 } });
    EXPECT_TRUE (host.stored[0].has_value());
    EXPECT_FALSE (host.stored[1].has_value());
    EXPECT_EQ (host.resultsReadyCalls, 1);

    FakeJobHost none;
    runRestoreJob (none, libraries ({ { a }, 1 }), { { 0, 0 } });
    EXPECT_FALSE (none.stored[0].has_value() || none.stored[1].has_value());
    // Even with both cabs outdated the restore announces its end, whereas a cancelled import makes
    // no such call.
    EXPECT_EQ (none.resultsReadyCalls, 1);
}
