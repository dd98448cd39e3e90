/*
 * Tests switching between slots A and B and the functions a switch rests on. Selecting the other
 * slot stores the live values in the one being left, then loads the entered slot's blob, with the
 * bypass staying as it is live. The tests also cover the form of a stored blob, blobs that must be
 * refused without side effects, how slot info is normalised, and what hosts are told.
 */
#include "SlotFixture.h"
#include "state/ParameterTreeChecks.h"

namespace
{
using tonvik::test::ObservableState;
using tonvik::test::SlotFixture;
using tonvik::test::taggedBlock;
using tonvik::test::treeOfBlob;

using SlotSwitch = SlotFixture;

// Counts instead of stopping at the first match, so it can tell a missing entry (0) from a
// duplicate (2 or more). Nested entries are not counted.
int countParamEntries (const juce::ValueTree& tree, const juce::String& id)
{
    int n = 0;
    for (const auto& child : tree)
        if (child.getType().toString() == "PARAM" && child["id"].toString() == id)
            ++n;
    return n;
}
} // namespace

TEST_F (SlotSwitch, SwitchingToTheActiveSlotDoesNothing)
{
    set ("push", 12.0f);
    // Both flags lie outside ObservableState. They are cleared first so that one raised by the
    // switch would show.
    processor.nonParameterStateChanged.store (false);
    processor.rtAsync.pending.store (false);
    const auto before = ObservableState::of (processor);

    processor.selectSlotA();

    EXPECT_TRUE (ObservableState::of (processor) == before);
    EXPECT_FALSE (processor.nonParameterStateChanged.load());
    EXPECT_FALSE (processor.rtAsync.pending.load());
}

TEST_F (SlotSwitch, EachSlotKeepsItsParametersAndTheBypassStaysLive)
{
    // B was filled with the state the processor started with.
    const auto startPush = plain ("push");
    const auto startCab2 = plain ("cab2Index");
    // If the start value were already 4, the later checks could not tell the two slots apart.
    ASSERT_NE (startCab2, 4.0f);

    set ("push", 30.0f);
    set ("cab2Index", 4.0f);
    set ("eq250", -3.5f);
    set ("bypassOn", 1.0f);

    processor.selectSlotB();
    EXPECT_FALSE (processor.isStateA.load());
    EXPECT_FLOAT_EQ (plain ("push"), startPush);
    EXPECT_FLOAT_EQ (plain ("bypassOn"), 1.0f);

    // These edits belong to B. The switch back to A must store them there and bring A's own values
    // back, including the monoStereoMode it never changed.
    set ("push", 70.0f);
    set ("monoStereoMode", 1.0f);
    // Changed while B is live and still 0 after returning to A, although it was on when A was
    // left: the bypass belongs to neither slot.
    set ("bypassOn", 0.0f);

    processor.selectSlotA();
    EXPECT_FLOAT_EQ (plain ("push"), 30.0f);
    EXPECT_FLOAT_EQ (plain ("cab2Index"), 4.0f);
    EXPECT_FLOAT_EQ (plain ("eq250"), -3.5f);
    EXPECT_FLOAT_EQ (plain ("monoStereoMode"), 0.0f);
    EXPECT_FLOAT_EQ (plain ("bypassOn"), 0.0f);

    set ("bypassOn", 1.0f);
    processor.selectSlotB();
    EXPECT_FLOAT_EQ (plain ("push"), 70.0f);
    EXPECT_FLOAT_EQ (plain ("monoStereoMode"), 1.0f);
    EXPECT_FLOAT_EQ (plain ("cab2Index"), startCab2);
    EXPECT_FLOAT_EQ (plain ("bypassOn"), 1.0f);
}

