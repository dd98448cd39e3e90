#include "engine/CutoffParameter.h"

CutoffParameter::CutoffParameter (const juce::ParameterID& id, const juce::String& name,
                                  juce::NormalisableRange<float> range, float defaultValue,
                                  const juce::AudioParameterFloatAttributes& attributes)
    : juce::AudioParameterFloat (id, name, std::move (range), defaultValue, attributes),
      reportSnappedValue ([this] { setValueNotifyingHost (snappedValue()); })
{
    addListener (this);
    reportSnappedValue.start (50, 250);
}

CutoffParameter::~CutoffParameter()
{
    removeListener (this);
}

float CutoffParameter::snappedValue() const
{
    return static_cast<const juce::AudioProcessorParameter&> (*this).getValue();
}

// Any thread, the audio thread included: only a flag is raised.
void CutoffParameter::parameterValueChanged (int, float requestedValue)
{
    if (requestedValue != snappedValue())
        reportSnappedValue.request();
}
