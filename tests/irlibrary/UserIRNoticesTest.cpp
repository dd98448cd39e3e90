/*
 * Pins the exact wording of the notices shown after importing or restoring user IRs. The helpers
 * fill SkipStats and ImportReport values by hand, so no audio file is read; composeImportNotice,
 * composeRestoreNotice and describeSkips then turn the numbers into text. Cabs are passed as
 * indices from 0 but named from 1 in the text. The last tests cover the factory cab names that
 * restore notices mention and the bounded queue of notices.
 */
#include "resources/FactoryIRs.h"
#include "irlibrary/UserIRNotices.h"

#include <gtest/gtest.h>

using namespace tonvik::userir;

namespace
{
// The order of the list matters: the summary names files in the order they were recorded, while
// the reasons follow an order of their own.
SkipStats skips (std::initializer_list<std::pair<int, const char*>> failures)
{
    SkipStats stats;
    for (const auto& [code, name] : failures)
        stats.record (code, name);
    return stats;
}

// The other fields keep their defaults; a test sets only those that its branch of the notice
// depends on.
ImportReport loadedReport (int loaded, int candidates)
{
    ImportReport r;
    r.numLoaded = loaded;
    r.numCandidates = candidates;
    return r;
}
} // namespace

TEST (UserIRNotices, FormatCount)
{
    // 999 and 1000 sit on either side of the first separator, and the last value is the largest
    // int, which needs three of them.
    const std::vector<std::pair<int, const char*>> cases {
        { 0, "0" }, { 7, "7" }, { 999, "999" }, { 1000, "1,000" }, { 20000, "20,000" },
        { 100000, "100,000" }, { 1234567, "1,234,567" }, { 2147483647, "2,147,483,647" },
    };
    for (const auto& [n, text] : cases)
        EXPECT_EQ (formatCount (n), text) << n;
}

TEST (UserIRNotices, SkipReasons)
{
    // Code 6 is the one reason that includes the cab's name. Codes outside 1 to 7 get a general
    // text instead of failing.
    const std::vector<std::pair<int, const char*>> cases {
        { 1, "not a WAV or AIFF file" },
        { 2, "larger than 4 MB" },
        { 3, "longer than 3 seconds" },
        { 4, "not a readable mono or stereo WAV/AIFF" },
        { 5, "silent" },
        { 6, "no room left in CAB 2's 128 MB of IR memory" },
        { 7, "path longer than 2,048 characters" },
        { 0, "unknown problem" },
        { 99, "unknown problem" },
    };
    for (const auto& [code, text] : cases)
        EXPECT_EQ (skipReasonText (code, "CAB 2"), text) << code;
}

TEST (UserIRNotices, SkipSummary)
{
    // Skips of the same reason are added up, so the three files with code 3 become one entry, but
    // the names stay in recording order with quiet.wav second.
    EXPECT_EQ (describeSkips (skips ({ { 3, "long1.wav" }, { 5, "quiet.wav" }, { 3, "long2.wav" }, { 3, "long3.wav" } }), "CAB 1"),
               "4 files were skipped: 3 longer than 3 seconds, 1 silent. (long1.wav, quiet.wav, long2.wav, long3.wav)");

    EXPECT_EQ (describeSkips (skips ({ { 6, "x.wav" } }), "CAB 2"),
               "1 file was skipped: 1 no room left in CAB 2's 128 MB of IR memory. (x.wav)");

    // Reason order 3, 2, 4, 1, 5, 6 whatever the order of failure; five names at most.
    EXPECT_EQ (describeSkips (skips ({ { 6, "a" }, { 5, "b" }, { 1, "c" }, { 4, "d" }, { 2, "e" }, { 3, "f" }, { 7, "g" } }), "CAB 1"),
               "7 files were skipped: 1 longer than 3 seconds, 1 larger than 4 MB, 1 not a readable mono or stereo WAV/AIFF, "
               "1 not a WAV or AIFF file, 1 silent, 1 no room left in CAB 1's 128 MB of IR memory, "
               "1 path longer than 2,048 characters. (a, b, c, d, e, ...)");

    // Counts cover all 1,234 files although only five names are shown; the dots at the end stand
    // for the rest.
    SkipStats many;
    for (int i = 0; i < 1234; ++i)
        many.record (4, "f" + juce::String (i) + ".wav");
    EXPECT_EQ (many.firstCode, 4);
    EXPECT_EQ (describeSkips (many, "CAB 1"),
               "1,234 files were skipped: 1,234 not a readable mono or stereo WAV/AIFF. (f0.wav, f1.wav, f2.wav, f3.wav, f4.wav, ...)");
}

