// Closing the main editor: first nothing can reach it any more, then what it opened
// closes, then it unhooks itself, and only then do its members go.
#include "editor/TonvikAudioProcessorEditor.h"

// Cancels without moving components to their end positions. Children are copied as safe pointers
// before the recursion, since the live child list can shrink during it.
void TonvikAudioProcessorEditor::cancelAnimationsRecursively (juce::ComponentAnimator& anim,
                                                             juce::Component& component)
{
    anim.cancelAnimation (&component, false);

    // Cancelling an animation deletes its proxy, which may be one of these children.
    juce::Array<juce::Component::SafePointer<juce::Component>> children;
    for (auto* child : component.getChildren())
        children.add (child);
    for (auto& child : children)
        if (auto* c = child.getComponent())
            cancelAnimationsRecursively (anim, *c);
}

TonvikAudioProcessorEditor::~TonvikAudioProcessorEditor()
{
    JUCE_ASSERT_MESSAGE_THREAD
    zlmUiShortcuts::removeSubscription (&shortcutSubscription);
    shortcutSubscription.target = nullptr;
    shortcutSubscription.onChange = nullptr;

    userIrChooser.reset();

    rtAsync.stop();

    // From here on the callout openers and the user IR callback return early, so nothing new opens
    // during the teardown.
    shuttingDown.store (true);

    // The editor deletes the dialog hosts itself; entries already gone read as null. The
    // look-and-feel is detached before each delete.
    for (auto& entry : modalStack)
    {
        if (auto* host = entry.get())
        {
            host->setLookAndFeel (nullptr);
            removeChildComponent (host);
            delete host;
        }
    }
    modalStack.clear();
    topModal = nullptr;
    modalDepth = 0;

    dismissStateContextMenu();
    dismissCabMenu();

    // Stops listening first, because cancelling with true moves components to their final
    // positions and may notify listeners.
    animator.removeChangeListener (this);
    animator.cancelAllAnimations (true);

    // The desktop's animator is shared with other windows, so only this editor's tree is
    // cancelled. That includes the fades of open callouts.
    cancelAnimationsRecursively (juce::Desktop::getInstance().getAnimator(), *this);

    // Drops an update already posted, which would otherwise call into a deleted editor.
    cancelPendingUpdate();

    logoPanelToggle.onClick = nullptr;
    if (cabView != nullptr)
    {
        cabView->setCabMenuCallback ({});
        cabView->onRandomised = nullptr;
        cabView->onAlign = nullptr;
    }

    slotAButton.onPopupClick = nullptr;
    slotBButton.onPopupClick = nullptr;
    settingsToggleButton.onClick = nullptr;

    for (auto* button : { &presetNameButton, &prevPresetButton, &nextPresetButton, &slotAButton, &slotBButton,
                          &settingsToggleButton, &bypassButton, &manualButton, &websiteButton, &shortcutButton,
                          &clipButton, &monoStereoButton })
        button->removeListener (this);

    // Attachments are tied to both a control and a parameter, so they go while both still exist.
    outputAttachment.reset();
    pushAttachment.reset();
    sizeAttachment.reset();
    bypassAttachment.reset();

    cabView.reset();

    processorRef.removeChangeListener (this);

    for (const auto& id : trackedParamIds)
        processorRef.apvts.removeParameterListener (id, this);
    processorRef.apvts.removeParameterListener ("bypassOn", this);

    // The bridge holds a plain reference to a key listener, so it goes before keyListener does.
    windowShortcuts.reset();
    if (keyListener != nullptr)
    {
        removeKeyListener (keyListener.get());
        keyListener.reset();
    }

    if (auto* box = presetCallout.get())
    {
        // Detached before the dismissal, so that closing the box doesn't call back into this
        // half-closed editor.
        box->removeComponentListener (this);
        box->setLookAndFeel (nullptr);
        dismissPresetCallout();
    }
    stateMenuCallout = nullptr;

    // Any callout the framework still holds must not keep our look-and-feel.
    for (auto* child : getChildren())
        if (auto* box = dynamic_cast<juce::CallOutBox*> (child))
        {
            box->removeComponentListener (this);
            box->setLookAndFeel (nullptr);
        }

    // Safe pointers don't cover look-and-feels: components hold them as plain pointers, so each is
    // detached before its object is destroyed.
    calloutLookAndFeel.reset();
    logoPanelToggle.setLookAndFeel (nullptr);
    logoToggleLookAndFeel.reset();
    setLookAndFeel (nullptr);
}
