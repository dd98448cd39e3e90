// Construction of the main editor: children, looks, bindings, listeners and timers.
#include "editor/TonvikAudioProcessorEditor.h"

#include "resources/EmbeddedResources.h"
#include "ui/EmbeddedFonts.h"

namespace
{
void tagForAutomation (juce::Component& control, juce::AudioProcessor& processor,
                       juce::AudioProcessorValueTreeState& tree, const juce::String& parameterID)
{
    zlmAaxAutomation::tagControl (control, processor, tree.getParameter (parameterID));
}

// Decodes an image from the embedded resources. A missing or empty resource gives a null image
// rather than an error.
juce::Image loadEmbeddedImage (const char* name)
{
    int size = 0;
    if (const auto* data = findEmbeddedResource (name, size); data != nullptr && size > 0)
        return juce::ImageFileFormat::loadFrom (data, (size_t) size);
    return {};
}
} // namespace

// Two decimals, without a minus sign on zero: -0.004 would print as "-0.00" and is shown as
// "0.00", while -0.006 stays "-0.01".
juce::String TonvikAudioProcessorEditor::outputKnobText (double value)
{
    auto text = juce::String (value, 2);
    return text == "-0.00" ? juce::String ("0.00") : text;
}

// Rounds to whole percent, so 49.6 reads "50%".
juce::String TonvikAudioProcessorEditor::percentKnobText (double value)
{
    return juce::String (juce::roundToInt (value)) + "%";
}

