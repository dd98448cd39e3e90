/*
 * Runs runImportJob directly against a FakeJobHost and checks what reaches the host: the stored
 * outcome, the progress values and the resultsReady calls. The job takes a zero-based cab index,
 * the generation of the request and the chosen files, whereas messages and selections count from
 * 1. Real files in a ScratchFolder supply the good, silent, overlong and unreadable inputs. The
 * job is tied to its generation: once the host's number for that cab has moved on, nothing is
 * stored. The last test passes an outcome on to the saved state and reads it back.
 */
#include "FakeJobHost.h"
#include "IRTestFiles.h"
#include "irlibrary/UserCabsTree.h"
#include "irlibrary/UserIRJobs.h"

#include <gtest/gtest.h>

using namespace tonvik::userir;
using namespace tonvik::test;

namespace
{
const auto shortIR = makeWav (48000, 1, 64, 16);
// 3001 frames at 1000 Hz last 3.001 seconds, just over the length limit, yet take only about 6 KB,
// so the size limit plays no part.
const auto longIR = makeWav (1000, 1, 3001, 16);
const auto silentIR = makeWav (48000, 1, 64, 16, [] (int, int) { return 0.0f; });

// Padding to three digits makes alphabetical and numeric order agree, so numbered (i) is expected
// at index i - 1.
juce::String numbered (int i) { return "IR " + juce::String (i).paddedLeft ('0', 3) + ".wav"; }

void fill (const ScratchFolder& scratch, int count)
{
    for (int i = 1; i <= count; ++i)
        scratch.write (numbered (i), shortIR);
}

// IR names carry no extension: "IR 001.wav" is listed as "IR 001".
juce::StringArray namesOf (const CabOutcome& outcome)
{
    juce::StringArray names;
    for (const auto& ir : outcome.irs)
        names.add (ir.name);
    return names;
}
} // namespace

TEST (ImportJob, PickedFileLoadsItsWholeFolderAndIsSelected)
{
    ScratchFolder scratch;
    fill (scratch, 30);
    FakeJobHost host;
    runImportJob (host, 1, 1, { scratch.folder.getChildFile (numbered (12)) });

    ASSERT_TRUE (host.stored[1].has_value());
    const auto& out = *host.stored[1];
    EXPECT_TRUE (out.ok);
    EXPECT_TRUE (host.storedFromImport[1]);
    EXPECT_EQ (host.resultsReadyCalls, 1);
    ASSERT_EQ (out.irs.size(), 30u);
    ASSERT_EQ (out.paths.size(), 30);
    for (int i = 0; i < 30; ++i)
    {
        EXPECT_EQ (out.paths[i], scratch.folder.getChildFile (numbered (i + 1)).getFullPathName());
        EXPECT_EQ (out.irs[(size_t) i].path, out.paths[i]);
    }
    // Selections count from 1, with 0 for none, so IR 012 at index 11 is 12.
    EXPECT_EQ (out.selected, 12);
    EXPECT_EQ (out.message, "");
    EXPECT_FALSE (host.stored[0].has_value());

    // The picked file loads first (no progress), then each other file adds 1/30.
    ASSERT_EQ (host.progress[1].size(), 29u);
    // The first report already counts the picked file, hence 2/30 and 29 reports for 30 files.
    EXPECT_FLOAT_EQ (host.progress[1].front(), 2.0f / 30.0f);
    EXPECT_FLOAT_EQ (host.progress[1].back(), 1.0f);
}

TEST (ImportJob, KeepsAtMost512IRsAndSaysWhich)
{
    ScratchFolder scratch;
    fill (scratch, 600);

    FakeJobHost late;
    // IR 551 lies beyond the first 512, so it takes the last place and IR 001 to IR 511 fill the
    // others. IR 512 is the one that makes room for it.
    runImportJob (late, 0, 1, { scratch.folder.getChildFile (numbered (551)) });
    ASSERT_TRUE (late.stored[0].has_value());
    EXPECT_EQ (late.stored[0]->irs.size(), 512u);
    EXPECT_EQ (late.stored[0]->selected, 512);
    EXPECT_EQ (late.stored[0]->paths[511], scratch.folder.getChildFile (numbered (551)).getFullPathName());
    EXPECT_EQ (late.stored[0]->paths[510], scratch.folder.getChildFile (numbered (511)).getFullPathName());
    EXPECT_EQ (late.stored[0]->message,
               "Loaded 512 of 600 IRs into CAB 1: \"IR 551.wav\" and the first 511 others in alphabetical order. "
               "CAB 1 holds up to 512 IRs.");

    FakeJobHost early;
    // IR 101 is among the first 512 anyway, so nothing is displaced and the shorter message
    // applies.
    runImportJob (early, 0, 1, { scratch.folder.getChildFile (numbered (101)) });
    ASSERT_TRUE (early.stored[0].has_value());
    EXPECT_EQ (early.stored[0]->selected, 101);
    EXPECT_EQ (early.stored[0]->message,
               "Loaded the first 512 of 600 IRs into CAB 1 (alphabetical order). CAB 1 holds up to 512 IRs.");
}

