#pragma once

#include <juce_core/juce_core.h>

/** Texts the host and the editor show for parameter values, and the readers of typed
    values. All pure; the maximum-length arguments are ignored. */

/** Reads a typed number with an optional unit ("-3 dB", "2.5 kHz", "50%", "1.5 sec").
    Anything it cannot read gives 0; the result is not clamped. */
float parseValueWithUnit (const juce::String& text);

juce::String outputGainToText (float value, int maximumLength);
juce::String decibelsToText (float value, int maximumLength);
juce::String millisecondsToText (float value, int maximumLength);
juce::String percentToText (float value, int maximumLength);
juce::String fractionToPercentText (float value, int maximumLength);
juce::String onOffToText (bool value, int maximumLength);
juce::String polarityToText (bool value, int maximumLength);
juce::String hpfToText (float value, int maximumLength);
juce::String lpfToText (float value, int maximumLength);

float percentFromText (const juce::String& text);
/** A typed number is always a percentage: "50" and "50%" both give 0.5. */
float percentTextToFraction (const juce::String& text);
bool onOffFromText (const juce::String& text);
float hpfFromText (const juce::String& text);
float lpfFromText (const juce::String& text);