TEST (UserIRNotices, SuccessfulImports)
{
    // When every candidate was loaded and nothing was skipped, the text is empty, meaning there is
    // nothing to tell the user.
    EXPECT_EQ (composeImportNotice (loadedReport (30, 30), 0), "");

    auto tenWithSkips = loadedReport (7, 10);
    tenWithSkips.skips = skips ({ { 3, "a.wav" }, { 3, "b.wav" }, { 5, "c.wav" }, { 3, "d.wav" } });
    EXPECT_EQ (composeImportNotice (tenWithSkips, 0),
               "Loaded 7 IRs into CAB 1.\n\n4 files were skipped: 3 longer than 3 seconds, 1 silent. (a.wav, b.wav, c.wav, d.wav)");

    // Positions count from 0, so 550 is the 551st file and lies beyond the 512 that fit. It takes
    // one place itself, which leaves 511 for the others, and 600 - 512 = 88 files are left out.
    auto pickedLate = loadedReport (512, 600);
    pickedLate.skippedForLimit = 88;
    pickedLate.hasPicked = true;
    pickedLate.pickedName = "Mic 551.wav";
    pickedLate.pickedPosition = 550;
    EXPECT_EQ (composeImportNotice (pickedLate, 1),
               "Loaded 512 of 600 IRs into CAB 2: \"Mic 551.wav\" and the first 511 others in alphabetical order. "
               "CAB 2 holds up to 512 IRs.");

    // Position 100 is within the first 512 anyway, so the picked file needs no mention and the
    // plain wording is used.
    auto pickedEarly = pickedLate;
    pickedEarly.pickedPosition = 100;
    EXPECT_EQ (composeImportNotice (pickedEarly, 0),
               "Loaded the first 512 of 600 IRs into CAB 1 (alphabetical order). CAB 1 holds up to 512 IRs.");

    // With candidatesCut set the total is not stated: the text says "the first 512 IRs" and leaves
    // out the 20,000.
    auto cut = loadedReport (512, 20000);
    cut.candidatesCut = true;
    cut.skippedForLimit = 19488;
    cut.skips = skips ({ { 5, "s.wav" } });
    EXPECT_EQ (composeImportNotice (cut, 0),
               "Loaded the first 512 IRs into CAB 1 (alphabetical order). CAB 1 holds up to 512 IRs.\n\n"
               "1 file was skipped: 1 silent. (s.wav)");
}

