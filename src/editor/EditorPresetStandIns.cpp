// Stand-ins for the preset browser's editor methods until the browser exists: the name
// display and the slot baseline work, the list stays empty and the menus do not open.
#include "editor/TonvikAudioProcessorEditor.h"

void TonvikAudioProcessorEditor::rebuildPresetList() {}

juce::String TonvikAudioProcessorEditor::defaultPresetChoice (const std::vector<PresetRow>& rows) const
{
    for (const auto* wanted : { "Factory/Default", "Default" })
        for (const auto& row : rows)
            if (row.path.equalsIgnoreCase (wanted))
                return row.path;
    return rows.empty() ? juce::String ("Default") : rows.front().path;
}

void TonvikAudioProcessorEditor::refreshPresetLabel()
{
    const auto s = (size_t) (processorRef.isStateA.load() ? 0 : 1);
    auto path = slotPresetPath[s].trim();
    if (path.isEmpty())
        slotPresetPath[s] = path = defaultPresetChoice (presetRows);

    auto shown = path.fromLastOccurrenceOf ("/", false, false);
    if (shown.isEmpty())
        shown = path;
    if (slotDirty[s].load())
        shown << " *";

    const auto text = " " + shown + " ";
    if (presetNameButton.getButtonText() != text)
    {
        presetNameButton.setButtonText (text);
        presetNameButton.repaint();
    }
}

void TonvikAudioProcessorEditor::ensureSlotBaseline (int slot)
{
    const auto s = (size_t) (slot > 0 ? 1 : 0);
    if (! slotHasBaseline[s].load())
    {
        {
            const juce::ScopedLock stateScope (processorRef.stateLock);
            if (! processorRef.slotHasBaseline[s].load())
                processorRef.captureBaseline ((int) s);
        }
        copySlotMirrorsFromProcessor ((int) s);
    }
    refreshPresetLabel();
}

void TonvikAudioProcessorEditor::stepPreset (int) {}
void TonvikAudioProcessorEditor::togglePresetCallout() {}
void TonvikAudioProcessorEditor::showStateContextMenuForSlot (int, juce::Component&) {}
