#pragma once

namespace tonvik::dsp
{
/** Whether any of the first `numSamples` samples of the `numChannels` channels is above
    `threshold` (> 0) in magnitude, or NaN. */
using MagnitudeScan = bool (*) (const float* const* channels, int numChannels, int numSamples, float threshold) noexcept;

/** The scan on the widest vectors this processor has. */
MagnitudeScan widestMagnitudeScan() noexcept;

/** The scan on the vectors every processor has. */
bool anyMagnitudeAbovePortable (const float* const* channels, int numChannels, int numSamples, float threshold) noexcept;
} // namespace tonvik::dsp
