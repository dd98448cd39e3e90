/*
 * Runs test signals through OutputStage and ClipStage block by block and checks the samples that
 * come out: gains, glide times, saturation, clipping, bypass and when the clip stage may skip its
 * work. Tests set values in a RawParameters, then usually go through runMono or runOutput, which
 * copy each block as the dry signal, call setBlockTargets and then process in place. Results are
 * judged by level at one frequency, by peak, or by exact equality with the input. Mid-run changes
 * are made between blocks, at a sample position that is a block start. The last tests also use the
 * counters of blocks run, to show that skipping work never changes the sound.
 */
#include "StageHarness.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>

namespace
{
using namespace tonvik::test;
using tonvik::dsp::ClipStage;
using tonvik::dsp::OutputStage;

// At 48 samples per millisecond, the sample counts below are times: 480 is 10 ms, 1104 is 23 ms
// and 1440 is 30 ms.
constexpr double rate = 48000.0;
constexpr int blockSize = 256;
constexpr int length = 48000;
// Half a second, which holds whole periods of the measured sines: 500 at 1000 Hz, 35 at 70 Hz.
constexpr int window = 48000 / 2;

// The clip stage as specified: no sample leaves it above -0.01 dBFS, give or take the rounding of
// gain times sample in single precision.
constexpr double clipThresholdDb = -0.01;
// The threshold is about 0.99885 as a plain amplitude; the 1e-6 on top is the rounding allowance.
const auto clipThreshold = fromDb (clipThresholdDb) + 1e-6;

using BlockHook = std::function<void (int startSample)>;

/** Runs the output stages over `channels` in place, against a dry copy of each block. */
void runOutput (RawParameters& params, std::vector<Signal>& channels, float cabsOn = 0.0f,
                const BlockHook& beforeBlock = {})
{
    OutputStage stage;
    // The parameters are handed over here once, yet changes made later by beforeBlock must still
    // reach the stage, so params has to outlive it.
    stage.prepare (rate, params.output());
    juce::AudioBuffer<float> dry ((int) channels.size(), blockSize);

    processInBlocks (channels, blockSize, [&] (juce::AudioBuffer<float>& block, int start)
    {
        // The hook runs ahead of setBlockTargets, so a parameter it changes counts from this very
        // block. An empty std::function throws when called, hence the check.
        if (beforeBlock)
            beforeBlock (start);
        // 48000 samples make 187 blocks of 256 with 128 left over, so the count comes from the
        // block and not from blockSize.
        const auto n = block.getNumSamples();
        for (int ch = 0; ch < block.getNumChannels(); ++ch)
            dry.copyFrom (ch, 0, block, ch, 0, n);
        // The dry copy has to be complete by now, because process overwrites the block that it was
        // taken from.
        stage.setBlockTargets (rate);
        stage.process (block, n, block.getNumChannels(), cabsOn, dry);
    });
}

/** Neutral settings: cabs off (no make-up gain), no PUSH or SIZE, 0 dB, clip stage off, not bypassed. */
void setNeutral (RawParameters& params)
{
    // Just these three are set; everything else keeps the value a new RawParameters starts with.
    // The make-up gain in these tests is driven by the cabsOn argument of process.
    params.set (tonvik::ids::clipMode, 0.0f);
    params.set (tonvik::ids::cab1On, 0.0f);
    params.set (tonvik::ids::cab2On, 0.0f);
}

Signal runMono (RawParameters& params, const Signal& input, float cabsOn = 0.0f)
{
    // The stage works in place on this copy, so the caller's input stays as it was and can be
    // compared with the result.
    std::vector<Signal> channels { input };
    runOutput (params, channels, cabsOn);
    return channels[0];
}

/** Gain in dB at `frequency` over the last half second. */
double gainAt (const Signal& input, const Signal& output, double frequency)
{
    // Measuring at the end leaves the first half second for gains and filters to settle. The input
    // must be at least window samples long, or start goes negative.
    const auto start = (int) input.size() - window;
    // Both magnitudes come from the same stretch, so the input's own level cancels out. The input
    // needs energy at this frequency, as it is the divisor.
    return toDb (magnitudeAt (output, start, window, frequency, rate) / magnitudeAt (input, start, window, frequency, rate));
}

/** Level of the third harmonic relative to the fundamental, in dB, over the last half second. */
double thirdHarmonic (const Signal& output, double frequency)
{
    // Symmetric saturation of a sine adds odd harmonics, the third being the lowest, so this ratio
    // tells how hard a stage is driven. Three times the frequency must stay below 24 kHz, half the
    // sample rate.
    const auto start = (int) output.size() - window;
    return toDb (magnitudeAt (output, start, window, 3.0 * frequency, rate) / magnitudeAt (output, start, window, frequency, rate));
}

TEST (OutputStage, NeutralSettingsPassTheSignalBitForBit)
{
    RawParameters params;
    setNeutral (params);
    const auto input = makeWhiteNoise (length, 0.5);
    // Comparing the vectors checks their length and each sample without tolerance, so even a gain
    // that is off by one rounding step fails.
    EXPECT_EQ (runMono (params, input), input);
}

TEST (OutputStage, MakeupGainFollowsTheCabsOnAmount)
{
    RawParameters params;
    setNeutral (params);
    const auto input = makeSine (1000.0, rate, length, 0.1);

    // Amounts of 1 and 2 must give the same 8.1 dB: a second cab adds no further gain.
    EXPECT_NEAR (gainAt (input, runMono (params, input, 1.0f), 1000.0), 8.1, 0.01);
    EXPECT_NEAR (gainAt (input, runMono (params, input, 2.0f), 1000.0), 8.1, 0.01);
    // Below 1 the amount blends linear gain, not decibels: 8.1 dB is a factor of 2.541, so half of
    // it gives 1 + 0.5 * 1.541 = 1.77, or about 4.96 dB.
    EXPECT_NEAR (gainAt (input, runMono (params, input, 0.5f), 1000.0), toDb (1.0 + 0.5 * (fromDb (8.1) - 1.0)), 0.01);

    // Both cabs switching off: the gain glides back to unity over 23 ms.
    const auto switchOff = blockSize * 50;
    // A constant signal shows the gain directly: each output sample divided by 0.1 is the gain at
    // that moment.
    const Signal dc ((size_t) length, 0.1f);
    std::vector<Signal> channels { dc };
    OutputStage stage;
    stage.prepare (rate, params.output());
    juce::AudioBuffer<float> dry (1, blockSize);
    processInBlocks (channels, blockSize, [&] (juce::AudioBuffer<float>& block, int start)
    {
        dry.copyFrom (0, 0, block, 0, 0, block.getNumSamples());
        stage.setBlockTargets (rate);
        // cabsOn changes between two blocks, at sample 12800, which is a block start because
        // switchOff is a multiple of blockSize.
        stage.process (block, block.getNumSamples(), 1, start < switchOff ? 1.0f : 0.0f, dry);
    });

    const auto& out = channels[0];
    // The last sample before the switch still has the full gain: 0.1 * 2.541 = 0.2541.
    EXPECT_NEAR (out[(size_t) switchOff - 1], 0.1 * fromDb (8.1), 1e-5);
    EXPECT_GT (out[(size_t) switchOff + 768], 0.11f) << "still gliding after 16 ms";
    // 1104 samples are the 23 ms; one more block is allowed before the gain has to be at unity.
    EXPECT_NEAR (out[(size_t) switchOff + 1104 + blockSize], 0.1f, 1e-6f) << "at unity after 23 ms";
}

TEST (OutputStage, OutputGainAppliesTheSetLevel)
{
    const auto input = makeSine (1000.0, rate, length, 0.1);

    // With an input peak of 0.1 even +24 dB reaches no more than about 1.58, well under the limit
    // of 4 that the sanitiser test expects.
    for (auto db : { -24.0f, -6.0f, 6.0f, 24.0f })
    {
        RawParameters params;
        setNeutral (params);
        params.set (tonvik::ids::outputGain, db);
        EXPECT_NEAR (gainAt (input, runMono (params, input), 1000.0), db, 0.01) << db;
    }
}

TEST (OutputStage, OutputGainChangesGlideOver20Ms)
{
    RawParameters params;
    setNeutral (params);
    // Must be a multiple of blockSize: the hook sees block starts only, and start == change would
    // otherwise never be true.
    const auto change = blockSize * 20;
    std::vector<Signal> channels { Signal ((size_t) length, 0.1f) };
    runOutput (params, channels, 0.0f, [&] (int start)
    {
        if (start == change)
            params.set (tonvik::ids::outputGain, -20.0f);
    });

    const auto& out = channels[0];
    EXPECT_GT (out[(size_t) change + 480], 0.05f) << "10 ms in, still well above the target";
    // -20 dB takes 0.1 down to 0.01. The check comes 960 samples (20 ms) plus one block after the
    // change.
    EXPECT_NEAR (out[(size_t) change + 960 + blockSize], 0.01f, 1e-6f);
}

TEST (OutputStage, LevelsMovedDuringPlayEndWhereAStageSetThereFromTheStartIs)
{
    // Each block's gains follow the parameters' latest values, however often they moved.
    struct Case
    {
        tonvik::ids::Raw id;
        std::vector<float> values; // set one after another, a quarter second apart
    };
    const Case cases[] = {
        { tonvik::ids::outputGain, { -12.0f } },
        { tonvik::ids::outputGain, { 6.0f, -3.0f, 6.0f } },
        { tonvik::ids::size, { 100.0f } },
        { tonvik::ids::size, { 60.0f, 20.0f } },
        { tonvik::ids::push, { 50.0f, 0.0f } },
    };
    // Three seconds: the moves happen in the first one, the second lets the glides finish and the
    // third is compared.
    const auto input = makeSine (1000.0, rate, 3 * length, 0.1);

    for (const auto& c : cases)
    {
        RawParameters moved;
        setNeutral (moved);
        std::vector<Signal> channels { input };
        runOutput (moved, channels, 0.0f, [&] (int start)
        {
            // Picks the first block that starts in each quarter second. Block 47 starts at 12032,
            // so step is 1 and the remainder 32 is below 256, which sets values[0]; the next
            // start, 12288, has remainder 288 and sets nothing.
            const auto step = start / (length / 4);
            if (start % (length / 4) < blockSize && step >= 1 && step <= (int) c.values.size())
                moved.set (c.id, c.values[(size_t) step - 1]);
        });

        RawParameters fixed;
        setNeutral (fixed);
        fixed.set (c.id, c.values.back());
        // The reference has the final value before its first block, so it never has to move there.
        const auto reference = runMono (fixed, input);

        double largest = 0.0;
        // Even the third and last move, at sample 36096, lies more than a second before this
        // point, so what still differs is a lasting error and not a glide.
        for (size_t i = (size_t) (2 * length); i < input.size(); ++i)
            largest = std::max (largest, (double) std::abs (channels[0][i] - reference[i]));
        EXPECT_LT (largest, 1.0e-5) << (int) c.id << " ending at " << c.values.back();
    }
}

TEST (OutputStage, PushAtZeroPointZeroZeroZeroFivePercentOnlyScales)
{
    RawParameters params;
    setNeutral (params);
    params.set (tonvik::ids::push, 0.0005f);
    const auto input = makeSine (1000.0, rate, length, 0.5);
    const auto output = runMono (params, input);

    // Such a small amount must neither change the level nor add audible harmonics; the tolerance
    // is a thousandth of a decibel.
    EXPECT_NEAR (gainAt (input, output, 1000.0), 0.0, 0.001);
    EXPECT_LT (thirdHarmonic (output, 1000.0), -100.0);
}

TEST (OutputStage, PushDriveRisesWithTheAmount)
{
    // At -80 dBFS the sine stays near -39 dBFS even after the full 41 dB, low enough to measure
    // the drive with hardly any saturation.
    const auto tiny = makeSine (1000.0, rate, length, fromDb (-80.0));
    // Far below any real gain, so the first amount passes the comparison and becomes the base for
    // the next.
    double previous = -1000.0;

    for (auto push : { 25.0f, 50.0f, 75.0f, 100.0f })
    {
        RawParameters params;
        setNeutral (params);
        params.set (tonvik::ids::push, push);
        const auto gain = gainAt (tiny, runMono (params, tiny), 1000.0);
        EXPECT_GT (gain, previous + 5.0) << push;
        previous = gain;
    }

    // Full PUSH: +30 dB of drive, +24 dB more into the second stage and -13 dB at its output.
    EXPECT_NEAR (previous, 41.0, 0.5);
}

TEST (OutputStage, FullPushSaturatesUnderItsCeiling)
{
    RawParameters params;
    setNeutral (params);
    params.set (tonvik::ids::push, 100.0f);

    // A quiet sine of amplitude 0.01 is enough: the 54 dB of drive would lift it to about 5 if
    // nothing saturated.
    const auto quietSine = makeSine (1000.0, rate, length, fromDb (-40.0));
    EXPECT_GT (thirdHarmonic (runMono (params, quietSine), 1000.0), -20.0);

    // The -13 dB at the output of the second stage sets the ceiling, about 0.224, which noise as
    // loud as 4.0 may not pass beyond rounding.
    const auto ceiling = fromDb (-13.0);
    const auto noise = makeWhiteNoise (length, 4.0);
    EXPECT_LE (peak (runMono (params, noise)), ceiling * 1.0001);
}

TEST (OutputStage, SizeLiftsLowsAndHighsAndSaturatesOnlyTheLowBand)
{
    const auto smallSignal = [] (double frequency)
    {
        RawParameters params;
        setNeutral (params);
        params.set (tonvik::ids::size, 100.0f);
        const auto input = makeSine (frequency, rate, length, fromDb (-40.0));
        return gainAt (input, runMono (params, input), frequency);
    };

    // SIZE may shift the overall level, so the lift at 70 Hz and 5 kHz is measured against 1 kHz
    // and not against unity.
    const auto mid = smallSignal (1000.0);
    EXPECT_GT (smallSignal (70.0) - mid, 3.0);
    EXPECT_GT (smallSignal (5000.0) - mid, 3.0);

    RawParameters params;
    setNeutral (params);
    params.set (tonvik::ids::size, 100.0f);
    // The same amplitude of 0.5 goes in at both frequencies, so the difference in harmonics comes
    // from the band the sine falls into.
    EXPECT_GT (thirdHarmonic (runMono (params, makeSine (60.0, rate, length, 0.5)), 60.0), -40.0);
    EXPECT_LT (thirdHarmonic (runMono (params, makeSine (1000.0, rate, length, 0.5)), 1000.0), -60.0);
}

TEST (OutputStage, SanitiserSilencesFaultsAndLimitsToFour)
{
    struct Case
    {
        float input;
        int clipMode;
        float expected;
    };

    const auto inf = std::numeric_limits<float>::infinity();
    const auto nan = std::numeric_limits<float>::quiet_NaN();

    // A magnitude of 10 is held to 4, while 40 is treated as a fault and silenced like NaN and
    // infinity. With the clip stage on, 10 ends at the clip threshold instead of 4.
    for (const auto c : { Case { 40.0f, 0, 0.0f }, Case { 10.0f, 0, 4.0f }, Case { -10.0f, 0, -4.0f },
                          Case { nan, 0, 0.0f }, Case { inf, 0, 0.0f }, Case { -inf, 0, 0.0f },
                          Case { 10.0f, 1, (float) fromDb (clipThresholdDb) }, Case { -10.0f, 2, (float) -fromDb (clipThresholdDb) } })
    {
        RawParameters params;
        setNeutral (params);
        params.set (tonvik::ids::clipMode, (float) c.clipMode);
        Signal input ((size_t) blockSize, 0.0f);
        // The value sits in the very first sample, so the stage has to deal with it at once, with
        // no earlier samples to react to.
        input[0] = c.input;
        EXPECT_FLOAT_EQ (runMono (params, input)[0], c.expected) << c.input << " clip mode " << c.clipMode;
    }
}

struct ClipCase
{
    int mode;
    double amplitudeDb;
};

const char* modeName (int mode)
{
    return mode == 0 ? "off" : (mode == 1 ? "safe" : "aggro");
}

// GoogleTest finds this through the argument's type and uses it to print the parameter of a
// failing case.
void PrintTo (const ClipCase& c, std::ostream* os)
{
    *os << modeName (c.mode) << ", amplitude " << c.amplitudeDb << " dBFS";
}

class ClipTransfer : public ::testing::TestWithParam<ClipCase> {};

TEST_P (ClipTransfer, OffPassesEverythingSafeAndAggroClipFromTheThreshold)
{
    const auto c = GetParam();
    RawParameters params;
    setNeutral (params);
    params.set (tonvik::ids::clipMode, (float) c.mode);

    const auto input = makeSine (1000.0, rate, length, fromDb (c.amplitudeDb));
    const auto output = runMono (params, input);
    const auto outPeak = peak (output);

    // A sine that stays below the threshold must come through bit for bit even with the clip stage
    // on; -0.02 dBFS is the case just under it.
    if (c.mode == ClipStage::off || c.amplitudeDb < clipThresholdDb)
    {
        EXPECT_EQ (output, input);
    }
    else
    {
        EXPECT_LE (outPeak, clipThreshold);
        // The peak must also come within 0.001 dB of the threshold, so a stage that simply turns
        // the signal down too far fails.
        EXPECT_GT (outPeak, fromDb (clipThresholdDb - 0.001));
    }
}

// 11 dBFS is an amplitude of about 3.55, still under the sanitiser's limit of 4, so mode 0 can be
// expected to return the input unchanged.
INSTANTIATE_TEST_SUITE_P (Modes, ClipTransfer,
                          ::testing::Values (ClipCase { 0, 6.0 }, ClipCase { 0, 11.0 },
                                             ClipCase { 1, -6.0 }, ClipCase { 1, -0.02 }, ClipCase { 1, 0.0 },
                                             ClipCase { 1, 3.5 }, ClipCase { 1, 11.0 },
                                             ClipCase { 2, -6.0 }, ClipCase { 2, -0.02 }, ClipCase { 2, 0.0 },
                                             ClipCase { 2, 3.5 }, ClipCase { 2, 11.0 }),
                          [] (const ::testing::TestParamInfo<ClipCase>& testInfo)
                          {
                              // Test names may not contain a minus sign or a point, and must
                              // differ within the suite. Rounding to hundredths turns -0.02 in
                              // mode 1 into safe_minus2hundredthsDb.
                              const auto hundredths = (int) std::lround (testInfo.param.amplitudeDb * 100.0);
                              return std::string (modeName (testInfo.param.mode)) + (hundredths < 0 ? "_minus" : "_plus")
                                     + std::to_string (std::abs (hundredths)) + "hundredthsDb";
                          });

TEST (OutputStage, ClipStageHoldsLoudNoiseBelowTheThreshold)
{
    for (int mode : { 1, 2 })
    {
        RawParameters params;
        setNeutral (params);
        params.set (tonvik::ids::clipMode, (float) mode);
        params.set (tonvik::ids::outputGain, 24.0f);
        EXPECT_LE (peak (runMono (params, makeWhiteNoise (length, 4.0))), clipThreshold) << mode;
    }
}

struct ReleaseCase
{
    int mode;
    double specifiedMs;
};

void PrintTo (const ReleaseCase& c, std::ostream* os)
{
    *os << modeName (c.mode) << ", " << c.specifiedMs << " ms";
}

class ClipRelease : public ::testing::TestWithParam<ReleaseCase> {};

TEST_P (ClipRelease, RecoversWithTheSpecifiedTimeConstant)
{
    // After a burst 6 dB over the threshold, a quieter sine shows the clip gain sample by sample as
    // it returns towards unity: 1 - gain falls by e over one release time.
    const auto c = GetParam();
    RawParameters params;
    setNeutral (params);
    params.set (tonvik::ids::clipMode, (float) c.mode);

    const auto burstEnd = (int) (0.1 * rate);
    // The sine has amplitude 0.5, so the burst peaks at 2.0. What follows is below the threshold
    // and cannot pull the gain down again, which leaves the release alone to be measured.
    auto input = makeSine (1000.0, rate, length, 0.5);
    for (int i = 0; i < burstEnd; ++i)
        input[(size_t) i] *= 4.0f;
    const auto output = runMono (params, input);

    const auto gainAfter = [&] (double ms, int& at)
    {
        at = burstEnd + (int) (ms * rate / 1000.0);
        // Near a zero crossing output / input is imprecise or divides by zero, so it moves on to a
        // sample of at least half the sine's amplitude. The caller gets the position back, as it
        // can be a few samples later than asked.
        while (std::abs (input[(size_t) at]) < 0.25f)
            ++at;
        return (double) output[(size_t) at] / input[(size_t) at];
    };

    int first = 0, second = 0;
    const auto firstGain = gainAfter (1.0, first);
    // For 150 ms the readings are at about 1 and 106 ms. 1 - gain falls by a factor of e to the
    // 0.7 in the 105 ms between, and 105 / 0.7 gives back 150.
    const auto secondGain = gainAfter (1.0 + 0.7 * c.specifiedMs, second);
    EXPECT_LT (firstGain, fromDb (-4.0)) << "the burst pulled the gain down";

    // Uses the positions actually read, not the times asked for, so the skipped samples add no
    // error.
    const auto measuredMs = (second - first) * 1000.0 / rate / std::log ((1.0 - firstGain) / (1.0 - secondGain));
    EXPECT_NEAR (measuredMs, c.specifiedMs, 0.02 * c.specifiedMs);
}

INSTANTIATE_TEST_SUITE_P (Modes, ClipRelease,
                          ::testing::Values (ReleaseCase { ClipStage::safe, 150.0 }, ReleaseCase { ClipStage::aggro, 10.0 }),
                          [] (const ::testing::TestParamInfo<ReleaseCase>& testInfo)
                          {
                              return std::string (modeName (testInfo.param.mode));
                          });

TEST (OutputStage, SwitchingTheClipStageOffFadesItOut)
{
    RawParameters params;
    setNeutral (params);
    params.set (tonvik::ids::clipMode, 1.0f);
    const auto change = blockSize * 40;
    // The sine peaks at 2.0, twice the threshold, so the clip stage is at work when it is switched
    // off.
    const auto input = makeSine (1000.0, rate, length, 2.0);
    std::vector<Signal> channels { input };
    runOutput (params, channels, 0.0f, [&] (int start)
    {
        if (start == change)
            params.set (tonvik::ids::clipMode, 0.0f);
    });

    const auto& out = channels[0];
    EXPECT_LE (peak (out, change - 480, 480), clipThreshold);
    // 96 samples are two periods of the sine, so the range is sure to contain its peaks.
    EXPECT_GT (peak (out, change + 480, 96), 1.2) << "half way through the 23 ms fade";
    // From 1104 samples after the change nothing of the clip gain may remain: the rest has to
    // equal the input exactly.
    EXPECT_EQ (Signal (out.begin() + change + 1104, out.end()), Signal (input.begin() + change + 1104, input.end()));
}

TEST (OutputStage, BypassCrossfadesToTheDryInputOver30Ms)
{
    RawParameters params;
    setNeutral (params);
    params.set (tonvik::ids::outputGain, -24.0f);

    // Both positions are multiples of blockSize, so the hook meets them as block starts. The 60
    // blocks between them, 15360 samples, leave ample room for the 1440 sample crossfade.
    const auto on = blockSize * 40;
    const auto off = blockSize * 100;
    const auto rampSamples = 1440;
    const auto input = makeSine (1000.0, rate, length * 2, 0.5);
    std::vector<Signal> channels { input, input };
    runOutput (params, channels, 0.0f, [&] (int start)
    {
        if (start == on)
            params.set (tonvik::ids::bypassOn, 1.0f);
        if (start == off)
            params.set (tonvik::ids::bypassOn, 0.0f);
    });

    const auto& out = channels[1];
    const auto processed = (float) fromDb (-24.0);

    EXPECT_NEAR (out[(size_t) on - 1], input[(size_t) on - 1] * processed, 1e-6f);
    // Half way the output is an even, linear mix: 0.5 dry plus 0.5 * 0.063 processed, about 0.53
    // of the input.
    const auto mid = on + rampSamples / 2;
    EXPECT_NEAR (out[(size_t) mid], input[(size_t) mid] * (0.5f + 0.5f * processed), 2e-3f);

    int firstDry = -1;
    // Looks for the first sample that equals the input exactly. Zero samples are passed over,
    // since they look dry at any gain. If none is found, firstDry stays -1 and the check below
    // fails.
    for (int i = on; i < off && firstDry < 0; ++i)
        if (out[(size_t) i] == input[(size_t) i] && input[(size_t) i] != 0.0f)
            firstDry = i - on;
    EXPECT_NEAR (firstDry + 1, rampSamples, 2);
    for (int i = on + rampSamples; i < off; ++i)
        ASSERT_EQ (out[(size_t) i], input[(size_t) i]) << i;

    // Leaving bypass crossfades back into the processed signal, which kept running.
    const auto back = off + rampSamples + 1;
    EXPECT_NEAR (out[(size_t) back], input[(size_t) back] * processed, 1e-6f);
}
} // namespace

