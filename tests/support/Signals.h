/*
 * Generates sines and noise and measures level, peak and single-frequency amplitude for audio
 * tests. The measurements accumulate in double precision although samples are float. Their vector
 * overloads pick a range and forward to the pointer versions, which do the work.
 */
#pragma once

// Small signal generators and measurements for audio tests.

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace tonvik::test
{
inline double toDb (double gain)
{
    // The floor keeps silence finite: a gain of 0 gives -600 dB instead of minus infinity.
    return 20.0 * std::log10 (std::max (gain, 1e-30));
}

inline double fromDb (double db)
{
    // Inverse of toDb for amplitudes: -20 dB gives 0.1.
    return std::pow (10.0, db / 20.0);
}

/** `numSamples` of a sine of the given peak amplitude, starting at phase 0. */
inline std::vector<float> makeSine (double frequency, double sampleRate, int numSamples, double amplitude = 1.0)
{
    std::vector<float> out ((size_t) numSamples);
    for (int i = 0; i < numSamples; ++i)
        out[(size_t) i] = (float) (amplitude * std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate));
    return out;
}

/** Gaussian white noise with the given RMS level, reproducible from `seed`. */
inline std::vector<float> makeWhiteNoise (int numSamples, double rms, std::uint32_t seed = 1)
{
    std::mt19937 rng (seed);
    // The generator's sequence is fixed by the C++ standard but the distribution's algorithm is
    // not, so exact samples may differ between standard libraries.
    std::normal_distribution<float> dist (0.0f, (float) rms);
    std::vector<float> out ((size_t) numSamples);
    for (auto& v : out)
        v = dist (rng);
    return out;
}

inline double rms (const float* x, int numSamples)
{
    double sum = 0.0;
    for (int i = 0; i < numSamples; ++i)
        sum += (double) x[i] * x[i];
    // An empty range measures 0 instead of dividing by zero.
    return numSamples > 0 ? std::sqrt (sum / numSamples) : 0.0;
}

inline double rms (const std::vector<float>& x, int start = 0, int length = -1)
{
    // A negative length means up to the end: 1000 samples with start 200 measure the last 800. The
    // range is not checked, so start plus length must stay within the vector.
    if (length < 0)
        length = (int) x.size() - start;
    return rms (x.data() + start, length);
}

inline double peak (const float* x, int numSamples)
{
    double p = 0.0;
    for (int i = 0; i < numSamples; ++i)
        p = std::max (p, (double) std::abs (x[i]));
    return p;
}

inline double peak (const std::vector<float>& x, int start = 0, int length = -1)
{
    if (length < 0)
        length = (int) x.size() - start;
    return peak (x.data() + start, length);
}

inline bool allFinite (const float* x, int numSamples)
{
    // An empty range counts as finite.
    return std::all_of (x, x + numSamples, [] (float v) { return std::isfinite (v); });
}

/** Peak amplitude of the component at `frequency`, by correlation with a Hann-windowed
    quadrature pair over `length` samples from `start`. */
inline double magnitudeAt (const float* x, int length, double frequency, double sampleRate)
{
    double re = 0.0, im = 0.0, windowSum = 0.0;
    for (int i = 0; i < length; ++i)
    {
        // The window falls to zero at both ends, which limits leakage from other frequencies.
        // `length` must be at least 3, or the weights sum to nothing usable.
        const auto w = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / (length - 1));
        const auto phase = juce::MathConstants<double>::twoPi * frequency * i / sampleRate;
        re += w * x[i] * std::cos (phase);
        im += w * x[i] * std::sin (phase);
        windowSum += w;
    }
    // A matching sine of amplitude A correlates to A / 2 times the window sum, hence the factor 2:
    // amplitude 0.5 gives 0.25, doubled back to 0.5. This holds when the range spans several
    // periods.
    return 2.0 * std::sqrt (re * re + im * im) / windowSum;
}

inline double magnitudeAt (const std::vector<float>& x, int start, int length, double frequency, double sampleRate)
{
    return magnitudeAt (x.data() + start, length, frequency, sampleRate);
}
} // namespace tonvik::test
