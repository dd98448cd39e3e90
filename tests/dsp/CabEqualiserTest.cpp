/*
 * Judges the equaliser by its output: signals run through it in blocks of 256 and are compared
 * with specified curves, with the input, or with another run. equalise starts from a fresh
 * instance for each call, and gainAt builds on it to measure one frequency after a second of
 * settling. Tests that change a setting during a run drive their own instance and make the change
 * at the start of a block. setBlockTargets comes before process, so that block already sees the
 * change. The last two tests drive the bell bands directly, in sub-blocks of 64 samples, and count
 * how often coefficients are designed.
 */
#include "StageHarness.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <array>
#include <complex>
#include <string>

namespace
{
using namespace tonvik::test;
using tonvik::dsp::CabEqualiser;

// The moments at which tests change a setting must be multiples of this, because they are compared
// for equality with the start of a block. At any other value the change would not happen.
constexpr int blockSize = 256;

/** The bells as specified: centre, and Q at 0 dB, at full boost (+12 dB) and at full cut (-12 dB). */
struct BellSpec
{
    double centreHz, qFlat, qBoost, qCut;
};

// The position in the table is the band number, which is also added to the id of the 60 Hz band to
// reach a parameter. The order must therefore follow the ids.
constexpr std::array<BellSpec, 8> specifiedBells { {
    { 60.0, 0.707, 0.6, 0.9 },
    { 125.0, 0.707, 0.62, 0.95 },
    { 250.0, 0.707, 0.68, 1.05 },
    { 500.0, 0.6, 0.75, 1.2 },
    { 1000.0, 0.6, 0.78, 1.25 },
    { 2000.0, 0.6, 0.82, 1.22 },
    { 4000.0, 0.6, 0.78, 1.08 },
    { 8000.0, 0.6, 0.7, 0.98 },
} };

/** Gain in dB at `frequency` of the specified bell for `band` at `gainDb`: the Q slides from its
    0 dB value to its full-boost or full-cut value as the gain goes to 12 dB. */
double specifiedBellGainDb (int band, double gainDb, double frequency, double rate)
{
    const auto& spec = specifiedBells[(size_t) band];
    const auto qEnd = gainDb >= 0.0 ? spec.qBoost : spec.qCut;
    // At 1 kHz and +6.5 dB the Q is 0.6 + 0.18 * 6.5 / 12 = 0.6975. Beyond 12 dB either way it
    // stays at its end value.
    const auto q = spec.qFlat + (qEnd - spec.qFlat) * std::min (1.0, std::abs (gainDb) / 12.0);
    // The square root of the linear gain. At the centre the response comes to a / (1 / a), so +12
    // dB gives a = 1.995 and a gain of 3.98.
    const auto a = std::pow (10.0, gainDb / 40.0);
    const auto w0 = juce::MathConstants<double>::twoPi * spec.centreHz / rate;
    const auto alpha = std::sin (w0) / (2.0 * q);
    const auto k = -2.0 * std::cos (w0);

    // The response is evaluated on the unit circle at the probe frequency. Both polynomials lack
    // the usual division by the first denominator coefficient, which cancels in their ratio.
    const auto z1 = std::polar (1.0, -juce::MathConstants<double>::twoPi * frequency / rate);
    const auto z2 = z1 * z1;
    const auto numerator = (1.0 + alpha * a) + k * z1 + (1.0 - alpha * a) * z2;
    const auto denominator = (1.0 + alpha / a) + k * z1 + (1.0 - alpha / a) * z2;
    return toDb (std::abs (numerator / denominator));
}

/** Runs a signal (copied to every channel) through a freshly prepared equaliser. */
std::vector<Signal> equalise (RawParameters& params, double rate, const Signal& input, int numChannels = 2)
{
    CabEqualiser eq;
    eq.prepare (rate, blockSize, params.equaliser());

    // The harness processes in place, so the copies made here become the output while the caller's
    // input stays as it was for comparison.
    std::vector<Signal> channels ((size_t) numChannels, input);
    processInBlocks (channels, blockSize, [&] (juce::AudioBuffer<float>& block, int)
    {
        eq.setBlockTargets (rate);
        eq.process (block, block.getNumSamples(), numChannels, rate);
    });
    return channels;
}

/** Gain in dB at `frequency`, measured with a sine over the last half second. */
double gainAt (RawParameters& params, double rate, double frequency, int numChannels = 2)
{
    // One and a half seconds are run and the last half is measured, so a full second of ramps and
    // filter settling is left out: at 48 kHz, samples 48000 to 71999.
    const auto length = (int) rate * 3 / 2;
    const auto window = (int) rate / 2;
    const auto input = makeSine (frequency, rate, length, 0.25);
    const auto output = equalise (params, rate, input, numChannels);

    // Input and output are read over the same window, so what the window does to the reading
    // cancels in the ratio. The last channel is used, which is the second one in stereo and the
    // one there is in mono.
    const auto in = magnitudeAt (input, length - window, window, frequency, rate);
    const auto out = magnitudeAt (output.back(), length - window, window, frequency, rate);
    return toDb (out / in);
}

struct BandCase
{
    double rate;
    int band;
    float gainDb;
};

// GoogleTest finds this through the argument's type, so it has to stay in the namespace of
// BandCase.
void PrintTo (const BandCase& c, std::ostream* os)
{
    *os << "band " << c.band << " at " << c.gainDb << " dB, " << c.rate << " Hz";
}

class BandShape : public ::testing::TestWithParam<BandCase> {};

TEST_P (BandShape, MatchesTheSetGainAtTheCentreAndItsQAnOctaveEitherSide)
{
    const auto c = GetParam();
    RawParameters params;
    params.setFlatEq();
    params.set (tonvik::ids::eq60 + c.band, c.gainDb);

    const auto centre = specifiedBells[(size_t) c.band].centreHz;
    // At the centre the gain does not depend on the Q, so this checks the set gain alone. The
    // probes an octave away are the ones that show a wrong Q.
    EXPECT_NEAR (gainAt (params, c.rate, centre), c.gainDb, 0.1) << "band " << centre << " Hz at " << c.rate << " Hz";

    // Keeps probes away from Nyquist. With the present rates none is dropped: the highest is 16
    // kHz, under 0.45 * 44100 = 19845 Hz.
    for (const auto frequency : { centre / 2.0, centre * 2.0 })
        if (frequency < 0.45 * c.rate)
            EXPECT_NEAR (gainAt (params, c.rate, frequency), specifiedBellGainDb (c.band, c.gainDb, frequency, c.rate), 0.1)
                << "band " << centre << " Hz at " << frequency << " Hz";
}

std::vector<BandCase> bandCases()
{
    std::vector<BandCase> cases;
    for (auto rate : { 44100.0, 48000.0, 96000.0 })
        for (int band = 0; band < 8; ++band)
            for (auto gain : { 12.0f, -12.0f, 6.5f })
                cases.push_back ({ rate, band, gain });
    return cases;
}

INSTANTIATE_TEST_SUITE_P (AllBands, BandShape, ::testing::ValuesIn (bandCases()),
                          [] (const ::testing::TestParamInfo<BandCase>& testInfo)
                          {
                              // Test names allow no minus sign or decimal point, so the sign
                              // becomes a word and the gain is given in tenths: 6.5 dB in band 4
                              // at 48 kHz is rate48000_band4_boost65.
                              const auto& c = testInfo.param;
                              return "rate" + std::to_string ((int) c.rate) + "_band" + std::to_string (c.band)
                                     + (c.gainDb < 0 ? "_cut" : "_boost") + std::to_string ((int) std::abs (c.gainDb * 10));
                          });

TEST (CabEqualiser, MonoPathMatchesTheStereoPath)
{
    RawParameters params;
    params.setFlatEq();
    params.set (tonvik::ids::eq250, 9.0f);
    params.set (tonvik::ids::eq4k, -7.0f);

    // The two paths are held closely to each other. The next check ties the mono path to the set
    // gain, since both could be off by the same amount.
    EXPECT_NEAR (gainAt (params, 48000.0, 250.0, 1), gainAt (params, 48000.0, 250.0, 2), 0.01);
    EXPECT_NEAR (gainAt (params, 48000.0, 4000.0, 1), -7.0, 0.2);
}

TEST (CabEqualiser, BandAtOrAboveNyquistStaysFlatAndStable)
{
    for (auto rate : { 8000.0, 11025.0, 16000.0 })
    {
        for (auto gain : { 12.0f, -12.0f })
        {
            RawParameters params;
            params.setFlatEq();
            // Moves just the bands whose centre lies at or above 0.49 of the rate: 4 and 8 kHz at
            // a rate of 8000, and 8 kHz alone at 11025 and 16000. The rest are flat, so the output
            // has to equal the input.
            for (int band = 0; band < 8; ++band)
                if (specifiedBells[(size_t) band].centreHz >= 0.49 * rate)
                    params.set (tonvik::ids::eq60 + band, gain);

            const auto input = makeWhiteNoise ((int) rate * 2, 0.5);
            const auto output = equalise (params, rate, input);

            // Each sample is checked over two seconds, so an unstable filter shows up even if it
            // starts out quietly.
            for (size_t i = 0; i < input.size(); ++i)
                ASSERT_NEAR (output[0][i], input[i], 1e-6f) << "rate " << rate << " sample " << i;
        }
    }
}

struct CornerCase
{
    bool highPass;
    float cutoff;
};

void PrintTo (const CornerCase& c, std::ostream* os)
{
    *os << (c.highPass ? "high-pass " : "low-pass ") << c.cutoff << " Hz";
}

class CutoffCorner : public ::testing::TestWithParam<CornerCase> {};

TEST_P (CutoffCorner, SecondOrderCornerAndPassband)
{
    const auto c = GetParam();
    constexpr double rate = 48000.0;
    RawParameters params;
    params.setFlatEq();
    params.set (c.highPass ? tonvik::ids::cabEqHPF : tonvik::ids::cabEqLPF, c.cutoff);

    // Three octaves inside the passband, where the corner no longer has an audible share: a 100 Hz
    // high-pass is probed at 800 Hz and a 1 kHz low-pass at 125 Hz.
    const auto passband = c.highPass ? c.cutoff * 8.0 : c.cutoff / 8.0;
    const auto octaveOut = c.highPass ? c.cutoff / 2.0 : c.cutoff * 2.0;

    EXPECT_NEAR (gainAt (params, rate, c.cutoff), -3.0, 0.25);
    EXPECT_NEAR (gainAt (params, rate, passband), 0.0, 0.1);

    // An ideal second-order Butterworth filter is 12.3 dB down an octave past its corner, a
    // first-order one 7 dB and a third-order one 18 dB. The bounds therefore pin the order and
    // leave some room for the steeper slope of a digital low-pass near Nyquist.
    const auto stop = gainAt (params, rate, octaveOut);
    EXPECT_LT (stop, -12.0);
    EXPECT_GT (stop, -15.0);
}

INSTANTIATE_TEST_SUITE_P (HighAndLowPass, CutoffCorner,
                          ::testing::Values (CornerCase { true, 100.0f }, CornerCase { true, 400.0f },
                                             CornerCase { true, 1500.0f }, CornerCase { false, 1000.0f },
                                             CornerCase { false, 5000.0f }),
                          [] (const ::testing::TestParamInfo<CornerCase>& testInfo)
                          {
                              return std::string (testInfo.param.highPass ? "highPass" : "lowPass")
                                     + std::to_string ((int) testInfo.param.cutoff);
                          });

TEST (CabEqualiser, LowPassAboveTheLimitRunsAtTheLimit)
{
    constexpr double rate = 32000.0;
    RawParameters params;
    params.setFlatEq();
    params.set (tonvik::ids::cabEqLPF, 18000.0f);

    // The set 18 kHz lies above Nyquist, which is 16 kHz here. The corner is looked for at 0.49 *
    // 32000 = 15680 Hz instead.
    EXPECT_NEAR (gainAt (params, rate, 0.49 * rate), -3.0, 0.3);
}

// A cutoff setting and whether it counts as off. The values sit in pairs on each side of a
// boundary.
struct OffCase
{
    int id;
    float value;
    bool expectOff;
};

void PrintTo (const OffCase& c, std::ostream* os)
{
    *os << (c.id == tonvik::ids::cabEqHPF ? "cabEqHPF " : "cabEqLPF ") << c.value;
}

class CutoffOffZone : public ::testing::TestWithParam<OffCase> {};

TEST_P (CutoffOffZone, OffPassesTheSignalUntouched)
{
    const auto c = GetParam();
    RawParameters params;
    params.setFlatEq();
    params.set (c.id, c.value);

    const auto input = makeWhiteNoise (48000, 0.5);
    const auto output = equalise (params, 48000.0, input);

    // The second channel is read, and the largest difference decides both cases: off has to be
    // exact to the bit, while on has to change the noise clearly.
    auto largestDifference = 0.0f;
    for (size_t i = 0; i < input.size(); ++i)
        largestDifference = std::max (largestDifference, std::abs (output[1][i] - input[i]));

    if (c.expectOff)
        EXPECT_EQ (largestDifference, 0.0f);
    else
        EXPECT_GT (largestDifference, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P (Boundaries, CutoffOffZone,
                          ::testing::Values (OffCase { tonvik::ids::cabEqHPF, 0.0f, true },
                                             OffCase { tonvik::ids::cabEqHPF, 9.4f, true },
                                             OffCase { tonvik::ids::cabEqHPF, 9.5f, false },
                                             OffCase { tonvik::ids::cabEqLPF, 20001.0f, true },
                                             OffCase { tonvik::ids::cabEqLPF, 20000.5f, true },
                                             OffCase { tonvik::ids::cabEqLPF, 20000.4f, false }),
                          [] (const ::testing::TestParamInfo<OffCase>& testInfo)
                          {
                              // The tenths keep 9.4 and 9.5 apart, as highPass94tenths and
                              // highPass95tenths. They are rounded because a float such as 9.4
                              // times 10 may fall just short of 94, and truncation would then give
                              // the wrong name.
                              return std::string (testInfo.param.id == tonvik::ids::cabEqHPF ? "highPass" : "lowPass")
                                     + std::to_string ((int) std::round (testInfo.param.value * 10)) + "tenths";
                          });

/** Switches a cutoff to Off after a settled run and returns how many samples the output still
    differs from the input. */
int samplesUntilOff (int id, float onValue, float offValue, double testFrequency)
{
    constexpr double rate = 48000.0;
    RawParameters params;
    params.setFlatEq();
    params.set (id, onValue);

    CabEqualiser eq;
    // The equaliser gets the parameters once, here, and later changes to `params` reach it through
    // them, so `params` has to outlive it.
    eq.prepare (rate, blockSize, params.equaliser());

    // 25600 samples, about 533 ms, for the filter to settle before the switch, and as many again
    // to watch the fade.
    const auto settle = blockSize * 100;
    const auto input = makeSine (testFrequency, rate, settle * 2, 0.5);
    std::vector<Signal> channels { input, input };

    processInBlocks (channels, blockSize, [&] (juce::AudioBuffer<float>& block, int start)
    {
        // Set before the targets are taken, so the fade starts at the first sample of this block
        // and the count below starts at the same place.
        if (start == settle)
            params.set (id, offValue);
        eq.setBlockTargets (rate);
        eq.process (block, block.getNumSamples(), 2, rate);
    });

    // The comparison is exact because a filter that is off passes the signal unchanged. The last
    // differing sample counts and not the first equal one, since two waves can meet by chance
    // during the fade. With no difference at all the result is 0.
    int lastDifferent = -1;
    for (int i = settle; i < settle * 2; ++i)
        if (channels[0][(size_t) i] != input[(size_t) i])
            lastDifferent = i - settle;
    return lastDifferent + 1;
}

TEST (CabEqualiser, SwitchingOffFadesOutOverItsRamp)
{
    // High-pass: 40 ms, low-pass: 30 ms at 48 kHz.
    EXPECT_NEAR (samplesUntilOff (tonvik::ids::cabEqHPF, 1000.0f, 0.0f, 100.0), 1920, 2);
    // The probes lie in the stop band, 100 Hz under a 1 kHz high-pass and 5 kHz over a 1 kHz
    // low-pass, so filtered and dry differ up to the end of the ramp.
    EXPECT_NEAR (samplesUntilOff (tonvik::ids::cabEqLPF, 1000.0f, 20001.0f, 5000.0), 1440, 2);
}

// One change of a cutoff. The probe frequency has to be one whose level differs between the two
// settings, or the end of the glide cannot be seen.
struct GlideCase
{
    const char* name;
    int id;
    float from, to;
    double probeHz;
    double specifiedMs;
};

void PrintTo (const GlideCase& c, std::ostream* os)
{
    *os << c.name << " " << c.from << " to " << c.to << " Hz";
}

class CutoffGlide : public ::testing::TestWithParam<GlideCase> {};

TEST_P (CutoffGlide, SettlesAfterItsSpecifiedTime)
{
    // A probe sine through an equaliser whose setting changes, against one that had the new
    // setting all along: the glide has settled once the two outputs agree.
    const auto c = GetParam();
    constexpr double rate = 48000.0;
    const auto change = blockSize * 100;
    // Half a second after the change is five times the longest specified glide, 100 ms, so one
    // that takes too long is measured and not cut off.
    const auto total = change + (int) rate / 2;
    const auto input = makeSine (c.probeHz, rate, total, 0.5);

    // With `changes` false the initial setting holds throughout, which gives the reference.
    // Parameters and equaliser are new for each run, so neither leaves state for the other.
    const auto run = [&] (float initial, bool changes)
    {
        RawParameters params;
        params.setFlatEq();
        params.set (c.id, initial);
        CabEqualiser eq;
        eq.prepare (rate, blockSize, params.equaliser());

        std::vector<Signal> channels { input, input };
        processInBlocks (channels, blockSize, [&] (juce::AudioBuffer<float>& block, int start)
        {
            if (changes && start == change)
                params.set (c.id, c.to);
            eq.setBlockTargets (rate);
            eq.process (block, block.getNumSamples(), 2, rate);
        });
        return channels[0];
    };

    const auto changed = run (c.from, true);
    const auto reference = run (c.to, false);

    // Compares the 10 ms just before the change. If old and new setting sounded alike there, the
    // outputs would agree at once and the time would mean nothing.
    EXPECT_GT (std::abs (toDb (rms (changed, change - 480, 480) / rms (reference, change - 480, 480))), 3.0)
        << "the change is heard";

    // Remembers the sample after the last one that is off by more than 0.001, which is 54 dB below
    // the probe's 0.5. A brief agreement on the way does not end the glide.
    int settledAt = change;
    for (int i = change; i < total; ++i)
        if (std::abs (changed[(size_t) i] - reference[(size_t) i]) > 1e-3f)
            settledAt = i + 1;

    const auto settledMs = (settledAt - change) * 1000.0 / rate;
    // The allowance is 2 %, but at least 1 ms: 2 ms for the 100 ms glide and 1 ms for the other
    // three.
    EXPECT_NEAR (settledMs, c.specifiedMs, std::max (1.0, 0.02 * c.specifiedMs));
}

INSTANTIATE_TEST_SUITE_P (CutoffsAndSwitches, CutoffGlide,
                          ::testing::Values (GlideCase { "highPassCutoff", tonvik::ids::cabEqHPF, 100.0f, 2000.0f, 1000.0, 100.0 },
                                             GlideCase { "lowPassCutoff", tonvik::ids::cabEqLPF, 16000.0f, 2000.0f, 4000.0, 25.0 },
                                             GlideCase { "highPassOff", tonvik::ids::cabEqHPF, 1000.0f, 0.0f, 100.0, 40.0 },
                                             GlideCase { "lowPassOff", tonvik::ids::cabEqLPF, 1000.0f, 20001.0f, 5000.0, 30.0 }),
                          [] (const ::testing::TestParamInfo<GlideCase>& testInfo) { return std::string (testInfo.param.name); });

TEST (CabEqualiser, BypassCrossfadesOver23MsStopsTheFiltersAndLeavesItSmoothly)
{
    constexpr double rate = 48000.0;
    // The ramp in whole samples, 1104 at 48 kHz.
    const auto rampSamples = (int) std::floor ((double) 0.023f * rate);

    RawParameters params;
    params.setFlatEq();
    params.set (tonvik::ids::cabEqHPF, 2000.0f);

    CabEqualiser eq;
    eq.prepare (rate, blockSize, params.equaliser());

    // DC through a 2 kHz high-pass settles at silence, so the output shows the crossfade gain.
    const auto phase = blockSize * 100;
    std::vector<Signal> channels (2, Signal ((size_t) phase * 3, 1.0f));

    uint64_t filteredLateInBypass = 0;
    processInBlocks (channels, blockSize, [&] (juce::AudioBuffer<float>& block, int start)
    {
        // The run has three phases of 25600 samples: filtered, bypassed and filtered again.
        if (start == phase)
            params.set (tonvik::ids::cabEqBypass, 1.0f);
        if (start == phase * 2)
            params.set (tonvik::ids::cabEqBypass, 0.0f);
        // The difference of the counter around one block tells whether that block was filtered.
        // Blocks are judged from two ramp lengths after the switch, so the fade itself may still
        // use the filters.
        const auto before = eq.getBlocksFiltered();
        eq.setBlockTargets (rate);
        eq.process (block, block.getNumSamples(), 2, rate);
        if (start >= phase + 2 * rampSamples && start < phase * 2)
            filteredLateInBypass += eq.getBlocksFiltered() - before;
    });
    EXPECT_EQ (filteredLateInBypass, 0u);

    const auto& out = channels[0];
    // The constant input has to be gone before the bypass starts, otherwise the output would not
    // be the crossfade gain alone.
    EXPECT_LT (std::abs (out[(size_t) phase - 1]), 1e-4f);

    // If the output never reaches exactly 1, firstDry stays at -1 and the check below fails with 0
    // against 1104. The + 1 turns the index into a number of samples.
    int firstDry = -1;
    for (int i = phase; i < phase * 2 && firstDry < 0; ++i)
        if (out[(size_t) i] == 1.0f)
            firstDry = i - phase;
    EXPECT_NEAR (firstDry + 1, rampSamples, 1);
    // Halfway along, at sample 552, a linear fade stands at one half.
    EXPECT_NEAR (out[(size_t) (phase + rampSamples / 2)], 0.5f, 0.01f);

    for (int i = phase + rampSamples; i < phase * 2; ++i)
        ASSERT_EQ (out[(size_t) i], 1.0f) << i;

    // Leaving bypass: the filters start clean, settle within a few samples under the crossfade,
    // and the crossfade falls linearly without ringing.
    for (int i = 0; i < rampSamples; i += 16)
        ASSERT_NEAR (out[(size_t) (phase * 2 + i)], 1.0f - (float) i / (float) rampSamples, 0.01f) << i;
    // Ten samples past the ramp the filtered signal is heard alone, and a settled high-pass gives
    // silence for a constant input.
    EXPECT_LT (std::abs (out[(size_t) (phase * 2 + rampSamples + 10)]), 1e-3f);
}

TEST (CabEqualiser, CutoffsMovedWhileBypassedAreTheOnesHeardOnLeavingBypass)
{
    // The resting filters take no targets; the block that leaves bypass starts them on the
    // present cutoffs at once, not on the ones from before the bypass.
    constexpr double rate = 48000.0;
    const auto phase = blockSize * 100;
    const auto input = makeSine (500.0, rate, phase * 3, 0.25);
    // 20 ms hold exactly ten periods of the 500 Hz probe.
    const auto window = (int) (0.02 * rate);
    // Measures from 40 to 60 ms after leaving bypass. The 23 ms crossfade is over by then, but a
    // cutoff gliding up from 80 Hz would need 100 ms and still be on its way, so the level would
    // give it away.
    const auto from = 2 * phase + (int) (0.04 * rate);

    RawParameters params;
    params.setFlatEq();
    params.set (tonvik::ids::cabEqHPF, 80.0f);
    CabEqualiser eq;
    eq.prepare (rate, blockSize, params.equaliser());
    std::vector<Signal> channels (2, input);
    processInBlocks (channels, blockSize, [&] (juce::AudioBuffer<float>& block, int start)
    {
        if (start == phase)
            params.set (tonvik::ids::cabEqBypass, 1.0f);
        // Halfway through the bypass, at sample 38400, the filters are long at rest.
        if (start == phase + phase / 2)
            params.set (tonvik::ids::cabEqHPF, 2000.0f);
        if (start == phase * 2)
            params.set (tonvik::ids::cabEqBypass, 0.0f);
        eq.setBlockTargets (rate);
        eq.process (block, block.getNumSamples(), 2, rate);
    });

    RawParameters settled;
    settled.setFlatEq();
    settled.set (tonvik::ids::cabEqHPF, 2000.0f);
    const auto reference = equalise (settled, rate, input);

    const auto level = [&] (const Signal& x) { return toDb (magnitudeAt (x, from, window, 500.0, rate)); };
    // Checks the probe itself: two octaves below the corner a second-order high-pass takes off
    // about 24 dB, so a cutoff left near 80 Hz would stand out clearly.
    ASSERT_LT (level (reference[0]) - level (input), -20.0) << "the 2 kHz high-pass cuts 500 Hz";
    EXPECT_NEAR (level (channels[0]), level (reference[0]), 0.5);
}
} // namespace

namespace
{
TEST (BellBands, CoefficientsAreDesignedOnlyWhileATargetMoves)
{
    using tonvik::dsp::BellBands;
    constexpr double rate = 48000.0;
    RawParameters params;
    BellBands bands;
    bands.prepare (rate, params.equaliser().bands);

    std::atomic<bool> checkRequested { true };
    uint64_t designs = 0;
    // Runs a number of 64-sample sub-blocks and returns how many designs they caused, over all
    // bands together. A design of all bands therefore counts as 8.
    const auto designsOver = [&] (int subBlocks)
    {
        const auto before = bands.getDesignCount();
        for (int i = 0; i < subBlocks; ++i)
            bands.updateCoefficients (64, rate, checkRequested);
        designs = bands.getDesignCount() - before;
        return designs;
    };

    EXPECT_EQ (designsOver (1), 8u) << "the first sub-block designs every band";
    EXPECT_EQ (designsOver (100), 0u) << "nothing moves";
    // Asks for a check while no setting has changed, to show that checking alone does not cause a
    // design.
    checkRequested = true;
    EXPECT_EQ (designsOver (10), 0u) << "a requested check with nothing moved";

    // A 6 dB step glides over 23 ms (17.25 sub-blocks): one design per sub-block of the glide.
    params.set (tonvik::ids::eq1k, 6.0f);
    EXPECT_NEAR ((double) designsOver (100), 18.0, 1.0);
    EXPECT_EQ (designsOver (100), 0u) << "settled again";

    // No target has moved here, so the designs that follow come from the restart alone.
    bands.restart();
    EXPECT_EQ (designsOver (1), 8u) << "a restart designs every band once";
    EXPECT_EQ (designsOver (100), 0u);
}

TEST (BellBands, ABandIsRedesignedEachTimeItsGainMovesMoreThanTwoHundredthsOfADecibel)
{
    // The gain glides over 23 ms, 1104 samples at 48 kHz, and is read at the start of each 64-sample
    // sub-block. The heard gain is that of the last design: within 0.02 dB of the set gain, or
    // within the last sub-block's movement when the glide ends in a larger step.
    using tonvik::dsp::BellBands;
    constexpr double rate = 48000.0;
    constexpr double redesignStepDb = 0.02;

    struct Step
    {
        float db;
        uint64_t designs;
    };

    // A step of 0.1 dB moves 0.1 * 64 / 1104 = 0.0058 dB per sub-block, so it takes four of them
    // to pass 0.02 dB, and the glide of 17.25 sub-blocks holds four such stretches. At 1 dB each
    // sub-block moves 0.058 dB and is past the limit by itself. A step of 0.01 dB never gets
    // there.
    for (const auto step : { Step { 0.01f, 0 }, Step { 0.1f, 4 }, Step { 1.0f, 17 }, Step { 6.0f, 17 } })
    {
        RawParameters params;
        BellBands bands;
        bands.prepare (rate, params.equaliser().bands);
        std::atomic<bool> checkRequested { true };
        // Uses up the first design of every band before the gain is set, so the count below
        // belongs to the step alone.
        bands.updateCoefficients (64, rate, checkRequested);

        params.set (tonvik::ids::eq1k, step.db);
        const auto before = bands.getDesignCount();
        // The probe sits on the centre of the band that moves, where its level shows the gain
        // directly.
        const auto input = makeSine (1000.0, rate, (int) rate, 0.25);
        juce::AudioBuffer<float> buffer (1, (int) input.size());
        buffer.copyFrom (0, 0, input.data(), (int) input.size());
        // One second at 48 kHz is exactly 750 sub-blocks, so the last one does not run past the
        // buffer. The coefficients are updated before the samples they apply to.
        for (int start = 0; start < buffer.getNumSamples(); start += 64)
        {
            bands.updateCoefficients (64, rate, checkRequested);
            bands.processMono (buffer, start, 64);
        }
        EXPECT_EQ (bands.getDesignCount() - before, step.designs) << step.db << " dB";

        // The second half of the run starts 500 ms in, long after the 23 ms glide.
        const auto window = (int) rate / 2;
        const auto heardDb = toDb (magnitudeAt (buffer.getReadPointer (0) + window, window, 1000.0, rate)
                                   / magnitudeAt (input, window, window, 1000.0, rate));
        // The movement of one whole sub-block: 0.35 dB for the 6 dB step and 0.058 dB for 1 dB.
        // For the two smaller steps it is under 0.02 dB, and the redesign step sets the limit.
        const auto lastStepDb = step.db * 64.0 / 1104.0;
        EXPECT_NEAR (heardDb, step.db, std::max (redesignStepDb, lastStepDb)) << step.db << " dB";
    }
}
} // namespace
