/*
 * Tests how a slot's state is serialised, copied, pasted, checked and reset to defaults. Most
 * payloads start as the processor's own output, are edited as a tree and packed again, so a case
 * differs from a good payload in one known place. A paste into the active slot shows in the live
 * parameters at once; one into the other slot changes its stored blob, so the tests switch slots
 * to see the values.
 */
#include "SlotFixture.h"
#include "state/SlotPayload.h"

namespace
{
using tonvik::test::ObservableState;
using tonvik::test::SlotFixture;
using tonvik::test::taggedBlock;
using tonvik::test::treeOfBlob;

class SlotPayload : public SlotFixture
{
protected:
    juce::MemoryBlock payloadOf (int slot)
    {
        juce::MemoryBlock payload;
        // EXPECT and not ASSERT, because ASSERT can't be used in a function that returns a value.
        // After a failure the block is still returned.
        EXPECT_TRUE (processor.serialiseSlot (slot, payload));
        return payload;
    }

    /** A payload of the live tree with one edit applied. */
    juce::MemoryBlock livePayloadWith (const std::function<void (juce::ValueTree&)>& edit)
    {
        // Slot 0 is A and slot 1 is B, so this picks the slot that is live now.
        auto tree = treeOfBlob (payloadOf (isActiveA() ? 0 : 1));
        edit (tree);
        return taggedBlock (*tree.createXml());
    }

    bool isActiveA() const { return processor.isStateA.load(); }

    static void setEntry (juce::ValueTree& tree, const juce::String& id, double value)
    {
        // Searches direct children and takes the first match. A ValueTree is a handle to a shared
        // node, so the property set below lands in the caller's tree, for a found entry as well as
        // for one just appended.
        auto entry = tree.getChildWithProperty ("id", id);
        if (! entry.isValid())
        {
            entry = juce::ValueTree ("PARAM", { { "id", id } });
            tree.appendChild (entry, nullptr);
        }
        entry.setProperty ("value", value, nullptr);
    }
};
} // namespace

TEST_F (SlotPayload, CopyOntoTheSameSlotDoesNothing)
{
    const auto before = ObservableState::of (processor);
    EXPECT_TRUE (processor.copySlot (0, 0));
    // Out-of-range numbers count as the nearest slot: 5 as slot 1 and -3 as slot 0. That makes
    // these copies onto the same slot too, which succeed without touching anything.
    EXPECT_TRUE (processor.copySlot (1, 5));
    EXPECT_TRUE (processor.copySlot (-3, 0));
    EXPECT_TRUE (ObservableState::of (processor) == before);
}

TEST_F (SlotPayload, CopyCarriesUnsavedEditsNameFlagsAndBaseline)
{
    set ("push", 40.0f);
    // The baseline is taken at push 40 and the slot is then marked clean under a preset name.
    // Moving push to 55 afterwards gives an unsaved edit, so the copy has a name, a dirty flag and
    // a baseline to carry that all differ from B's.
    processor.captureBaseline (0);
    std::vector<float> baselineA;
    processor.getSlotBaseline (0, baselineA);
    processor.setSlotInfo (0, "User/Lead", false, true, baselineA);
    set ("push", 55.0f);
    // On during the copy and off again before the switch to B: if the copy carried the bypass, it
    // would come back on there.
    set ("bypassOn", 1.0f);
    ASSERT_TRUE (processor.slotDirty[0].load());

    ASSERT_TRUE (processor.copySlot (0, 1));
    EXPECT_FLOAT_EQ (plain ("push"), 55.0f) << "copying into the inactive slot leaves the live values alone";
    EXPECT_EQ (processor.presetPath[1], "User/Lead");
    EXPECT_TRUE (processor.slotDirty[1].load());
    EXPECT_TRUE (processor.slotHasBaseline[1].load());
    std::vector<float> baselineB;
    processor.getSlotBaseline (1, baselineB);
    EXPECT_EQ (baselineB, baselineA);

    // Moves the live value away from 55, so the 55 seen after the switch can only come from B's
    // stored state.
    set ("push", 10.0f);
    set ("bypassOn", 0.0f);
    processor.selectSlotB();
    EXPECT_FLOAT_EQ (plain ("push"), 55.0f);
    EXPECT_FLOAT_EQ (plain ("bypassOn"), 0.0f);
    EXPECT_TRUE (processor.slotDirty[1].load());

    // And back from the active slot into the other one.
    set ("size", 66.0f);
    // B is active now, so its unsaved size of 66 has to be taken from the live values and not from
    // the blob B was entered with.
    ASSERT_TRUE (processor.copySlot (1, 0));
    processor.selectSlotA();
    EXPECT_FLOAT_EQ (plain ("size"), 66.0f);
}

