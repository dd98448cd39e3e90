#include "ui/HoverTooltips.h"

HoverTooltips::HoverTooltips (juce::Component& o, int millisecondsBeforeTipAppears)
    : owner (o), delayMs (millisecondsBeforeTipAppears)
{
    owner.addMouseListener (this, true);
}

HoverTooltips::~HoverTooltips()
{
    stopTimer();
    owner.removeMouseListener (this);
    window.reset();
}

void HoverTooltips::keepWindow()
{
    stopTimer();
    if (window == nullptr)
        window = std::make_unique<juce::TooltipWindow> (&owner, delayMs);
}

void HoverTooltips::timerCallback()
{
    stopTimer();
    if (! owner.isMouseOver (true))
        window.reset();
}
