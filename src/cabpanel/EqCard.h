#pragma once

#include "cabpanel/CabView.h"

#include <vector>

namespace vik
{
/** Eleven faders (HPF, eight bands, LPF, UNMUD threshold) with captions, drawn caps and the
    UNMUD gain-reduction meter. The card body lives in the panel's cached background. */
class CabView::EqCard : public juce::Component
{
public:
    static constexpr int numColumns = 11;
    static constexpr int unmudColumn = 10;

    EqCard (TonvikAudioProcessor&, juce::LookAndFeel& faderLook);
    ~EqCard() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Column i's centre in panel x. */
    static float columnCentreX (int column) noexcept { return 494.0f + (float) (column - 5) * 77.0f; }

    static void drawGlow (juce::Graphics&, juce::Colour, juce::Rectangle<float>, float alpha, float spread);

    /** Ends the host gesture of every fader whose drag is still running. */
    void endActiveDragGestures();

    juce::OwnedArray<InteractiveSlider> sliders;
    juce::OwnedArray<juce::Label> captionLabels;
    juce::OwnedArray<juce::AudioProcessorValueTreeState::SliderAttachment> attachments;
    std::vector<std::unique_ptr<ValueLabelFader>> faders;
    TonvikAudioProcessor& processor;
    bool eqOn = true;
    bool unmudOn = true;
    float eqLevel = 1.0f;
    float unmudLevel = 1.0f;
    juce::uint32 lastTickMs = 0;
    float meterDb = 0.0f;

private:
    void switchOnFor (int column);
    void paintMeter (juce::Graphics&, float yTop);
    void paintCap (juce::Graphics&, int column, float yBottom);

    JUCE_DECLARE_NON_COPYABLE (EqCard)
};
} // namespace vik
