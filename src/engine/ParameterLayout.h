#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

/** The 31 host parameters in four groups ("General", "Advanced", "Cabs", "EQ"), in the
    order the host lists them. The cab index ranges count the factory IR catalogue. */
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

/** As above, with the cab index ranges sized for the given number of factory IRs:
    1..max(2, count), since a one-value integer range has no normalised form. */
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout (int factoryIRCount);

/** One equaliser band: -12..12 dB in 0.1 dB steps, default 0. */
std::unique_ptr<juce::AudioParameterFloat> makeEqBandParameter (const juce::String& parameterID,
                                                                const juce::String& name);
