#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include "support/BareProcessor.h"

namespace tonvik::test
{
/** A bare processor holding the plug-in's own parameter layout ("tonvikParams"), so the preset
    and tree code can be exercised without the signal chain. */
class ParameterHost final : public BareProcessor
{
public:
    ParameterHost();

    /** Plain value of a parameter. */
    float plain (const juce::String& id) const;
    /** Sets a parameter by plain value. */
    void set (const juce::String& id, float plainValue);
    /** Every parameter's normalised value, in parameter order. */
    juce::Array<float> snapshot() const;

    juce::AudioProcessorValueTreeState apvts;
};

/** The parameter IDs in the order the host lists them, as stored files have them. */
juce::StringArray layoutOrder();
} // namespace tonvik::test
