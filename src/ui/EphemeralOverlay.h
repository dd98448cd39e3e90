#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A click-through veil over another component that animates its own opacity:
    a short flash (optionally repeated), a hold, or a release. Time advances by a fixed
    1/60 s per tick, so durations are nominal. Message thread only. */
class EphemeralOverlay : public juce::Component,
                         public juce::Timer
{
public:
    EphemeralOverlay();
    ~EphemeralOverlay() override;

    void setFillColour (juce::uint32 argb);
    void setCornerRadius (float radius);
    void setRoundedCorners (bool topLeft, bool topRight, bool bottomLeft, bool bottomRight);

    /** Fades in to `peak` over `fadeIn` ms and out over `fadeOut` ms, `count` times (at least once). */
    void flash (float peak, int fadeIn, int fadeOut, int count);
    /** Fades from the current opacity to `target` over `fadeIn` ms and stays. */
    void showAndHold (float target, int fadeIn);
    /** Fades from the current opacity to 0 over `fadeOut` ms and hides. */
    void fadeOutAndHide (int fadeOut);

    void paint (juce::Graphics&) override;
    void timerCallback() override;

    /** Current animated opacity, 0..1. */
    float getOpacity() const noexcept { return opacity; }
    int getFlashesLeft() const noexcept { return flashesLeft; }

private:
    void setOpacity (float newOpacity);
    void raise();
    void startFadeIn();

    int mode = 0;
    int fadeInMs = 50;
    int fadeOutMs = 300;
    float peakAlpha = 0.2f;
    float startAlpha = 0.0f;
    float elapsedSeconds = 0.0f;
    int fadingOut = 0;
    int flashesLeft = 0;
    float cornerRadius = 12.0f;
    bool roundTopLeft = true, roundTopRight = true, roundBottomLeft = true, roundBottomRight = true;
    juce::uint32 fillColour = 0x33ffffff;
    float opacity = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EphemeralOverlay)
};