TEST_F (SlotPayload, PasteAppliesOnlyToTheActiveSlotAndKeepsTheBypass)
{
    set ("bypassOn", 1.0f);
    // The payload asks for bypass off while it is on live, so a paste that applied the entry would
    // show.
    const auto payload = livePayloadWith ([] (juce::ValueTree& tree)
    {
        setEntry (tree, "push", 77.0);
        setEntry (tree, "bypassOn", 0.0);
    });

    // Succeeds, yet the live values stay: the payload waits in B's blob until B is selected at the
    // end of the test.
    ASSERT_TRUE (processor.pasteSlotPayload (1, payload));
    EXPECT_NE (plain ("push"), 77.0f) << "B is not active";

    ASSERT_TRUE (processor.pasteSlotPayload (0, payload));
    EXPECT_FLOAT_EQ (plain ("push"), 77.0f);
    EXPECT_FLOAT_EQ (plain ("bypassOn"), 1.0f);

    processor.selectSlotB();
    EXPECT_FLOAT_EQ (plain ("push"), 77.0f);
    EXPECT_FLOAT_EQ (plain ("bypassOn"), 1.0f);
}

TEST_F (SlotPayload, PasteLeavesNameFlagsAndBaselineToTheCaller)
{
    // A baseline has 30 values, so this one is stored without padding and can be compared whole.
    processor.setSlotInfo (1, "User/Kept", true, true, std::vector<float> (30, 0.1f));
    const auto payload = livePayloadWith ([] (juce::ValueTree& tree)
    {
        setEntry (tree, "size", 12.0);
        // The library baseline is a property of the tree itself, so it arrives with the paste. The
        // preset name, flags and parameter baseline are not taken from the payload and must keep
        // the values set above.
        tree.setProperty ("cabUserBaseline", "pasted libraries", nullptr);
    });

    ASSERT_TRUE (processor.pasteSlotPayload (1, payload));
    EXPECT_EQ (processor.presetPath[1], "User/Kept");
    EXPECT_TRUE (processor.slotDirty[1].load());
    EXPECT_EQ (processor.cabUserBaseline[1], "pasted libraries");
    std::vector<float> baseline;
    processor.getSlotBaseline (1, baseline);
    EXPECT_EQ (baseline, std::vector<float> (30, 0.1f));
}

