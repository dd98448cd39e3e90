#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace tonvik::dsp
{
/** Replaces non-finite samples and samples beyond ±32 by silence, then limits every
    sample to ±4. Runs on the first `numChannels` channels and `numSamples` samples. */
inline void sanitiseSamples (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept
{
    const auto channels = std::min (buffer.getNumChannels(), numChannels);
    const auto samples = std::min (buffer.getNumSamples(), numSamples);

    for (int ch = 0; ch < channels; ++ch)
    {
        auto* x = buffer.getWritePointer (ch);

        // Written without branches so that it vectorises; NaN fails the first test.
        for (int i = 0; i < samples; ++i)
        {
            const auto v = std::abs (x[i]) <= 32.0f ? x[i] : 0.0f;
            x[i] = std::min (std::max (v, -4.0f), 4.0f);
        }
    }
}
} // namespace tonvik::dsp
