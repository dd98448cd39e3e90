/*
 * Tests the cab engine from outside: a rig prepares it with a catalogue of test impulse responses,
 * feeds it signals block by block and compares what comes out. One group measures delay, level,
 * polarity, blend and on/off switching against worked-out values, including the length and shape
 * of their ramps. The other renders the same input twice, once with setSkipsInaudibleWork (true)
 * and once with false, and expects the same output, exactly or within rounding. Most tests begin
 * with settle(), as a new engine fades in and a measurement taken earlier would include that fade.
 */
#include "cabpath/BandLimitFit.h"
#include "cabpath/TestIRs.h"
#include "engine/cabpath/CabEngine.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

using namespace tonvik::test;

namespace
{
using Cat = TestCatalogue;

// Cab 2 is off unless asked for, and settings not passed here keep the snapshot's defaults.
CabParamSnapshot cabs (int cab1Index, bool cab1On, int cab2Index = Cat::taps03, bool cab2On = false)
{
    CabParamSnapshot s;
    s.cab1Index = cab1Index;
    s.cab1On = cab1On;
    s.cab2Index = cab2Index;
    s.cab2On = cab2On;
    return s;
}

/** One cab engine prepared the way the processor prepares it, driven block by block. */
struct EngineRig
{
    // Both slots get their request and load their IRs here even when the cab is off, so a test can
    // switch it on later without loading anything.
    EngineRig (double rateIn, const CabParamSnapshot& initial, int blockSizeIn = 128)
        : rate (rateIn), blockSize (blockSizeIn), catalogue (rateIn), snapshot (initial)
    {
        engine.setFactoryCatalogue (catalogue.entries);
        engine.prepare ({ rate, (juce::uint32) blockSize, 1 });
        engine.setParameters (snapshot, rate);
        const int indexes[] = { snapshot.cab1Index, snapshot.cab2Index };
        for (int cab = 1; cab <= 2; ++cab)
            engine.getSlot (cab).requestFactoryIR (indexes[cab - 1]);
        for (int cab = 1; cab <= 2; ++cab)
            engine.getSlot (cab).loadInitialIRs (indexes[cab - 1]);
    }

    void update (const CabParamSnapshot& s)
    {
        snapshot = s;
        engine.setParameters (snapshot, rate);
    }

    // Takes the signal by value and processes it in place. The last block may be shorter: 4803
    // samples in blocks of 128 give 37 full ones and one of 67. Engine state carries over, so
    // successive calls act as one continuous signal.
    std::vector<float> run (std::vector<float> signal)
    {
        for (size_t start = 0; start < signal.size(); start += (size_t) blockSize)
        {
            const auto n = std::min ((size_t) blockSize, signal.size() - start);
            float* channels[] = { signal.data() + start };
            // The snapshot goes in with each block, and update() changes it between runs, so a
            // change starts to act with the first block of the next run.
            engine.process (juce::dsp::AudioBlock<float> (channels, 1, n), snapshot);
            engine.setRoomMix (snapshot.shortRoomMix);
        }
        return signal;
    }

    std::vector<float> runConstant (float value, int numSamples) { return run (std::vector<float> ((size_t) numSamples, value)); }

    /** Lets the fade-in and every 23 ms ramp finish. */
    void settle() { runConstant (0.0f, (int) (0.1 * rate)); }

    // Four blocks of silence separate the impulse from earlier input. It then sits at index 0, the
    // start of a block, so the result's indexes count samples after it.
    std::vector<float> impulseResponse (int numSamples)
    {
        runConstant (0.0f, 4 * blockSize);
        std::vector<float> impulse ((size_t) numSamples, 0.0f);
        impulse[0] = 1.0f;
        return run (impulse);
    }

    double rate;
    int blockSize;
    TestCatalogue catalogue;
    CabParamSnapshot snapshot;
    // Declared last, so it is destroyed before the catalogue whose entries it was given.
    CabEngine engine;
};

size_t peakIndex (const std::vector<float>& x)
{
    return (size_t) std::distance (x.begin(), std::max_element (x.begin(), x.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); }));
}