// Builds the editor in an order that matters: looks and children first, then the state taken from
// the processor, then the parameter listeners, and the size near the end. A new control belongs
// before setSize, and data a parameter callback needs belongs before the listeners.
TonvikAudioProcessorEditor::TonvikAudioProcessorEditor (TonvikAudioProcessor& p)
    : zlmAaxAutomation::Editor (p),
      processorRef (p),
      presetManager (p.presetManager.get()),
      presetNameButton ("Default", makeMontserratFont17()),
      prevPresetButton ("<", makeMontserratFont (18.0f)),
      nextPresetButton (">", makeMontserratFont (18.0f)),
      slotAButton ("A", makeMontserratFont (18.0f)),
      slotBButton ("B", makeMontserratFont (18.0f)),
      settingsToggleButton ("+", makeMontserratFont (23.0f)),
      bypassButton ("BYP", makeMontserratFont (18.0f)),
      manualButton ("MANUAL", makeMontserratFont (15.0f)),
      websiteButton ("WEBSITE", makeMontserratFont (15.0f)),
      shortcutButton ("SHORTCUT", makeMontserratFont (15.0f)),
      clipButton ("SAFE", makeMontserratFont (15.0f)),
      monoStereoButton ("DUAL", makeMontserratFont (15.0f))
{
    auto& tree = processorRef.apvts;

    // Read before installShortcutKeys hands this flag to the key listener. The subscription only
    // reports later changes; the first look is applied by the direct call further down.
    zlmUiShortcuts::readPreference (processorRef.uiShortcutsEnabled);
    zlmUiShortcuts::subscribe (shortcutSubscription, processorRef, [this] { applyShortcutToggleLook(); });

    // This button has no parameter attachment, so the tag is its only tie to the parameter here;
    // its state is drawn by refreshClipButton.
    tagForAutomation (clipButton, processorRef, tree, "clipMode");
    plumoLookAndFeel.loadEmbeddedKnobImages();
    // Child components inherit this look. JUCE does not take ownership, so the look must stay
    // alive as long as a component uses it.
    setLookAndFeel (&plumoLookAndFeel);
    calloutLookAndFeel = std::make_unique<TransparentCalloutLaf_Global>();

    processorRef.addChangeListener (this);
    animator.addChangeListener (this);

    logoImage = loadEmbeddedImage ("TONVIK_LOGO_png");

    cabView = std::make_unique<vik::CabView> (processorRef);
    addAndMakeVisible (*cabView);
    {
        // The panel's callbacks hold a safe pointer, not this, so a call that arrives after the
        // editor is deleted does nothing.
        const juce::Component::SafePointer<TonvikAudioProcessorEditor> safeThis (this);
        cabView->setCabMenuCallback ([safeThis] (juce::Component& selector)
                                     {
                                         if (safeThis != nullptr)
                                             safeThis->showCabMenuFor (selector);
                                     });
        cabView->onRandomised = [safeThis] (int a, int b)
        {
            // a and b are the factory IRs just drawn, and true marks the run as coming from RANDO.
            if (safeThis != nullptr)
                safeThis->alignCabs (a, b, true);
        };
        cabView->onAlign = [safeThis]
        {
            // Indices of 0 make the alignment use the IRs the cabs play now instead of named
            // factory IRs.
            if (safeThis != nullptr)
                safeThis->alignCabs (0, 0, false);
        };
    }

    setupKnob (outputKnob, "white");
    outputKnob.setNumDecimalPlacesToDisplay (2);
    outputKnob.setTextValueSuffix ({});
    // Has to follow setupKnob, which sets the same colour to white.
    outputKnob.setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xff000000));
    outputAttachment = attachEditorSlider (tree, "outputGain", outputKnob);
    // Set after the attachment, because creating a slider attachment installs a text function of
    // its own and would replace this one.
    outputKnob.textFromValueFunction = [] (double v) { return outputKnobText (v); };

    for (auto* knob : { &pushKnob, &sizeKnob })
    {
        setupKnob (*knob, "white");
        knob->setNumDecimalPlacesToDisplay (0);
        knob->setTextValueSuffix ("%");
        knob->getProperties().set ("integerDisplay", true);
        knob->getProperties().set ("percentDisplay", true);
        knob->setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xff000000));
    }
    pushAttachment = attachEditorSlider (tree, "push", pushKnob);
    pushKnob.textFromValueFunction = [] (double v) { return percentKnobText (v); };
    sizeAttachment = attachEditorSlider (tree, "size", sizeKnob);
    sizeKnob.textFromValueFunction = [] (double v) { return percentKnobText (v); };

    for (auto* panel : { &settingsPanel, &logoPanel })
    {
        addAndMakeVisible (*panel);
        panel->setOpaque (false);
        // addAndMakeVisible has just shown the panel, so it is hidden again: both panels start
        // closed.
        panel->setVisible (false);
    }
    addAndMakeVisible (panelClickAway);
    panelClickAway.setVisible (false);
    // Closes only the logo panel, and only while no modal state is active. The settings panel is
    // left to its own button.
    panelClickAway.onClick = [this]
    {
        if (! shuttingDown.load() && modalDepth <= 0 && logoPanel.isVisible())
            toggleLogoPanel();
    };

    addAndMakeVisible (logoPanelToggle);
    logoPanelToggle.setButtonText ({});
    // With every colour fully transparent the toggle draws no face of its own but still takes
    // clicks.
    for (auto id : { juce::TextButton::buttonColourId, juce::TextButton::buttonOnColourId,
                     juce::TextButton::textColourOffId, juce::TextButton::textColourOnId })
        logoPanelToggle.setColour (id, juce::Colour (0x00000000));
    logoPanelToggle.setWantsKeyboardFocus (false);
    // The button keeps only a plain pointer to its look, so the editor owns it and must keep it as
    // long as the button uses it.
    logoToggleLookAndFeel = std::make_unique<ZelmoraHitboxLNF>();
    logoPanelToggle.setLookAndFeel (logoToggleLookAndFeel.get());
    logoPanelToggle.onClick = [this] { toggleLogoPanel(); };

    // Side buttons live inside a panel, so they appear and vanish with it, while their clicks
    // still arrive at the editor's buttonClicked.
    const auto addSideButton = [this] (BarButton& button, juce::Component& panel, const char* role)
    {
        panel.addAndMakeVisible (button);
        button.addListener (this);
        button.getProperties().set ("role", role);
    };
    addSideButton (clipButton, settingsPanel, "clip");
    addSideButton (monoStereoButton, settingsPanel, "clip");
    monoStereoButton.setTooltip ("DUAL: left and right through separate cabs. SUM: L+R summed to mono, "
                                 "then a stereo room. MONO: mono in, stereo out.");
    addSideButton (manualButton, logoPanel, "manual");
    addSideButton (websiteButton, logoPanel, "website");
    addSideButton (shortcutButton, logoPanel, "shortcut");

    const auto setupCaption = [this] (juce::Label& caption, const char* text)
    {
        settingsPanel.addAndMakeVisible (caption);
        caption.setText (text, juce::dontSendNotification);
        caption.setFont (makeMontserratFont (16.0f));
        caption.setColour (juce::Label::textColourId, juce::Colour (0xffffffff));
        caption.setJustificationType (juce::Justification::centred);
    };
    setupCaption (outputCaption, "out");
    setupCaption (pushCaption, "push");
    setupCaption (sizeCaption, "size");

    settingsPanel.addAndMakeVisible (versionLabel);
    versionLabel.setText (juce::String ("tonvik v") + TONVIK_VERSION_STRING, juce::dontSendNotification);
    versionLabel.setFont (makeMontserratBoldFont (16.0f));
    versionLabel.setColour (juce::Label::textColourId, juce::Colour (0xffeaa0cf));
    versionLabel.setJustificationType (juce::Justification::centred);
    // Clicks on the version text go through to whatever lies beneath it.
    versionLabel.setInterceptsMouseClicks (false, false);

    for (auto* button : { &prevPresetButton, &nextPresetButton, &presetNameButton, &slotAButton, &slotBButton,
                          &settingsToggleButton, &bypassButton })
    {
        addAndMakeVisible (*button);
        button->addListener (this);
    }
    for (auto* button : { &prevPresetButton, &nextPresetButton })
    {
        button->setForceLightText (true);
        // Keyboard focus stays where it was when the arrows are clicked.
        button->setWantsKeyboardFocus (false);
    }
    presetNameButton.setTextLayout (juce::Justification::centred, 0);
    presetNameButton.setForceLightText (true);
    presetNameButton.setTriggeredOnMouseDown (true);
    presetNameButton.getProperties().set ("isPresetDisplay", true);
    // The two slot buttons mirror one flag, so exactly one of them starts out active.
    slotAButton.setActive (processorRef.isStateA.load());
    slotBButton.setActive (! processorRef.isStateA.load());
    slotAButton.onPopupClick = [this] (const juce::MouseEvent&) { showStateContextMenuForSlot (0, slotAButton); };
    slotBButton.onPopupClick = [this] (const juce::MouseEvent&) { showStateContextMenuForSlot (1, slotBButton); };
    // The button flips its state before onClick runs, so the handler reads the new state. The
    // keyboard command sets the toggle with a notification and ends up in the same handler.
    settingsToggleButton.setClickingTogglesState (true);
    settingsToggleButton.onClick = [this] { setSettingsPanelOpen (settingsToggleButton.getToggleState()); };
    // The bypass attachment carries the toggle state to the parameter, so a click has to change
    // that state.
    bypassButton.setClickingTogglesState (true);

    // A common style with all corners round, which the settings and bypass buttons keep. The calls
    // below replace the shape of the other five.
    for (auto* button : { &prevPresetButton, &nextPresetButton, &presetNameButton, &slotAButton, &slotBButton,
                          &settingsToggleButton, &bypassButton })
    {
        button->setOutlined (false);
        button->setHeaderStyle (true);
        shapeButton (*button, { 12.0f, true, true, true, true });
    }
    // Previous, name and next form one strip: only its outer corners are round, and the name in
    // the middle is square. Slots A and B are joined the same way.
    shapeButton (prevPresetButton, { 12.0f, true, false, true, false });
    shapeButton (nextPresetButton, { 12.0f, false, true, false, true });
    shapeButton (presetNameButton, { 0.0f, false, false, false, false });
    shapeButton (slotAButton, { 12.0f, true, false, true, false });
    shapeButton (slotBButton, { 12.0f, false, true, false, true });
    for (auto* button : { &prevPresetButton, &nextPresetButton, &slotAButton, &slotBButton, &bypassButton })
        button->setFont (makeMontserratFont (18.0f));
    settingsToggleButton.setFont (makeMontserratFont (23.0f));

    for (auto* button : { &clipButton, &monoStereoButton, &manualButton, &websiteButton, &shortcutButton })
    {
        button->setOutlined (false);
        button->setFilledStyle (true);
        shapeButton (*button, { 12.0f, true, true, true, true });
    }
    for (auto* button : { &manualButton, &websiteButton, &shortcutButton })
    {
        button->setCustomColours (juce::Colour (0xff2d2d2d), juce::Colour (0xffffffff));
        // Stored as 64 bits because 0xff4c4c4c is 4283190348, above the largest 32-bit signed
        // value of 2147483647.
        button->getProperties().set ("hoverARGB", (juce::int64) 0xff4c4c4c);
    }
    applyShortcutToggleLook();

    bypassAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (tree, "bypassOn",
                                                                                              bypassButton);
    tagForAutomation (bypassButton, processorRef, tree, "bypassOn");

    addAndMakeVisible (bypassOverlay);
    bypassOverlay.setVisible (false);
    // The veil covers the controls but passes clicks on, so they can still be used while bypassed.
    bypassOverlay.setInterceptsMouseClicks (false, false);
    bypassOverlay.setFillColour (0xff000000);
    bypassOverlay.setCornerRadius (0.0f);
    addAndMakeVisible (presetFlashOverlay);
    presetFlashOverlay.setVisible (false);
    presetFlashOverlay.setFillColour (0xffffffff);
    presetFlashOverlay.setCornerRadius (0.0f);
    presetFlashOverlay.setRoundedCorners (false, false, false, false);

    requestPresetList();

    for (int slot = 0; slot < 2; ++slot)
    {
        // Both locks are taken in the same order wherever the paths are touched here, state before
        // path. Any code that needs both must keep that order, or two threads could block each
        // other.
        const juce::ScopedLock stateScope (processorRef.stateLock);
        const juce::ScopedLock pathScope (processorRef.presetPathLock);
        // Trimming makes a path of blanks count as empty, so it gets the fallback below.
        slotPresetPath[(size_t) slot] = processorRef.presetPath[(size_t) slot].trim();
    }
    if (slotPresetPath[0].isEmpty() || slotPresetPath[1].isEmpty())
    {
        const auto fallback = defaultPresetChoice (presetRows);
        for (auto& path : slotPresetPath)
            if (path.isEmpty())
                path = fallback;
        // Written back for both slots, so the processor and the editor name the same presets even
        // when no preset was ever chosen.
        for (int slot = 0; slot < 2; ++slot)
        {
            const juce::ScopedLock stateScope (processorRef.stateLock);
            const juce::ScopedLock pathScope (processorRef.presetPathLock);
            processorRef.presetPath[(size_t) slot] = slotPresetPath[(size_t) slot];
        }
    }
    for (size_t slot = 0; slot < 2; ++slot)
        slotDirty[slot].store (processorRef.slotDirty[slot].load());

    // The position in this list becomes the parameter's index in trackedParamIndex, so both must
    // be built from the same order.
    for (const auto* id : tonvik::ids::trackedOrder)
        trackedParamIds.emplace_back (id);

    refreshPresetLabel();

    // A tree without the parameter counts as not bypassed.
    const auto bypassed = tree.getRawParameterValue ("bypassOn") != nullptr
                          && tree.getRawParameterValue ("bypassOn")->load() > 0.5f;
    bypassOverlayShown = bypassed;
    bypassOnValue.store (bypassed);
    if (bypassed)
    {
        // Shown at once, without the fade.
        bypassOverlay.showAndHold (0.8f, 1);
        // Runs the overlay's timer step directly instead of waiting for the first tick, so an
        // editor opened on a bypassed plugin does not show up undimmed.
        bypassOverlay.timerCallback();
        bypassVeilHeld = true;
    }

    if (settingsToggleButton.getToggleState())
        setSettingsPanelOpen (true);

    syncBypassOverlay();
    refreshClipButton();
    refreshMonoStereoButton();

    installShortcutKeys();
    // Lets the editor itself hold the keyboard focus, which its key listener needs when no child
    // has it.
    setWantsKeyboardFocus (true);

    // Maps an id to its position for quick lookup. It is complete before the listeners are added,
    // so a callback cannot meet a half-filled map.
    trackedParamIndex.clear();
    for (int i = 0; i < (int) trackedParamIds.size(); ++i)
        trackedParamIndex.emplace (trackedParamIds[(size_t) i], i);

    for (int slot = 0; slot < 2; ++slot)
        copySlotMirrorsFromProcessor (slot);

    // Only the active slot gets a baseline now: the live values belong to it alone. The
    // other slot is captured when it becomes active.
    ensureSlotBaseline (processorRef.isStateA.load() ? 0 : 1);

    // Parameter callbacks can come from other threads as soon as a listener is added, so this
    // waits until the mirrors and the baseline exist. Ids the tree does not know are skipped.
    for (const auto& id : trackedParamIds)
        if (tree.getParameter (id) != nullptr)
            tree.addParameterListener (id, this);
    tree.addParameterListener ("bypassOn", this);

    // Calls resized at once, so the children and their shapes have to be set up by now.
    setSize (editorWidth, editorHeight);

    rtAsync.start (16);

    // Each pair is two neighbours whose facing corners are square: previous and name, name and
    // next, A and B.
    headerUnderlay.setPair (0, &prevPresetButton, &presetNameButton);
    headerUnderlay.setPair (1, &presetNameButton, &nextPresetButton);
    headerUnderlay.setPair (2, &slotAButton, &slotBButton);
    headerUnderlay.setColour (juce::Colour (0xff383838));
    headerUnderlay.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (headerUnderlay);
    // The editor already has its size at this point, so the underlay is given the full area here.
    headerUnderlay.setBounds (getLocalBounds());
    // The previous button was the first header button added, so a place behind it is behind the
    // other header buttons too.
    headerUnderlay.toBehind (&prevPresetButton);

}

