// The A/B state menu and the slot flashes.
#include "editor/TonvikAudioProcessorEditor.h"

#include "presetui/SlotActions.h"
#include "presetui/StateClipboard.h"
#include "ui/StateMenu.h"

// Builds the menu for one slot, where anything above 0 means B. Other menus are closed first, and
// the row actions reach the editor through a safe pointer because the menu may outlive it.
void TonvikAudioProcessorEditor::showStateContextMenuForSlot (int slot, juce::Component& anchor)
{
    if (shuttingDown.load())
        return;

    const auto s = slot > 0 ? 1 : 0;
    if (auto* box = stateMenuCallout.get(); box != nullptr && box->isShowing())
        dismissStateContextMenu();
    if (presetCallout != nullptr)
    {
        dismissPresetCallout();
        // Cleared by hand because a dismissed box may be deleted only later, and until then checks
        // of presetCallout would take the menu for open.
        presetCallout = nullptr;
    }
    prepareForCallout();

    // Read once, so the paste row keeps this state for as long as the menu is open.
    const auto canPaste = tonvik::presetui::clipboardCanPaste (processorRef);

    auto menu = std::make_unique<ZlmDialog::ZlmStateMenu> (s == 0 ? "Copy A to B" : "Copy B to A", "Copy state",
                                                           "Paste state", "Reset to default");
    juce::Component::SafePointer<TonvikAudioProcessorEditor> safeThis (this);
    menu->onDismiss = [safeThis] { if (safeThis != nullptr) safeThis->dismissStateContextMenu(); };
    menu->setOpaque (false);

    auto& rows = menu->buttons;
    menu->setupButton (rows[0], [safeThis, s] { if (safeThis != nullptr) safeThis->copySlotToOtherSlot (s); },
                       true, true, false, false);
    // Copying leaves the slot as it was, so a flash is enough. Paste and reset change the slot in
    // the processor, so they also sync the editor's copies before flashing. A failed action shows
    // nothing.
    menu->setupButton (rows[1], [safeThis, s]
    {
        if (safeThis != nullptr && tonvik::presetui::copySlotToClipboard (safeThis->processorRef, s))
            safeThis->flashSlotButton (s);
    }, false, false, false, false);
    menu->setupButton (rows[2], [safeThis, s]
    {
        if (safeThis != nullptr && tonvik::presetui::pasteClipboardIntoSlot (safeThis->processorRef, s))
        {
            safeThis->syncSlotInfoFromProcessor (s);
            safeThis->flashSlotButton (s);
        }
    }, false, false, false, false);
    menu->setupButton (rows[3], [safeThis, s]
    {
        if (safeThis != nullptr && tonvik::presetui::resetSlotToDefaults (safeThis->processorRef, s))
        {
            safeThis->syncSlotInfoFromProcessor (s);
            safeThis->flashSlotButton (s);
        }
    }, false, false, true, true);
    rows[2].setEnabled (canPaste);
    menu->setSize (160, 128);

    // The anchor's area in editor coordinates, raised by 12 pixels: a button at y 40 gives a
    // target at y 28.
    const auto target = getLocalArea (&anchor, anchor.getLocalBounds()).translated (0, -12);
    auto& box = juce::CallOutBox::launchAsynchronously (std::move (menu), target, this);
    if (calloutLookAndFeel != nullptr)
        box.setLookAndFeel (calloutLookAndFeel.get());
    box.setArrowSize (0.0f);
    box.addComponentListener (this);

    box.setAlpha (0.0f);
    juce::Desktop::getInstance().getAnimator().animateComponent (&box, box.getBounds(), 1.0f, 250, false, 1.0, 1.0);

    stateMenuCallout = &box;
    restoreZOrder();
}

// The destination is 1 - source, so 0 copies to 1 and 1 to 0. Sync and flash go to the
// destination, the slot that changed.
void TonvikAudioProcessorEditor::copySlotToOtherSlot (int from)
{
    const auto source = from > 0 ? 1 : 0;
    if (processorRef.copySlot (source, 1 - source))
    {
        syncSlotInfoFromProcessor (1 - source);
        flashSlotButton (1 - source);
    }
}

// Takes name, flags and baseline from a single SlotInfo, so they belong together. The label always
// shows the active slot, so syncing the other one doesn't put its name there.
void TonvikAudioProcessorEditor::syncSlotInfoFromProcessor (int slot)
{
    const auto s = (size_t) (slot > 0 ? 1 : 0);
    const auto info = tonvik::presetui::readSlotInfo (processorRef, (int) s);
    slotPresetPath[s] = info.presetPath;
    copySlotInfo ((int) s, info);
    refreshPresetLabel();
}

void TonvikAudioProcessorEditor::flashSlotButton (int slot)
{
    flashButton (slot > 0 ? slotBButton : slotAButton, 2);
}
