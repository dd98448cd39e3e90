// Clicks, parameter changes, change messages and timers of the main editor, and the
// states of the header and side-panel buttons.
#include "editor/TonvikAudioProcessorEditor.h"

#include "editor/ManualLinks.h"
#include "ui/DialogHost.h"

namespace
{
// The result is clamped to 0..2 because refreshClipButton uses it directly as an index into a
// table of three texts.
int currentChoiceIndex (juce::RangedAudioParameter& parameter)
{
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&parameter))
        return juce::jlimit (0, 2, choice->getIndex());
    // A parameter of another type reports a normalised 0..1 value, so it is mapped back to its own
    // range and rounded to the nearest step.
    return juce::jlimit (0, 2, juce::roundToInt (parameter.convertFrom0to1 (parameter.getValue())));
}

// The begin and end calls bracket the change, so the host sees a click as one complete edit when
// it records automation.
void setWithGesture (juce::RangedAudioParameter& parameter, float normalised)
{
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (normalised);
    parameter.endChangeGesture();
}

/** Advances a three-way choice OFF, SAFE, AGGRO, OFF within one gesture. */
void cycleClipMode (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterID)
{
    auto* parameter = tree.getParameter (parameterID);
    if (parameter == nullptr)
        return;
    // The modulo wraps the last mode to the first: 0 gives 1, 1 gives 2, and 2 gives 3 % 3 = 0.
    const auto next = (currentChoiceIndex (*parameter) + 1) % 3;
    setWithGesture (*parameter, parameter->convertTo0to1 ((float) next));
}
} // namespace

TonvikAudioProcessorEditor::ModeColours TonvikAudioProcessorEditor::getModeButtonColours (bool active)
{
    static const ModeColours activeColours { juce::Colour (0xffe6e7e8), juce::Colour (0xff000000),
                                             juce::Colour (0xffffffff) };
    static const ModeColours inactiveColours { juce::Colour (0xff2d2d2d), juce::Colour (0xffffffff),
                                               juce::Colour (0xff4c4c4c) };
    return active ? activeColours : inactiveColours;
}

// While this window is open, parameterChanged asks for no preset label refresh on account of
// tracked parameters.
bool TonvikAudioProcessorEditor::dirtyWindowOpen (juce::uint32 now)
{
    return tonvik::editor::stampStillAhead (dirtyIgnoreUntilMs, now);
}

void TonvikAudioProcessorEditor::raiseDirtyIgnoreWindow (juce::uint32 durationMs)
{
    const auto now = millisecondClock();
    tonvik::editor::raiseStamp (dirtyIgnoreUntilMs, now, now + durationMs);
}

// Flashes a click on a single overlay shared by the bar buttons. The overlay takes on the button's
// corner shape and moves into the button's parent, so that the button's bounds can be used
// unchanged. The preset name button and buttons of other types are left out.
void TonvikAudioProcessorEditor::flashButton (juce::Button& button, int pulses)
{
    auto* bar = dynamic_cast<BarButton*> (&button);
    if (bar == nullptr || bar == &presetNameButton)
        return;

    auto* target = button.getParentComponent() != nullptr ? button.getParentComponent()
                                                          : static_cast<juce::Component*> (this);
    buttonFlashOverlay.setFillColour (0xffffffff);
    const auto shape = buttonShapes[bar];
    buttonFlashOverlay.setCornerRadius (shape.radius);
    buttonFlashOverlay.setRoundedCorners (shape.topLeft, shape.topRight, shape.bottomLeft, shape.bottomRight);
    if (buttonFlashOverlay.getParentComponent() != target)
    {
        if (auto* parent = buttonFlashOverlay.getParentComponent())
            parent->removeChildComponent (&buttonFlashOverlay);
        target->addAndMakeVisible (buttonFlashOverlay);
    }
    buttonFlashOverlay.setBounds (button.getBounds());
    buttonFlashOverlay.flash (0.4f, 60, 260, pulses);
    // Adding the overlay to a parent puts it in front of its new siblings, so an open dialog has
    // to be raised again.
    focusTopModal();
}

// The ignore window opens before the processor changes slot, because the switch may report many
// parameter changes at once. The label is then refreshed once at the end, after the slot's
// baseline is in place.
void TonvikAudioProcessorEditor::switchToSlot (bool toA)
{
    raiseDirtyIgnoreWindow (60);
    if (toA)
        processorRef.selectSlotA();
    else
        processorRef.selectSlotB();
    slotAButton.setActive (toA);
    slotBButton.setActive (! toA);
    ensureSlotBaseline (toA ? 0 : 1);
    refreshPresetLabel();
}