// Although outside the unnamed namespace, this test and those after it can still use its
// constants, helpers and using declarations.
TEST (OutputStage, AfterClippingTheClipStageComesBackToExactlyNeutral)
{
    // Once released, the stage must leave the signal exactly as it is and stop running, however
    // long the release's last fraction of a decibel takes.
    for (const auto mode : { ClipStage::safe, ClipStage::aggro })
    {
        ClipStage stage;
        stage.prepare (rate, mode);

        // The check starts at sample 240640, about 4.8 s after the burst ends, which is some 32
        // release times even at 150 ms. It is a multiple of blockSize so that a block starts
        // there.
        const auto total = 6 * (int) rate, burstEnd = (int) (0.2 * rate), checkFrom = 940 * blockSize;
        auto input = makeSine (1000.0, rate, total, 0.5);
        for (int i = 0; i < burstEnd; ++i)
            input[(size_t) i] *= 4.0f;

        std::vector<Signal> channels { input, input };
        uint64_t runBeforeCheck = 0;
        processInBlocks (channels, blockSize, [&] (juce::AudioBuffer<float>& block, int start)
        {
            // Read before that block is processed, so the count covers the blocks up to checkFrom
            // and none after it.
            if (start == checkFrom)
                runBeforeCheck = stage.getBlocksRun();
            stage.setBlockTargets (mode, (float) rate);
            stage.process (block, block.getNumSamples(), block.getNumChannels());
        });

        // Shows that the stage did run for the burst; without this, a stage that never ran would
        // pass the next check.
        EXPECT_GT (runBeforeCheck, 0u) << mode;
        EXPECT_EQ (stage.getBlocksRun(), runBeforeCheck) << mode << ": still running long after the release";
        for (const auto& channel : channels)
            EXPECT_EQ (Signal (channel.begin() + checkFrom, channel.end()), Signal (input.begin() + checkFrom, input.end())) << mode;
    }
}

