/*
 * Tests that user IR libraries follow slots, projects and presets, using real WAV files in a
 * scratch folder. Loading a state has two stages: the list of paths is recorded at once, and the
 * files are loaded into the banks in the background. Checks on paths may therefore come straight
 * after a load, while checks on banks and the active index of listed files come after settle().
 */
#include "SlotFixture.h"
#include "irlibrary/IRTestFiles.h"
#include "support/UserCabJobs.h"

namespace
{
using tonvik::test::ScratchFolder;
using tonvik::test::SlotFixture;
using tonvik::test::treeOfBlob;

/** Slots and presets with user IR libraries made of real files. */
class SlotUserLibraries : public SlotFixture
{
protected:
    SlotUserLibraries()
    {
        // Two files in one folder, of which just the first is handed to the import. The import
        // picks up its neighbour as well, which is why the tests expect two paths.
        const auto ir = tonvik::test::makeWav (48000, 1, 480, 16);
        first = scratch.write ("lib/a.wav", ir);
        scratch.write ("lib/b.wav", ir);
    }

    static void settle (TonvikAudioProcessor& p) { tonvik::test::settleUserCabJobs (p); }

    static juce::StringArray pathsOf (TonvikAudioProcessor& p, int cabIndex)
    {
        // The list is copied while the lock is held, so callers can compare it later without the
        // lock.
        const juce::ScopedLock sl (p.userCabs.lock);
        return p.userCabs.persisted.cab[(size_t) cabIndex].paths;
    }

    void importIntoCab1()
    {
        // Cabs are numbered from 1 here but from 0 in banks, activeIndex and pathsOf(), so cab 1
        // is checked at index 0.
        processor.userCabs.importFiles (1, { first });
        settle (processor);
        // Index 0 is the factory IR, so 1 is the first imported file. A failing ASSERT leaves this
        // helper but not the test that called it.
        ASSERT_EQ (processor.userCabs.activeIndex[0].load(), 1);
        ASSERT_EQ (pathsOf (processor, 0).size(), 2);
    }

    ScratchFolder scratch;
    juce::File first;
};
} // namespace

TEST_F (SlotUserLibraries, RoundTripBringsTheLibrariesBack)
{
    importIntoCab1();
    // Taken after the import, so the libraries are part of the baseline and push is the one thing
    // that differs later.
    processor.captureBaseline (0);
    set ("push", 42.0f);
    const auto libraries = pathsOf (processor, 0);

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);

    TonvikAudioProcessor reopened;
    reopened.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (pathsOf (reopened, 0), libraries) << "recorded at once, loaded in the background";
    EXPECT_TRUE (pathsOf (reopened, 1).isEmpty());

    settle (reopened);
    EXPECT_EQ (reopened.userCabs.activeIndex[0].load(), 1);
    EXPECT_EQ (reopened.userCabs.banks[0].getPaths(), libraries);
    EXPECT_EQ (reopened.cabUserBaseline[0], processor.cabUserBaseline[0]);
    EXPECT_TRUE (reopened.slotDirty[0].load()) << "push differs from the baseline";
    // push has bit 3, which gives 8. Had the reload changed the libraries, the slot would be dirty
    // for that reason as well.
    EXPECT_EQ (reopened.dirtyMask[0].load(), uint64_t { 1 } << 3) << "the libraries match theirs";
}

TEST_F (SlotUserLibraries, EachSlotHasItsOwnLibraries)
{
    importIntoCab1();
    const auto libraries = pathsOf (processor, 0);

    processor.selectSlotB(); // B was filled before the import
    settle (processor);
    // B's stored state lists no user files, so entering it has to clear A's libraries and return
    // cab 1 to its factory IR.
    EXPECT_TRUE (pathsOf (processor, 0).isEmpty());
    EXPECT_EQ (processor.userCabs.activeIndex[0].load(), 0);
    EXPECT_TRUE (processor.userCabs.banks[0].getPaths().isEmpty());

    processor.selectSlotA();
    EXPECT_EQ (pathsOf (processor, 0), libraries);
    settle (processor);
    EXPECT_EQ (processor.userCabs.activeIndex[0].load(), 1);
    EXPECT_EQ (processor.userCabs.banks[0].getPaths(), libraries);

    // B's blob was written again on leaving it. Its first cab must have no files listed, or A's
    // libraries would have leaked into it.
    const auto slotB = treeOfBlob (processor.slotBlobs[1]).getChildWithName ("USER_CABS");
    ASSERT_TRUE (slotB.isValid());
    EXPECT_EQ (slotB.getChild (0).getNumChildren(), 0);
}

