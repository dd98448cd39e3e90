#pragma once

#include "state/MillisecondClock.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** Tooltips for the controls in the owner's window, driven by the mouse events the window's
    components receive (heard on the window's top-level component, which the owner follows as
    it is put into a wrapper or a host's window). A tip appears once the pointer has rested on a control with a tooltip
    for the delay, switches at once to the next control's tip while one shows, and goes when
    the pointer leaves, presses or scrolls. Nothing runs while the pointer rests: the only
    timer is the one-shot delay after a move, and the windowing system is never asked where
    the pointer is. The tip is a child of the owner drawn by its look-and-feel's tooltip
    methods. Message thread only. */
class HoverTooltips : private juce::MouseListener,
                      private juce::ComponentListener,
                      private juce::Timer
{
public:
    HoverTooltips (juce::Component& owner, int millisecondsBeforeTipAppears);
    ~HoverTooltips() override;

    /** The tip on screen, or null when none shows. */
    juce::Component* getWindow() const noexcept;
    juce::String getTipShowing() const;
    /** True while a tip is waiting for its delay. */
    bool isWaiting() const noexcept { return isTimerRunning(); }

    /** How far the pointer may drift while the delay runs. */
    static constexpr float restRadius = 12.0f;
    /** A tip hidden this recently is followed by the next one without a delay. */
    static constexpr int followOnMs = 500;

    /** Time source of the delay; tests replace it. */
    tonvik::MillisecondClock millisecondCounter = tonvik::systemMillisecondClock();

private:
    class Tip;

    void mouseEnter (const juce::MouseEvent& e) override { follow (e); }
    void mouseMove (const juce::MouseEvent& e) override { follow (e); }
    void mouseExit (const juce::MouseEvent& e) override { follow (e); }
    void mouseDown (const juce::MouseEvent&) override { dismiss(); }
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { dismiss(); }
    void timerCallback() override;
    void componentParentHierarchyChanged (juce::Component&) override { listenToWindow(); }

    /** Listens to the owner's top-level component, and to no other. */
    void listenToWindow();

    void follow (const juce::MouseEvent&);
    void dismiss();
    void show (juce::Component& control, const juce::String& text, juce::Point<float> position);
    void hide();
    juce::String tipFor (juce::Component*) const;

    juce::Component& owner;
    juce::Component::SafePointer<juce::Component> window;
    int delayMs;
    std::unique_ptr<Tip> tip;
    juce::Component::SafePointer<juce::Component> tipControl, waitingControl;
    juce::String waitingText;
    juce::Point<float> anchor, lastPosition;
    juce::uint32 anchorMs = 0, hiddenAtMs = 0;
    bool hiddenOnce = false;

    JUCE_DECLARE_NON_COPYABLE (HoverTooltips)
};
