// The preset list, the name display, loading, stepping and the slot baselines.
#include "editor/TonvikAudioProcessorEditor.h"

#include "presetui/PresetList.h"
#include "presetui/SlotActions.h"
#include "editor/EditorClock.h"
#include "state/StateKeys.h"

#include <algorithm>

namespace
{
using tonvik::state::slotIndex;
} // namespace

// Index into the per-slot arrays: 0 for state A, 1 for state B.
size_t TonvikAudioProcessorEditor::activeSlot() const
{
    return processorRef.isStateA.load() ? 0 : 1;
}

// The old scan is destroyed before the new one is made, so only one can deliver rows. The callback
// uses a plain this pointer, which relies on presetScan belonging to the editor.
void TonvikAudioProcessorEditor::rebuildPresetList()
{
    if (presetManager == nullptr)
        return;

    // Until the scan ends, the list holds what it had, or the factory presets.
    if (presetRows.empty())
        presetRows = tonvik::presetui::factoryPresetRows();

    presetScan.reset();
    // Raised before the scan is constructed, so that the callback is the last to write it.
    presetScanRunning = true;
    presetScan = std::make_unique<tonvik::presetui::PresetListScan> (*presetManager,
        [this] (std::vector<PresetRow> rows)
        {
            presetRows = std::move (rows);
            presetListBuilt = true;
            presetScanRunning = false;
            refreshOpenPresetMenu();
        });
}

void TonvikAudioProcessorEditor::requestPresetList()
{
    if (! presetListBuilt && ! presetScanRunning)
        rebuildPresetList();
}

juce::String TonvikAudioProcessorEditor::defaultPresetChoice (const std::vector<PresetRow>& rows) const
{
    return tonvik::presetui::defaultPresetChoice (rows);
}

// Shows the active slot. A slot without a name is given the default choice here, and that name is
// stored, so later calls find it.
void TonvikAudioProcessorEditor::refreshPresetLabel()
{
    const auto s = activeSlot();
    auto name = slotPresetPath[s].trim();
    if (name.isEmpty())
    {
        requestPresetList();
        name = defaultPresetChoice (presetRows);
        slotPresetPath[s] = name;
    }

    const auto text = tonvik::presetui::presetLabelText (name, slotDirty[s].load());
    // Compared first, so that frequent calls with an unchanged text cost no repaint.
    if (presetNameButton.getButtonText() != text)
    {
        presetNameButton.setButtonText (text);
        presetNameButton.repaint();
    }
}

// Leaves slotPresetPath alone; callers set the name themselves. The hasBaseline flag is stored
// last, after the values it vouches for.
void TonvikAudioProcessorEditor::copySlotInfo (int slot, const tonvik::presetui::SlotInfo& info)
{
    const auto s = slotIndex (slot);
    slotBaseline[s] = info.baseline;
    slotDirty[s].store (info.dirty);
    slotHasBaseline[s].store (info.hasBaseline);
}

void TonvikAudioProcessorEditor::loadPresetByName (const juce::String& name)
{
    // Held until the method returns, so that other holders of this lock don't see a loaded preset
    // without its name and baseline.
    const juce::ScopedLock sl (processorRef.stateLock);
    if (presetManager == nullptr)
        return;

    // A copy, and name isn't read again: the callout dismissed below may own the string it refers
    // to.
    auto presetName = name.trim();
    if (presetName.isEmpty())
    {
        requestPresetList();
        presetName = defaultPresetChoice (presetRows);
    }

    const auto file = presetManager->resolvePresetFile (presetName);
    if (presetCallout != nullptr)
        dismissPresetCallout();

    auto* bypass = processorRef.apvts.getParameter ("bypassOn");
    // Remembers bypass as exactly 0 or 1, so 0.7 counts as 1. Loading a preset must not switch the
    // user's bypass, so the value is put back after the load.
    const auto bypassBefore = bypass != nullptr && bypass->getValue() > 0.5f ? 1.0f : 0.0f;
    const auto s = activeSlot();

    // Has to come before the load, which changes parameters itself.
    raiseDirtyIgnoreWindow (80);

    if (! presetManager->loadPresetFile (file))
    {
        // The list may be out of date (a preset removed from outside): drop a vanished row and rescan.
        if (! file.existsAsFile())
            presetRows.erase (std::remove_if (presetRows.begin(), presetRows.end(),
                                              [&presetName] (const PresetRow& row) { return row.path == presetName; }),
                              presetRows.end());
        // If the erased row was the last one, rebuildPresetList fills in the factory presets until
        // the rescan ends.
        presetListBuilt = false;
        rebuildPresetList();
        showPresetMessage ("Preset not loaded", "We couldn't load this preset. Please try again.");
        return;
    }

    slotPresetPath[s] = presetName;
    {
        // The processor's copy of the name has its own lock, taken here inside stateLock; code
        // that needs both must keep this order.
        const juce::ScopedLock pl (processorRef.presetPathLock);
        processorRef.presetPath[s] = presetName;
    }

    if (bypass != nullptr && bypass->getValue() != bypassBefore)
        bypass->setValueNotifyingHost (bypassBefore);

    presetFlashOverlay.setBounds (presetNameButton.getBounds());
    presetFlashOverlay.toFront (false);
    presetFlashOverlay.flash (0.4f, 50, 300, 1);
    focusTopModal();

    // Comes after bypass is restored, so the baseline is taken from the final values. The result
    // is then read back into the editor's copies.
    processorRef.captureBaseline ((int) s);
    copySlotInfo ((int) s, tonvik::presetui::readSlotInfo (processorRef, (int) s));

    presetLabelRefreshPending.store (true);
    rtAsync.request();

    refreshClipButton();
    refreshMonoStereoButton();
    refreshPresetLabel();
}

// Works during a scan too, because requestPresetList leaves at least the factory presets in an
// empty list. A negative row means there is nowhere to step to.
void TonvikAudioProcessorEditor::stepPreset (int direction)
{
    requestPresetList();
    if (presetManager == nullptr || presetRows.empty())
        return;

    const auto row = tonvik::presetui::steppedPresetRow (presetRows, slotPresetPath[activeSlot()], direction);
    if (row >= 0)
        loadPresetByName (presetRows[(size_t) row].path);
}

// Prepares a baseline only for a slot that has none. newName stays empty when the slot already had
// a name, and otherwise carries the default just chosen.
void TonvikAudioProcessorEditor::ensureSlotBaseline (int slot)
{
    const auto s = slotIndex (slot);
    if (slotHasBaseline[s].load())
    {
        refreshPresetLabel();
        return;
    }

    juce::String newName;
    if (slotPresetPath[s].trim().isEmpty())
    {
        requestPresetList();
        newName = defaultPresetChoice (presetRows);
        slotPresetPath[s] = newName;
    }

    copySlotInfo ((int) s, tonvik::presetui::prepareSlotBaseline (processorRef, (int) s, newName));
    refreshPresetLabel();
}

void TonvikAudioProcessorEditor::togglePresetCallout()
{
    if (shuttingDown.load())
        return;

    const auto now = millisecondClock();
    if (presetCallout != nullptr)
    {
        dismissPresetCallout();
        // Closing starts a pause of about 220 ms in which the menu won't reopen. A second call at
        // 1100 after a close at 1000 therefore does nothing.
        presetCalloutReopenAfterMs.store (tonvik::state::stampAfter (now, 220));
    }
    else if (! tonvik::editor::stampIsAhead (now, presetCalloutReopenAfterMs.load()))
    {
        showPresetCalloutMenu();
    }
}