TEST (ImportJob, SkipsFailingFilesAndNamesThem)
{
    ScratchFolder scratch;
    // Seven good files and four bad ones; the "IR" names sort ahead of the others, so IR 001 comes
    // first and is selected when no file was picked.
    fill (scratch, 7);
    scratch.write ("long a.wav", longIR);
    scratch.write ("long b.wav", longIR);
    scratch.write ("long c.wav", longIR);
    scratch.write ("quiet.wav", silentIR);

    FakeJobHost host;
    runImportJob (host, 0, 1, { scratch.folder });
    ASSERT_TRUE (host.stored[0].has_value());
    const auto& out = *host.stored[0];
    EXPECT_TRUE (out.ok);
    EXPECT_EQ (out.irs.size(), 7u);
    EXPECT_EQ (out.selected, 1);
    EXPECT_EQ (namesOf (out)[0], "IR 001");
    EXPECT_EQ (out.message,
               "Loaded 7 IRs into CAB 1.\n\n4 files were skipped: 3 longer than 3 seconds, 1 silent. "
               "(long a.wav, long b.wav, long c.wav, quiet.wav)");

    // Without a picked file each attempt adds 1/N.
    ASSERT_EQ (host.progress[0].size(), 11u);
    EXPECT_FLOAT_EQ (host.progress[0][0], 1.0f / 11.0f);
    EXPECT_FLOAT_EQ (host.progress[0][10], 1.0f);
}

TEST (ImportJob, FailedImports)
{
    ScratchFolder scratch;
    fill (scratch, 3);
    // Three loadable files lie beside this one, so the picked-file case shows that good neighbours
    // don't rescue a failed pick.
    const auto quiet = scratch.write ("a quiet.wav", silentIR);
    const auto text1 = scratch.write ("other/readme.txt", juce::MemoryBlock ("x", 1));
    const auto text2 = scratch.write ("other/list.doc", juce::MemoryBlock ("x", 1));
    // The name makes it a candidate, but four bytes are too few to read as audio, so it fails at
    // loading and not at gathering.
    const auto broken = scratch.write ("other/broken.wav", juce::MemoryBlock ("RIFF", 4));

    struct Case
    {
        const char* name;
        juce::Array<juce::File> chosen;
        juce::String message;
    };
    // The third case writes a file two levels down and chooses its grandparent "empty", which
    // directly holds nothing but a subfolder. In the last case the text file is no candidate, so
    // only one file is counted.
    const std::vector<Case> cases {
        { "the picked file is silent", { quiet },
          "\"a quiet.wav\" couldn't be loaded: silent. CAB 2 is unchanged." },
        { "no WAV or AIFF files", { text1, text2 },
          "These files aren't WAV or AIFF. tonvik reads WAV and AIFF files up to 3 seconds and 4 MB. CAB 2 is unchanged." },
        { "a folder without IRs", { scratch.write ("empty/sub/x.wav", shortIR).getParentDirectory().getParentDirectory() },
          "No IRs found in \"empty\". tonvik reads WAV and AIFF files up to 3 seconds and 4 MB, directly inside the folder "
          "you choose (subfolders are not read). CAB 2 is unchanged." },
        { "one candidate that fails", { broken, text1 },
          "None of the 1 files could be loaded into CAB 2.\n\n1 file was skipped: 1 not a readable mono or stereo WAV/AIFF. "
          "(broken.wav)\n\nCAB 2 is unchanged." },
    };

    // The failures share one shape: an outcome is still stored and announced, but with ok false,
    // no IRs, no paths and selection 0.
    for (const auto& c : cases)
    {
        FakeJobHost host;
        runImportJob (host, 1, 1, c.chosen);
        ASSERT_TRUE (host.stored[1].has_value()) << c.name;
        EXPECT_FALSE (host.stored[1]->ok) << c.name;
        EXPECT_TRUE (host.stored[1]->irs.empty()) << c.name;
        EXPECT_TRUE (host.stored[1]->paths.isEmpty()) << c.name;
        EXPECT_EQ (host.stored[1]->selected, 0) << c.name;
        EXPECT_EQ (host.stored[1]->message, c.message) << c.name;
        EXPECT_EQ (host.resultsReadyCalls, 1) << c.name;
    }

    // After a picked-file failure the rest of its folder is never tried.
    FakeJobHost host;
    runImportJob (host, 1, 1, { quiet });
    EXPECT_TRUE (host.progress[1].empty());
}

