// Saving the live state as a user preset, and deleting the active user preset.
#include "editor/TonvikAudioProcessorEditor.h"

#include "presetui/PresetList.h"
#include "presetui/PresetSaving.h"
#include "presetui/SlotActions.h"
#include "ui/DialogHost.h"
#include "ui/PresetNameDialog.h"

#include <algorithm>

void TonvikAudioProcessorEditor::showPresetMessage (const juce::String& title, const juce::String& message)
{
    ZlmDialog::Factory::showConfirm (this, title, message, "OK", {}, [] (int) {});
}

// Offers a name based on the active slot's preset: its leaf name, or the whole path if it can't be
// split. With no preset or the factory default loaded, the suggestion stays "My Preset".
void TonvikAudioProcessorEditor::doSavePreset()
{
    dismissStateContextMenu();
    requestPresetList();

    juce::String initial ("My Preset");
    const auto current = slotPresetPath[activeSlot()].trim();
    if (current.isNotEmpty() && ! current.equalsIgnoreCase ("Factory/Default"))
    {
        juce::String folder, leaf;
        initial = tonvik::presetui::splitPresetPath (current, folder, leaf) ? leaf : current;
    }

    juce::Component::SafePointer<TonvikAudioProcessorEditor> safeThis (this);
    ZlmDialog::showPresetNameDialog (this, "Save Preset", "Enter a name for the new preset", initial,
                                     [safeThis] (int result, const juce::String& text)
                                     {
                                         if (safeThis != nullptr)
                                             safeThis->handlePresetNameResult (result, text);
                                     });
}

// Only a result of 1 goes on to save. The cleaned name, not the typed one, is used for the check,
// the question and the file, so all three agree.
void TonvikAudioProcessorEditor::handlePresetNameResult (int result, const juce::String& text)
{
    using namespace tonvik::presetui;
    if (result != 1 || presetManager == nullptr)
    {
        repaint();
        return;
    }

    // Every refusal comes before the overwrite question, which names the file really written.
    const auto clean = sanitisePresetName (text);
    juce::File target;
    // The check also fills in target, which the overwrite question below depends on.
    if (const auto checked = checkSaveTarget (*presetManager, clean, target); checked != SaveResult::saved)
    {
        const auto failure = saveFailureText (checked);
        showPresetMessage (failure.title, failure.message);
        repaint();
        return;
    }

    // The save now waits for the answer, so this call returns without writing. The callback
    // carries the cleaned name by value and looks for the editor again, as it may have been closed
    // in the meantime.
    if (target.existsAsFile())
    {
        juce::Component::SafePointer<TonvikAudioProcessorEditor> safeThis (this);
        ZlmDialog::Factory::showConfirm (this, "Overwrite Preset", "\"" + clean + "\" already exists. Overwrite it?",
                                         "OVERWRITE", "CANCEL", [safeThis, clean] (int answer)
                                         {
                                             if (safeThis == nullptr)
                                                 return;
                                             if (answer == 1)
                                                 safeThis->savePresetWithName (clean);
                                             safeThis->repaint();
                                         });
        return;
    }

    savePresetWithName (clean);
    repaint();
}

// Writes the preset, lists it and then loads it, so the active slot ends up on the file just
// saved. The state lock is held throughout, which keeps other holders of that lock from changing
// the state between the write and the load.
void TonvikAudioProcessorEditor::savePresetWithName (const juce::String& name)
{
    using namespace tonvik::presetui;
    const juce::ScopedLock sl (processorRef.stateLock);
    if (presetManager == nullptr)
        return;

    const auto result = writeUserPreset (*presetManager, name);
    if (result == SaveResult::saved)
    {
        const auto saved = "User/" + sanitisePresetName (name);
        // Overwriting an existing preset finds its row already there, and a second insert would
        // list it twice.
        const auto listed = std::any_of (presetRows.begin(), presetRows.end(),
                                         [&saved] (const PresetRow& row) { return row.path == saved; });
        if (! listed)
        {
            // The binary search relies on presetRows being sorted by presetNameLess. Inserting at
            // the place it returns keeps that order, so the list needs no new sort.
            const auto at = std::lower_bound (presetRows.begin(), presetRows.end(), saved,
                                              [] (const PresetRow& row, const juce::String& n) { return presetNameLess (row.path, n); });
            presetRows.insert (at, { saved, saved });
        }
        rebuildPresetList();
        // Loading comes after the row is inserted and the list rebuilt, so the new preset can
        // already be found in it.
        loadPresetByName ("User/" + sanitisePresetName (name));
        return;
    }

    const auto failure = saveFailureText (result);
    showPresetMessage (failure.title, failure.message);
}

void TonvikAudioProcessorEditor::confirmAndDeleteCurrent()
{
    dismissStateContextMenu();
    requestPresetList();

    const auto name = slotPresetPath[activeSlot()];
    if (name.isEmpty())
    {
        showPresetMessage ("Delete Preset", "No preset selected. Select a preset to delete.");
        return;
    }
    // Read-only presets are refused before the question is asked, so the user never confirms a
    // deletion that can't happen.
    if (tonvik::presetui::isReadOnlyPresetPath (name))
    {
        showPresetMessage ("Delete Preset", "Factory presets cannot be deleted.");
        return;
    }

    juce::String folder, leaf;
    // A path that can't be split is shown whole in the question.
    if (! tonvik::presetui::splitPresetPath (name, folder, leaf))
        leaf = name;

    // The answer deletes the preset named here, whatever the slots hold by then.
    juce::Component::SafePointer<TonvikAudioProcessorEditor> safeThis (this);
    ZlmDialog::Factory::showConfirm (this, "Delete Preset",
                                     "Are you sure you want to permanently delete\n\"" + leaf + "\"?", "Delete", "Cancel",
                                     [safeThis, name] (int answer)
                                     {
                                         if (safeThis != nullptr)
                                             safeThis->deleteNamedPreset (answer, name);
                                     });
}

void TonvikAudioProcessorEditor::deleteNamedPreset (int answer, const juce::String& name)
{
    if (answer != 1)
    {
        repaint();
        return;
    }

    // A default-constructed File stands for "nothing to delete": it is used when there is no
    // preset manager, and the test below treats it like a failed deletion.
    const auto file = presetManager != nullptr ? tonvik::presetui::deletableUserPresetFile (*presetManager, name)
                                               : juce::File();
    if (file == juce::File() || ! file.deleteFile())
    {
        showPresetMessage ("Delete Preset", "We couldn't delete this preset. Please try again.");
        return;
    }

    // The row goes only after the file has really been deleted, so a failed attempt leaves the
    // list as it was.
    presetRows.erase (std::remove_if (presetRows.begin(), presetRows.end(),
                                      [&name] (const PresetRow& row) { return row.path == name; }),
                      presetRows.end());
    rebuildPresetList();
    const auto s = (int) activeSlot();
    // The path is read afresh from the processor, because the active slot may have changed while
    // the question was open. If it still holds the deleted preset, the factory default is loaded
    // in its place; otherwise the sound is left alone and only the editor's copy of the slot is
    // updated.
    if (tonvik::presetui::readSlotInfo (processorRef, s).presetPath.trim() == name.trim())
        loadPresetByName ("Factory/Default");
    else
        syncSlotInfoFromProcessor (s);
    repaint();
}
