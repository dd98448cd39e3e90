/*
 * Turns a slot's settings into a compact XML block and puts such a block into a slot. The live
 * slot is read from the current parameters and the other from its stored blob; pasting always
 * stores the blob and, for the live slot, also loads it. copySlot chains both, then carries over
 * the name, dirty flag and baseline.
 */
#include "plugin/TonvikAudioProcessor.h"

#include "state/CompactXmlBlock.h"
#include "state/SlotBaseline.h"
#include "state/SlotPayload.h"
#include "state/StateKeys.h"
#include "state/ParameterTreeChecks.h"
#include "state/UserCabsPart.h"

#include <vector>

// Slot copy and the state clipboard: one slot's settings as a portable payload.

using tonvik::state::slotIndex;

bool TonvikAudioProcessor::serialiseSlot (int slot, juce::MemoryBlock& out)
{
    const juce::ScopedLock sl (stateLock);
    const auto s = slotIndex (slot);

    // With isStateA true slot 0 is live, so asking for 0 serialises the parameters as they stand
    // and asking for 1 copies the stored blob.
    if (s == slotIndex (isStateA.load() ? 0 : 1))
    {
        auto state = apvts.copyState();
        writeUserCabsWithBaseline (state, s);
        tonvik::state::stripTransientStateProps (state);

        out.reset();
        if (! state.isValid())
            return false;
        if (auto xml = state.createXml())
            tonvik::state::writeCompactXmlBlock (*xml, out);
    }
    else
    {
        out = juce::MemoryBlock (slotBlobs[s]); // copy-assigning an empty block trips UBSan in the framework
    }

    return ! out.isEmpty() && isValidSlotPayload (out);
}

bool TonvikAudioProcessor::isValidSlotPayload (const juce::MemoryBlock& payload)
{
    return tonvik::state::readSlotPayloadTree (payload, apvts).isValid();
}

bool TonvikAudioProcessor::pasteSlotPayload (int slot, const juce::MemoryBlock& payload)
{
    const juce::ScopedLock sl (stateLock);
    const auto s = slotIndex (slot);

    if (! isValidSlotPayload (payload))
        return false;

    auto tree = tonvik::state::readSlotPayloadTree (payload, apvts);
    if (! tree.isValid())
        return false;

    // Cleaned before the baseline text and the blob are made, so both come from the same tree.
    tonvik::state::stripTransientStateProps (tree);
    tonvik::state::dropUnknownParamEntries (tree, apvts);

    cabUserBaseline[s] = tonvik::state::slotBaselineText (tree);

    juce::MemoryBlock blob;
    if (auto xml = tree.createXml())
        tonvik::state::writeCompactXmlBlock (*xml, blob);
    if (blob.isEmpty())
        return false;

    {
        // The spin lock covers only the swap. The XML was written before it, and the old contents,
        // now in blob, are freed after it is released.
        const juce::SpinLock::ScopedLockType bl (slotBlobLock);
        slotBlobs[s].swapWith (blob);
    }

    if (s != slotIndex (isStateA.load() ? 0 : 1))
        return true;

    return loadSlotIntoLiveState (slotBlobs[s]);
}

bool TonvikAudioProcessor::copySlot (int from, int to)
{
    // Taken again inside serialiseSlot and pasteSlotPayload, which JUCE's re-entrant lock allows;
    // holding it here keeps the slots from changing between the two under this lock.
    const juce::ScopedLock sl (stateLock);
    const auto source = slotIndex (from);
    const auto target = slotIndex (to);

    if (source == target)
        return true;

    juce::MemoryBlock payload;
    if (! serialiseSlot ((int) source, payload))
        return false;

    std::vector<float> baseline;
    getSlotBaseline ((int) source, baseline);

    if (! pasteSlotPayload ((int) target, payload))
        return false;

    juce::String name;
    {
        const juce::ScopedLock pl (presetPathLock);
        name = presetPath[source];
    }
    // Comes after the paste, so a refused payload leaves the target's name, flags and baseline
    // values as they were.
    setSlotInfo ((int) target, name, slotDirty[source].load(), slotHasBaseline[source].load(), baseline);
    return true;
}