// Largest jump between neighbours from index from up to to - 1. A click shows up as a step larger
// than the signal's own slope allows.
float maxStep (const std::vector<float>& x, size_t from, size_t to)
{
    float step = 0.0f;
    for (size_t i = from + 1; i < to; ++i)
        step = std::max (step, std::abs (x[i] - x[i - 1]));
    return step;
}

std::vector<float> sine (int numSamples, double frequency, double rate, float amplitude, int phaseOffset = 0)
{
    std::vector<float> x ((size_t) numSamples);
    for (int i = 0; i < numSamples; ++i)
        x[(size_t) i] = amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency * (i + phaseOffset) / rate);
    return x;
}
/** The two renders equal sample for sample; `context` names the case at the first difference. */
void expectSampleForSample (const std::vector<float>& a, const std::vector<float>& b, const std::string& context)
{
    // A fatal failure leaves just this helper, so a caller that loops over cases goes on to the
    // next.
    ASSERT_EQ (a.size(), b.size()) << context;
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_EQ (a[i], b[i]) << i << " " << context;
}

} // namespace

//==============================================================================
class CabDelay : public ::testing::TestWithParam<std::pair<double, size_t>> {};

// 1 ms is 48 samples at 48000 Hz but 44.1 at 44100 Hz, where the delayed impulse lies between two
// samples and its peak falls on 44.
TEST_P (CabDelay, OneMillisecondShiftsTheImpulse)
{
    const auto [rate, expectedShift] = GetParam();

    EngineRig plain (rate, cabs (Cat::tapsA, true));
    plain.settle();
    const auto reference = plain.impulseResponse (256);
    ASSERT_LT (peakIndex (reference), 8u);

    auto delayed = cabs (Cat::tapsA, true);
    delayed.cab1Delay = 1.0f;
    EngineRig rig (rate, delayed);
    rig.settle();
    const auto response = rig.impulseResponse (256);
    EXPECT_EQ (peakIndex (response), peakIndex (reference) + expectedShift);

    // The delay moves the response and leaves its energy alone (within the interpolation's loss).
    double e0 = 0.0, e1 = 0.0;
    for (size_t i = 0; i < response.size(); ++i)
    {
        e0 += (double) reference[i] * reference[i];
        e1 += (double) response[i] * response[i];
    }
    EXPECT_NEAR (e1 / e0, 1.0, 0.25);
}

INSTANTIATE_TEST_SUITE_P (CabEngine, CabDelay,
                          ::testing::Values (std::make_pair (44100.0, (size_t) 44), std::make_pair (48000.0, (size_t) 48)),
                          [] (const auto& info) { return "At" + std::to_string ((int) info.param.first); });

TEST (CabEngine, DelayGlideMovesSmoothlyUnderASine)
{
    const double rate = 48000.0, frequency = 700.0;
    EngineRig rig (rate, cabs (Cat::tapsA, true), 256);
    rig.settle();

    const int total = (int) (0.2 * rate);
    const int half = total / 2;
    const auto input = sine (total, frequency, rate, 0.5f);
    const auto before = rig.run ({ input.begin(), input.begin() + half });
    // The first 64 samples are left out, where the sine starts after silence.
    const auto steadyStep = maxStep (before, 64, before.size());
    ASSERT_GT (steadyStep, 0.01f);

    auto aligned = rig.snapshot;
    aligned.cab1Delay = 2.0f; // the ALIGN jump from 0 to 2 ms
    rig.update (aligned);
    const auto during = rig.run ({ input.begin() + half, input.end() });

    // A growing delay reads the signal more slowly, so steps during the glide should not exceed
    // the steady ones. Jumping by 96 samples would break the sine at another phase and show as a
    // larger step. Eight samples from before are kept in front so the seam is checked too.
    std::vector<float> joined (before.end() - 8, before.end());
    joined.insert (joined.end(), during.begin(), during.end());
    EXPECT_LE (maxStep (joined, 0, joined.size()), steadyStep * 1.001f + 1.0e-6f);

    // It did move: the phase against the input now lags by 96 samples (2 ms).
    const auto phaseOf = [&] (const std::vector<float>& y, int firstInputIndex, size_t from)
    {
        // Correlates 960 samples with a rotating phasor. That is 14 whole periods of 700 Hz, so
        // the mirrored frequency cancels out. Counting from firstInputIndex puts both halves on
        // one time axis.
        std::complex<double> z = 0.0;
        for (size_t i = from; i < from + 960; ++i)
            z += (double) y[i] * std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * frequency * (double) (firstInputIndex + (int) i) / rate);
        return std::arg (z);
    };
    const auto lag = phaseOf (before, 0, before.size() - 960) - phaseOf (during, half, during.size() - 960);
    // 96 samples are 1.4 periods, and an angle only shows the 0.4. The remainder by a full turn
    // makes the two comparable.
    const auto expected = 2.0 * juce::MathConstants<double>::pi * frequency * 96.0 / rate;
    EXPECT_NEAR (std::remainder (lag - expected, 2.0 * juce::MathConstants<double>::pi), 0.0, 0.01);
}