void TonvikAudioProcessorEditor::buttonClicked (juce::Button* button)
{
    if (shuttingDown.load() || button == nullptr)
        return;

    flashButton (*button);

    if (button == &slotAButton || button == &slotBButton)
    {
        switchToSlot (button == &slotAButton);
    }
    else if (button == &prevPresetButton || button == &nextPresetButton)
    {
        stepPreset (button == &prevPresetButton ? -1 : 1);
    }
    else if (button == &presetNameButton)
    {
        togglePresetCallout();
    }
    else if (button == &manualButton || button == &websiteButton)
    {
        openManualOrWebsite (button == &websiteButton);
    }
    else if (button == &shortcutButton)
    {
        // Only bit 0 of the stored value says whether shortcuts are on, so the new state is the
        // inverse of that bit and not of the whole number.
        zlmUiShortcuts::setEnabled (processorRef, (processorRef.uiShortcutsEnabled.load() & 1) == 0);
        applyShortcutToggleLook();
    }
    else if (button == &clipButton)
    {
        cycleClipMode (processorRef.apvts, "clipMode");
        refreshClipButton();
    }
    else if (button == &monoStereoButton)
    {
        if (auto* parameter = processorRef.apvts.getParameter ("monoStereoMode"))
            setWithGesture (*parameter, parameter->getValue() > 0.5f ? 0.0f : 1.0f);
        refreshMonoStereoButton();
    }
}

// Parameter callbacks can arrive on a thread other than the message thread, the audio thread
// included. This method therefore touches no component: it sets atomic flags and requests an async
// update, and handleAsyncUpdate does the visible work.
void TonvikAudioProcessorEditor::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (parameterID == "bypassOn")
    {
        // The value is stored before its pending flag, so whoever takes the flag also finds the
        // value that belongs to it.
        bypassOnValue.store (newValue > 0.5f);
        bypassChangedPending.store (true);
        rtAsync.request();
        return;
    }
    if (parameterID == "clipMode")
    {
        clipChangedPending.store (true);
        rtAsync.request();
    }
    else if (parameterID == "monoStereoMode")
    {
        monoStereoChangedPending.store (true);
        rtAsync.request();
    }

    // Clip and mono/stereo changes reach this point too, since they can also alter the preset's
    // dirty state. Bypass has returned above and so requests no label refresh.
    if (dirtyWindowOpen (millisecondClock()))
        return;
    if (trackedParamIndex.find (parameterID) == trackedParamIndex.end())
        return;

    // The processor hears the change after this listener, so its dirty flag is read
    // again on the message thread once it has handled it.
    presetLabelRefreshPending.store (true);
    rtAsync.request();
}

void TonvikAudioProcessorEditor::showBypassVeil()
{
    // Visibility alone isn't enough here, as the overlay is still visible while it fades out. Only
    // a veil that is also held is left alone, which keeps repeated syncs from restarting the
    // fade-in.
    if (bypassOverlay.isVisible() && bypassVeilHeld)
        return;
    bypassVeilHeld = true;
    bypassOverlay.showAndHold (0.8f, 250);
}

void TonvikAudioProcessorEditor::hideBypassVeil (bool atOnce)
{
    // Cleared as soon as hiding begins, so a show request that arrives during the 250 ms fade-out
    // brings the veil back instead of being taken as already done.
    bypassVeilHeld = false;
    if (atOnce)
        bypassOverlay.setVisible (false);
    bypassOverlay.fadeOutAndHide (250);
}

// Each flag is taken with exchange, so several changes that arrive before this runs lead to one
// refresh, while a change that arrives during the refresh sets the flag again for the next run.
void TonvikAudioProcessorEditor::handleAsyncUpdate()
{
    if (shuttingDown.load())
        return;

    if (bypassChangedPending.exchange (false))
    {
        const auto on = bypassOnValue.load();
        // Compares with the state last handled: if bypass goes on and off again before this runs,
        // nothing is animated.
        if (on != bypassOverlayShown)
        {
            bypassOverlayShown = on;
            // With a dialog open the new state is recorded but no veil appears. When the dialog
            // closes, notifyModalClosed calls syncBypassOverlay, which shows it then.
            if (on && modalDepth <= 0)
                showBypassVeil();
            else if (! on)
                hideBypassVeil (false);
        }
        restoreZOrder();
    }

    if (clipChangedPending.exchange (false))
        refreshClipButton();
    if (monoStereoChangedPending.exchange (false))
        refreshMonoStereoButton();

    const auto labelPending = presetLabelRefreshPending.exchange (false);
    // The copy must stay on the left of the ||. On the right it would be skipped whenever a label
    // refresh is pending, and the editor's flags would go stale.
    if (copyDirtyFlagsFromProcessor() || labelPending)
        refreshPresetLabel();
}

