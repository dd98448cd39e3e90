#pragma once

#include "cabpanel/CabView.h"

namespace vik
{
/** Blend and room: grey track, optional white fill, a white thumb that grows with hover. */
class CabView::XYSliderLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    int getSliderThumbRadius (juce::Slider&) override { return 17; }

    /** Thumb diameter for a hover level: 16 px at rest to 24 px fully hovered. */
    static float thumbSize (float hoverLevel) noexcept;
};

/** The panel's fonts, inherited by children without a look of their own. */
class CabView::CabViewLNF : public juce::LookAndFeel_V4
{
public:
    juce::Font getTextButtonFont (juce::TextButton&, int) override;
    juce::Font getPopupMenuFont() override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    juce::Font getLabelFont (juce::Label&) override;
};

/** VOL and DELAY: track and value arcs around a grey body with a pointer dot. */
class CabView::MasterKnobLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float startAngle, float endAngle, juce::Slider&) override;
};

/** Draws nothing; the controls still take the mouse. */
class CabView::NoDrawLookAndFeel : public juce::LookAndFeel_V4
{
public:
    // The framework outlines a bar slider without a text box in this colour.
    NoDrawLookAndFeel() { setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack); }

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool, bool) override {}
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool) override {}
    void drawLinearSlider (juce::Graphics&, int, int, int, int, float, float, float,
                           juce::Slider::SliderStyle, juce::Slider&) override {}
};
} // namespace vik
