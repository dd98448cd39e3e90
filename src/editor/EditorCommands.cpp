// Editor commands, reached from the keyboard shortcuts.
#include "editor/TonvikAudioProcessorEditor.h"

#include "editor/EditorShortcuts.h"

// The listener must exist before the bridge, which keeps working with it. Shortcuts are told of a
// modal state through modalDepth, read at the time of the key press.
void TonvikAudioProcessorEditor::installShortcutKeys()
{
    keyListener = std::make_unique<tonvik::editor::ShortcutKeyListener> (*this, processorRef.uiShortcutsEnabled,
                                                                        [this] { return modalDepth > 0; });
    addKeyListener (keyListener.get());
    windowShortcuts = std::make_unique<tonvik::editor::WindowShortcutBridge> (*this, *keyListener);
    windowShortcuts->update();
}

// A new parent can mean a new window, so the bridge is brought up to date. It is null until
// installShortcutKeys has run.
void TonvikAudioProcessorEditor::parentHierarchyChanged()
{
    if (windowShortcuts != nullptr)
        windowShortcuts->update();
}

// Runs a command by the same paths as the mouse. Command messages are delivered later than they
// are posted, so one can still arrive during shutdown and is dropped.
void TonvikAudioProcessorEditor::handleCommandMessage (int commandId)
{
    namespace commands = tonvik::editor::commands;
    if (shuttingDown.load())
        return;

    switch (commandId)
    {
        case commands::toggleSettings:
            // The button's own click handling opens or closes the panel and flashes it.
            settingsToggleButton.setToggleState (! settingsToggleButton.getToggleState(), juce::sendNotificationSync);
            restoreZOrder();
            break;

        case commands::switchSlot:
            // The argument asks for slot A: with A active it is false and B is chosen.
            switchToSlot (! processorRef.isStateA.load());
            break;

        case commands::toggleEqBypass:
            if (auto* eqBypass = processorRef.apvts.getParameter ("cabEqBypass"))
            {
                // The gesture lets the host record the change as one automation edit. The value is
                // normalised, so below 0.5 counts as off and becomes 1.
                eqBypass->beginChangeGesture();
                eqBypass->setValueNotifyingHost (eqBypass->getValue() < 0.5f ? 1.0f : 0.0f);
                eqBypass->endChangeGesture();
            }
            break;

        case commands::copySlot:
            // Names the active slot, 0 for A and 1 for B, as the source of the copy.
            copySlotToOtherSlot (processorRef.isStateA.load() ? 0 : 1);
            break;

        case commands::togglePresetMenu:
            togglePresetCallout();
            break;

        case commands::nextPreset:
            buttonClicked (&nextPresetButton);
            break;

        case commands::previousPreset:
            buttonClicked (&prevPresetButton);
            break;

        default:
            break;
    }
}