TEST (UserIRNotices, FailedImports)
{
    // When the picked file fails, the notice speaks of that file and its reason alone; the count
    // of 12 candidates does not appear.
    ImportReport picked;
    picked.hasPicked = true;
    picked.pickedFailed = true;
    picked.pickedName = "quiet.wav";
    picked.numCandidates = 12;
    picked.skips = skips ({ { 5, "quiet.wav" } });
    EXPECT_EQ (composeImportNotice (picked, 0), "\"quiet.wav\" couldn't be loaded: silent. CAB 1 is unchanged.");

    // Even with IRs loaded, a failed picked file fails the import.
    picked.numLoaded = 3;
    EXPECT_FALSE (picked.succeeded());

    ImportReport none;
    none.numCandidates = 1;
    none.skips = skips ({ { 4, "bad.wav" } });
    EXPECT_EQ (composeImportNotice (none, 1),
               "None of the 1 files could be loaded into CAB 2.\n\n"
               "1 file was skipped: 1 not a readable mono or stereo WAV/AIFF. (bad.wav)\n\nCAB 2 is unchanged.");

    // A scanned folder without candidates gets its own text, which names the folder and explains
    // that subfolders are not read.
    ImportReport emptyFolder;
    emptyFolder.folderScanned = true;
    emptyFolder.firstFolderName = "My Cabs";
    EXPECT_EQ (composeImportNotice (emptyFolder, 0),
               "No IRs found in \"My Cabs\". tonvik reads WAV and AIFF files up to 3 seconds and 4 MB, directly inside "
               "the folder you choose (subfolders are not read). CAB 1 is unchanged.");

    // A default report has no candidates and no scanned folder, which is taken to mean that the
    // chosen files were all of other types.
    EXPECT_EQ (composeImportNotice (ImportReport(), 1),
               "These files aren't WAV or AIFF. tonvik reads WAV and AIFF files up to 3 seconds and 4 MB. CAB 2 is unchanged.");
}

TEST (UserIRNotices, RestoreNotices)
{
    // selectedGone is left at its default, so the notice ends by saying that the cab keeps the IRs
    // that were found.
    RestoreReport one;
    one.missing = 1;
    one.firstFailedName = "Room.wav";
    EXPECT_EQ (composeRestoreNotice (one, 0),
               "1 IR from this session is missing on this computer (e.g. \"Room.wav\"). CAB 1 keeps the IRs that were found.");

    // Missing and unreadable files are added, 2 + 1 = 3, and the wording covers both. As the
    // selected IR is gone, the notice names the factory cab in use instead: number 1 for CAB 1 and
    // number 10 for CAB 2.
    RestoreReport mixed;
    mixed.missing = 2;
    mixed.unreadable = 1;
    mixed.firstFailedName = "first.aif";
    mixed.selectedGone = true;
    EXPECT_EQ (composeRestoreNotice (mixed, 0),
               "3 IRs from this session are missing or can't be read (e.g. \"first.aif\"). CAB 1 is back on "
                   + getFactoryCabName (1) + ".");
    EXPECT_EQ (composeRestoreNotice (mixed, 1),
               "3 IRs from this session are missing or can't be read (e.g. \"first.aif\"). CAB 2 is back on "
                   + getFactoryCabName (10) + ".");

    RestoreReport thousands;
    thousands.missing = 1500;
    thousands.firstFailedName = "x.wav";
    EXPECT_TRUE (composeRestoreNotice (thousands, 1).startsWith ("1,500 IRs from this session are missing on this computer"));

    EXPECT_EQ (composeRestoreNotice (RestoreReport(), 0), "");
}

TEST (UserIRNotices, FactoryCabNamesClampToTheCatalogue)
{
    const auto& irs = getFactoryIRs();
    // With no factory IRs there is nothing to clamp to, so every number gives the same fallback
    // name.
    if (irs.empty())
    {
        EXPECT_EQ (getFactoryCabName (1), "Zlm Cab 1");
        EXPECT_EQ (getFactoryCabName (10), "Zlm Cab 1");
        return;
    }
    // Factory numbers start at 1, so 0 and negative numbers give the first name, and a number past
    // the end gives the last.
    EXPECT_EQ (getFactoryCabName (0), irs.front().name);
    EXPECT_EQ (getFactoryCabName (-5), irs.front().name);
    EXPECT_EQ (getFactoryCabName (1000), irs.back().name);
}

TEST (UserIRNotices, QueueKeepsTheNewestFew)
{
    // The queue holds at most eight notices and drops the oldest. After notices 0 to 99 it runs
    // from 92 at the front to 99 at the back.
    juce::StringArray queue;
    for (int i = 0; i < 100; ++i)
        queueNotice (queue, "notice " + juce::String (i));
    ASSERT_EQ (queue.size(), 8);
    EXPECT_EQ (queue[0], "notice 92");
    EXPECT_EQ (queue[7], "notice 99");
}
