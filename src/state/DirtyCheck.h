#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Whether a parameter moved away from a slot's baseline. Values are compared as plain values
    after the parameter's own snapping and a display-sized rounding, so changes too small to
    show never mark a slot dirty. */
namespace tonvik::state
{
/** The comparison form of a plain value: snapped to the parameter's range, then rounded to
    whole units for "push" and "size", to 0.001 for the cab delays and to 0.01 otherwise. */
double roundForDirtyCheck (const juce::String& id, juce::RangedAudioParameter& parameter, double plainValue) noexcept;

/** Whether two normalised values of `parameter` count as equal. Allocation-free and lock-free. */
bool equalForDirtyCheck (juce::RangedAudioParameter& parameter, const juce::String& id,
                         float current, float baseline) noexcept;

/** The same by ID; an ID that names no parameter compares the raw values within 1e-6. */
bool equalForDirtyCheck (juce::AudioProcessorValueTreeState& parameters, const juce::String& id,
                         float current, float baseline);
/** A baseline value limited to 0..1; anything that is not a finite number becomes 0. */
inline float clampBaselineValue (double value) noexcept
{
    return value >= 0.0 ? (float) juce::jmin (1.0, value) : 0.0f;
}
} // namespace tonvik::state
