// Fixed layout and painting of the main editor.
#include "editor/TonvikAudioProcessorEditor.h"

void TonvikAudioProcessorEditor::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    // The left-hand buttons sit at fixed x positions, while the right-hand group is chained
    // leftwards from the window's right edge, so each call needs the bounds set just before it. At
    // a width of 900, bypass lands at 802, settings at 756, B at 710, A at 676 and next at 630,
    // which leaves the name button 424 wide, from 206 to 630.
    prevPresetButton.setBounds (172, 15, 34, 34);
    bypassButton.setBounds (w - 98, 15, 50, 34);
    settingsToggleButton.setBounds (bypassButton.getX() - 46, 15, 34, 34);
    slotBButton.setBounds (settingsToggleButton.getX() - 46, 15, 34, 34);
    slotAButton.setBounds (slotBButton.getX() - 34, 15, 34, 34);
    nextPresetButton.setBounds (slotAButton.getX() - 46, 15, 34, 34);
    presetNameButton.setBounds (206, 15, nextPresetButton.getX() - 206, 34);

    if (cabView != nullptr)
        cabView->setBounds (0, 64, w, h - 64);

    logoPanelToggle.setBounds (32, 0, 128, 64);
    logoPanel.setBounds (8, 72, 240, 288);
    manualButton.setBounds (56, 152, 128, 32);
    websiteButton.setBounds (56, 192, 128, 32);
    shortcutButton.setBounds (56, 232, 128, 32);

    clipButton.setBounds (56, 24, 128, 32);
    monoStereoButton.setBounds (56, 64, 128, 32);
    settingsPanel.setBounds (w - 248, 72, 240, 248);
    pushKnob.setBounds (16, 112, 64, 64);
    pushCaption.setBounds (16, 184, 64, 16);
    outputKnob.setBounds (88, 112, 64, 64);
    outputCaption.setBounds (88, 184, 64, 16);
    sizeKnob.setBounds (160, 112, 64, 64);
    sizeCaption.setBounds (160, 184, 64, 16);
    versionLabel.setBounds (16, 216, 208, 16);

    // The veil starts below the 64-pixel header, and the clamp keeps its height from going
    // negative in a very low window.
    bypassOverlay.setBounds (0, 64, w, juce::jmax (0, h - 64));
    panelClickAway.setBounds (0, 0, w, h);

    if (modalDepth > 0)
        if (auto* top = topModal.get())
        {
            top->setBounds (0, 0, w, h);
            focusTopModal();
        }
}

void TonvikAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff171717));
    g.setColour (juce::Colour (0xff1c1c1c));
    g.fillRect (0, 0, getWidth(), 64);

    if (! logoImage.isValid() || g.isClipEmpty())
        return;

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    const auto iw = logoImage.getWidth();
    const auto ih = logoImage.getHeight();
    // Dividing by a zero dimension would give an unusable scale, so such an image is drawn as it
    // is.
    if (iw <= 0 || ih <= 0)
    {
        g.drawImageAt (logoImage, 0, 0);
        return;
    }
    // Scaling comes before the translation, so the offset stays in editor pixels. The logo is
    // stretched to 104 by 40, which leaves 12 pixels above and below it in the header.
    g.drawImageTransformed (logoImage, juce::AffineTransform::scale (104.0f / (float) iw, 40.0f / (float) ih)
                                           .translated (44.0f, 12.0f));
}
