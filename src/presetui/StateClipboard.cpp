/*
 * Copies a settings slot to a clipboard shared by the whole process and pastes it into a slot of
 * the same or another instance. The payload travels with its name, dirty flag and baseline. Copy
 * and paste both take the clipboard's lock first, then stateLock, and hold them to the end; taking
 * them the other way round could deadlock two instances. Each does its failing step before
 * changing its destination's name, flags or baseline.
 */
#include "presetui/StateClipboard.h"

#include "plugin/TonvikAudioProcessor.h"
#include "state/StateKeys.h"

namespace tonvik::presetui
{
namespace
{
using tonvik::state::slotIndex;
int activeSlot (const TonvikAudioProcessor& processor) { return processor.isStateA.load() ? 0 : 1; }
} // namespace

StateClipboard& StateClipboard::instance()
{
    // C++ initialises a local static once even when several threads arrive together.
    static StateClipboard clipboard;
    return clipboard;
}

bool copySlotToClipboard (TonvikAudioProcessor& processor, int slot)
{
    const auto s = (int) slotIndex (slot);
    auto& clipboard = StateClipboard::instance();

    // Both locks for the whole copy: a host save or restore in between cannot pair this
    // slot's payload with another state's name or baseline.
    const juce::ScopedLock cl (clipboard.lock);
    const juce::ScopedLock sl (processor.stateLock);

    juce::MemoryBlock payload;
    // Serialised into a local block, so a failure here leaves the earlier clipboard contents in
    // place.
    if (! processor.serialiseSlot (s, payload))
        return false;

    juce::String name;
    {
        const juce::ScopedLock pl (processor.presetPathLock);
        name = processor.presetPath[(size_t) s].trim();
    }

    std::vector<float> baseline;
    processor.getSlotBaseline (s, baseline);

    // No early return follows, so the fields are replaced as a set. The swap avoids a second copy
    // of the payload; the old one goes with the local block.
    clipboard.slotState.swapWith (payload);
    clipboard.presetPath = name.isNotEmpty() ? name : juce::String ("Factory/Default");
    clipboard.dirty = processor.slotDirty[(size_t) s].load();
    clipboard.hasBaseline = processor.slotHasBaseline[(size_t) s].load();
    clipboard.baseline = std::move (baseline);
    return true;
}

bool pasteClipboardIntoSlot (TonvikAudioProcessor& processor, int slot)
{
    const auto s = (int) slotIndex (slot);
    auto& clipboard = StateClipboard::instance();

    const juce::ScopedLock cl (clipboard.lock);
    const juce::ScopedLock sl (processor.stateLock);

    // Checked again even if clipboardCanPaste said yes, because another instance may have copied
    // since. The tests stop at the first failure, so an empty or invalid payload never reaches the
    // paste.
    if (clipboard.slotState.isEmpty() || ! processor.isValidSlotPayload (clipboard.slotState)
        || ! processor.pasteSlotPayload (s, clipboard.slotState))
        return false;

    const auto name = clipboard.presetPath.trim();
    // Follows the paste, so a refused payload leaves the slot's name and flags alone.
    processor.setSlotInfo (s, name.isNotEmpty() ? name : juce::String ("Factory/Default"), clipboard.dirty,
                           clipboard.hasBaseline, clipboard.baseline);

    // The live slot is tracked against what was just pasted when the copy had no baseline.
    if (! clipboard.hasBaseline && s == activeSlot (processor))
        processor.captureBaseline (s);

    return true;
}

bool clipboardCanPaste (TonvikAudioProcessor& processor)
{
    juce::MemoryBlock payload;
    {
        auto& clipboard = StateClipboard::instance();
        const juce::ScopedLock cl (clipboard.lock);
        if (clipboard.slotState.isEmpty())
            return false;
        // Copied so that the validation below runs without the clipboard's lock and does not hold
        // up other instances.
        payload = clipboard.slotState;
    }
    return processor.isValidSlotPayload (payload);
}
} // namespace tonvik::presetui