TEST_F (SlotPayload, WhatMayBePasted)
{
    const auto presetFile = juce::String ("<?xml version=\"1.0\"?><tonvikParams><PARAM id=\"push\" value=\"1\"/></tonvikParams>");
    // Bare XML text without the tag and length in front. The root type and the entry are familiar,
    // but getXmlFromBinary finds no tagged block in it.
    const auto preset = juce::MemoryBlock (presetFile.toRawUTF8(), presetFile.getNumBytesAsUTF8());

    struct Case { const char* name; juce::MemoryBlock payload; bool valid; };
    // Unknown and legacy parameter IDs are accepted, while a wrong structure is refused. Tags are
    // case-sensitive, so a lower-case one would be skipped by a lookup for the proper name; the
    // check has to refuse it itself. The repeated attribute is written as text because a ValueTree
    // can't hold one property twice.
    const Case cases[] = {
        { "the live slot", payloadOf (0), true },
        { "the stored slot", payloadOf (1), true },
        { "empty", {}, false },
        { "a preset file", preset, false },
        { "an unknown parameter ID", livePayloadWith ([] (juce::ValueTree& tree) { setEntry (tree, "loudness", 3.0); }), true },
        { "a legacy ID", livePayloadWith ([] (juce::ValueTree& tree) { setEntry (tree, "mix", 0.5); }), true },
        { "a cab listed three times", livePayloadWith ([] (juce::ValueTree& tree)
          {
              auto cabs = tree.getChildWithName ("USER_CABS");
              cabs.appendChild (cabs.getChild (0).createCopy(), nullptr);
          }), false },
        { "a lower-case param tag", livePayloadWith ([] (juce::ValueTree& tree)
          {
              tree.appendChild (juce::ValueTree ("param", { { "id", "push" }, { "value", 3.0 } }), nullptr);
          }), false },
        { "a lower-case user_cabs tag", livePayloadWith ([] (juce::ValueTree& tree)
          {
              tree.appendChild (juce::ValueTree ("user_cabs"), nullptr);
          }), false },
        { "a repeated attribute", taggedBlock (juce::String ("<tonvikParams><PARAM id=\"eq250\" id=\"eq4k\" value=\"5\"/></tonvikParams>")), false },
        { "a value that is no number", livePayloadWith ([] (juce::ValueTree& tree)
          {
              // Read as a number this text would quietly become 0, so the check has to look at the
              // text itself.
              tree.getChildWithProperty ("id", "push").setProperty ("value", "loud", nullptr);
          }), false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (processor.isValidSlotPayload (c.payload), c.valid) << c.name;

    // The entry is a good one and just the root type is foreign, so the refusal must come from the
    // type.
    juce::ValueTree other ("presetBank");
    other.appendChild (juce::ValueTree ("PARAM", { { "id", "push" }, { "value", 3.0 } }), nullptr);
    EXPECT_FALSE (processor.isValidSlotPayload (taggedBlock (*other.createXml())));

    // A refused paste changes nothing.
    const auto before = ObservableState::of (processor);
    // Both slots are tried because a paste into active A goes to the live values and one into B to
    // its blob. Neither path may start writing before the payload has passed the check.
    for (const auto& c : cases)
        if (! c.valid)
            for (int slot : { 0, 1 })
                EXPECT_FALSE (processor.pasteSlotPayload (slot, c.payload)) << c.name;
    EXPECT_TRUE (ObservableState::of (processor) == before);
}

TEST_F (SlotPayload, UnknownEntriesArePastedWithoutHarmAndSurviveTheNextProjectLoad)
{
    set ("push", 20.0f);
    const auto payload = livePayloadWith ([] (juce::ValueTree& tree)
    {
        setEntry (tree, "loudness", 3.0);
        setEntry (tree, "size", 31.0);
    });

    ASSERT_TRUE (processor.pasteSlotPayload (1, payload));
    // The paste succeeds but drops the unknown entry, so it never reaches the stored blob or a
    // saved project.
    EXPECT_FALSE (treeOfBlob (processor.slotBlobs[1]).getChildWithProperty ("id", "loudness").isValid());

    // The name serves as a marker: it comes back after the reload only if the processor accepts
    // B's saved state.
    processor.setSlotInfo (1, "User/Pasted", false, true, std::vector<float> (30, 0.5f));
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);

    TonvikAudioProcessor reopened;
    reopened.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (reopened.presetPath[1], "User/Pasted") << "the pasted slot was not thrown away";
    reopened.selectSlotB();
    EXPECT_FLOAT_EQ (tonvik::test::plainValue (reopened, "size"), 31.0f);
}

TEST_F (SlotPayload, SerialisingAnEmptyOrBrokenStoredSlotFails)
{
    juce::MemoryBlock out;
    {
        const juce::ScopedLock sl (processor.stateLock);
        processor.slotBlobs[1].reset();
    }
    // B is inactive, so its blob is the source. With nothing in it there is nothing to serialise
    // or to copy.
    EXPECT_FALSE (processor.serialiseSlot (1, out));
    EXPECT_FALSE (processor.copySlot (1, 0));

    // This block is tagged correctly and its XML parses; it fails on the root type.
    processor.slotBlobs[1] = taggedBlock (juce::String ("<other/>"));
    EXPECT_FALSE (processor.serialiseSlot (1, out));
}

TEST_F (SlotPayload, ResetEntriesToDefaults)
{
    set ("cabEqHPF", 300.0f);
    set ("cabEqLPF", 4000.0f);
    set ("cab2Index", 3.0f);
    set ("bypassOn", 1.0f);

    // A deep copy, so the edits and the reset below leave the live parameters alone.
    auto tree = processor.apvts.copyState();
    tree.appendChild (juce::ValueTree ("PARAM", { { "id", "loudness" }, { "value", 3.0 } }), nullptr);
    // An entry one level down, to show that the reset also reaches nested ones. The handle refers
    // to the same node as the tree's child, so its new value can be read through it later.
    juce::ValueTree nested ("GROUP");
    nested.appendChild (juce::ValueTree ("PARAM", { { "id", "push" }, { "value", 90.0 } }), nullptr);
    tree.appendChild (nested, nullptr);

    tonvik::state::resetParamEntriesToDefaults (tree, processor.apvts);

    // Looks at direct children only, which is why the nested push entry is checked through its own
    // handle.
    auto value = [&tree] (const char* id) { return (double) tree.getChildWithProperty ("id", id)["value"]; };
    auto* cab2 = processor.apvts.getParameter ("cab2Index");
    EXPECT_DOUBLE_EQ (value ("cabEqHPF"), 80.0);
    EXPECT_DOUBLE_EQ (value ("cabEqLPF"), 9000.0);
    // getDefaultValue() is normalised, while the tree holds plain values, so it has to be
    // converted first.
    EXPECT_DOUBLE_EQ (value ("cab2Index"), cab2->convertFrom0to1 (cab2->getDefaultValue()));
    EXPECT_DOUBLE_EQ (value ("bypassOn"), 0.0);
    EXPECT_DOUBLE_EQ (value ("loudness"), 3.0);
    EXPECT_DOUBLE_EQ ((double) nested.getChild (0)["value"], 0.0);

    // The state menu's reset: a default payload pasted into the inactive slot.
    tree.removeChild (nested, nullptr);
    // The payload was reset to bypass off, but the live bypass is on and must stay on when B is
    // entered.
    ASSERT_TRUE (processor.pasteSlotPayload (1, taggedBlock (*tree.createXml())));
    processor.selectSlotB();
    EXPECT_FLOAT_EQ (plain ("cabEqHPF"), 80.0f);
    EXPECT_FLOAT_EQ (plain ("bypassOn"), 1.0f);
}