TEST_F (SlotSwitch, TheSlotEnteredHasABaselineAndTheSwitchIsAnnounced)
{
    set ("size", 44.0f);
    processor.nonParameterStateChanged.store (false);

    processor.selectSlotB();
    // Entering B gives it a baseline of its own values, so it starts clean even though A's size
    // was moved to 44.
    EXPECT_TRUE (processor.slotHasBaseline[1].load());
    EXPECT_FALSE (processor.slotDirty[1].load());
    EXPECT_EQ (processor.dirtyIgnoreUntil.load(), 0u);
    EXPECT_TRUE (processor.nonParameterStateChanged.load());

    // A baseline it already had is kept: the entered values are compared with it.
    set ("size", 10.0f);
    ASSERT_TRUE (processor.slotDirty[1].load());
    processor.selectSlotA();
    processor.selectSlotB();
    EXPECT_FLOAT_EQ (plain ("size"), 10.0f);
    EXPECT_TRUE (processor.slotDirty[1].load());
    // size has bit 4 in the mask, so it alone being changed gives 16. If the second entry into B
    // had taken a new baseline, the slot would be clean and the mask 0.
    EXPECT_EQ (processor.dirtyMask[1].load(), uint64_t { 1 } << 4);
}

TEST_F (SlotSwitch, EnteringAnEmptySlotKeepsTheLiveValues)
{
    {
        const juce::ScopedLock sl (processor.stateLock);
        // Removes the state the fixture stored, so that the switch finds nothing to load.
        processor.slotBlobs[1].reset();
    }
    set ("push", 33.0f);

    processor.selectSlotB();
    EXPECT_FALSE (processor.isStateA.load());
    EXPECT_FLOAT_EQ (plain ("push"), 33.0f);
    // The values left in place count as B's starting point, so the baseline is taken from them and
    // B is clean.
    EXPECT_TRUE (processor.slotHasBaseline[1].load());
    EXPECT_FALSE (processor.slotDirty[1].load());

    processor.selectSlotA();
    EXPECT_FLOAT_EQ (plain ("push"), 33.0f);
    EXPECT_FALSE (processor.slotBlobs[1].isEmpty()) << "B took the live values as its state";
}

TEST_F (SlotSwitch, StoredBlobIsTheTrimmedLiveTree)
{
    set ("bypassOn", 1.0f);
    // Put into the live tree on purpose, to show that the property is left out of the blob: a slot
    // must not say which slot is active.
    processor.apvts.state.setProperty ("isStateA", true, nullptr);
    // A is active, so its library baseline is the one that goes into the blob.
    processor.cabUserBaseline[0] = "libraries at baseline";

    juce::MemoryBlock blob;
    processor.saveLiveStateToSlot (blob);
    const auto tree = treeOfBlob (blob);

    ASSERT_TRUE (tree.hasType ("tonvikParams"));
    EXPECT_EQ (tree["cabUserBaseline"].toString(), "libraries at baseline");
    EXPECT_FALSE (tree.hasProperty ("isStateA"));
    EXPECT_EQ (countParamEntries (tree, "bypassOn"), 0);
    EXPECT_EQ (countParamEntries (tree, "push"), 1);
    ASSERT_GT (tree.getNumChildren(), 0);
    EXPECT_TRUE (tree.getChild (tree.getNumChildren() - 1).hasType ("USER_CABS")) << "the libraries come last";
    // What is written here must pass the check for parameter trees, or a slot could be saved that
    // can't be read back.
    EXPECT_TRUE (tonvik::state::validateStateTree (*tree.createXml(), processor.apvts));
}

