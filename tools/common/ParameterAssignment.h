#pragma once

#include "plugin/TonvikAudioProcessor.h"

#include <cmath>

namespace tonvik
{
inline juce::String plainNumber (float value)
{
    auto text = juce::String (value);
    return text.endsWith (".0") ? text.dropLastCharacters (2) : text;
}

/** Applies "id=value" (a plain parameter value, e.g. "cab1Index=7", "outputGain=-3")
    as a host change. Returns what is wrong with it (an unknown id, a missing value, one
    that is not a number or lies outside the parameter's range), or nothing when applied. */
inline juce::String applyParameterAssignment (TonvikAudioProcessor& processor, const juce::String& assignment)
{
    if (! assignment.contains ("="))
        return "no value in " + assignment + " (expected id=value)";

    const auto id = assignment.upToFirstOccurrenceOf ("=", false, false).trim();
    const auto value = assignment.fromFirstOccurrenceOf ("=", false, false).trim();
    auto* parameter = processor.apvts.getParameter (id);
    if (parameter == nullptr)
        return "unknown parameter " + id.quoted();
    if (value.isEmpty())
        return "no value for " + id;
    if (! value.containsOnly ("0123456789+-.eE") || ! value.containsAnyOf ("0123456789"))
        return id + ": " + value.quoted() + " is not a number";

    const auto number = value.getDoubleValue();
    const auto& range = parameter->getNormalisableRange();
    if (! std::isfinite (number) || number < (double) range.start || number > (double) range.end)
        return id + "=" + value + " is outside the parameter's range, " + plainNumber (range.start) + " to "
             + plainNumber (range.end);

    parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) number));
    return {};
}
} // namespace tonvik
