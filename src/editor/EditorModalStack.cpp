// The stack of open dialogs, the callouts and the order of the editor's overlays.
#include "editor/TonvikAudioProcessorEditor.h"

namespace
{
// Removes the closing dialog, wherever it is in the stack, together with entries whose component
// has already been deleted. With a null closing argument only the dead entries go.
void compactStack (std::vector<juce::WeakReference<juce::Component>>& stack, juce::Component* closing)
{
    stack.erase (std::remove_if (stack.begin(), stack.end(),
                                 [closing] (const juce::WeakReference<juce::Component>& entry)
                                 { return entry.get() == nullptr || entry.get() == closing; }),
                 stack.end());
}

juce::CallOutBox* asCallOutBox (const juce::WeakReference<juce::Component>& ref)
{
    return dynamic_cast<juce::CallOutBox*> (ref.get());
}
} // namespace

// Raises the top dialog and, if allowed, gives it the keyboard. Code that reorders or adds
// components calls this last, as a dialog would otherwise end up beneath them.
void TonvikAudioProcessorEditor::focusTopModal()
{
    auto* top = topModal.get();
    if (modalDepth <= 0 || top == nullptr)
        return;

    top->toFront (false);

    // Focus moves only inside a window that already has it, and only when it is not
    // already in the dialog (its text field keeps the caret).
    auto* peer = getPeer();
    if (peer == nullptr || ! peer->isFocused() || top->hasKeyboardFocus (true))
        return;
    top->grabKeyboardFocus();
}

void TonvikAudioProcessorEditor::keepFocusInDialogs()
{
    // While a dialog is open the editor takes no focus itself: when the window's focus-in
    // arrives after a dialog took the focus, the focus then stays in the dialog.
    setWantsKeyboardFocus (modalDepth <= 0);
}

// The stack, the top pointer and the depth are updated before anything else, because focusTopModal
// and syncBypassOverlay decide by them. With the depth above zero, the sync hides the bypass veil
// behind the dialog.
void TonvikAudioProcessorEditor::notifyModalOpened (juce::Component* host)
{
    JUCE_ASSERT_MESSAGE_THREAD
    compactStack (modalStack, nullptr);
    modalStack.emplace_back (host);
    topModal = host;
    modalDepth = (int) modalStack.size();
    keepFocusInDialogs();

    if (auto* top = topModal.get())
    {
        top->setBounds (getLocalBounds());
        focusTopModal();
    }
    syncBypassOverlay();
}

// Dialogs needn't close in the order they opened: with A and B open, closing A leaves B on top and
// a depth of 1, while closing B hands the top back to A.
void TonvikAudioProcessorEditor::notifyModalClosed (juce::Component* host)
{
    JUCE_ASSERT_MESSAGE_THREAD
    compactStack (modalStack, host);
    topModal = modalStack.empty() ? nullptr : modalStack.back().get();
    modalDepth = (int) modalStack.size();
    keepFocusInDialogs();

    if (auto* top = topModal.get())
    {
        top->setBounds (getLocalBounds());
        focusTopModal();
    }

    const juce::Component::SafePointer<TonvikAudioProcessorEditor> safeThis (this);
    // The full refresh is posted, not called, so it runs after the closing dialog's own call has
    // returned. It also brings up user IR notices that were held back while the dialog was open.
    juce::MessageManager::callAsync ([safeThis]
                                     {
                                         if (safeThis != nullptr && ! safeThis->shuttingDown.load())
                                             safeThis->changeListenerCallback (&safeThis->processorRef);
                                     });
    syncBypassOverlay();
}

juce::Array<BarButton*> TonvikAudioProcessorEditor::presetHeaderButtons()
{
    return { &prevPresetButton, &presetNameButton, &nextPresetButton };
}

void TonvikAudioProcessorEditor::dismissPresetCallout()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (auto* box = asCallOutBox (presetCallout))
    {
        // The box is closed asynchronously and may outlive this call. The animation, the listener
        // and the look-and-feel are therefore detached first, so that it neither calls back into
        // the editor nor uses a look that is gone.
        juce::Desktop::getInstance().getAnimator().cancelAnimation (box, true);
        box->removeComponentListener (this);
        box->setLookAndFeel (nullptr);
        box->dismiss();
    }
    presetCallout = nullptr;

    for (auto* button : presetHeaderButtons())
        button->getProperties().set ("menuHoverLock", false);

    // During shutdown the buttons are only repainted, as starting a hover fade would be pointless
    // in an editor that is going away.
    if (shuttingDown.load())
        for (auto* button : presetHeaderButtons())
            button->repaint();
    else
        resetHeaderButtonHover();
}