TEST (OutputStage, TheClipStageSkipsOnlyBlocksItWouldLeaveAsTheyAre)
{
    // Quiet stereo noise with single samples over the threshold here and there (one only just
    // over it, one far over it, one on a single channel), with and without a gliding SIZE trim:
    // the stage that skips quiet blocks gives what the one that runs every block gives.
    struct Case
    {
        float size; // %, 0: no trim
        float loud;
    };
    const Case cases[] = { { 0.0f, 0.9990f }, { 0.0f, 3.0f }, { 40.0f, 1.05f } };

    for (const auto& c : cases)
    {
        const auto render = [&c] (bool skips)
        {
            RawParameters params;
            setNeutral (params);
            params.set (tonvik::ids::clipMode, (float) ClipStage::safe);
            std::vector<Signal> channels { makeWhiteNoise (length, 0.05, 31), makeWhiteNoise (length, 0.05, 32) };
            // Places seven loud samples, at 3000, 10001, 17002 and so on. i / 7001 counts 0, 1, 2,
            // so they alternate between the two channels.
            for (int i = 3000; i < length; i += 7001)
                channels[(size_t) (i / 7001) % 2][(size_t) i] = c.loud;

            OutputStage stage;
            stage.prepare (rate, params.output());
            stage.setSkipsInaudibleWork (skips);
            juce::AudioBuffer<float> dry (2, blockSize);
            processInBlocks (channels, blockSize, [&] (juce::AudioBuffer<float>& block, int start)
            {
                // SIZE moves at sample 2560, shortly before the first loud sample at 3000, so the
                // trim is new when the clip stage is first needed.
                if (start == 10 * blockSize)
                    params.set (tonvik::ids::size, c.size);
                stage.setBlockTargets (rate);
                stage.process (block, block.getNumSamples(), block.getNumChannels(), 0.0f, dry);
            });
            return std::make_pair (channels, stage.getClipBlocksRun());
        };

        const auto [skipping, runsSkipping] = render (true);
        const auto [everything, runsEverything] = render (false);
        // Fewer runs prove that blocks were skipped, and more than none that the loud samples
        // still woke the stage. Only then does the equality below mean something.
        EXPECT_LT (runsSkipping, runsEverything) << c.loud;
        EXPECT_GT (runsSkipping, 0u) << c.loud;
        for (size_t ch = 0; ch < 2; ++ch)
        {
            EXPECT_LE (peak (skipping[ch]), clipThreshold) << c.loud;
            ASSERT_EQ (skipping[ch], everything[ch]) << c.loud << " channel " << ch;
        }
    }
}

