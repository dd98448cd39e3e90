/*
 * Moves the live state into and out of slot blobs and switches between two slots. A switch saves
 * the live state into the active slot's blob, flips isStateA, then loads the other blob, which
 * goes from bytes through parsed XML to a tree that replaces the parameter state. Saving and
 * loading pick the user cab baseline by isStateA, so the flag must name the right slot before
 * either runs. The nested calls take stateLock again, which works because juce::CriticalSection is
 * re-entrant.
 */
#include "plugin/TonvikAudioProcessor.h"

#include "state/CompactXmlBlock.h"
#include "state/DirtyCheck.h"
#include "state/ParameterTreeChecks.h"
#include "state/SlotBaseline.h"
#include "state/StateKeys.h"
#include "state/TaggedXmlBlock.h"

// Settings slots: moving the live state into and out of a slot blob, and the A/B switch.

namespace
{
using tonvik::state::paramType;
using tonvik::state::idProp;
using tonvik::state::slotIndex;

} // namespace

void TonvikAudioProcessor::saveLiveStateToSlot (juce::MemoryBlock& blob)
{
    const juce::ScopedLock sl (stateLock);

    auto state = apvts.copyState();
    writeUserCabsWithBaseline (state, slotIndex (isStateA.load() ? 0 : 1));
    tonvik::state::stripTransientStateProps (state);

    // Stays empty when the state is invalid or yields no XML; the slot is then emptied too, and
    // loadSlotIntoLiveState returns false for it.
    juce::MemoryBlock written;
    if (state.isValid())
        if (auto xml = state.createXml())
            tonvik::state::writeCompactXmlBlock (*xml, written);

    // Serialised above without the spin lock; a stored slot only ever sees the finished block.
    if (&blob == &slotBlobs[0] || &blob == &slotBlobs[1])
    {
        const juce::SpinLock::ScopedLockType bl (slotBlobLock);
        // Exchanges the contents without copying, and the old ones are freed with `written` after
        // the spin lock is released.
        blob.swapWith (written);
    }
    else
    {
        blob.swapWith (written);
    }
}

void TonvikAudioProcessor::writeUserCabsWithBaseline (juce::ValueTree& state, size_t s) const
{
    userCabs.writeState (state);
    tonvik::state::storeSlotBaseline (state, cabUserBaseline[s]);
}

bool TonvikAudioProcessor::loadSlotIntoLiveState (const juce::MemoryBlock& blob)
{
    const juce::ScopedLock sl (stateLock);

    if (blob.isEmpty())
        return false;

    const auto xml = tonvik::state::parseTaggedXmlBlock (blob.getData(), blob.getSize());
    if (xml == nullptr)
        return false;

    return loadSlotTreeIntoLiveState (juce::ValueTree::fromXml (*xml), true);
}

bool TonvikAudioProcessor::loadSlotTreeIntoLiveState (juce::ValueTree tree, bool setsBaseline)
{
    const juce::ScopedLock sl (stateLock);

    if (! tree.isValid() || tree.getType() != apvts.state.getType())
        return false;

    // Runs before the baseline and parameters are touched, so a refusal leaves both as they were.
    if (! userCabs.restoreAsync (tree))
        return false;

    // Read before the baseline child is removed from the tree below.
    if (setsBaseline)
        cabUserBaseline[slotIndex (isStateA.load() ? 0 : 1)] = tonvik::state::slotBaselineText (tree);

    tonvik::state::removeSlotBaselineChild (tree);
    tonvik::state::stripTransientStateProps (tree);

    // The global bypass is not part of a slot: carry the live entry over.
    tonvik::state::removeParamEntries (tree, "bypassOn");
    const auto live = apvts.copyState();
    for (const auto& child : live)
    {
        if (child.hasType (paramType) && child[idProp].toString() == "bypassOn")
        {
            // A ValueTree node can have only one parent, so a copy is appended.
            tree.appendChild (child.createCopy(), nullptr);
            break;
        }
    }

    apvts.replaceState (tree);

    // Hosts that show their own controls re-read every value, not only those that changed.
    updateHostDisplay (ChangeDetails().withProgramChanged (true));

    nonParameterStateChanged.store (true);
    rtAsync.request();
    return true;
}

void TonvikAudioProcessor::selectSlotA() { selectSlot (0); }
void TonvikAudioProcessor::selectSlotB() { selectSlot (1); }

void TonvikAudioProcessor::selectSlot (int slot)
{
    const juce::ScopedLock sl (stateLock);

    const auto entering = slotIndex (slot);
    const auto active = slotIndex (isStateA.load() ? 0 : 1);
    if (entering == active)
        return;

    // From A to B, this stores cabUserBaseline[0] with the state; after the flip, the load fills
    // cabUserBaseline[1].
    saveLiveStateToSlot (slotBlobs[active]);

    // Every writer of a slot blob holds stateLock, so reading it here needs no spin lock.
    const auto stored = slotBlobs[entering];

    isStateA.store (entering == 0);
    // An empty or unreadable blob changes nothing, so the entered slot starts with the sound just
    // left.
    loadSlotIntoLiveState (stored);

    if (! slotHasBaseline[entering].load())
        captureBaseline ((int) entering);

    updateDirtyState ((int) entering);
    dirtyIgnoreUntil.store (0);

    nonParameterStateChanged.store (true);
    rtAsync.request();
}

void TonvikAudioProcessor::setSlotInfo (int slot, const juce::String& presetName, bool dirty, bool hasBaseline,
                                        const std::vector<float>& baseline)
{
    const juce::ScopedLock sl (stateLock);
    const auto s = slotIndex (slot);

    auto name = presetName.trim();
    if (name.isEmpty())
        name = "Factory/Default";

    {
        // Taken inside stateLock, as in the constructor; the opposite order elsewhere could
        // deadlock.
        const juce::ScopedLock pl (presetPathLock);
        presetPath[s] = name;
    }

    if (! dirty)
        dirtyMask[s].store (0);
    slotDirty[s].store (dirty);
    slotHasBaseline[s].store (hasBaseline);

    // Given two values, entries 0 and 1 take them clamped and the rest become 0; surplus values
    // are ignored.
    for (size_t i = 0; i < baselines[s].size(); ++i)
        baselines[s][i].store (i < baseline.size() ? tonvik::state::clampBaselineValue (baseline[i]) : 0.0f);

    nonParameterStateChanged.store (true);
    rtAsync.request();
}