// Applies the corners and remembers them under the button's address. A second call for the same
// button replaces the first shape.
void TonvikAudioProcessorEditor::shapeButton (BarButton& button, ButtonShape shape)
{
    button.setCornerRadius (shape.radius);
    button.setRoundedCorners (shape.topLeft, shape.topRight, shape.bottomLeft, shape.bottomRight);
    buttonShapes[&button] = shape;
}

// Puts a knob on the settings panel without a text box. The white readout is a default that a
// caller may change afterwards.
void TonvikAudioProcessorEditor::setupKnob (InteractiveSlider& knob, const juce::String& knobType)
{
    settingsPanel.addAndMakeVisible (knob);
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    knob.getProperties().set ("knob_type", knobType);
    knob.readoutFontHeight = 16.0f;
    knob.setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xffffffff));
}

// Ties a slider to a parameter and tags it for the host's automation. The caller must keep the
// returned attachment, since destroying it cuts the tie, and must destroy it before the slider.
std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>
    TonvikAudioProcessorEditor::attachEditorSlider (juce::AudioProcessorValueTreeState& tree,
                                                    const juce::String& parameterID, juce::Slider& slider)
{
    auto attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (tree, parameterID,
                                                                                             slider);
    tagForAutomation (slider, tree.processor, tree, parameterID);
    return attachment;
}

