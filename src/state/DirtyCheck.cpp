/*
 * Decides whether two normalised parameter values differ by a visible amount. The overload taking
 * an ID looks the parameter up and passes it on; the other turns both values into plain ones and
 * puts each through the same snapping and rounding.
 */
#include "state/DirtyCheck.h"

#include <cmath>

namespace tonvik::state
{
double roundForDirtyCheck (const juce::String& id, juce::RangedAudioParameter& parameter, double plainValue) noexcept
{
    const auto& range = parameter.getNormalisableRange();
    const auto limited = juce::jlimit (range.start, range.end, (float) plainValue);
    const auto snapped = (double) range.snapToLegalValue (limited);

    // nearbyint rounds a half to the even neighbour in the default rounding mode.
    if (id == "push" || id == "size")
        return std::nearbyint (snapped);
    // A delay of 0.1234 becomes 123.4, then 123, then 0.123.
    if (id == "cab1Delay" || id == "cab2Delay")
        return std::nearbyint (snapped * 1000.0) / 1000.0;
    return std::nearbyint (snapped * 100.0) / 100.0;
}

bool equalForDirtyCheck (juce::RangedAudioParameter& parameter, const juce::String& id,
                         float current, float baseline) noexcept
{
    auto plainOf = [&parameter, &id] (float normalised)
    {
        const auto plain = parameter.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, normalised));
        return roundForDirtyCheck (id, parameter, (double) plain);
    };

    // Exact comparison works here because both sides went through identical steps: values that
    // round to the same step give the same double.
    return plainOf (current) == plainOf (baseline);
}

bool equalForDirtyCheck (juce::AudioProcessorValueTreeState& parameters, const juce::String& id,
                         float current, float baseline)
{
    if (auto* parameter = parameters.getParameter (id))
        return equalForDirtyCheck (*parameter, id, current, baseline);

    return std::abs (current - baseline) <= 0.000001f;
}
} // namespace tonvik::state
