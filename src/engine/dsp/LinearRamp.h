#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tonvik::dsp
{
using LinearRamp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

/** Gives the ramp floor(seconds × sampleRate) steps; it jumps to its present target. */
inline void setRampLength (LinearRamp& ramp, double sampleRate, double seconds) noexcept
{
    const auto steps = sampleRate > 0.0 && std::isfinite (sampleRate) ? std::floor (seconds * sampleRate) : 0.0;
    ramp.reset ((int) std::clamp (steps, 0.0, (double) std::numeric_limits<int>::max()));
}

/** Sets a new target unless it is approximately equal to the present one, so that
    rounding noise in a parameter value does not restart the ramp. */
inline void setRampTarget (LinearRamp& ramp, float target) noexcept
{
    const auto current = ramp.getTargetValue();
    const auto difference = std::abs (target - current);
    const auto scale = std::max (std::abs (target), std::abs (current));

    if (difference <= std::numeric_limits<float>::min()
        || difference <= std::numeric_limits<float>::epsilon() * scale)
        return;

    ramp.setTargetValue (target);
}
} // namespace tonvik::dsp