TEST (CabEngine, LevelAndPolarityScaleTheCab)
{
    const double rate = 44100.0;
    EngineRig unity (rate, cabs (Cat::noise, true));
    unity.settle();
    const auto reference = unity.impulseResponse (1800);

    struct Case
    {
        const char* name;
        float db;
        bool flip;
        float expectedGain;
    };
    const Case cases[] = {
        { "-6 dB", -6.0f, false, std::pow (10.0f, -6.0f / 20.0f) },
        { "+4.5 dB", 4.5f, false, std::pow (10.0f, 4.5f / 20.0f) },
        { "flipped", 0.0f, true, -1.0f },
        { "-6 dB flipped", -6.0f, true, -std::pow (10.0f, -6.0f / 20.0f) },
        { "-120 dB is off", -120.0f, false, 0.0f },
    };

    for (const auto& c : cases)
    {
        auto s = cabs (Cat::noise, true);
        s.cab1Vol = c.db;
        s.cab1PhaseFlip = c.flip;
        // A fresh rig is settled with the case's settings already in place, so no level or
        // polarity ramp is part of the measurement.
        EngineRig rig (rate, s);
        rig.settle();
        const auto response = rig.impulseResponse (1800);
        for (size_t i = 0; i < response.size(); ++i)
            ASSERT_NEAR (response[i], c.expectedGain * reference[i], 1.0e-5f + 1.0e-4f * std::abs (reference[i])) << c.name << " at " << i;
    }
}

TEST (CabEngine, PolarityFlipRampsThroughSilenceOver23ms)
{
    EngineRig rig (48000.0, cabs (Cat::tapsA, true));
    const auto steady = rig.runConstant (0.5f, 6000).back();
    ASSERT_GT (steady, 0.0f);

    auto flipped = rig.snapshot;
    flipped.cab1PhaseFlip = true;
    rig.update (flipped);
    const auto out = rig.runConstant (0.5f, 2000);

    // A linear ramp from +steady to -steady over 1104 samples, silent half-way.
    EXPECT_NEAR (out[552], 0.0f, 0.002f * steady);
    EXPECT_NEAR (out[276], 0.5f * steady, 0.002f * steady);
    // Two steps before the end the gain is still short of -1, at about -0.996, so a ramp that
    // finishes early fails here.
    EXPECT_GT (out[1102], -steady * 0.999f);
    for (size_t i = 1104; i < out.size(); ++i)
        ASSERT_NEAR (out[i], -steady, 1.0e-5f * steady) << i;
}

