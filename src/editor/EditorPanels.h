#pragma once

#include "state/MillisecondClock.h"
#include "ui/LookAndFeels.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The card behind each side panel. */
class InfoPanel : public juce::Component
{
public:
    void paint (juce::Graphics&) override;
};

/** Catches a click anywhere outside the open logo panel. */
class PanelClickAwayOverlay : public juce::Component
{
public:
    PanelClickAwayOverlay();

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override {}

    std::function<void()> onClick;
};

/** The transparent hitbox over the logo: a hover shade that eases in and out over 250 ms. */
class LogoPanelToggleButton : public juce::TextButton,
                              public juce::Timer,
                              public zelmora::ui::HoverLevelSource
{
public:
    LogoPanelToggleButton();
    ~LogoPanelToggleButton() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void timerCallback() override;
    float getHoverLevel() const override { return hoverLevel; }

    /** Millisecond source of the fade; tests replace it. */
    tonvik::MillisecondClock clock = tonvik::systemMillisecondClock();

private:
    void fadeTo (float target);

    float hoverLevel = 0.0f, fadeFrom = 0.0f, fadeTarget = 0.0f;
    juce::uint32 fadeStartMs = 0;
};
