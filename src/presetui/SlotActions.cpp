/*
 * Reads, prepares and resets one of the processor's two settings slots. Each function holds
 * stateLock for its whole work and takes presetPathLock briefly inside it, around the name only;
 * that nesting order must be kept to avoid a deadlock. A reset edits a copy of the live tree,
 * hands it to the processor as a slot payload, and touches the name and flags only once the paste
 * has succeeded.
 */
#include "presetui/SlotActions.h"

#include "plugin/TonvikAudioProcessor.h"
#include "state/ParameterTreeChecks.h"
#include "state/SlotPayload.h"
#include "state/StateKeys.h"

namespace tonvik::presetui
{
namespace
{
using tonvik::state::slotIndex;
bool isActive (const TonvikAudioProcessor& processor, size_t s) { return s == (processor.isStateA.load() ? 0u : 1u); }
} // namespace

SlotInfo readSlotInfo (TonvikAudioProcessor& processor, int slot)
{
    const auto s = slotIndex (slot);
    SlotInfo info;

    const juce::ScopedLock sl (processor.stateLock);
    {
        const juce::ScopedLock pl (processor.presetPathLock);
        info.presetPath = processor.presetPath[s];
    }
    // These atomics are loaded one by one, so they belong together only as far as their writers
    // hold stateLock too.
    info.dirty = processor.slotDirty[s].load();
    info.hasBaseline = processor.slotHasBaseline[s].load();
    for (size_t i = 0; i < info.baseline.size(); ++i)
        info.baseline[i] = processor.baselines[s][i].load();
    return info;
}

SlotInfo prepareSlotBaseline (TonvikAudioProcessor& processor, int slot, const juce::String& newName)
{
    const auto s = slotIndex (slot);
    const juce::ScopedLock sl (processor.stateLock);

    if (newName.trim().isNotEmpty())
    {
        const juce::ScopedLock pl (processor.presetPathLock);
        processor.presetPath[s] = newName.trim();
    }

    if (isActive (processor, s) && ! processor.slotHasBaseline[s].load())
        processor.captureBaseline ((int) s);

    // Takes stateLock a second time on this thread, which works because juce::CriticalSection is
    // re-entrant.
    return readSlotInfo (processor, (int) s);
}

bool resetSlotToDefaults (TonvikAudioProcessor& processor, int slot)
{
    const auto s = slotIndex (slot);
    const juce::ScopedLock sl (processor.stateLock);

    // A detached copy, so the edits below never reach the live parameters before the paste.
    auto tree = processor.apvts.copyState();
    if (! tree.isValid())
        return false;

    tonvik::state::resetParamEntriesToDefaults (tree, processor.apvts);
    // Without such a child the lookup gives an invalid tree and nothing is removed.
    tree.removeChild (tree.getChildWithName ("USER_CABS"), nullptr);
    tree.removeProperty ("cabUserBaseline", nullptr);
    tonvik::state::stripTransientStateProps (tree);

    juce::MemoryBlock payload;
    if (auto xml = tree.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, payload);

    // The payload is also empty when no XML could be made.
    if (payload.isEmpty() || ! processor.pasteSlotPayload ((int) s, payload))
        return false;

    // The live values belong to the active slot only. A capture for the other slot would record
    // the wrong settings, so that slot is marked as having no baseline.
    if (isActive (processor, s))
        processor.captureBaseline ((int) s);
    else
        processor.slotHasBaseline[s].store (false);

    {
        const juce::ScopedLock pl (processor.presetPathLock);
        processor.presetPath[s] = "Factory/Default";
    }
    // Cleared after the paste and the capture, so no change mark set by them outlasts the reset.
    processor.dirtyMask[s].store (0);
    processor.slotDirty[s].store (false);
    // Set before the request, so a handler that runs at once already finds it.
    processor.nonParameterStateChanged.store (true);
    processor.rtAsync.request();
    return true;
}
} // namespace tonvik::presetui