bool TonvikAudioProcessorEditor::copyDirtyFlagsFromProcessor()
{
    auto changed = false;
    for (size_t slot = 0; slot < 2; ++slot)
    {
        const auto dirty = processorRef.slotDirty[slot].load();
        // The exchange comes first for the same reason: a change in slot 0 must not stop slot 1
        // from being copied.
        changed = slotDirty[slot].exchange (dirty) != dirty || changed;
    }
    return changed;
}

// Brings the button and the veil in line with the stored bypass value, whatever was shown before.
// The toggle is set without notification, so the sync doesn't come back as a click.
void TonvikAudioProcessorEditor::syncBypassOverlay()
{
    const auto on = bypassOnValue.load();
    bypassOverlayShown = on;
    bypassButton.setToggleState (on, juce::dontSendNotification);

    if (modalDepth > 0 || ! on)
        hideBypassVeil (false);
    else
        showBypassVeil();

    restoreZOrder();
}

void TonvikAudioProcessorEditor::showUserIrNotices()
{
    // The messages are taken and cleared under the library lock, but the dialog opens after its
    // release, so the lock isn't held while the interface is being built. Clearing them in the
    // same step means each notice is shown once.
    juce::String text;
    {
        const juce::ScopedLock libraryScope (processorRef.userCabs.lock);
        text = processorRef.userCabs.messages.joinIntoString ("\n\n");
        processorRef.userCabs.messages.clear();
    }
    if (text.isNotEmpty())
        ZlmDialog::Factory::showConfirm (this, "User IRs", text, "OK", {}, [] (int) {});
}

void TonvikAudioProcessorEditor::syncSlotsFromProcessor()
{
    // After a host restore the slots, names and flags may all have changed.
    std::array<juce::String, 2> paths;
    for (size_t slot = 0; slot < 2; ++slot)
    {
        // The state lock is taken before the path lock. Code that needs both has to keep this
        // order, or two threads could each wait for the other.
        const juce::ScopedLock stateScope (processorRef.stateLock);
        const juce::ScopedLock pathScope (processorRef.presetPathLock);
        paths[slot] = processorRef.presetPath[slot].trim();
    }
    for (size_t slot = 0; slot < 2; ++slot)
    {
        // An empty path from the processor leaves the editor's last known path in place.
        if (paths[slot].isNotEmpty())
            slotPresetPath[slot] = paths[slot];
        copySlotMirrorsFromProcessor ((int) slot);
    }

    const auto aActive = processorRef.isStateA.load();
    slotAButton.setActive (aActive);
    slotBButton.setActive (! aActive);
    applyShortcutToggleLook();
    refreshPresetLabel();
}

// Serves two broadcasters: the animator, when a fade progresses or ends, and the processor, when
// its state has changed as a whole. The user IR notices are checked for either of them.
void TonvikAudioProcessorEditor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // With a dialog open the notices stay queued. notifyModalClosed calls this method again later,
    // which shows them once no dialog remains.
    if (! shuttingDown.load() && modalDepth < 1)
        showUserIrNotices();

    if (shuttingDown.load())
        return;

    if (source == &animator)
    {
        // The click-away layer stays up until the panel's fade has ended, and is removed only if
        // the panel wasn't reopened meanwhile.
        if (! logoPanel.isVisible() && ! animator.isAnimating (&logoPanel))
            panelClickAway.setVisible (false);
        return;
    }

    if (source == &processorRef)
    {
        syncBypassOverlay();
        refreshClipButton();
        refreshMonoStereoButton();
        syncSlotsFromProcessor();
        refreshCabMenuRows();
        repaint();
    }
}

void TonvikAudioProcessorEditor::refreshMonoStereoButton()
{
    const auto* sumValue = processorRef.apvts.getRawParameterValue ("monoStereoMode");
    const auto sum = sumValue != nullptr && sumValue->load() > 0.5f;
    // With fewer than two input channels there is nothing to sum, so the button reads MONO and is
    // disabled, whatever the parameter holds.
    const auto mono = processorRef.getTotalNumInputChannels() < 2;

    monoStereoButton.setEnabled (! mono);
    monoStereoButton.setAlpha (1.0f);

    const juce::String text (mono ? "MONO" : (sum ? "SUM" : "DUAL"));
    if (monoStereoButton.getButtonText() != text)
        monoStereoButton.setButtonText (text);

    const auto colours = mono ? ModeColours { juce::Colour (0x8c2d2d2d), juce::Colour (0xff8e8e8e),
                                              juce::Colour (0x8c2d2d2d) }
                              : getModeButtonColours (sum);
    monoStereoButton.setCustomColours (colours.background, colours.text);
    // The colour is stored as a 64-bit integer because an opaque ARGB value doesn't fit a signed
    // 32-bit one: 0xff4c4c4c is 4283190348, above the limit of 2147483647.
    monoStereoButton.getProperties().set ("hoverARGB", (juce::int64) colours.hover.getARGB());
    monoStereoButton.repaint();
}

