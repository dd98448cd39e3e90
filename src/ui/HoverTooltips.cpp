#include "ui/HoverTooltips.h"

#include "ui/QueuedWindowEvents.h"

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
    leaving = false;
    if (window == nullptr)
        window = std::make_unique<juce::TooltipWindow> (&owner, delayMs);
    if (! isTimerRunning())
        startTimer (tickMs);
}

void HoverTooltips::mouseExit (const juce::MouseEvent&)
{
    leaving = true;
    leftAtMs = juce::Time::getMillisecondCounter();
}

void HoverTooltips::timerCallback()
{
    zelmora::ui::dispatchQueuedWindowEvents();
    if (! leaving || juce::Time::getMillisecondCounter() - leftAtMs < (juce::uint32) removalDelayMs)
        return;
    leaving = false;
    if (owner.isMouseOver (true))
        return;
    stopTimer();
    window.reset();
}
