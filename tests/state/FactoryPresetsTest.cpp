/*
 * Runs the factory preset installer on real folders and compares the written presets byte for byte
 * with the embedded copies. Constructing a PresetManager exercises the whole path, while most
 * tests call the install or check function directly on a fresh root. The check deletes presets
 * listed in an old marker and no longer shipped, but it does so, and renews the marker, only once
 * the shipped ones are in place, so a failed run can be repeated. Tests use separate roots or
 * product names because they share one home folder. The last two tests cover the safe file write.
 */
#include "TestParameters.h"
#include "resources/EmbeddedResources.h"
#include "state/FactoryPresets.h"
#include "state/PresetManager.h"
#include "state/SafeFileWrite.h"
#include "support/HostileFiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace tonvik::state;

namespace
{
// The 31 shipped names in the order of the marker's lines. expectedMarker() joins them as they
// stand, so moving an entry changes the expected text.
const char* const shippedNames[] = {
    "Agate Sludge", "Bedroom Hero", "Beryl Hammer", "Beryl Plated Crunch", "Beryl Waves",
    "Cab Ride Home", "Cab Sav", "Chicken Pickin'", "Chug Life", "Coral Reef Blues", "Default",
    "Diamond Block Party", "Diamond Gates", "Diamond Signals", "Djent Lemonade", "Fizz Buster",
    "Garage Days", "Garnet Doom", "Garnet Glow", "Garnet Tower Clean", "Indie Sparkle",
    "Jade Hour", "Lead Me On", "Load Bearing Riffs", "Mud Be Gone", "Palm Mute Paradise",
    "Small Room Big Dreams", "Stadium Sized", "Sunday Morning Clean",
    "Tight Like Skinny Jeans", "Two Cabs Are Better Than One"
};

// Finds a resource by its file name and copies its bytes. An unknown name gives an empty block.
juce::MemoryBlock embeddedBytes (const juce::String& fileName)
{
    const auto& resources = tonvik::resources::embeddedResourceSource();
    for (int i = 0; i < resources.count(); ++i)
    {
        if (fileName == juce::String (juce::CharPointer_UTF8 (resources.fileName (i))))
        {
            int size = 0;
            const auto* data = resources.find (resources.variableName (i), size);
            return { data, (size_t) size };
        }
    }
    return {};
}

// A missing file gives an empty block, which cannot equal the bytes of a real preset.
juce::MemoryBlock onDisk (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

/** A fresh preset root below the test process's home folder. */
juce::File freshRoot (const juce::String& name)
{
    auto root = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("roots").getChildFile (name);
    // Clears what an earlier run, or an earlier pass of a loop using the same name, left behind.
    root.deleteRecursively();
    EXPECT_TRUE (root.createDirectory().wasOk());
    return root;
}

juce::String expectedMarker()
{
    juce::String text;
    for (const auto* name : shippedNames)
        text << "Factory/" << juce::String (juce::CharPointer_UTF8 (name)) << ".zlm\n";
    return text;
}

// Creates missing parent folders and writes the text with plain line feeds and no byte order mark,
// so the file size equals the byte count of the text. A failed assertion leaves this helper only.
void writeText (const juce::File& file, const juce::String& text)
{
    ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (file.replaceWithText (text, false, false, "\n"));
}

// Lists the files directly inside the folder, hidden ones included, so a leftover temporary file
// shows up. Subfolders are neither listed nor searched.
juce::StringArray allFiles (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& f : folder.findChildFiles (juce::File::findFiles, false, "*"))
        names.add (f.getFileName());
    names.sort (false);
    return names;
}
} // namespace