void TonvikAudioProcessorEditor::refreshClipButton()
{
    auto index = 0;
    if (auto* parameter = processorRef.apvts.getParameter ("clipMode"))
        index = currentChoiceIndex (*parameter);

    clipButton.getProperties().set ("modeIndex", index);
    static const char* const texts[] { "OFF", "SAFE", "AGGRO" };
    const juce::String text (texts[index]);
    if (clipButton.getButtonText() != text)
        clipButton.setButtonText (text);

    // SAFE and AGGRO share the active colours, so only the text tells them apart.
    const auto colours = getModeButtonColours (index == 1 || index == 2);
    clipButton.setCustomColours (colours.background, colours.text);
    clipButton.getProperties().set ("hoverARGB", (juce::int64) colours.hover.getARGB());
    clipButton.getProperties().remove ("hoverTextARGB");
    clipButton.repaint();
}

void TonvikAudioProcessorEditor::applyShortcutToggleLook()
{
    const auto on = (processorRef.uiShortcutsEnabled.load() & 1) != 0;
    shortcutButton.setToggleState (on, juce::dontSendNotification);
    shortcutButton.setCustomColours (juce::Colour (on ? 0xffd368ac : 0xff2d2d2d), juce::Colour (0xffffffff));
    shortcutButton.getProperties().set ("hoverARGB", (juce::int64) (on ? 0xffdc91c2 : 0xff4c4c4c));
    shortcutButton.repaint();
}

// Closing fades the panel out and opening shows it at once. The click-away layer follows the
// panel, except that during a fade its removal is left to changeListenerCallback.
void TonvikAudioProcessorEditor::toggleLogoPanel()
{
    if (logoPanel.isVisible())
    {
        if (logoPanel.isShowing())
            animator.fadeOut (&logoPanel, 250);
        logoPanel.setVisible (false);
        // If no fade is running, no animator message will follow to remove the click-away layer,
        // so it is removed here.
        if (! animator.isAnimating (&logoPanel))
            panelClickAway.setVisible (false);
    }
    else
    {
        panelClickAway.setVisible (true);
        // A fade still running from the last close would go on over the reopened panel, and a
        // finished one can leave the panel's alpha at zero. Both are reset before the panel is
        // shown.
        animator.cancelAnimation (&logoPanel, false);
        logoPanel.setAlpha (1.0f);
        logoPanel.toFront (false);
        logoPanel.setVisible (true);
    }
    restoreZOrder();
}

void TonvikAudioProcessorEditor::openManualOrWebsite (bool website)
{
    const auto manual = tonvik::editor::manualFileLocation();
    const auto target = website ? tonvik::editor::websiteTarget (tonvik::editor::builtInWebsiteAddress(), manual)
                                : juce::URL (manual);

    // The test is on the target and not on the button, so a website target that turns out to be a
    // local file also gets the manual written first.
    if (target.isLocalFile() && ! tonvik::editor::writeManual (manual))
    {
        showPresetMessage ("Manual", "The manual could not be written to " + manual.getFullPathName() + ".");
        return;
    }

    // The opener may report back after the editor has been closed, so the callback holds a safe
    // pointer and copies of what it needs for the message.
    const SafePointer<TonvikAudioProcessorEditor> safeThis (this);
    // A file is named by its path, as a user reads it, not by its escaped address.
    const auto shown = target.isLocalFile() ? target.getLocalFile().getFullPathName() : target.toString (false);
    auto reportFailure = [safeThis, website, shown] (bool opened)
    {
        if (! opened && safeThis != nullptr && ! safeThis->shuttingDown.load())
            safeThis->showPresetMessage (website ? "Website" : "Manual",
                                         "No web browser could be started to open " + shown + ".");
    };
    // Without an opener the failure is reported directly, so the click still gets an answer.
    if (openLink)
        openLink (target, std::move (reportFailure));
    else
        reportFailure (false);
}
