/*
 * Paints the side-panel card, turns a press on the click-away layer into its callback, and runs
 * the logo's hover fade. Mouse events only set a target; a 16 ms timer then moves the level there
 * and stops itself.
 */
#include "editor/EditorPanels.h"

#include "ui/CardPainter.h"

void InfoPanel::paint (juce::Graphics& g)
{
    paintCard (g, dialogCardStyle(), getLocalBounds().toFloat());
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

LogoPanelToggleButton::LogoPanelToggleButton() = default;

LogoPanelToggleButton::~LogoPanelToggleButton()
{
    stopTimer();
}

void LogoPanelToggleButton::mouseEnter (const juce::MouseEvent& e)
{
    juce::TextButton::mouseEnter (e);
    fadeTo (1.0f);
}

void LogoPanelToggleButton::mouseExit (const juce::MouseEvent& e)
{
    juce::TextButton::mouseExit (e);
    fadeTo (0.0f);
}

void LogoPanelToggleButton::mouseDown (const juce::MouseEvent& e)
{
    juce::TextButton::mouseDown (e);
    fadeTo (1.0f);
}

void LogoPanelToggleButton::fadeTo (float target)
{
    // Starting from the current level keeps a fade that is reversed halfway from jumping.
    fadeFrom = hoverLevel;
    fadeTarget = target;
    fadeStartMs = clock();
    startTimer (16);
}

void LogoPanelToggleButton::timerCallback()
{
    // Unsigned subtraction survives the counter's wrap: from 4294967290 to 10 gives 16 ms.
    const auto elapsed = (float) (juce::uint32) (clock() - fadeStartMs);
    const auto t = juce::jlimit (0.0f, 1.0f, elapsed / 250.0f);
    hoverLevel = fadeFrom + (fadeTarget - fadeFrom) * t * t * (3.0f - 2.0f * t);
    repaint();
    if (t >= 1.0f)
        stopTimer();
}
