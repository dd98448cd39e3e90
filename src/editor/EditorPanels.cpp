#include "editor/EditorPanels.h"

#include "ui/CardPainter.h"

void InfoPanel::paint (juce::Graphics& g)
{
    CardStyle style;
    style.shadow1Colour = juce::Colour (0x7a000000);
    style.shadow1Blur = 52;
    style.shadow1Spread = 8.0f;
    style.shadow1OffsetY = 16.0f;
    style.shadow2Colour = juce::Colour (0x3b000000);
    style.shadow2Blur = 32;
    style.shadow2Spread = 4.0f;
    style.shadow2OffsetY = 5.0f;
    style.fillTop = juce::Colour (0xde0f0f12);
    style.fillBottom = juce::Colour (0xd1030305);
    style.outlineColour = juce::Colour (0x33ffffff);
    style.sheenColour = juce::Colour (0x1affffff);
    style.shadeColour = juce::Colour (0x3d000000);
    style.cornerRadius = 12.0f;
    style.outlineWidth = 1.0f;
    paintCard (g, style, getLocalBounds().toFloat());
}

PanelClickAwayOverlay::PanelClickAwayOverlay()
{
    setOpaque (false);
    setInterceptsMouseClicks (true, false);
    setMouseClickGrabsKeyboardFocus (false);
}

void PanelClickAwayOverlay::mouseDown (const juce::MouseEvent&)
{
    if (onClick)
        onClick();
}
