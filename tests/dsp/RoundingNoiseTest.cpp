// The stages after the cabs must not turn a rounding-sized difference at their input into a much
// larger one: the nudge below alone is about -129 dB of the signal. Filters tuned low in the band
// and computed in float raised it to -85..-90 dB with rounding noise of their own.
#include "StageHarness.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
using namespace tonvik::test;
namespace ids = tonvik::ids;

// The noise seed is fixed and the chain is new on each call, so two calls with the same settings
// differ by the nudge alone.
std::vector<Signal> render (const std::function<void (RawParameters&)>& settings, bool nudged)
{
    constexpr double rate = 48000.0;
    constexpr int length = 96000;
    auto x = makeSine (110.0, rate, length, 0.1);
    const auto y = makeSine (220.0, rate, length, 0.05);
    const auto noise = makeWhiteNoise (length, 0.01, 7);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] += y[i] + noise[i];

    std::vector<Signal> channels { x, x };
    // The remainder runs from 0 to 12, so the factor stays within 6e-7 of 1. For i = 1, 7919 % 13
    // is 2, which gives 1 - 4e-7.
    if (nudged)
        for (auto& channel : channels)
            for (size_t i = 0; i < channel.size(); ++i)
                channel[i] *= 1.0f + 1.0e-7f * (float) ((int) ((i * 7919) % 13) - 6);

    StageChain chain;
    // Comes before the case's own settings, which may override it. The default cutoffs of 80 and
    // 9000 Hz and the default clip mode would otherwise be at work in every case.
    chain.params.setFlatEq();
    chain.params.set (ids::clipMode, 0.0f);
    settings (chain.params);
    chain.prepare (rate, 128);
    processInBlocks (channels, 128, [&] (juce::AudioBuffer<float>& block, int) { chain.processBlock (block); });
    return channels;
}

// Energy of the difference relative to the energy of b, summed over all channels from sample
// `from` on. Both signals must have the same shape.
double differenceDb (const std::vector<Signal>& a, const std::vector<Signal>& b, size_t from)
{
    // Summed in double, as terms some 129 dB below the signal would drown in float rounding.
    double error = 0.0, energy = 0.0;
    for (size_t ch = 0; ch < a.size(); ++ch)
        for (size_t i = from; i < a[ch].size(); ++i)
        {
            const double d = (double) a[ch][i] - (double) b[ch][i];
            error += d * d;
            energy += (double) b[ch][i] * b[ch][i];
        }
    // The floors prevent a division by zero and the logarithm of zero: identical signals give a
    // huge negative number instead of minus infinity.
    return 10.0 * std::log10 (std::max (error, 1.0e-300) / std::max (energy, 1.0e-300));
}
} // namespace

TEST (RoundingNoise, ARoundingSizedInputDifferenceStaysThatSmall)
{
    struct Case
    {
        const char* name;
        std::function<void (RawParameters&)> settings;
    };
    const Case cases[] = {
        { "bells", [] (RawParameters& p) { p.set (ids::eq60, 3.0f); p.set (ids::eq125, -3.0f); p.set (ids::eq250, 2.0f); } },
        { "cutoffs", [] (RawParameters& p) { p.set (ids::cabEqHPF, 140.0f); p.set (ids::cabEqLPF, 9000.0f); } },
        { "PUSH and SIZE", [] (RawParameters& p) { p.set (ids::push, 30.0f); p.set (ids::size, 75.0f); } },
        { "UNMUD cutting", [] (RawParameters& p) { p.set (ids::unmudOn, 1.0f); p.set (ids::unmudThresh, -40.0f); } },
        { "all of them", [] (RawParameters& p)
          {
              for (int b = 0; b < 8; ++b)
                  p.set (ids::eq60 + b, b % 2 == 0 ? 3.0f : -3.0f);
              p.set (ids::cabEqHPF, 80.0f);
              p.set (ids::cabEqLPF, 9000.0f);
              p.set (ids::unmudOn, 1.0f);
              p.set (ids::unmudThresh, -40.0f);
              p.set (ids::push, 40.0f);
              p.set (ids::size, 40.0f);
          } },
    };

    for (const auto& c : cases)
    {
        const auto plain = render (c.settings, false);
        const auto nudged = render (c.settings, true);
        // Skips the first of the two seconds, so the settling of filters and gains does not count.
        const auto db = differenceDb (nudged, plain, 48000);
        RecordProperty (std::string (c.name) + " dB", std::to_string (db));
        // Leaves about 19 dB above the nudge itself for what the stages may add.
        EXPECT_LT (db, -110.0) << c.name;
    }
}
