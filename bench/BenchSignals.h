#pragma once

#include "irlibrary/UserIRBank.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace tonvik::bench
{
/** Deterministic guitar-like test input: pink noise at -18 dBFS RMS plus a
    decaying 82 Hz pluck every half second. */
inline juce::AudioBuffer<float> makeGuitarLikeInput (double sampleRate, double seconds)
{
    const auto n = (int) std::lround (sampleRate * seconds);
    juce::AudioBuffer<float> buffer (2, n);

    juce::Random random (0x5eed);
    double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;
    std::vector<double> pink ((size_t) n);
    double sumSquares = 0.0;
    for (int i = 0; i < n; ++i)
    {
        // Paul Kellet's refined pink filter over white noise.
        const double white = random.nextDouble() * 2.0 - 1.0;
        b0 = 0.99886 * b0 + white * 0.0555179;
        b1 = 0.99332 * b1 + white * 0.0750759;
        b2 = 0.96900 * b2 + white * 0.1538520;
        b3 = 0.86650 * b3 + white * 0.3104856;
        b4 = 0.55000 * b4 + white * 0.5329522;
        b5 = -0.7616 * b5 - white * 0.0168980;
        pink[(size_t) i] = b0 + b1 + b2 + b3 + b4 + b5 + b6 + white * 0.5362;
        b6 = white * 0.115926;
        sumSquares += pink[(size_t) i] * pink[(size_t) i];
    }
    const double targetRms = std::pow (10.0, -18.0 / 20.0);
    const double scale = targetRms / std::sqrt (sumSquares / std::max (1, n));

    const auto pluckPeriod = (int) std::lround (sampleRate * 0.5);
    for (int i = 0; i < n; ++i)
    {
        const auto sinceStart = i % pluckPeriod;
        const double t = sinceStart / sampleRate;
        const double pluck = 0.5 * std::exp (-t * 6.0) * std::sin (2.0 * juce::MathConstants<double>::pi * 82.0 * t);
        const auto v = (float) (pink[(size_t) i] * scale + pluck);
        buffer.setSample (0, i, v);
        buffer.setSample (1, i, v);
    }
    return buffer;
}

/** A user IR like a long room capture: noise decaying by about 26 dB over its whole length. */
inline CabCore::UserIRBank::IR makeLongUserIR (double seconds, double sampleRate, uint32_t seed)
{
    const auto n = (int) std::lround (seconds * sampleRate);
    CabCore::UserIRBank::IR ir;
    ir.buffer.setSize (1, n);
    juce::Random random ((juce::int64) seed);
    for (int i = 0; i < n; ++i)
        ir.buffer.setSample (0, i, (float) ((random.nextDouble() * 2.0 - 1.0) * std::exp (-3.0 * i / (double) n)));
    ir.sampleRate = sampleRate;
    ir.name = "long room " + juce::String ((int) seed);
    ir.path = "/bench/long-room-" + juce::String ((int) seed) + ".wav";
    return ir;
}

/** Per-block timings of one run, also as a share of each block's own real-time period. */
struct BlockTimes
{
    std::vector<double> micros;
    std::vector<double> percentOfPeriod;

    void add (std::chrono::steady_clock::duration d, double periodMicros = 0.0)
    {
        micros.push_back (std::chrono::duration<double, std::micro> (d).count());
        if (periodMicros > 0.0)
            percentOfPeriod.push_back (100.0 * micros.back() / periodMicros);
    }

    static double percentileOf (std::vector<double> values, double p)
    {
        if (values.empty())
            return 0.0;
        std::sort (values.begin(), values.end());
        const auto index = (size_t) std::max (0.0, std::min<double> ((double) values.size() - 1.0, std::ceil (p * (double) values.size()) - 1.0));
        return values[index];
    }

    double percentile (double p) const { return percentileOf (micros, p); }
    double percentileOfPeriod (double p) const { return percentileOf (percentOfPeriod, p); }

    double max() const { return micros.empty() ? 0.0 : *std::max_element (micros.begin(), micros.end()); }
    double maxOfPeriod() const { return percentOfPeriod.empty() ? 0.0 : *std::max_element (percentOfPeriod.begin(), percentOfPeriod.end()); }

    double total() const
    {
        double sum = 0.0;
        for (auto m : micros)
            sum += m;
        return sum;
    }

    /** Closes a pass over `audioSeconds` of audio: its cost joins the per-pass costs. */
    void endPass (double audioSeconds)
    {
        const auto spent = total();
        passCosts.push_back ((spent - totalAtLastPass) / 1000.0 / std::max (1.0e-9, audioSeconds));
        totalAtLastPass = spent;
    }

    /** CPU milliseconds per second of audio, the median over the passes (with two passes,
        their mean), so a pass slowed by other load on the machine does not decide the row. */
    double msPerSecondOfAudio() const
    {
        if (passCosts.empty())
            return 0.0;
        auto sorted = passCosts;
        std::sort (sorted.begin(), sorted.end());
        const auto middle = sorted.size() / 2;
        return sorted.size() % 2 != 0 ? sorted[middle] : 0.5 * (sorted[middle - 1] + sorted[middle]);
    }

    std::vector<double> passCosts;
    double totalAtLastPass = 0.0;
};
} // namespace tonvik::bench
