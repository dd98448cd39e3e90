/*
 * Exercises copying, pasting and resetting the two state slots, where slot 0 is live in the
 * parameters and slot 1 is stored until it is selected. A copy places the slot's state, preset
 * name, dirty flag and baseline in one process-wide clipboard, from which any instance can paste.
 * The baseline is the set of values that edits are compared with to mark a slot dirty. One test
 * runs host saves and restores on a second thread, and the last covers millisecond stamps that
 * wrap around at 32 bits.
 */
#include "plugin/TonvikAudioProcessor.h"
#include "presetui/SlotActions.h"
#include "presetui/StateClipboard.h"
#include "state/MillisecondStamps.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace tonvik::presetui;

namespace
{
/** A processor with both slots filled, as after the first prepare. */
struct Instance
{
    Instance()
    {
        // Slot 1 gets a copy of the live state, so both slots hold something to serialise. Slot 0
        // stays live and gets its baseline last, from the untouched values.
        const juce::ScopedLock sl (processor.stateLock);
        processor.saveLiveStateToSlot (processor.slotBlobs[1]);
        processor.slotsInitialised = true;
        processor.captureBaseline (0);
    }

    float value (const juce::String& id) { return processor.apvts.getParameter (id)->getValue(); }
    void set (const juce::String& id, float normalised) { processor.apvts.getParameter (id)->setValueNotifyingHost (normalised); }
    void name (int slot, const juce::String& path)
    {
        // Takes the state lock before the path lock; code that nests the two in the opposite order
        // could deadlock with this.
        const juce::ScopedLock sl (processor.stateLock);
        const juce::ScopedLock pl (processor.presetPathLock);
        processor.presetPath[(size_t) slot] = path;
    }
    juce::String name (int slot) { return readSlotInfo (processor, slot).presetPath; }

    TonvikAudioProcessor processor;
};

// The clipboard outlives each test, so a test that expects it empty, or that relies on its own
// copy, must not inherit an earlier payload. The fields are cleared under one lock because they
// belong together.
void clearClipboard()
{
    auto& clipboard = StateClipboard::instance();
    const juce::ScopedLock cl (clipboard.lock);
    clipboard.slotState.reset();
    clipboard.presetPath.clear();
    clipboard.dirty = clipboard.hasBaseline = false;
    clipboard.baseline.clear();
}

constexpr int pushIndex = 3; // "push" in the tracked order
} // namespace

TEST (StateClipboard, CopyInOneInstancePasteInAnother)
{
    clearClipboard();
    Instance first, second;
    EXPECT_FALSE (clipboardCanPaste (second.processor));

    first.set ("push", 0.25f);
    // Captured between the two edits: the baseline holds 0.25 while the live value goes on to
    // 0.75, which leaves the slot dirty with two numbers that can be told apart after the paste.
    first.processor.captureBaseline (0);
    first.set ("push", 0.75f); // unsaved edit
    // Called by hand because the test runs no message loop that would deliver a pending update.
    first.processor.handleAsyncUpdate();
    first.name (0, "User/Crunch");
    second.set ("bypassOn", 1.0f);

    ASSERT_TRUE (copySlotToClipboard (first.processor, 0));
    EXPECT_TRUE (clipboardCanPaste (second.processor));

    // Pasting takes two routes: slot 0 goes into the live parameters, slot 1 into the stored
    // state. Both must give the same name, flags and baseline.
    for (const auto slot : { 0, 1 })
    {
        ASSERT_TRUE (pasteClipboardIntoSlot (second.processor, slot));
        const auto info = readSlotInfo (second.processor, slot);
        EXPECT_EQ (info.presetPath, "User/Crunch");
        EXPECT_TRUE (info.dirty);
        EXPECT_TRUE (info.hasBaseline);
        EXPECT_NEAR (info.baseline[pushIndex], 0.25f, 1.0e-6f);

        // Compares the decoded XML of both instances, so a value lost or altered on the way shows
        // up even if it isn't checked by name.
        juce::MemoryBlock pasted, copied;
        ASSERT_TRUE (second.processor.serialiseSlot (slot, pasted));
        ASSERT_TRUE (first.processor.serialiseSlot (0, copied));
        EXPECT_EQ (juce::AudioProcessor::getXmlFromBinary (pasted.getData(), (int) pasted.getSize())->toString(),
                   juce::AudioProcessor::getXmlFromBinary (copied.getData(), (int) copied.getSize())->toString());
    }
    EXPECT_NEAR (second.value ("push"), 0.75f, 1.0e-6f); // slot A is live
    // The bypass set before the paste is still on, so pasting into the live slot doesn't touch it.
    EXPECT_EQ (second.value ("bypassOn"), 1.0f);

    // A blank name travels as the factory default.
    first.name (1, "   ");
    ASSERT_TRUE (copySlotToClipboard (first.processor, 1));
    EXPECT_EQ (StateClipboard::instance().presetPath, "Factory/Default");
}