TEST (CabEngine, BlendCrossfadesBetweenTheCabs)
{
    const double rate = 48000.0;
    const auto responseFor = [rate] (bool cab1On, bool cab2On, float blend)
    {
        auto s = cabs (Cat::taps02, cab1On, Cat::taps03, cab2On);
        s.cabBlend = blend;
        EngineRig rig (rate, s);
        rig.settle();
        return rig.impulseResponse (128);
    };

    const auto cab1 = responseFor (true, true, 0.0f);
    const auto cab2 = responseFor (true, true, 1.0f);
    // The two test IRs differ in their second tap, 0.2 and 0.3 of the first, so the ratio tells
    // which cab is heard. Blend 0 gives cab 1 alone and 1 gives cab 2 alone.
    EXPECT_NEAR (secondTapOverFirst (cab1, rate), 0.2f, 1.0e-4f);
    EXPECT_NEAR (secondTapOverFirst (cab2, rate), 0.3f, 1.0e-4f);

    const auto half = responseFor (true, true, 0.5f);
    const auto quarter = responseFor (true, true, 0.25f);
    for (size_t i = 0; i < half.size(); ++i)
    {
        // The weights are linear and sum to 1: blend 0.25 is three quarters of cab 1 and one
        // quarter of cab 2.
        EXPECT_NEAR (half[i], 0.5f * cab1[i] + 0.5f * cab2[i], 1.0e-5f) << i;
        EXPECT_NEAR (quarter[i], 0.75f * cab1[i] + 0.25f * cab2[i], 1.0e-5f) << i;
    }

    // One cab on: that cab alone, whatever the blend says.
    const auto onlyCab1 = responseFor (true, false, 1.0f);
    const auto onlyCab2 = responseFor (false, true, 0.0f);
    for (size_t i = 0; i < cab1.size(); ++i)
    {
        EXPECT_NEAR (onlyCab1[i], cab1[i], 1.0e-6f) << i;
        EXPECT_NEAR (onlyCab2[i], cab2[i], 1.0e-6f) << i;
    }
}

TEST (CabEngine, BothCabsOffPassTheInputWithinTheOutputLimit)
{
    EngineRig rig (44100.0, cabs (Cat::tapsA, false, Cat::taps02, false));
    // Samples beyond the limit become 0 and are not clipped to it: 31.5 passes, while -33, 40 and
    // infinity turn into silence. Their neighbours stay untouched, and the test is exact because
    // no cab works on the signal.
    const std::vector<float> input { 0.5f, 40.0f, -33.0f, -1.0f, 31.5f, std::numeric_limits<float>::infinity(), 0.25f };
    const std::vector<float> expected { 0.5f, 0.0f, 0.0f, -1.0f, 31.5f, 0.0f, 0.25f };
    EXPECT_EQ (rig.run (input), expected);
}

TEST (CabEngine, SwitchingACabBackOnFadesItInOver23ms)
{
    EngineRig rig (48000.0, cabs (Cat::tapsA, true));
    rig.settle();

    auto off = rig.snapshot;
    off.cab1On = false;
    rig.update (off);
    // 6000 samples are well past the 1104 of the ramp, so the engine is fully dry before the cab
    // returns.
    const auto dry = rig.runConstant (0.5f, 6000);
    EXPECT_EQ (dry.back(), 0.5f);

    auto on = off;
    on.cab1On = true;
    rig.update (on);
    const auto out = rig.runConstant (0.5f, 3000);
    const auto wet = out.back();
    // Wet and dry must differ, or the ramp checks below would pass without any fade.
    ASSERT_GT (std::abs (wet - 0.5f), 0.01f);

    // Linear from dry to wet over 1104 samples.
    EXPECT_NEAR (out[552], 0.5f * (0.5f + wet), 0.002f);
    for (size_t i = 1104; i < out.size(); ++i)
        ASSERT_NEAR (out[i], wet, 1.0e-5f) << i;
}

