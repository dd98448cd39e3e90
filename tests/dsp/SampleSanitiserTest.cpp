/*
 * Checks that applying two gains and the sanitiser in one pass gives exactly the samples of doing
 * it step by step. stageByStage is the plain reference for both tests. The first test calls
 * scaleAndSanitise directly on short blocks with one special value, the second runs a whole
 * OutputStage and first measures its output gain with a probe sample. Results are compared as bit
 * patterns through bitsOf, so even the sign of a zero has to match.
 */
#include "StageHarness.h"

#include "engine/dsp/SampleSanitiser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
using tonvik::dsp::OutputStage;
using tonvik::dsp::scaleAndSanitise;

// A float comparison would call 0 and -0 equal and a NaN unequal to itself; the bits tell both
// apart correctly. memcpy is the well-defined way to read them.
uint32_t bitsOf (float x)
{
    uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    return bits;
}

/** The gain stages and the sanitiser one after another: a gain of 1 leaves the samples alone. */
float stageByStage (float x, float gain, float otherGain)
{
    if (gain != 1.0f)
        x *= gain;
    if (otherGain != 1.0f)
        x *= otherGain;
    // NaN fails the comparison and becomes 0, as does anything beyond 32 in size, infinity
    // included. What remains is clamped to 4, so 20 gives 4 but 40 gives 0.
    const auto v = std::abs (x) <= 32.0f ? x : 0.0f;
    return std::min (std::max (v, -4.0f), 4.0f);
}

TEST (SampleSanitiser, ScalingAndSanitisingInOnePassGivesTheSamplesOfTheStagesBitForBit)
{
    // Values at and beside every limit, faults and denormals, alone at every place of blocks that
    // cover the vector steps and the samples after them, with and without the denormal mode the
    // audio thread runs in.
    const auto inf = std::numeric_limits<float>::infinity();
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto tiny = std::numeric_limits<float>::denorm_min();
    const float values[] = { 0.0f, -0.0f, 0.3f, -1.7f, 4.0f, -4.0f, std::nextafter (4.0f, inf), std::nextafter (-4.0f, -inf),
                             std::nextafter (4.0f, 0.0f), 10.0f, -10.0f, 32.0f, -32.0f, std::nextafter (32.0f, inf),
                             std::nextafter (-32.0f, -inf), 1.0e6f, inf, -inf, nan, -nan, tiny, -tiny, 3.0e-39f,
                             std::numeric_limits<float>::min(), std::numeric_limits<float>::max() };
    // With 20 and 0.5 the value may pass 32 between the gains: -1.7 becomes -34, then -17, and
    // must end at -4, not 0, so the limit counts only after both. The gain of 1e-30 underflows the
    // smallest values to a zero whose sign still has to match.
    const std::pair<float, float> gains[] = { { 1.0f, 1.0f }, { OutputStage::makeupGainMax, 1.0f }, { 1.0f, 0.35f },
                                              { OutputStage::makeupGainMax, 1.4125376f }, { 1.0e-30f, 1.0f }, { 20.0f, 0.5f } };

    for (const auto noDenormals : { false, true })
    {
        // Holds the mode for one pass of the outer loop, so the reference is computed under the
        // same denormal handling as the code under test. A null pointer leaves the mode alone.
        std::unique_ptr<juce::ScopedNoDenormals> mode (noDenormals ? new juce::ScopedNoDenormals() : nullptr);
        for (const auto [gain, otherGain] : gains)
            for (const auto length : { 1, 3, 4, 5, 8, 13, 64 })
                for (int place = 0; place < length; ++place)
                    for (const auto value : values)
                    {
                        std::vector<float> samples ((size_t) length);
                        // Neighbours of up to 3 in size, so a vector step that let a fault spill
                        // over, or zeroed a whole group, would show.
                        for (int i = 0; i < length; ++i)
                            samples[(size_t) i] = 3.0f * std::sin (0.9f * (float) i);
                        samples[(size_t) place] = value;
                        // Copied before the call below, which works in place.
                        auto expected = samples;
                        for (auto& x : expected)
                            x = stageByStage (x, gain, otherGain);

                        scaleAndSanitise (samples.data(), length, gain, otherGain);
                        for (int i = 0; i < length; ++i)
                            ASSERT_EQ (bitsOf (samples[(size_t) i]), bitsOf (expected[(size_t) i]))
                                << value << " at " << place << " of " << length << ", sample " << i << ", gains " << gain << " and "
                                << otherGain << (noDenormals ? ", denormals flushed" : "");
                    }
    }
}