TEST (StateClipboard, RefusedPayloadsChangeNothing)
{
    Instance instance;
    instance.name (1, "User/Keep");
    {
        auto& clipboard = StateClipboard::instance();
        const juce::ScopedLock cl (clipboard.lock);
        juce::XmlElement other ("otherPlugin");
        // The payload decodes properly but has a foreign root tag, so readable XML alone is not
        // enough to allow a paste.
        juce::AudioProcessor::copyXmlToBinary (other, clipboard.slotState);
        clipboard.presetPath = "User/Wrong";
    }

    EXPECT_FALSE (clipboardCanPaste (instance.processor));
    EXPECT_FALSE (pasteClipboardIntoSlot (instance.processor, 1));
    // The name must not change ahead of the refusal, or the slot would show "User/Wrong" over its
    // old state.
    EXPECT_EQ (instance.name (1), "User/Keep");

    clearClipboard();
    EXPECT_FALSE (clipboardCanPaste (instance.processor));
    EXPECT_FALSE (pasteClipboardIntoSlot (instance.processor, 0));
}

TEST (StateClipboard, PasteOfASlotWithoutBaselineIntoTheActiveSlotTracksIt)
{
    Instance instance;
    // Slot 1 is not live, so a reset leaves it without a baseline; that is how the clipboard comes
    // to hold a state with none.
    ASSERT_TRUE (resetSlotToDefaults (instance.processor, 1)); // B loses its baseline
    ASSERT_FALSE (instance.processor.slotHasBaseline[1].load());
    ASSERT_TRUE (copySlotToClipboard (instance.processor, 1));
    ASSERT_FALSE (StateClipboard::instance().hasBaseline);

    ASSERT_TRUE (pasteClipboardIntoSlot (instance.processor, 0));
    // Nothing came with the payload to compare against, so the pasted live values become the
    // baseline and the slot starts unmodified. Without one, the edit below couldn't mark it dirty.
    EXPECT_TRUE (instance.processor.slotHasBaseline[0].load());
    EXPECT_FALSE (instance.processor.slotDirty[0].load());

    instance.set ("push", 0.9f);
    EXPECT_TRUE (instance.processor.slotDirty[0].load());

    // Into the inactive slot the flag travels as it is.
    ASSERT_TRUE (pasteClipboardIntoSlot (instance.processor, 1));
    EXPECT_FALSE (instance.processor.slotHasBaseline[1].load());
}

TEST (StateClipboard, ResetKeepsTheBypassAndClearsUserIRs)
{
    Instance instance;
    auto* hpf = instance.processor.apvts.getParameter ("cabEqHPF");
    instance.set ("push", 0.9f);
    instance.set ("cabEqHPF", 0.9f);
    instance.set ("bypassOn", 1.0f);
    instance.name (0, "User/Crunch");

    ASSERT_TRUE (resetSlotToDefaults (instance.processor, 0));
    // Both parameters were moved to 0.9 first, so a match with the default shows that the reset
    // did the work.
    EXPECT_EQ (instance.value ("push"), instance.processor.apvts.getParameter ("push")->getDefaultValue());
    EXPECT_EQ (hpf->getValue(), hpf->getDefaultValue());
    EXPECT_EQ (instance.value ("bypassOn"), 1.0f);
    const auto active = readSlotInfo (instance.processor, 0);
    EXPECT_EQ (active.presetPath, "Factory/Default");
    EXPECT_FALSE (active.dirty);
    EXPECT_TRUE (active.hasBaseline);
    // The new baseline is taken after the defaults are applied; captured earlier, it would hold
    // 0.9 and the reset slot would count as edited.
    EXPECT_NEAR (active.baseline[pushIndex], instance.value ("push"), 1.0e-6f);

    juce::MemoryBlock payload;
    ASSERT_TRUE (instance.processor.serialiseSlot (0, payload));
    const auto xml = juce::AudioProcessor::getXmlFromBinary (payload.getData(), (int) payload.getSize());
    // Both layouts pass: no cab section at all, or cabs without entries.
    if (const auto* cabs = xml->getChildByName ("USER_CABS"))
        for (const auto* cab : cabs->getChildIterator())
            EXPECT_EQ (cab->getNumChildElements(), 0) << cabs->toString();

    // The inactive slot loses its baseline; the live values stay.
    instance.set ("push", 0.6f);
    instance.name (1, "User/B");
    ASSERT_TRUE (resetSlotToDefaults (instance.processor, 1));
    EXPECT_NEAR (instance.value ("push"), 0.6f, 1.0e-6f);
    const auto inactive = readSlotInfo (instance.processor, 1);
    EXPECT_FALSE (inactive.hasBaseline);
    EXPECT_FALSE (inactive.dirty);
    EXPECT_EQ (inactive.presetPath, "Factory/Default");
}