TEST (FactoryPresets, CleanInstallWritesEveryPresetAndTheMarker)
{
    tonvik::test::ParameterHost host;
    // The constructor does the whole installation; the rest of the test just inspects its results.
    PresetManager manager (host.apvts, "tonvikCleanInstall");
    const auto root = manager.getPresetRoot();

    EXPECT_TRUE (root.getChildFile ("Factory").isDirectory());
    EXPECT_TRUE (root.getChildFile ("User").isDirectory());
    EXPECT_FALSE (PresetManager::factoryInstallFailed.load());
    EXPECT_TRUE (PresetManager::factoryInstallAttempted.load());

    for (const auto* name : shippedNames)
    {
        const auto fileName = juce::String (juce::CharPointer_UTF8 (name)) + ".zlm";
        const auto expected = embeddedBytes (fileName);
        // If the embedded copy were absent, it would compare equal to a missing file, as both give
        // empty blocks. This check rules that out.
        ASSERT_GT (expected.getSize(), 0u) << fileName;
        EXPECT_EQ (onDisk (root.getChildFile ("Factory").getChildFile (fileName)), expected) << fileName;
    }
    // Hidden files count here, so one forgotten temporary file would make it 32.
    EXPECT_EQ (root.getChildFile ("Factory").getNumberOfChildFiles (juce::File::findFiles), 31);

    const auto marker = root.getChildFile (".zelmora-shipped-presets-v1.txt");
    EXPECT_EQ (marker.loadFileAsString(), expectedMarker());
    EXPECT_FALSE (marker.loadFileAsString().containsChar ('\r'));

    // Nothing but the marker and the two folders, and no leftover temporary files anywhere.
    EXPECT_EQ (root.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles), 2);
    EXPECT_EQ (root.getChildFile ("Factory").getNumberOfChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles), 31);
}

TEST (FactoryPresets, CheckRestoresEditedAndMissingPresets)
{
    const auto root = freshRoot ("restore");
    ASSERT_TRUE (checkFactoryPresets (root));

    const auto edited = root.getChildFile ("Factory/Bedroom Hero.zlm");
    const auto removed = root.getChildFile ("Factory/Jade Hour.zlm");
    // The replacement is well-formed XML under the right tag, so the check has to notice the
    // changed content and not just whether the file exists.
    writeText (edited, "<tonvikParams/>");
    ASSERT_TRUE (removed.deleteFile());

    EXPECT_TRUE (checkFactoryPresets (root));
    EXPECT_EQ (onDisk (edited), embeddedBytes ("Bedroom Hero.zlm"));
    EXPECT_EQ (onDisk (removed), embeddedBytes ("Jade Hour.zlm"));
}

TEST (FactoryPresets, PresetsNoLongerShippedAreDeletedOnlyWhenAllAreInPlace)
{
    const auto root = freshRoot ("retired");
    const auto marker = root.getChildFile (shippedPresetsMarkerName);
    const auto retired = root.getChildFile ("Factory/Old Tone.zlm");
    const auto blocked = root.getChildFile ("Factory/Cab Sav.zlm");

    writeText (retired, "<tonvikParams/>");
    // The old marker lists one preset that is no longer shipped and one that still is. Just the
    // first may be deleted.
    writeText (marker, "Factory/Old Tone.zlm\nFactory/Default.zlm\n");

    // A folder where a shipped preset must go: that preset cannot be written.
    ASSERT_TRUE (blocked.getChildFile ("inside").createDirectory().wasOk());
    // After a failed check the old preset and the old marker must both remain. The marker is the
    // record of what may be deleted, so the later successful run still needs it.
    EXPECT_FALSE (checkFactoryPresets (root));
    EXPECT_TRUE (retired.existsAsFile());
    EXPECT_EQ (marker.loadFileAsString(), "Factory/Old Tone.zlm\nFactory/Default.zlm\n");

    ASSERT_TRUE (blocked.deleteRecursively());
    // With the obstacle gone, the same call finishes the job from the state the failed run left.
    EXPECT_TRUE (checkFactoryPresets (root));
    EXPECT_FALSE (retired.exists());
    EXPECT_EQ (marker.loadFileAsString(), expectedMarker());
}