TEST_F (SlotSwitch, BlobsThatCannotBeAppliedChangeNothing)
{
    juce::ValueTree otherType ("somethingElse");
    otherType.appendChild (juce::ValueTree ("PARAM", { { "id", "push" }, { "value", 80.0 } }), nullptr);

    // The type and the push entry are fine and only the empty library part is wrong. Push must not
    // become 80 before that is found, so the whole tree has to be checked before a value is
    // applied.
    juce::ValueTree badLibraries ("tonvikParams");
    badLibraries.appendChild (juce::ValueTree ("PARAM", { { "id", "push" }, { "value", 80.0 } }), nullptr);
    badLibraries.appendChild (juce::ValueTree ("USER_CABS"), nullptr);

    juce::MemoryBlock garbage;
    // The header promises 5 bytes of text but 2 follow, and "<x" doesn't parse. The size is given
    // as 10 because the zeros inside would end a C string early.
    garbage.append ("VC2!\x05\0\0\0<x", 10);

    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "empty", {} },
        { "no tagged block", garbage },
        { "tree of another type", taggedBlock (*otherType.createXml()) },
        { "malformed user libraries", taggedBlock (*badLibraries.createXml()) },
    };

    for (const auto& [name, blob] : cases)
    {
        // Taken anew for every case, so one that does change something can't make the following
        // ones fail.
        const auto before = ObservableState::of (processor);
        EXPECT_FALSE (processor.loadSlotIntoLiveState (blob)) << name;
        EXPECT_TRUE (ObservableState::of (processor) == before) << name;
    }
}

TEST_F (SlotSwitch, SlotInfoIsStoredAsGiven)
{
    // Three bits are set beforehand, so it shows that storing a clean slot clears the mask.
    processor.dirtyMask[1].store (7);
    // One value short of the 30 a baseline holds, so index 29 has to be filled in. The three odd
    // values show the limits: 2 becomes 1, while -1 and NaN become 0.
    std::vector<float> baseline (29, 0.25f);
    baseline[3] = 2.0f;
    baseline[4] = -1.0f;
    baseline[5] = std::numeric_limits<float>::quiet_NaN();

    // A name of nothing but spaces falls back to the factory default; the second call below shows
    // that other names are trimmed at both ends.
    processor.setSlotInfo (1, "   ", false, true, baseline);

    EXPECT_EQ (processor.presetPath[1], "Factory/Default");
    EXPECT_EQ (processor.dirtyMask[1].load(), 0u);
    EXPECT_FALSE (processor.slotDirty[1].load());
    EXPECT_TRUE (processor.slotHasBaseline[1].load());

    std::vector<float> stored;
    processor.getSlotBaseline (1, stored);
    EXPECT_FLOAT_EQ (stored[0], 0.25f);
    EXPECT_FLOAT_EQ (stored[3], 1.0f);
    EXPECT_FLOAT_EQ (stored[4], 0.0f);
    EXPECT_FLOAT_EQ (stored[5], 0.0f);
    EXPECT_FLOAT_EQ (stored[29], 0.0f) << "missing values become 0";

    processor.dirtyMask[1].store (7);
    processor.setSlotInfo (1, "  User/Keep Mask ", true, false, {});
    EXPECT_EQ (processor.presetPath[1], "User/Keep Mask");
    EXPECT_EQ (processor.dirtyMask[1].load(), 7u) << "a dirty slot keeps its mask";
    EXPECT_TRUE (processor.slotDirty[1].load());
    EXPECT_FALSE (processor.slotHasBaseline[1].load());
}

TEST_F (SlotSwitch, SwitchingSlotsTellsHostsToReadEveryValueAgain)
{
    struct ProgramChanges final : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            if (details.programChanged)
                ++count;
        }
        int count = 0;
    } changes;
    processor.addListener (&changes);

    processor.selectSlotB();
    EXPECT_EQ (changes.count, 1);
    // B is already active, so hosts must not be told again.
    processor.selectSlotB();
    EXPECT_EQ (changes.count, 1);
    processor.selectSlotA();
    EXPECT_EQ (changes.count, 2);

    juce::MemoryBlock state;
    processor.getStateInformation (state);
    // A restored state replaces the values as a switch does, so it has to be announced too, which
    // takes the count from 2 to 3.
    EXPECT_TRUE (processor.restoreStateInformation (state.getData(), (int) state.getSize()));
    EXPECT_EQ (changes.count, 3);

    // The listener is a local and is destroyed before the fixture's processor, which would
    // otherwise keep a dangling pointer to it.
    processor.removeListener (&changes);
}
