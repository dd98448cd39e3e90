#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** A tooltip window inside `owner` that exists only while the mouse is over the owner. The
    framework's tooltip window asks the windowing system for the mouse position several times a
    second for as long as it lives, even while the mouse is elsewhere. While it lives, input
    that those round trips left in the windowing system's queue is handed on. Message thread only. */
class HoverTooltips : private juce::MouseListener,
                      private juce::Timer
{
public:
    HoverTooltips (juce::Component& owner, int millisecondsBeforeTipAppears);
    ~HoverTooltips() override;

    juce::TooltipWindow* getWindow() const noexcept { return window.get(); }

    /** How long after the mouse left the owner the window is removed. */
    static constexpr int removalDelayMs = 400;
    static constexpr int tickMs = 50;

private:
    void mouseEnter (const juce::MouseEvent&) override { keepWindow(); }
    void mouseMove (const juce::MouseEvent&) override { keepWindow(); }
    void mouseExit (const juce::MouseEvent&) override;
    void timerCallback() override;
    void keepWindow();

    juce::Component& owner;
    int delayMs;
    std::unique_ptr<juce::TooltipWindow> window;
    bool leaving = false;
    juce::uint32 leftAtMs = 0;

    JUCE_DECLARE_NON_COPYABLE (HoverTooltips)
};
