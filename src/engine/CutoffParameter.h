#pragma once

#include "engine/MessageThreadPoller.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** A filter cutoff on a whole-hertz range. A host value between two legal values is
    snapped on arrival, as for any ranged parameter, and the snapped value is then
    reported back to the host from the message thread, so that what the host shows,
    what is heard, what is saved and what is restored are the same value. */
class CutoffParameter final : public juce::AudioParameterFloat,
                              private juce::AudioProcessorParameter::Listener
{
public:
    CutoffParameter (const juce::ParameterID& id, const juce::String& name, juce::NormalisableRange<float> range,
                     float defaultValue, const juce::AudioParameterFloatAttributes& attributes);
    ~CutoffParameter() override;

private:
    float snappedValue() const;
    void parameterValueChanged (int, float requestedValue) override;
    void parameterGestureChanged (int, bool) override {}

    zelmora::rt::MessageThreadPoller reportSnappedValue;
};