TEST (FactoryPresets, MarkerLinesNeverReachBeyondFactoryPresets)
{
    const auto root = freshRoot ("guard");
    // The line goes into the marker, the file is the path it might reach, and the flag tells
    // whether that file must be gone after the check.
    struct Case { const char* line; const char* file; bool deleted; };
    // Doubled, leading or backward slashes are tolerated, and the line must then name a .zlm file
    // directly in "Factory", with that exact case. Dot segments are refused even where they lead
    // back to a Factory file, as with "Factory/./Kept.zlm". Subfolders, other extensions, a
    // leading tilde and drive prefixes are refused too.
    const Case cases[] = {
        { "Factory/Old One.zlm", "Factory/Old One.zlm", true },
        { "/Factory//Old Two.zlm", "Factory/Old Two.zlm", true },
        { "\\Factory\\Old Three.zlm", "Factory/Old Three.zlm", true },
        { "User/Mine.zlm", "User/Mine.zlm", false },
        { "user/Mine2.zlm", "user/Mine2.zlm", false },
        { "./User/Mine3.zlm", "User/Mine3.zlm", false },
        { "Factory/./../User/Mine4.zlm", "User/Mine4.zlm", false },
        { "Factory/../User/Mine5.zlm", "User/Mine5.zlm", false },
        { "Factory/./Kept.zlm", "Factory/Kept.zlm", false },
        { "factory/Lower.zlm", "factory/Lower.zlm", false },
        { "Factory/Sub/Deep.zlm", "Factory/Sub/Deep.zlm", false },
        { "Factory/Notes.txt", "Factory/Notes.txt", false },
        { "Factory/~Tilde.zlm", "Factory/~Tilde.zlm", false },
        { "Other/Thing.zlm", "Other/Thing.zlm", false },
        { "Loose.zlm", "Loose.zlm", false },
        { "C:/Factory/Drive.zlm", "Factory/Drive.zlm", false },
    };

    juce::String markerText;
    for (const auto& c : cases)
    {
        // Each file is created first, so that a missing file afterwards can only mean it was
        // deleted.
        writeText (root.getChildFile (c.file), "<tonvikParams/>");
        markerText << c.line << "\n";
    }
    writeText (root.getChildFile (shippedPresetsMarkerName), markerText);

    // Refused lines do not count as failures: the check still returns true and skips them.
    EXPECT_TRUE (checkFactoryPresets (root));
    for (const auto& c : cases)
        EXPECT_EQ (! root.getChildFile (c.file).exists(), c.deleted) << c.line;
}

TEST (FactoryPresets, OversizedMarkerIsIgnored)
{
    // A marker is read up to 256 KiB; a larger one is not ours and retires nothing.
    struct Case { int bytes; bool read; };
    // The sizes lie exactly on the limit, one byte above it and well above it: 256 * 1024 is
    // 262144.
    for (const auto& c : { Case { 262144, true }, Case { 262145, false }, Case { 380000, false } })
    {
        SCOPED_TRACE (c.bytes);
        const auto root = freshRoot ("bigmarker");
        const auto retired = root.getChildFile ("Factory/Old Tone.zlm");
        writeText (retired, "<tonvikParams/>");
        const juce::String head ("Factory/Old Tone.zlm\n");
        const auto marker = root.getChildFile (shippedPresetsMarkerName);
        // Filler brings the marker to the exact size. The first line takes 21 bytes and the last
        // line feed 1, so the first case needs 262122 filler characters.
        writeText (marker, head + juce::String::repeatedString ("x", c.bytes - head.length() - 1) + "\n");
        ASSERT_EQ (marker.getSize(), c.bytes);

        EXPECT_TRUE (checkFactoryPresets (root));
        // The old preset exists exactly when the marker was not read, hence the comparison for
        // inequality.
        EXPECT_NE (retired.existsAsFile(), c.read);
        // An oversized marker does not block the check; it is replaced by a current one like any
        // other.
        EXPECT_EQ (marker.loadFileAsString(), expectedMarker());
    }
}

