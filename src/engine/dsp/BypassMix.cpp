/*
 * Blends the processed buffer with a dry copy by a ramped gain, 1 for processed and 0 for dry.
 * setBlockTarget aims the ramp, and process steps it once per sample so that the channels fade
 * together.
 */
#include "engine/dsp/BypassMix.h"

#include <algorithm>
#include <cmath>

namespace tonvik::dsp
{
void BypassMix::prepare (double sampleRate, bool bypassed)
{
    setRampLength (bypassMix, sampleRate, 0.03);
    bypassMix.setCurrentAndTargetValue (bypassed ? 0.0f : 1.0f);
}

void BypassMix::setBlockTarget (bool bypassed) noexcept
{
    setRampTarget (bypassMix, bypassed ? 0.0f : 1.0f);
}

void BypassMix::process (juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>& dry,
                         int numSamples, int numChannels) noexcept
{
    const auto channels = std::min ({ numChannels, buffer.getNumChannels(), dry.getNumChannels() });
    const auto samples = std::min ({ numSamples, buffer.getNumSamples(), dry.getNumSamples() });

    if (channels <= 0)
    {
        // With no channel to fade, the ramp still moves on in time.
        bypassMix.skip (std::max (0, samples));
        return;
    }

    if (isSettledOnProcessed())
        return;

    auto* const* out = buffer.getArrayOfWritePointers();
    const auto* const* in = dry.getArrayOfReadPointers();

    for (int i = 0; i < samples; ++i)
    {
        const auto g = bypassMix.getNextValue();

        for (int ch = 0; ch < channels; ++ch)
        {
            auto& x = out[ch][i];
            const auto d = in[ch][i];

            // Copied outright: in the blend, a non-finite processed sample times 0 would still
            // give NaN.
            if (g <= 0.0f)
                x = d;
            else if (g < 1.0f)
            {
                const auto safeDry = std::isfinite (d) ? d : 0.0f;
                // With dry 0.8, processed 0.4 and g = 0.25 this gives 0.7. At g = 1 the sample is
                // left untouched.
                x = safeDry + (x - safeDry) * g;
            }
        }
    }
}
} // namespace tonvik::dsp
