#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <vector>

namespace tonvik::test
{
/** A cab-like IR whose first sample is audible and whose strong part (a decaying noise
    burst) starts `offset` samples after a fixed onset. IR preparation trims only
    inaudible leading samples, so the offset survives it, as it does in a real IR with
    a quiet pre-ring before its peak. */
inline std::vector<float> offsetIR (int offset, float sign = 1.0f, int length = 3000, juce::int64 seed = 7)
{
    std::vector<float> ir ((size_t) length, 0.0f);
    ir[0] = 0.02f;
    juce::Random random (seed);
    const int start = 16 + offset;
    for (int i = start; i < length; ++i)
        ir[(size_t) i] = sign * (random.nextFloat() * 2.0f - 1.0f) * std::exp (-(float) (i - start) / 180.0f);
    return ir;
}

/** Cab 1's and cab 2's IRs with cab 2's strong part `lag` samples later (earlier when negative). */
inline std::pair<std::vector<float>, std::vector<float>> offsetPair (int lag, bool inverted = false)
{
    return { offsetIR (juce::jmax (0, -lag)), offsetIR (juce::jmax (0, lag), inverted ? -1.0f : 1.0f) };
}

inline juce::AudioBuffer<float> toBuffer (const std::vector<float>& samples)
{
    juce::AudioBuffer<float> buffer (1, (int) samples.size());
    for (size_t i = 0; i < samples.size(); ++i)
        buffer.setSample (0, (int) i, samples[i]);
    return buffer;
}
} // namespace tonvik::test
