#pragma once

#include "cabpanel/PanelSupport.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace vik
{
/** Rounded fill shared by the strip buttons: panel grey towards hover grey by the hover
    level, a fixed lighter grey while held down. */
void paintStripButtonBackground (juce::Graphics&, juce::Button&, bool highlighted, bool down);

/** Colour of a strip button's background (exposed for tests). */
juce::Colour stripButtonColour (float hoverLevel, bool down);

/** "PH": red while the cab's polarity flip is on. */
class PhaseFlipButton : public juce::TextButton
{
public:
    PhaseFlipButton (juce::AudioProcessorValueTreeState&, juce::String parameterId);
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    juce::AudioProcessorValueTreeState& valueTreeState;
    const juce::String parameterId;
};

/** "ON" in white, or "OFF" in red, from the cab's power parameter. */
class OnOffButton : public juce::TextButton
{
public:
    OnOffButton (juce::AudioProcessorValueTreeState&, juce::String parameterId);
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    juce::AudioProcessorValueTreeState& valueTreeState;
    const juce::String parameterId;
};

/** RANDO (kind 0) or ALIGN (kind 1): a drawn icon with a short white press flash. */
class CabIconButton : public juce::Button
{
public:
    explicit CabIconButton (int kind);
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    /** Flash level 0..1 at `elapsedMs` after a press. */
    static float pressFlashLevel (juce::uint32 elapsedMs) noexcept;

    const int kind;
    juce::uint32 pressStampMs = 0;
    MillisecondClock clock = systemMillisecondClock();
};

/** The shuffle glyph of RANDO, parsed once per process. */
const juce::Path& randoGlyph();
} // namespace vik