// Takes one snapshot of the processor's slot data and copies that into the editor's mirrors.
void TonvikAudioProcessorEditor::copySlotMirrorsFromProcessor (int slot)
{
    copySlotInfo (slot, tonvik::presetui::readSlotInfo (processorRef, slot));
}

// Shows or hides the settings panel and sets the sign on its button. It does not change the toggle
// state, so callers pass the state the button already has.
void TonvikAudioProcessorEditor::setSettingsPanelOpen (bool open)
{
    const auto text = juce::String (open ? "-" : "+");
    // An unchanged sign needs no repaint, which makes repeated calls with the same state cheap.
    if (settingsToggleButton.getButtonText() != text)
    {
        settingsToggleButton.setButtonText (text);
        settingsToggleButton.repaint();
    }

    if (open)
    {
        // A fade-out still running would hide the panel at its end.
        animator.cancelAnimation (&settingsPanel, false);
        // A fade that was cut short can leave the panel partly transparent, so full opacity is
        // restored before it is shown.
        settingsPanel.setAlpha (1.0f);
        settingsPanel.toFront (false);
        settingsPanel.setVisible (true);
    }
    else if (settingsPanel.isShowing())
    {
        // The animator fades a picture of the panel, so hiding the real one right away does not
        // cut the fade short and stops it from taking clicks.
        animator.fadeOut (&settingsPanel, 250);
        settingsPanel.setVisible (false);
    }
    else
    {
        settingsPanel.setVisible (false);
    }

    // Bringing the panel to the front may have put it above overlays and callouts, so the layers
    // are sorted again.
    restoreZOrder();
}
