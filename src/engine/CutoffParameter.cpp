/*
 * Listens to its own parameter to notice when a requested value was snapped to another one. The
 * callback only raises a flag and asks the waker; the report follows later.
 */
#include "engine/CutoffParameter.h"

CutoffParameter::CutoffParameter (const juce::ParameterID& id, const juce::String& name,
                                  juce::NormalisableRange<float> range, float defaultValue,
                                  const juce::AudioParameterFloatAttributes& attributes)
    : juce::AudioParameterFloat (id, name, std::move (range), defaultValue, attributes)
{
    addListener (this);
}

CutoffParameter::~CutoffParameter()
{
    removeListener (this);
}

void CutoffParameter::wakeThrough (Waker* waker) noexcept
{
    reportWaker.store (waker);
}

void CutoffParameter::reportSnappedValueIfRequested()
{
    // The flag is cleared first, so a request made during the report stays for the next run.
    if (reportRequested.exchange (false))
        setValueNotifyingHost (snappedValue());
}

float CutoffParameter::snappedValue() const
{
    return static_cast<const juce::AudioProcessorParameter&> (*this).getValue();
}

// Any thread, the audio thread included: only flags are raised.
void CutoffParameter::parameterValueChanged (int, float requestedValue)
{
    // The report itself comes back here already snapped and so asks for nothing.
    if (requestedValue == snappedValue())
        return;
    reportRequested.store (true, std::memory_order_relaxed);
    if (auto* waker = reportWaker.load())
        waker->requestReport();
}