TEST (StateClipboard, BaselinesAreCapturedForTheActiveSlotOnly)
{
    Instance instance;
    instance.set ("push", 0.2f);
    ASSERT_TRUE (resetSlotToDefaults (instance.processor, 1));
    // The empty name lets the next call show what its third argument does: it supplies the preset
    // name for a slot that has none.
    instance.name (1, "");

    // An editor opening now: B is inactive and must not take A's live values as its baseline.
    const auto b = prepareSlotBaseline (instance.processor, 1, "Factory/Default");
    EXPECT_FALSE (b.hasBaseline);
    EXPECT_EQ (b.presetPath, "Factory/Default");
    const auto a = prepareSlotBaseline (instance.processor, 0, {});
    EXPECT_TRUE (a.hasBaseline);

    // Selecting B makes its values live, and from then on a baseline can be captured for it. Taken
    // earlier, it would have held A's values and B would have looked edited on entry.
    instance.processor.selectSlotB();
    const auto entered = prepareSlotBaseline (instance.processor, 1, {});
    EXPECT_TRUE (entered.hasBaseline);
    EXPECT_FALSE (entered.dirty);
    EXPECT_NEAR (entered.baseline[pushIndex], instance.value ("push"), 1.0e-6f);

    instance.set ("push", 0.95f);
    EXPECT_TRUE (instance.processor.slotDirty[1].load());
    // Dirty is a comparison and not a latch: putting the value back to the baseline clears it
    // again.
    instance.set ("push", entered.baseline[pushIndex]);
    EXPECT_FALSE (instance.processor.slotDirty[1].load());
}

// A host saving and restoring on another thread while the clipboard copies and pastes: what the
// clipboard holds always belongs together. Run under ThreadSanitizer too.
TEST (StateClipboard, HostSaveAndRestoreDuringCopyAndPaste)
{
    clearClipboard();
    Instance instance;

    // Ties each name to one value: "User/Low" belongs to 0.1 and "User/High" to 0.9, in the live
    // parameter and the baseline alike. A mixture of two restores can then be recognised by a name
    // that doesn't fit its number.
    const auto stateNamed = [&] (const juce::String& name, float push)
    {
        instance.set ("push", push);
        instance.processor.captureBaseline (0);
        instance.name (0, name);
        juce::MemoryBlock state;
        instance.processor.getStateInformation (state);
        return state;
    };
    const auto low = stateNamed ("User/Low", 0.1f);
    const auto high = stateNamed ("User/High", 0.9f);

    std::atomic<bool> stop { false };
    // Alternates the two states without pause, so a restore can fall between any two steps of a
    // copy or paste on the main thread.
    std::thread host ([&]
    {
        juce::MemoryBlock saved;
        for (int i = 0; ! stop.load(); ++i)
        {
            const auto& state = (i % 2) == 0 ? low : high;
            instance.processor.setStateInformation (state.getData(), (int) state.getSize());
            instance.processor.getStateInformation (saved);
        }
    });

    auto& clipboard = StateClipboard::instance();
    for (int round = 0; round < 60; ++round)
    {
        // A failed copy is tolerated and skips the checks for that round; what matters is that a
        // successful one is consistent.
        if (copySlotToClipboard (instance.processor, 0))
        {
            // Held over all the checks, so the name, baseline and state are read as one set.
            const juce::ScopedLock cl (clipboard.lock);
            const auto xml = juce::AudioProcessor::getXmlFromBinary (clipboard.slotState.getData(), (int) clipboard.slotState.getSize());
            ASSERT_NE (xml, nullptr);
            const auto expected = clipboard.presetPath == "User/Low" ? 0.1f : 0.9f;
            ASSERT_TRUE (clipboard.presetPath == "User/Low" || clipboard.presetPath == "User/High") << clipboard.presetPath;
            ASSERT_NEAR (clipboard.baseline[pushIndex], expected, 1.0e-3f);
            // The XML stores the parameter in its own units, so the value is converted to 0..1
            // before it is compared.
            for (const auto* param : xml->getChildWithTagNameIterator ("PARAM"))
                if (param->getStringAttribute ("id") == "push")
                    ASSERT_NEAR (instance.processor.apvts.getParameter ("push")->convertTo0to1 ((float) param->getDoubleAttribute ("value")),
                                 expected, 1.0e-3f);
        }
        pasteClipboardIntoSlot (instance.processor, round % 2);
        // Just slot 1 is reset. Resetting slot 0 would name it "Factory/Default", and the next
        // copy would fail the test for Low or High.
        if (round % 10 == 0)
            resetSlotToDefaults (instance.processor, 1);
        readSlotInfo (instance.processor, round % 2);
    }

    // The thread uses the instance and both states by reference, so it must have ended before they
    // go out of scope.
    stop.store (true);
    host.join();
}