TEST (ImportJob, ANewerRequestCancelsTheRunningImport)
{
    ScratchFolder scratch;
    fill (scratch, 10);
    FakeJobHost host;
    // The hook runs inside the job, right after the third report. Raising the generation there
    // acts like a newer request, and exactly three reports show that the job checks again before a
    // fourth.
    host.afterProgress = [&] (int cab, int count) { if (count == 3) ++host.generation[(size_t) cab]; };

    runImportJob (host, 0, 1, { scratch.folder });
    EXPECT_EQ (host.progress[0].size(), 3u);
    EXPECT_FALSE (host.stored[0].has_value());
    EXPECT_EQ (host.resultsReadyCalls, 0);

    // A request that is already outdated does nothing at all.
    FakeJobHost stale;
    // The request carries generation 0, which the host has already left behind.
    runImportJob (stale, 0, 0, { scratch.folder });
    EXPECT_TRUE (stale.progress[0].empty());
    EXPECT_FALSE (stale.stored[0].has_value());
}

TEST (ImportJob, AFileThatVanishesMidImportIsSkipped)
{
    ScratchFolder scratch;
    fill (scratch, 10);
    FakeJobHost host;
    // After two reports the file list is already gathered but IR 006 has not been read, so it
    // fails as an unreadable file and the import carries on.
    host.afterProgress = [&] (int, int count) { if (count == 2) scratch.folder.getChildFile (numbered (6)).deleteFile(); };

    runImportJob (host, 0, 1, { scratch.folder });
    ASSERT_TRUE (host.stored[0].has_value());
    EXPECT_TRUE (host.stored[0]->ok);
    EXPECT_EQ (host.stored[0]->irs.size(), 9u);
    EXPECT_FALSE (host.stored[0]->paths.contains (scratch.folder.getChildFile (numbered (6)).getFullPathName()));
    EXPECT_EQ (host.stored[0]->message,
               "Loaded 9 IRs into CAB 1.\n\n1 file was skipped: 1 not a readable mono or stereo WAV/AIFF. (IR 006.wav)");
}

TEST (ImportJob, WhatTheImportKeepsTheSavedStateCanReadBack)
{
    // Nested folders take the path past the saved state's 2048-character limit.
    ScratchFolder scratch;
    auto deep = scratch.folder;
    // Each pass adds 201 characters, separator included. The individual names stay below the usual
    // 255-character limit of file systems, so only the whole path is extreme.
    while (deep.getFullPathName().length() < 2100)
        deep = deep.getChildFile (juce::String::repeatedString ("d", 200));
    // write expects a path relative to the scratch folder, so that prefix and its separator are
    // cut off.
    const auto tooLong = scratch.write (deep.getChildFile ("far.wav").getFullPathName().substring (scratch.folder.getFullPathName().length() + 1), shortIR);
    // Without this check a file that could not be created might pass for one skipped because of
    // its path.
    ASSERT_TRUE (tooLong.existsAsFile());
    const auto near = scratch.write ("near.wav", shortIR);

    FakeJobHost host;
    runImportJob (host, 0, 1, { tooLong, near });
    ASSERT_TRUE (host.stored[0].has_value());
    const auto& out = *host.stored[0];
    EXPECT_EQ (out.paths, juce::StringArray (near.getFullPathName()));
    EXPECT_EQ (out.message,
               "Loaded 1 IRs into CAB 1.\n\n1 file was skipped: 1 path longer than 2,048 characters. (far.wav)");

    UserCabsState state;
    // The kept paths and selection must survive writing and parsing unchanged; a path over the
    // limit kept here would break that.
    state.cab[0] = { out.paths, out.selected };
    juce::ValueTree slot ("tonvikParams");
    writeUserCabsInto (slot, state);
    UserCabsState reread;
    EXPECT_TRUE (parseUserCabs (slot, reread));
    EXPECT_EQ (reread, state);
}