TEST_F (SlotUserLibraries, LibraryChangesMakeTheSlotDirtyWithAnEmptyMask)
{
    processor.captureBaseline (0);
    importIntoCab1();
    EXPECT_TRUE (processor.slotDirty[0].load());
    // The mask covers parameters only. A slot can therefore be dirty with a mask of 0, and the
    // mask alone doesn't tell whether it is clean.
    EXPECT_EQ (processor.dirtyMask[0].load(), 0u);

    // Loading the old (empty) libraries back makes it clean again.
    processor.userCabs.resetCabToFactory (1);
    // Called directly, so the comparison with the baseline runs now and doesn't depend on the
    // message loop.
    processor.handleAsyncUpdate();
    EXPECT_FALSE (processor.slotDirty[0].load());
}

TEST_F (SlotUserLibraries, PresetLoadTakesOverItsLibraries)
{
    importIntoCab1();
    auto& presets = *processor.presetManager;
    const auto user = presets.getPresetRoot().getChildFile ("User");

    juce::ValueTree preset = processor.apvts.copyState();
    // Adds the current libraries as the last child of the copy; the parameter state by itself
    // doesn't bring them along.
    presets.onSaveState (preset);
    ASSERT_TRUE (preset.getChild (preset.getNumChildren() - 1).hasType ("USER_CABS"));
    const auto withLibrary = user.getChildFile ("With Library.zlm");
    ASSERT_TRUE (withLibrary.replaceWithText (preset.toXmlString()));

    // No IR listed: both cabs return to their factory IRs at once.
    juce::ValueTree plain ("tonvikParams");
    plain.appendChild (juce::ValueTree ("PARAM", { { "id", "push" }, { "value", 12.0 } }), nullptr);
    plain.appendChild (juce::ValueTree::fromXml (juce::String (
        "<USER_CABS><CAB slot=\"1\" selected=\"0\"/><CAB slot=\"2\" selected=\"0\"/></USER_CABS>")), nullptr);
    const auto empty = user.getChildFile ("Empty Libraries.zlm");
    ASSERT_TRUE (empty.replaceWithText (plain.toXmlString()));

    ASSERT_TRUE (presets.loadPresetFile (empty));
    // No settle() before these checks: with no files listed there is nothing to load, so the
    // change has to be complete when the call returns.
    EXPECT_EQ (processor.userCabs.activeIndex[0].load(), 0);
    EXPECT_TRUE (processor.userCabs.banks[0].getPaths().isEmpty());
    EXPECT_TRUE (pathsOf (processor, 0).isEmpty());

    // Listed IRs reload in the background.
    ASSERT_TRUE (presets.loadPresetFile (withLibrary));
    EXPECT_EQ (pathsOf (processor, 0).size(), 2);
    settle (processor);
    EXPECT_EQ (processor.userCabs.activeIndex[0].load(), 1);

    // A malformed part refuses the load and leaves the libraries alone.
    plain.getChildWithName ("USER_CABS").appendChild (juce::ValueTree ("CAB", { { "slot", 1 }, { "selected", 0 } }), nullptr);
    // The tree now has a third CAB, which names slot 1 again. The two paths from the preset loaded
    // before must still be there after the refusal.
    const auto malformed = user.getChildFile ("Malformed.zlm");
    ASSERT_TRUE (malformed.replaceWithText (plain.toXmlString()));
    EXPECT_FALSE (presets.loadPresetFile (malformed));
    EXPECT_EQ (pathsOf (processor, 0).size(), 2);
}