TEST (CabEngine, ACabBlendedOutIsNotConvolvedButComesBackWithTheTailOfWhatItMissed)
{
    // Blended out while noise plays, then brought back on silence: what it plays then is the
    // tail of the noise it did not convolve, as from the engine that convolved everything.
    const auto render = [] (bool skips, uint64_t& runsWhileOut, uint64_t& keptWhileOut)
    {
        auto s = cabs (Cat::tapsA, true, Cat::noise, true);
        s.cabBlend = 1.0f; // cab 2 alone
        EngineRig rig (48000.0, s);
        rig.engine.setSkipsInaudibleWork (skips);
        rig.settle();
        rig.run (makeWhiteNoise (9600, 0.3, 5));

        auto out = rig.snapshot;
        out.cabBlend = 0.0f;
        rig.update (out);
        // These are 12 blocks of 128. The 1104-sample ramp ends within the ninth, so the counters
        // are read once the cab has been at weight 0 for whole blocks.
        rig.run (makeWhiteNoise (1536, 0.3, 6)); // the 23 ms blend ramp, then whole blocks at weight 0
        const auto runsBefore = rig.engine.getCabBlocksRun (2);
        const auto keptBefore = rig.engine.getCabBlocksKept (2);
        rig.run (makeWhiteNoise (4736, 0.3, 7));
        runsWhileOut = rig.engine.getCabBlocksRun (2) - runsBefore;
        keptWhileOut = rig.engine.getCabBlocksKept (2) - keptBefore;

        auto back = out;
        back.cabBlend = 1.0f;
        rig.update (back);
        return rig.runConstant (0.0f, 4800);
    };

    uint64_t runs = 0, kept = 0, ignoredRuns = 0, ignoredKept = 0;
    const auto skipping = render (true, runs, kept);
    const auto everything = render (false, ignoredRuns, ignoredKept);
    EXPECT_EQ (runs, 0u);
    // 4736 samples are 37 blocks of 128: each has its input kept for later and none is convolved.
    EXPECT_EQ (kept, 37u);
    // Without this check two silent renders would pass the comparison.
    EXPECT_GT (rms (everything, 0, 1104), 1.0e-3) << "the tail of the noise";
    for (size_t i = 0; i < skipping.size(); ++i)
        ASSERT_NEAR (skipping[i], everything[i], 1.0e-6f) << i;
}

TEST (CabEngine, SkippedWorkLeavesTheOutputAsItWas)
{
    // The same changes through an engine that skips and one that runs everything: a blend at 0
    // and back, and a delay gliding away from 0 after a long stretch at 0.
    const auto render = [] (bool skips)
    {
        auto s = cabs (Cat::noise, true, Cat::taps03, true);
        EngineRig rig (48000.0, s);
        rig.engine.setSkipsInaudibleWork (skips);
        rig.settle();

        std::vector<float> out;
        const auto input = makeWhiteNoise (48000, 0.2, 9);
        // Feeds the next stretch of one continuous input, so both renders see each change at the
        // same sample.
        const auto runPart = [&] (int from, int to)
        {
            const auto part = rig.run ({ input.begin() + from, input.begin() + to });
            out.insert (out.end(), part.begin(), part.end());
        };

        runPart (0, 9600);
        auto glide = rig.snapshot;
        glide.cab1Delay = 2.0f;
        rig.update (glide);
        runPart (9600, 19200);
        auto blended = glide;
        blended.cabBlend = 0.6f;
        rig.update (blended);
        runPart (19200, 48000);
        return std::make_pair (out, rig.engine.getCabBlocksRun (2));
    };

    const auto [skipping, cab2RunsSkipping] = render (true);
    const auto [everything, cab2RunsEverything] = render (false);
    // Shows that work really was skipped; otherwise the comparison would prove nothing.
    EXPECT_LT (cab2RunsSkipping, cab2RunsEverything);

    // Equal until the blend leaves 0. Cab 2 was never heard before, so its first engine's 50 ms
    // fade-in only starts then; once that has passed, equal within the convolution's rounding.
    for (size_t i = 0; i < 19200; ++i)
        ASSERT_EQ (skipping[i], everything[i]) << i;
    // 2400 samples are the 50 ms fade-in at 48000 Hz, and 128 is one block of margin.
    for (size_t i = 19200 + 2400 + 128; i < skipping.size(); ++i)
        ASSERT_NEAR (skipping[i], everything[i], 1.0e-6f) << i;
}