TEST (OutputStage, TheClipStageRunsOnEveryBlockWithASampleAboveTheThreshold)
{
    // One sample at or beside the threshold, or not finite, anywhere in a block of either channel
    // (also in a block whose length is no multiple of the stage's step); every other sample quiet.
    const auto above = std::nextafter (ClipStage::threshold, 2.0f);
    const auto inf = std::numeric_limits<float>::infinity();
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    // Each pair is a sample value and whether it must make the stage run. NaN needs its own rows
    // because it compares false with everything, so a plain test for "greater than the threshold"
    // would miss it.
    const std::pair<float, bool> values[] = { { ClipStage::threshold, false }, { -ClipStage::threshold, false },
                                              { std::numeric_limits<float>::denorm_min(), false },
                                              { above, true }, { -above, true }, { 1.0e30f, true }, { inf, true },
                                              { -inf, true }, { nan, true }, { -nan, true } };

    // The places include the first and last sample of the longer blocks (60 of 61, 63 of 64) and
    // both sides of a multiple of 16. A block of 7 uses just 0 and 5.
    for (const auto blockLength : { 64, 61, 7 })
        for (const auto& [value, runs] : values)
            for (const auto place : { 0, 5, 15, 16, 47, 50, 60, 63 })
                for (const auto channel : { 0, 1 })
                {
                    if (place >= blockLength)
                        continue;
                    // A new stage for each combination, so no release left over from an earlier
                    // value can keep it running.
                    ClipStage stage;
                    stage.prepare (rate, ClipStage::safe);
                    // The signal is exactly one block long, so the count of blocks run can be
                    // compared with 1 or 0.
                    std::vector<Signal> channels { makeWhiteNoise (blockLength, 0.05, 41), makeWhiteNoise (blockLength, 0.05, 42) };
                    channels[(size_t) channel][(size_t) place] = value;
                    processInBlocks (channels, blockLength, [&] (juce::AudioBuffer<float>& block, int)
                    {
                        stage.setBlockTargets (ClipStage::safe, (float) rate);
                        stage.process (block, block.getNumSamples(), block.getNumChannels());
                    });
                    EXPECT_EQ (stage.getBlocksRun(), runs ? 1u : 0u)
                        << value << " at " << place << " of " << blockLength << " on channel " << channel;
                }
}