TEST (SampleSanitiser, TheOutputStageWithSettledGainsGivesTheSamplesOfItsStagesOneAfterAnother)
{
    // The output stage joins settled gains and the sanitiser in one pass while PUSH and SIZE rest;
    // its samples must be those of the make-up gain, the output gain and the sanitiser in turn.
    constexpr int block = 61;
    // The bitwise check further down needs the very float the stage multiplies by, so the gain is
    // measured on a separate stage; decibelsToGain only confirms it to within 1e-5.
    const auto outputGainAt = [] (float db)
    {
        // The gain the stage applies, read off a sample of 1 with the cabs off (no make-up gain).
        tonvik::test::RawParameters params;
        params.set (tonvik::ids::clipMode, 0.0f);
        params.set (tonvik::ids::cab1On, 0.0f);
        params.set (tonvik::ids::cab2On, 0.0f);
        params.set (tonvik::ids::outputGain, db);
        OutputStage stage;
        stage.prepare (48000.0, params.output());
        juce::AudioBuffer<float> buffer (1, block), dry (1, block);
        buffer.clear();
        // The probe is the first sample after prepare, so the check also requires the gain to
        // start at its target and not ramp up to it.
        buffer.setSample (0, 0, 1.0f);
        stage.setBlockTargets (48000.0);
        stage.process (buffer, block, 1, 0.0f, dry);
        EXPECT_NEAR (buffer.getSample (0, 0), juce::Decibels::decibelsToGain (db), 1.0e-5f) << db << " dB";
        return buffer.getSample (0, 0);
    };

    for (const auto db : { 0.0f, -6.0f, 3.0f })
        for (const auto cabsOn : { 0.0f, 1.0f })
        {
            tonvik::test::RawParameters params;
            params.set (tonvik::ids::clipMode, 0.0f);
            params.set (tonvik::ids::cab1On, cabsOn);
            params.set (tonvik::ids::cab2On, 0.0f);
            params.set (tonvik::ids::outputGain, db);
            OutputStage stage;
            stage.prepare (48000.0, params.output());
            // One cab on already asks for the full make-up gain; with none on the factor is 1 and
            // stageByStage skips it.
            const auto makeup = cabsOn > 0.0f ? OutputStage::makeupGainMax : 1.0f;
            const auto gain = outputGainAt (db);

            juce::Random random (7);
            juce::AudioBuffer<float> buffer (2, block), dry (2, block);
            // The same stage runs through all 20 blocks, so a fault in one block must not disturb
            // the next.
            for (int b = 0; b < 20; ++b)
            {
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < block; ++i)
                        buffer.setSample (ch, i, 6.0f * (random.nextFloat() - 0.5f));
                // One bad sample per block, on alternating channels and three places further each
                // time: NaN at channel 0, sample 0, then 20 at channel 1, sample 3.
                buffer.setSample (b % 2, (3 * b) % block, b % 3 == 0 ? std::numeric_limits<float>::quiet_NaN() : 20.0f);
                // A deep copy of the input, needed because the stage overwrites buffer.
                auto expected = buffer;
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < block; ++i)
                        expected.setSample (ch, i, stageByStage (buffer.getSample (ch, i), makeup, gain));

                stage.setBlockTargets (48000.0);
                stage.process (buffer, block, 2, cabsOn, dry);
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < block; ++i)
                        ASSERT_EQ (bitsOf (buffer.getSample (ch, i)), bitsOf (expected.getSample (ch, i)))
                            << "block " << b << ", channel " << ch << ", sample " << i << ", " << db << " dB, cabs on " << cabsOn;
            }
        }
}
} // namespace