TEST (CabEngine, ACabHeardAloneSoundsAsThroughTheFullMix)
{
    // Each cab alone for a while (the other off or blended out; flipped, levelled, driven past the
    // output limit), then both heard and then the opposite: sample for sample what the engine
    // that mixes every block through the full blend gives, fades included.
    struct Case
    {
        bool cab1On, cab2On, flip;
        float level, blend;
    };
    // The first three cases hear one cab because the other is off, so blend 0.3 must not matter.
    // The last two have both on and blend one out completely.
    const Case cases[] = { { true, false, false, 0.0f, 0.3f }, { false, true, true, 6.0f, 0.3f }, { true, false, true, -12.0f, 0.3f },
                           { true, true, false, 0.0f, 0.0f }, { true, true, true, -6.0f, 1.0f } };

    for (const auto& c : cases)
    {
        const auto render = [&c] (bool skips)
        {
            auto s = cabs (Cat::noise, c.cab1On, Cat::taps03, c.cab2On);
            s.cab1PhaseFlip = s.cab2PhaseFlip = c.flip;
            s.cab1Vol = s.cab2Vol = c.level;
            s.cabBlend = c.blend;
            EngineRig rig (48000.0, s, 64);
            rig.engine.setSkipsInaudibleWork (skips);
            rig.settle();

            auto input = makeWhiteNoise (4800, 0.3, 11);
            // The 64 loud samples run from 1000 to 1063 and so touch two blocks of 64, split at
            // 1024.
            for (size_t i = 1000; i < 1064; ++i)
                input[i] *= 1.0e8f; // far beyond both limits
            auto out = rig.run (input);

            auto both = s;
            both.cab1On = both.cab2On = true;
            both.cabBlend = 0.3f;
            rig.update (both);
            const auto fade = rig.run (makeWhiteNoise (2400, 0.3, 12));
            out.insert (out.end(), fade.begin(), fade.end());

            auto swapped = both;
            // If one cab was on, the other takes over. If both were on, both stay on and just the
            // blend changes ends, from 0 to 1 or 1 to 0.
            swapped.cab1On = ! c.cab1On || c.cab2On;
            swapped.cab2On = ! c.cab2On || c.cab1On;
            swapped.cabBlend = 1.0f - c.blend;
            rig.update (swapped);
            const auto other = rig.run (makeWhiteNoise (4800, 0.3, 13));
            out.insert (out.end(), other.begin(), other.end());
            return out;
        };

        const auto alone = render (true);
        EXPECT_GT (rms (alone, 0, 1000), 1.0e-3);
        expectSampleForSample (alone, render (false), "cab 1 " + std::to_string (c.cab1On) + " cab 2 "
                                                           + std::to_string (c.cab2On) + " blend " + std::to_string (c.blend));
    }
}

TEST (CabEngine, ADelaySetAfterALongStretchAtZeroGlidesFromTheNewestSamples)
{
    // Whatever the block size, the glide away from 0 reads what a line that took every sample
    // would give: exactly the signal delayed, ramp for ramp.
    for (const int blockSize : { 1, 3, 64, 128 })
    {
        const auto render = [blockSize] (bool skips)
        {
            EngineRig rig (48000.0, cabs (Cat::taps03, true), blockSize);
            rig.engine.setSkipsInaudibleWork (skips);
            rig.settle();
            // 4803 samples end in a short block for sizes 64 and 128, so the delay is set right
            // after a partial block.
            auto out = rig.run (makeWhiteNoise (4803, 0.3, 21));

            auto delayed = rig.snapshot;
            // 1.5 ms are 72 samples, more than one block for the sizes 1, 3 and 64, so there the
            // glide reaches back over more than one block of history.
            delayed.cab1Delay = 1.5f;
            rig.update (delayed);
            const auto glide = rig.run (makeWhiteNoise (3000, 0.3, 22));
            out.insert (out.end(), glide.begin(), glide.end());
            return out;
        };

        expectSampleForSample (render (true), render (false), "block " + std::to_string (blockSize));
    }
}