// Unlike the other two callouts, this one fades out over 250 ms and is dismissed after that. The
// editor lets go of it at once, so a new menu can open while the old one is still fading.
void TonvikAudioProcessorEditor::dismissStateContextMenu()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (auto* box = asCallOutBox (stateMenuCallout))
    {
        auto& desktopAnimator = juce::Desktop::getInstance().getAnimator();
        desktopAnimator.cancelAnimation (box, false);
        box->removeComponentListener (this);
        // The menu must not take another click while it is on its way out.
        box->setInterceptsMouseClicks (false, false);

        // At shutdown there is no time for the delayed dismissal, and the look-and-feel may be
        // destroyed before it would run, so the box is detached and dismissed now.
        if (shuttingDown.load())
        {
            box->setLookAndFeel (nullptr);
            box->dismiss();
            stateMenuCallout = nullptr;
            return;
        }

        if (box->isShowing())
            desktopAnimator.fadeOut (box, 250);
        box->setVisible (false);

        const juce::WeakReference<juce::Component> weakBox (box);
        juce::Timer::callAfterDelay (250, [weakBox]
                                     {
                                         // The box may have been deleted during the delay, in
                                         // which case the weak reference gives null and nothing is
                                         // done.
                                         if (auto* late = dynamic_cast<juce::CallOutBox*> (weakBox.get()))
                                         {
                                             late->setLookAndFeel (nullptr);
                                             late->dismiss();
                                         }
                                     });
    }
    stateMenuCallout = nullptr;
}

void TonvikAudioProcessorEditor::dismissCabMenu()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (auto* box = asCallOutBox (cabMenuCallout))
    {
        juce::Desktop::getInstance().getAnimator().cancelAnimation (box, true);
        box->removeComponentListener (this);
        box->setLookAndFeel (nullptr);
        box->dismiss();
    }
    cabMenuCallout = nullptr;
    cabMenuCalloutPtr = nullptr;
    // Runs even when no box was found, so the selector can't stay in its open state.
    releaseCabMenuSelector();
}

void TonvikAudioProcessorEditor::prepareForCallout()
{
    // The click-away overlay of the logo panel would lie over the callout.
    if (logoPanel.isVisible())
        toggleLogoPanel();
    panelClickAway.setVisible (false);
}

void TonvikAudioProcessorEditor::componentVisibilityChanged (juce::Component& component)
{
    if (shuttingDown.load())
        return;
    if (dynamic_cast<juce::CallOutBox*> (&component) == nullptr)
        return;

    const juce::Component::SafePointer<TonvikAudioProcessorEditor> safeThis (this);
    // The check is put off by a millisecond so that it runs after the visibility change is
    // complete, when isShowing gives the settled answer.
    juce::Timer::callAfterDelay (1, [safeThis]
                                 {
                                     if (safeThis != nullptr && ! safeThis->shuttingDown.load())
                                         safeThis->clearHeaderMenuHoverLock();
                                 });
}

// This is called from the Component destructor, when the CallOutBox part is already gone and a
// dynamic_cast to it would fail. The boxes are therefore matched by address alone.
void TonvikAudioProcessorEditor::componentBeingDeleted (juce::Component& component)
{
    if (shuttingDown.load())
        return;

    if (presetCallout.get() == &component)
        presetCallout = nullptr;
    if (stateMenuCallout.get() == &component)
        stateMenuCallout = nullptr;
    if (&component == cabMenuCalloutPtr)
    {
        cabMenuCalloutPtr = nullptr;
        cabMenuCallout = nullptr;
        releaseCabMenuSelector();
    }
    clearHeaderMenuHoverLock();
}

void TonvikAudioProcessorEditor::clearHeaderMenuHoverLock()
{
    // While the preset callout is on screen its three header buttons keep their locked hover look.
    if (auto* box = asCallOutBox (presetCallout); box != nullptr && box->isShowing())
        return;
    for (auto* button : presetHeaderButtons())
        button->getProperties().set ("menuHoverLock", false);
    resetHeaderButtonHover();
}

// A button under the mouse keeps its hover, since no new mouse-enter would come to restore it.
void TonvikAudioProcessorEditor::resetHeaderButtonHover()
{
    const auto mouse = juce::Desktop::getMousePosition();
    for (auto* button : presetHeaderButtons())
        if (! button->getScreenBounds().contains (mouse))
            button->fadeHoverTo (0.0f);
}

// Rebuilds the stacking from back to front, each toFront call covering the ones before: bypass
// veil, logo hitbox, settings panel, callouts, click-away layer, logo panel and finally the top
// dialog. Changing the order of the calls changes what lies on top.
void TonvikAudioProcessorEditor::restoreZOrder()
{
    if (modalDepth > 0)
    {
        hideBypassVeil (true);
    }
    if (bypassOverlay.isVisible())
        bypassOverlay.toFront (false);

    logoPanelToggle.toFront (false);

    if (settingsPanel.isVisible())
        settingsPanel.toFront (false);

    auto calloutShowing = false;
    for (auto* callout : { &presetCallout, &stateMenuCallout, &cabMenuCallout })
        if (auto* box = asCallOutBox (*callout); box != nullptr && box->isShowing())
        {
            box->toFront (false);
            calloutShowing = true;
        }

    // If the logo panel is open, this closes it through toggleLogoPanel, which calls restoreZOrder
    // again. The nested call finds the panel hidden, so the recursion ends there.
    if (calloutShowing)
        prepareForCallout();

    if (panelClickAway.isVisible())
        panelClickAway.toFront (false);

    if (logoPanel.isVisible())
    {
        logoPanel.toFront (false);
        // The click-away layer belongs directly beneath the panel; above it, it would swallow the
        // clicks meant for the panel's buttons.
        if (panelClickAway.isVisible())
            panelClickAway.toBehind (&logoPanel);
    }

    focusTopModal();
}
