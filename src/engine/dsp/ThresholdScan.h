#pragma once

namespace tonvik::dsp
{
/** Whether any of the first `numSamples` samples of the `numChannels` channels is above
    `threshold` (> 0) in magnitude, or NaN. The widest vectors the processor has. */
bool anyMagnitudeAbove (const float* const* channels, int numChannels, int numSamples, float threshold) noexcept;

/** The same on the vectors every processor has. */
bool anyMagnitudeAbovePortable (const float* const* channels, int numChannels, int numSamples, float threshold) noexcept;
} // namespace tonvik::dsp
