#pragma once

#include "plugin/TonvikAudioProcessor.h"

namespace tonvik
{
/** Applies "id=value" (a plain parameter value, e.g. "cab1Index=7", "outputGain=-3")
    as a host change; false for an unknown id or a missing value. */
inline bool applyParameterAssignment (TonvikAudioProcessor& processor, const juce::String& assignment)
{
    const auto id = assignment.upToFirstOccurrenceOf ("=", false, false).trim();
    const auto value = assignment.fromFirstOccurrenceOf ("=", false, false).trim();
    auto* parameter = processor.apvts.getParameter (id);
    if (parameter == nullptr || value.isEmpty() || ! assignment.contains ("="))
        return false;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value.getFloatValue()));
    return true;
}
} // namespace tonvik