TEST (FactoryPresets, MarkerThatIsNoRegularFileIsIgnored)
{
    const auto root = freshRoot ("pipemarker");
    const auto marker = root.getChildFile (shippedPresetsMarkerName);
    // Opening a pipe for reading normally waits for a writer, and here there is none. The check
    // must recognise the pipe without opening it that way.
    ASSERT_EQ (::mkfifo (marker.getFullPathName().toRawUTF8(), 0600), 0);

    {
        // The watchdog covers the check alone. Its scope ends before the marker is read below.
        const tonvik::test::FifoWatchdog watchdog (marker);
        EXPECT_TRUE (checkFactoryPresets (root));
        EXPECT_FALSE (watchdog.fired()) << "the check waited on the pipe";
    }
    // Reading the text back shows that a regular file has taken the place of the pipe.
    EXPECT_EQ (marker.loadFileAsString(), expectedMarker());
}

TEST (FactoryPresets, FirstInstanceInstallRewritesOnlyDefault)
{
    const auto root = freshRoot ("install");
    installFactoryPresets (root);

    // Written by variable name; the apostrophe of "Chicken Pickin'" keeps it from that lookup.
    for (const auto* name : shippedNames)
    {
        const auto fileName = juce::String (juce::CharPointer_UTF8 (name)) + ".zlm";
        const bool expected = fileName != "Chicken Pickin'.zlm";
        EXPECT_EQ (root.getChildFile ("Factory").getChildFile (fileName).existsAsFile(), expected) << fileName;
    }

    const auto defaultFile = root.getChildFile ("Factory/Default.zlm");
    const auto other = root.getChildFile ("Factory/Bedroom Hero.zlm");
    // Both files now exist with foreign content. The second install must overwrite Default and
    // leave the other one, unlike the check at the end, which restores both.
    writeText (defaultFile, "edited");
    writeText (other, "edited");

    installFactoryPresets (root);
    EXPECT_EQ (onDisk (defaultFile), embeddedBytes ("Default.zlm"));
    EXPECT_EQ (other.loadFileAsString(), "edited");

    // The check then finds the apostrophe preset through its file name.
    EXPECT_TRUE (checkFactoryPresets (root));
    EXPECT_EQ (onDisk (root.getChildFile ("Factory/Chicken Pickin'.zlm")), embeddedBytes ("Chicken Pickin'.zlm"));
    EXPECT_EQ (onDisk (other), embeddedBytes ("Bedroom Hero.zlm"));
}

TEST (FactoryPresets, MissingEmbeddedCopyKeepsOldPresets)
{
    const auto root = freshRoot ("missing");
    const auto retired = root.getChildFile ("Factory/Old Tone.zlm");
    writeText (retired, "<tonvikParams/>");
    writeText (root.getChildFile (shippedPresetsMarkerName), "Factory/Old Tone.zlm\n");

    // The real list gains one entry without an embedded copy, so a single shipped preset cannot be
    // put in place while the others can.
    auto shipped = factoryPresetList();
    shipped.push_back ({ "Not Embedded.zlm", "Factory/Not Embedded.zlm" });

    // One missing copy is enough to hold back the deletion and the new marker, just as a blocked
    // target is.
    EXPECT_FALSE (checkFactoryPresets (root, shipped));
    EXPECT_TRUE (retired.existsAsFile());
    EXPECT_EQ (root.getChildFile (shippedPresetsMarkerName).loadFileAsString(), "Factory/Old Tone.zlm\n");
}

TEST (FactoryPresets, BlockedPresetFoldersSetTheFlag)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    tonvik::test::ParameterHost host;

    struct Case { const char* product; const char* blocker; };
    // Each blocker is a regular file at a path where a folder is needed, one level deeper each
    // time: the product folder, the preset root, then Factory.
    const Case cases[] = {
        { "tonvikBlockedProduct", ".config/Zelmora/tonvikBlockedProduct" },  // the root cannot be created
        { "tonvikBlockedRoot", ".config/Zelmora/tonvikBlockedRoot/Presets" }, // the root is a file
        { "tonvikBlockedFactory", ".config/Zelmora/tonvikBlockedFactory/Presets/Factory" },
    };

    for (const auto& c : cases)
    {
        writeText (home.getChildFile (c.blocker), "not a folder");

        // The flag is static and keeps the result of the previous case. Without the reset, a case
        // that failed to set it would pass unnoticed.
        PresetManager::factoryInstallFailed.store (false);
        PresetManager manager (host.apvts, c.product);
        EXPECT_TRUE (PresetManager::factoryInstallFailed.load()) << c.product;
        EXPECT_FALSE (manager.getPresetRoot().getChildFile (shippedPresetsMarkerName).exists()) << c.product;
        EXPECT_FALSE (manager.resolvePresetFile ("Factory/Default").existsAsFile()) << c.product;
    }

    // A later instance that completes its check clears the flag again.
    PresetManager healthy (host.apvts, "tonvikHealthy");
    // The flag was still set by the last blocked case, so false here proves that the healthy
    // instance cleared it.
    EXPECT_FALSE (PresetManager::factoryInstallFailed.load());
}

