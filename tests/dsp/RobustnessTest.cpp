/*
 * Plays loud noise, extreme settings and broken samples through the stages that follow the cabs
 * and checks that the output stays finite, bounded and alive. The sweep and the fault runs use a
 * StageChain: parameters are written first, prepare hands the stages pointers to them, then
 * processInBlocks feeds the signals block by block and overwrites them in place. The automated
 * preset writes new values before each block, so the stages must follow moving settings too. The
 * last two tests drive one stage directly and call setBlockTargets before process in each block,
 * because that is where a stage takes up changed parameters.
 */
#include "StageHarness.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <string>

namespace
{
using namespace tonvik::test;
namespace ids = tonvik::ids;

// Used both for prepare and for the block loop, so no stage gets a longer block than it was
// prepared for.
constexpr int blockSize = 512;

enum class Preset { allBoost, allCut, alternating, automated };

const char* presetName (Preset p)
{
    switch (p)
    {
        case Preset::allBoost:    return "allBoost";
        case Preset::allCut:      return "allCut";
        case Preset::alternating: return "alternating";
        case Preset::automated:   return "automated";
    }
    // Keeps the result a valid string for a value outside the enumerators; the callers stream or
    // append it without a check.
    return "";
}

/** Extreme settings: every band at one end, the cutoffs at their extremes, PUSH and SIZE full,
    UNMUD at its lowest threshold. */
void applyPreset (RawParameters& params, Preset preset)
{
    // Only allCut takes the other side, so alternating and automated share the cutoffs, gain and
    // clip mode of allBoost. For automated these hold through prepare only, since randomise
    // overwrites them before the first block is processed.
    const auto boost = preset != Preset::allCut;
    // Relies on the eight band ids being consecutive from eq60. Alternating gives bands 0, 2, 4
    // and 6 +12 dB and the others -12 dB.
    for (int b = 0; b < 8; ++b)
        params.set (ids::eq60 + b, preset == Preset::alternating ? (b % 2 == 0 ? 12.0f : -12.0f)
                                                                 : (boost ? 12.0f : -12.0f));

    // With boost, 0 and 20001 switch both cutoffs off. For allCut the high-pass sits at 20000 and
    // the low-pass at 10, so their pass bands do not overlap, and at a rate of 8000 the high-pass
    // lies far above half the rate.
    params.set (ids::cabEqHPF, boost ? 0.0f : 20000.0f);
    params.set (ids::cabEqLPF, boost ? 20001.0f : 10.0f);
    params.set (ids::push, 100.0f);
    params.set (ids::size, 100.0f);
    params.set (ids::outputGain, boost ? 24.0f : -24.0f);
    // The ceiling check at the end of the sweep test depends on allCut choosing mode 2 here.
    params.set (ids::clipMode, preset == Preset::allCut ? 2.0f : 0.0f);
    params.set (ids::unmudOn, 1.0f);
    params.set (ids::unmudThresh, -48.0f);
}

/** Moves every parameter to a random point of its range, as a host automating them would. */
void randomise (RawParameters& params, std::mt19937& rng)
{
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    for (int b = 0; b < 8; ++b)
        params.set (ids::eq60 + b, -12.0f + 24.0f * unit (rng));
    // The product of two draws favours low cutoffs: the mean is 5000 Hz, where a single draw would
    // give 10000.
    params.set (ids::cabEqHPF, 20000.0f * unit (rng) * unit (rng));
    // Spans 10 to 20001, so the range reaches up to the value that means off.
    params.set (ids::cabEqLPF, 10.0f + 19991.0f * unit (rng));
    params.set (ids::cabEqBypass, unit (rng) < 0.2f ? 1.0f : 0.0f);
    params.set (ids::push, 100.0f * unit (rng));
    params.set (ids::size, 100.0f * unit (rng));
    params.set (ids::outputGain, -24.0f + 48.0f * unit (rng));
    // Truncation gives mode 0, 1 or 2. The factor 0.999 keeps a draw rounded up to 1 from giving
    // 3: 3 * 1 * 0.999 is 2.997, which becomes 2.
    params.set (ids::clipMode, (float) (int) (3.0f * unit (rng) * 0.999f));
    params.set (ids::unmudOn, unit (rng) < 0.7f ? 1.0f : 0.0f);
    params.set (ids::unmudThresh, -48.0f * unit (rng));
}

struct SweepCase
{
    double rate;
    Preset preset;
    float channelMode;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SweepCase; without it a failing case would be printed as raw bytes.
void PrintTo (const SweepCase& c, std::ostream* os)
{
    *os << c.rate << " Hz, " << presetName (c.preset) << ", channel mode " << c.channelMode;
}

class ExtremeSettings : public ::testing::TestWithParam<SweepCase> {};

TEST_P (ExtremeSettings, LoudNoiseStaysFiniteAndBounded)
{
    const auto c = GetParam();
    StageChain chain;
    applyPreset (chain.params, c.preset);
    chain.summed = c.channelMode;
    // Handed to the output stage as it is; 2 agrees with the defaults, where both cabs are on.
    chain.cabsOn = 2.0f;
    chain.prepare (c.rate, blockSize);

    // One second at the rate under test. At 8000 Hz that is 15 blocks of 512 and a last one of
    // 320, so a short block is covered as well.
    const auto length = (int) c.rate;
    std::vector<Signal> channels { makeWhiteNoise (length, 4.0, 1), makeWhiteNoise (length, 4.0, 2) };

    // Between the equaliser and the output stages nothing limits the signal, so this is where
    // an unstable filter would show.
    double largestInside = 0.0;
    // Once false it stays false, so one bad sample in any block fails the check made after the
    // run.
    bool finiteInside = true;
    chain.afterUnmud = [&] (juce::AudioBuffer<float>& block)
    {
        for (int ch = 0; ch < block.getNumChannels(); ++ch)
        {
            finiteInside = finiteInside && allFinite (block.getReadPointer (ch), block.getNumSamples());
            // std::max keeps its first argument when the second is NaN, so a NaN peak could go
            // unnoticed here; that is why finiteness is tracked on its own.
            largestInside = std::max (largestInside, peak (block.getReadPointer (ch), block.getNumSamples()));
        }
    };

    std::mt19937 rng (7);
    processInBlocks (channels, blockSize, [&] (juce::AudioBuffer<float>& block, int)
    {
        // Has to come before processBlock, which reads the parameters at its start. A new set
        // arrives every 512 samples: 64 ms at 8000 Hz, but only 1.3 ms at 384000 Hz.
        if (c.preset == Preset::automated)
            randomise (chain.params, rng);
        chain.processBlock (block);
    });

    EXPECT_TRUE (finiteInside);
    // For noise of amplitude 4 this leaves room for a gain of 2500, about 68 dB, which a filter
    // running away would soon pass.
    EXPECT_LT (largestInside, 1.0e4);

    for (const auto& out : channels)
    {
        // Stops the test here, because level comparisons on NaN or infinity would say nothing.
        ASSERT_TRUE (allFinite (out.data(), length));
        EXPECT_LE (peak (out), 4.0);
        if (c.preset != Preset::automated)
        {
            // Compares the last quarter with the second one, at 48000 Hz the samples from 36000 on
            // with 12000 to 23999. The first quarter is left out as settling time, the factor 2
            // allows 6 dB of chance, and 1e-3 keeps near silence from failing on a tiny ratio.
            EXPECT_LT (rms (out, length * 3 / 4), 2.0 * rms (out, length / 4, length / 4) + 1e-3)
                << "the level must not grow while the settings stay put";
        }
    }

    if (c.preset == Preset::allCut)
    {
        // The ceiling is about 0.99885 in linear terms; 1e-6 covers float rounding.
        EXPECT_LE (peak (channels[0]), fromDb (-0.01) + 1e-6) << "the clip stage holds every sample at or below -0.01 dBFS";
    }
}

// Six rates, four presets and two channel modes make 48 cases.
std::vector<SweepCase> sweepCases()
{
    std::vector<SweepCase> cases;
    for (auto rate : { 8000.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0 })
        for (auto preset : { Preset::allBoost, Preset::allCut, Preset::alternating, Preset::automated })
            for (auto mode : { 0.0f, 1.0f })
                cases.push_back ({ rate, preset, mode });
    return cases;
}

INSTANTIATE_TEST_SUITE_P (SampleRates, ExtremeSettings, ::testing::ValuesIn (sweepCases()),
                          [] (const ::testing::TestParamInfo<SweepCase>& testInfo)
                          {
                              // Test names may hold only letters, digits and underscores, so the
                              // rate is cast to int: a double would print as 44100.000000. A
                              // finished name reads rate44100_allCut_summed.
                              return "rate" + std::to_string ((int) testInfo.param.rate) + "_"
                                     + presetName (testInfo.param.preset)
                                     + (testInfo.param.channelMode > 0.5f ? "_summed" : "_dual");
                          });

/** Every stage busy: bands, both cutoffs, UNMUD half way between its per-channel and linked
    units, PUSH, SIZE and the clip stage. */
void applyBusySettings (RawParameters& params)
{
    params.set (ids::eq125, 6.0f);
    params.set (ids::eq2k, -6.0f);
    params.set (ids::cabEqHPF, 60.0f);
    params.set (ids::cabEqLPF, 12000.0f);
    params.set (ids::unmudOn, 1.0f);
    params.set (ids::unmudThresh, -30.0f);
    params.set (ids::push, 40.0f);
    params.set (ids::size, 80.0f);
    params.set (ids::clipMode, 1.0f);
}

class NonFiniteInput : public ::testing::TestWithParam<float> {};

TEST_P (NonFiniteInput, NeverReachesTheOutputAndDoesNotSilenceIt)
{
    constexpr double rate = 48000.0;
    const auto fault = GetParam();
    const auto length = (int) rate * 2;
    // Sample 10340, about 0.2 s in and 100 samples into its block, so the fault has good samples
    // on both sides within one block.
    const auto faultAt = blockSize * 20 + 100;

    // Builds a new chain per call, so no state passes between runs and the one bad sample on the
    // right channel is the only difference between the two.
    const auto run = [&] (bool withFault, float channelMode)
    {
        StageChain chain;
        applyBusySettings (chain.params);
        chain.summed = channelMode;
        chain.cabsOn = 2.0f;
        chain.prepare (rate, blockSize);

        std::vector<Signal> channels { makeSine (110.0, rate, length, 0.3), makeSine (220.0, rate, length, 0.3) };
        if (withFault)
            channels[1][(size_t) faultAt] = fault;

        processInBlocks (channels, blockSize, [&] (juce::AudioBuffer<float>& block, int) { chain.processBlock (block); });
        return channels;
    };

    for (auto mode : { 0.0f, 0.5f, 1.0f })
    {
        const auto clean = run (false, mode);
        const auto faulty = run (true, mode);

        for (size_t ch = 0; ch < 2; ++ch)
        {
            ASSERT_TRUE (allFinite (faulty[ch].data(), length)) << "channel " << ch << " mode " << mode;

            // Once the limiter has released from the disturbance the level matches the clean run.
            const auto from = faultAt + (int) (0.6 * rate);
            // 14400 samples hold 33 periods of 110 Hz and 66 of 220 Hz, so the level does not
            // depend on where in the wave the window starts.
            const auto span = (int) (0.3 * rate);
            EXPECT_NEAR (toDb (rms (faulty[ch], from, span) / rms (clean[ch], from, span)), 0.0, 0.5)
                << "channel " << ch << " mode " << mode;
        }

        // Exact equality is asked in this mode alone, since linked channels share their reduction
        // and a fault on the right may then move the left.
        if (mode == 0.0f)
        {
            EXPECT_EQ (faulty[0], clean[0]) << "in Dual Mono a fault on the right leaves the left alone";
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Faults, NonFiniteInput,
                          ::testing::Values (std::numeric_limits<float>::quiet_NaN(),
                                             std::numeric_limits<float>::infinity(),
                                             -std::numeric_limits<float>::infinity()),
                          [] (const ::testing::TestParamInfo<float>& testInfo)
                          {
                              // NaN has to be tested first: it is not greater than 0, so it would
                              // otherwise be named minusInf and clash with the real one.
                              return std::isnan (testInfo.param) ? std::string ("nan")
                                                             : std::string (testInfo.param > 0 ? "plusInf" : "minusInf");
                          });

TEST (NonFiniteInput, EqualiserRecoversEvenWhenBypassed)
{
    // While "EQ Bypass" is on the equaliser runs on a copy; a fault there must not leave it
    // poisoned for when the bypass is switched off again.
    constexpr double rate = 48000.0;
    RawParameters params;
    params.set (ids::eq500, 6.0f);
    params.set (ids::cabEqBypass, 1.0f);
    tonvik::dsp::CabEqualiser eq;
    // The stage gets pointers into params, so params must outlive it, and the bypass switched off
    // later takes effect through them.
    eq.prepare (rate, blockSize, params.equaliser());

    const auto switchBack = blockSize * 20;
    auto input = makeSine (500.0, rate, (int) rate, 0.3);
    // In the first block, 10140 samples before the bypass is switched off.
    input[100] = std::numeric_limits<float>::quiet_NaN();
    std::vector<Signal> channels { input };

    processInBlocks (channels, blockSize, [&] (juce::AudioBuffer<float>& block, int start)
    {
        if (start == switchBack)
            params.set (ids::cabEqBypass, 0.0f);
        eq.setBlockTargets (rate);
        eq.process (block, block.getNumSamples(), 1, rate);
    });

    EXPECT_TRUE (allFinite (channels[0].data() + switchBack, (int) rate - switchBack));
    // The window starts at sample 24000, well past both the fault and the switch, so the NaN in
    // the input does not enter its level. A 500 Hz tone at the centre of a 6 dB band should come
    // out 6 dB louder.
    EXPECT_NEAR (toDb (rms (channels[0], (int) rate / 2) / rms (input, (int) rate / 2)), 6.0, 0.2);
}

TEST (NonFiniteInput, BypassCrossfadeNeverLetsAFaultyDrySampleThrough)
{
    constexpr double rate = 48000.0;
    RawParameters params;
    tonvik::dsp::OutputStage stage;
    stage.prepare (rate, params.output());

    const auto toggle = blockSize * 4;
    auto input = makeSine (1000.0, rate, blockSize * 8, 0.5);
    // 97 does not divide 512, so the faults fall on different places in each block: 0, 97 and so
    // on in the first, 70 in the second. Each block holds at least five.
    for (int i = 0; i < (int) input.size(); i += 97)
        input[(size_t) i] = std::numeric_limits<float>::quiet_NaN();

    std::vector<Signal> channels { input };
    juce::AudioBuffer<float> dry (1, blockSize);
    processInBlocks (channels, blockSize, [&] (juce::AudioBuffer<float>& block, int start)
    {
        // Bypass on for one block and off again: the output crosses every point of the fade.
        params.set (ids::bypassOn, start == toggle ? 1.0f : 0.0f);
        // Taken before the stage overwrites the block, so the dry side of the fade carries the
        // same faults as the processed side.
        dry.copyFrom (0, 0, block, 0, 0, block.getNumSamples());
        stage.setBlockTargets (rate);
        stage.process (block, block.getNumSamples(), 1, 2.0f, dry);
    });

    EXPECT_TRUE (allFinite (channels[0].data(), (int) input.size()));
}
} // namespace
