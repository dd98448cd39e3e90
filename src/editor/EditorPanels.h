#pragma once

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
