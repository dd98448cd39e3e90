#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tonvik::dsp
{
/** A non-finite sample or one beyond ±32 becomes silence; every other is limited to ±4. */
inline float sanitisedSample (float x) noexcept
{
    const auto v = std::abs (x) <= 32.0f ? x : 0.0f; // NaN fails the test
    return std::min (std::max (v, -4.0f), 4.0f);
}

namespace detail
{
template <int multiplications>
inline void scaleAndSanitiseRun (float* x, int numSamples, float gain, float otherGain) noexcept
{
    const auto scaled = [gain, otherGain] (float v)
    {
        if constexpr (multiplications >= 1)
            v *= gain;
        if constexpr (multiplications >= 2)
            v *= otherGain;
        return v;
    };

    int i = 0;
#if defined(__SSE2__)
    // Selections by bit masks rather than min and max, so that a sample passes bit for bit
    // whatever the denormal mode (compiled from the scalar form, the limits take twice as long).
    const auto a = _mm_set1_ps (gain), b = _mm_set1_ps (otherGain);
    const auto magnitude = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    const auto sign = _mm_castsi128_ps (_mm_set1_epi32 (static_cast<int> (0x80000000u)));
    const auto largest = _mm_set1_ps (32.0f), limit = _mm_set1_ps (4.0f);
    for (; i + 4 <= numSamples; i += 4)
    {
        auto v = _mm_loadu_ps (x + i);
        if constexpr (multiplications >= 1)
            v = _mm_mul_ps (v, a);
        if constexpr (multiplications >= 2)
            v = _mm_mul_ps (v, b);
        const auto size = _mm_and_ps (v, magnitude);
        const auto kept = _mm_cmple_ps (size, largest);
        const auto within = _mm_cmple_ps (size, limit);
        const auto limited = _mm_or_ps (_mm_and_ps (v, sign), limit);
        const auto out = _mm_or_ps (_mm_and_ps (within, v), _mm_andnot_ps (within, limited));
        _mm_storeu_ps (x + i, _mm_and_ps (kept, out));
    }
#endif
    for (; i < numSamples; ++i)
        x[i] = sanitisedSample (scaled (x[i]));
}
} // namespace detail

/** Samples times `gain` and then `otherGain` (two roundings, in that order), sanitised. A gain
    of exactly 1 is not applied, as a gain stage leaves the samples alone then. */
inline void scaleAndSanitise (float* x, int numSamples, float gain, float otherGain) noexcept
{
    if (gain == 1.0f)
        std::swap (gain, otherGain);
    if (gain == 1.0f)
        detail::scaleAndSanitiseRun<0> (x, numSamples, gain, otherGain);
    else if (otherGain == 1.0f)
        detail::scaleAndSanitiseRun<1> (x, numSamples, gain, otherGain);
    else
        detail::scaleAndSanitiseRun<2> (x, numSamples, gain, otherGain);
}

/** sanitisedSample over the first `numChannels` channels and `numSamples` samples. */
inline void sanitiseSamples (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept
{
    const auto channels = std::min (buffer.getNumChannels(), numChannels);
    const auto samples = std::min (buffer.getNumSamples(), numSamples);

    for (int ch = 0; ch < channels; ++ch)
    {
        scaleAndSanitise (buffer.getWritePointer (ch), samples, 1.0f, 1.0f);
    }
}
} // namespace tonvik::dsp