TEST (MillisecondStamps, WindowsAcrossTheWrap)
{
    using namespace tonvik::state;
    struct Case { std::uint32_t now, stamp; bool ahead; };
    // The window of 220 includes its end, so 100 against 320 counts as ahead and 100 against 400
    // doesn't. Distances work modulo 2^32: from 0xFFFFFF80 to 0x10 is 0x90, or 144, and lies
    // inside. A stamp equal to now has passed, and 0 stands for no stamp.
    const Case cases[] = {
        { 100, 0, false },
        { 100, 320, true },
        { 100, 101, true },
        { 320, 320, false },
        { 321, 320, false },
        { 100, 400, false },                    // further ahead than any window: a stale stamp
        { 0xFFFFFF80u, 0x10u, true },           // the window's end lies just after the wrap
        { 0x10u, 0xFFFFFF00u, false },          // a stamp from before the wrap has passed
        { 0x80000010u, 0x10u, false },          // 24.8 days later
        { 0xFFFFFF00u, 7'000'220u, false },     // 49 days later
    };
    for (const auto& c : cases)
        EXPECT_EQ (isBeforeStamp (c.now, c.stamp, 220), c.ahead) << c.now << " / " << c.stamp;

    // The plain sum would wrap to 0, which is reserved for no stamp, so the result moves on to 1.
    // The second sum wraps to 0x10 and needs no such step.
    EXPECT_EQ (stampAfter (0xFFFFFFFFu, 1), 1u);
    EXPECT_EQ (stampAfter (0xFFFFFF00u, 0x110u), 0x10u);

    struct Raise { std::uint32_t stored, now, until, expected; };
    // Later is judged by distance from now. From 0xFFFFFF00, the stored 0xFFFFFFF0 lies 240 ahead
    // and 0x40 lies 320 ahead, so 0x40 wins although it is the smaller number. In the stale row,
    // 5,000 would lie about 1.9 billion ahead, far past the limit of 1000, so it gives way. The
    // last row shows an end of 0 being stored as 1.
    const Raise raises[] = {
        { 0, 100, 180, 180 },
        { 200, 100, 180, 200 },                 // a later end is never shortened
        { 150, 100, 180, 180 },
        { 0xFFFFFFF0u, 0xFFFFFF00u, 0x40u, 0x40u }, // later across the wrap
        { 0x40u, 0xFFFFFF00u, 0xFFFFFFF0u, 0x40u },
        { 5'000u, 0x90000000u, 0x90000050u, 0x90000050u }, // a stale stamp is replaced
        { 7, 7, 0u, 1u },
    };
    for (const auto& r : raises)
    {
        std::atomic<std::uint32_t> stamp { r.stored };
        raiseStamp (stamp, r.now, r.until, 1000);
        EXPECT_EQ (stamp.load(), r.expected) << r.stored << " / " << r.until;
    }
}