TEST (FactoryPresets, SafeWritesLeaveNoStrayFiles)
{
    const auto folder = freshRoot ("safewrite");
    const char data[] = "<tonvikParams/>";

    const auto target = folder.getChildFile ("Sub/Target.zlm");
    // The folder "Sub" does not exist yet, so the write must create it. The length leaves out the
    // terminating zero of the array.
    EXPECT_TRUE (writeFileSafely (target, data, sizeof (data) - 1));
    EXPECT_EQ (target.loadFileAsString(), "<tonvikParams/>");

    // Zero bytes or a null pointer count as failure, and neither may leave a file behind, as the
    // listings at the end confirm.
    EXPECT_FALSE (writeFileSafely (folder.getChildFile ("Empty.zlm"), data, 0));
    EXPECT_FALSE (writeFileSafely (folder.getChildFile ("Null.zlm"), nullptr, 4));

    // The target is a non-empty folder, so the final rename fails.
    const auto occupied = folder.getChildFile ("Occupied.zlm");
    writeText (occupied.getChildFile ("keep.txt"), "x");
    EXPECT_FALSE (writeFileSafely (occupied, data, sizeof (data) - 1));

    // The parent is a file.
    EXPECT_FALSE (writeFileSafely (target.getChildFile ("Below.zlm"), data, sizeof (data) - 1));

    // "Occupied.zlm" is a folder and is not listed. Any file found here would be a temporary one
    // left by a failed write.
    EXPECT_EQ (allFiles (folder).joinIntoString (","), "");
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 0);
    EXPECT_EQ (allFiles (folder.getChildFile ("Sub")).joinIntoString (","), "Target.zlm");
}

TEST (FactoryPresets, AnInterruptedWriteLeavesOnlyAHiddenFile)
{
    const auto folder = freshRoot ("interrupted");
    const auto target = folder.getChildFile ("Half Written.zlm");
    const std::string data (65536, 'x');

    // The child process is killed by the file-size limit at its first write, mid-way through
    // the safe write, as a crash or power loss would stop it.
    const auto writeUntilKilled = [&]
    {
        // A zero limit makes the first byte written raise SIGXFSZ. The default action is restored
        // so that the signal ends the process instead of turning into a write error.
        rlimit noFileGrowth {};
        ::setrlimit (RLIMIT_FSIZE, &noFileGrowth);
        ::signal (SIGXFSZ, SIG_DFL);
        writeFileSafely (target, data.data(), data.size());
        // Reached only if the signal did not come. A normal exit with code 0 does not match the
        // expected signal, so the test fails.
        std::_Exit (0);
    };
    // The function runs in a child process, so the file limit and the signal setting do not reach
    // the remaining tests. The files it leaves are inspected here in the parent.
    EXPECT_EXIT (writeUntilKilled(), ::testing::KilledBySignal (SIGXFSZ), "");

    const auto leftovers = allFiles (folder);
    // Exactly one leftover also proves that the child got as far as creating its temporary file
    // before it was stopped.
    ASSERT_EQ (leftovers.size(), 1) << leftovers.joinIntoString (",");
    EXPECT_TRUE (leftovers[0].startsWithChar ('.')) << leftovers[0];
    EXPECT_FALSE (target.exists());
    // A search for presets that ignores hidden files does not find the remnant, so it cannot be
    // taken for a preset.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, "*.zlm"), 0);
}
