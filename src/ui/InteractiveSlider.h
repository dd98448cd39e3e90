#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

/** Rotary knob without a text box: shows its value as a read-out over the knob while it is
    used and for 2.5 s after, with a fine drag on Shift and a reset on Alt-click or double-click.
    Properties "knob_type", "integerDisplay" and "percentDisplay" steer the read-out and texts. */
class InteractiveSlider : public juce::Slider,
                          public juce::Timer
{
public:
    InteractiveSlider();
    ~InteractiveSlider() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    double getValueFromText (const juce::String& text) override;
    juce::String getTextFromValue (double value) override;
    void timerCallback() override;

    float getReadoutAlpha() const noexcept { return readoutAlpha; }

    /** High-resolution milliseconds; tests replace it. */
    std::function<double()> clock { [] { return juce::Time::getMillisecondCounterHiRes(); } };
    /** Whether a press on this knob is still held; tests replace it. */
    std::function<bool()> isPressHeld;

    int dragExtentNormal = 500;
    int dragExtentFine = 4000;
    float readoutFontHeight = 18.0f;

private:
    void beginReadout();
    void endInteraction();
    void resetToDefault();
    double displayScale() const;
    bool readsProperty (const char* key) const;

    double fadeInStartMs = 0.0;
    double lastInteractionMs = 0.0;
    bool altAtMouseDown = false;
    float readoutAlpha = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InteractiveSlider)
};
