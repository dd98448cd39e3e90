/*
 * Checks which files gatherImportCandidates offers for picked files, chosen folders or a mixture
 * of both, in which order, and what it records about the choice. The files hold a single byte, so
 * acceptance here rests on names and on what is a folder, not on audio content. The call returns
 * true when it ran to its end, even with nothing found, and false when the stop predicate ended
 * it.
 */
#include "IRTestFiles.h"
#include "irlibrary/ImportCandidates.h"

#include <gtest/gtest.h>

using namespace tonvik::userir;
using namespace tonvik::test;

namespace
{
const auto never = [] { return false; };

// The scratch folder's path can differ between runs, so expectations compare bare file names.
juce::StringArray namesOf (const juce::StringArray& paths)
{
    juce::StringArray names;
    for (const auto& p : paths)
        names.add (juce::File (p).getFileName());
    return names;
}

// One tree with the cases a scan has to tell apart: mixed-case extensions, other types, a hidden
// file, a subfolder and a folder that itself ends in .wav.
struct CabFolder : ScratchFolder
{
    CabFolder()
    {
        // The numbers 1, 2, 3 and 10 show natural order; plain text order would put cab10 before
        // cab2. Names with a slash create their folders through write.
        for (auto* name : { "cab10.wav", "cab2.WAV", "Cab1.aif", "cab3.AIFF", "notes.txt", "cab.mp3",
                            ".hidden.wav", "sub/deep.wav", "dir.wav/inner.wav", "noext" })
            write (name, juce::MemoryBlock ("x", 1));
    }

    juce::File at (const char* name) const { return folder.getChildFile (name); }
};
} // namespace

TEST (ImportCandidates, OnePickedFileStandsForItsFolder)
{
    CabFolder cabs;
    ImportCandidates found;
    ASSERT_TRUE (gatherImportCandidates ({ cabs.at ("cab3.AIFF") }, never, found));

    // Natural order regardless of case; no hidden files, subfolders or other types.
    EXPECT_EQ (namesOf (found.paths), juce::StringArray ({ "Cab1.aif", "cab2.WAV", "cab3.AIFF", "cab10.wav" }));
    EXPECT_EQ (found.pickedPath, cabs.at ("cab3.AIFF").getFullPathName());
    // Positions count from 0, so the third name is 2.
    EXPECT_EQ (found.pickedPosition(), 2);
    EXPECT_TRUE (found.folderScanned);
    EXPECT_EQ (found.firstFolderName, cabs.folder.getFileName());
    EXPECT_FALSE (found.cut);
}

TEST (ImportCandidates, APickedFileTheFolderScanSkipsIsAppended)
{
    CabFolder cabs;
    // One is skipped for being hidden, the other for its type; an explicit pick overrides both
    // rules.
    for (auto* picked : { ".hidden.wav", "notes.txt" })
    {
        ImportCandidates found;
        ASSERT_TRUE (gatherImportCandidates ({ cabs.at (picked) }, never, found));
        EXPECT_EQ (namesOf (found.paths), juce::StringArray ({ "Cab1.aif", "cab2.WAV", "cab3.AIFF", "cab10.wav", picked }));
        EXPECT_EQ (found.pickedPosition(), 4) << picked;
    }
}

TEST (ImportCandidates, FoldersAndSeveralFiles)
{
    CabFolder cabs;
    // found is not cleared between the calls, so each check also shows that the results of the
    // call before it are replaced.
    ImportCandidates found;

    ASSERT_TRUE (gatherImportCandidates ({ cabs.folder }, never, found));
    EXPECT_EQ (namesOf (found.paths), juce::StringArray ({ "Cab1.aif", "cab2.WAV", "cab3.AIFF", "cab10.wav" }));
    EXPECT_TRUE (found.pickedPath.isEmpty());

    // Several files are taken as they are (a hidden one too), sorted, duplicates once,
    // a chosen folder adds its own files, a missing WAV path is still a candidate.
    // The order is that of the full paths: "sub/deep.wav" comes after "gone.wav".
    ASSERT_TRUE (gatherImportCandidates ({ cabs.at ("cab10.wav"), cabs.at (".hidden.wav"), cabs.at ("notes.txt"),
                                           cabs.at ("cab10.wav"), cabs.at ("sub"), cabs.at ("gone.wav") },
                                         never, found));
    EXPECT_EQ (namesOf (found.paths), juce::StringArray ({ ".hidden.wav", "cab10.wav", "gone.wav", "deep.wav" }));
    EXPECT_TRUE (found.pickedPath.isEmpty());
    // Only a folder that was itself chosen counts; the parent of the first picked file does not.
    EXPECT_EQ (found.firstFolderName, "sub");

    // A folder whose name ends in .wav is a folder, not a file.
    ASSERT_TRUE (gatherImportCandidates ({ cabs.at ("dir.wav") }, never, found));
    EXPECT_EQ (namesOf (found.paths), juce::StringArray ({ "inner.wav" }));
    EXPECT_TRUE (found.pickedPath.isEmpty());

    ASSERT_TRUE (gatherImportCandidates ({ cabs.at ("notes.txt"), cabs.at ("cab.mp3") }, never, found));
    EXPECT_TRUE (found.paths.isEmpty());
    EXPECT_FALSE (found.folderScanned);
}

TEST (ImportCandidates, StopsWhenAskedToAndCutsAtTheCap)
{
    CabFolder cabs;
    ImportCandidates found;
    int asked = 0;
    // The predicate says no three times and yes from the fourth question on, so this also needs
    // the scan to ask at least four times in this small folder.
    EXPECT_FALSE (gatherImportCandidates ({ cabs.folder }, [&] { return ++asked > 3; }, found));

    ScratchFolder many;
    // Five files over the cap: exactly the cap is kept, and cut reports that some were left out.
    for (int i = 0; i < ImportCandidates::maxCandidates + 5; ++i)
        many.write ("f" + juce::String (i) + ".wav", juce::MemoryBlock ("x", 1));
    ASSERT_TRUE (gatherImportCandidates ({ many.folder }, never, found));
    EXPECT_EQ (found.paths.size(), ImportCandidates::maxCandidates);
    EXPECT_TRUE (found.cut);
}
