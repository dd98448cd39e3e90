/*
 * Plays sines and plucked notes through UnmudStage and checks how much it cuts, how it links
 * channels and how it behaves when switched. Runs with fixed settings go through runUnmud; tests
 * that move parameters keep their own stage and, for each block, write the values, call
 * setBlockParameters, process, and then read the reduction or publish the meter. The stage is
 * prepared with pointers into RawParameters, so that object must outlive it. The cut is measured
 * in the audio and compared with what the stage reports.
 */
#include "StageHarness.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

namespace
{
using namespace tonvik::test;
using tonvik::dsp::UnmudStage;

constexpr double rate = 48000.0;
constexpr int blockSize = 256;
constexpr int length = 48000 * 2;
// Half a second holds whole periods of the tones measured, 60 at 120 Hz and 2500 at 5000 Hz, so a
// reading at one frequency is not skewed by a partial period.
constexpr int window = 48000 / 2;

struct UnmudRun
{
    std::vector<Signal> output;
    float lastReduction = 0.0f;   // the block reduction the meter reports, last block
};

// Takes the channels by value because they are processed in place, which leaves the caller's input
// intact for comparison. The stage is new on each call, so runs do not influence each other.
UnmudRun runUnmud (RawParameters& params, std::vector<Signal> channels, float channelMode)
{
    UnmudStage unmud;
    unmud.prepare (rate, blockSize, params.unmud());
    // One mode value per sample; blockSize of them are enough, as processInBlocks passes no longer
    // block.
    const std::vector<float> modeValues ((size_t) blockSize, channelMode);

    UnmudRun run;
    processInBlocks (channels, blockSize, [&] (juce::AudioBuffer<float>& block, int)
    {
        unmud.setBlockParameters();
        unmud.process (block, block.getNumSamples(), block.getNumChannels(), modeValues.data());
        // Overwritten in each block, so the settled value of the last one remains.
        run.lastReduction = unmud.getBlockReduction();
    });
    run.output = std::move (channels);
    return run;
}

/** Reduction in dB of the component at `frequency` over the last half second. */
double reductionAt (const Signal& input, const Signal& output, double frequency)
{
    // Input over output, so a cut comes out positive: half the amplitude reads as 6 dB.
    return toDb (magnitudeAt (input, length - window, window, frequency, rate)
                 / magnitudeAt (output, length - window, window, frequency, rate));
}

void switchOn (RawParameters& params, float threshold)
{
    params.set (tonvik::ids::unmudOn, 1.0f);
    params.set (tonvik::ids::unmudThresh, threshold);
}

TEST (Unmud, CutsA120HzHeavySignalButNotABrightOne)
{
    RawParameters params;
    switchOn (params, -30.0f);

    const auto low = makeSine (120.0, rate, length, 0.5);
    const auto lowRun = runUnmud (params, { low }, 0.0f);
    const auto lowReduction = reductionAt (low, lowRun.output[0], 120.0);
    EXPECT_GT (lowReduction, 10.0);
    EXPECT_NEAR (lowRun.lastReduction, lowReduction, 0.5) << "the meter shows the reduction applied";

    const auto bright = makeSine (5000.0, rate, length, 0.5);
    const auto brightRun = runUnmud (params, { bright }, 0.0f);
    EXPECT_LT (reductionAt (bright, brightRun.output[0], 5000.0), 0.05);
    // Exactly zero, not merely small: a bright tone must not set off the detector at all.
    EXPECT_EQ (brightRun.lastReduction, 0.0f);
}

TEST (Unmud, ReductionFollowsTheThresholdAtFourToOne)
{
    const auto low = makeSine (120.0, rate, length, 0.5);

    RawParameters params;
    switchOn (params, -30.0f);
    // Only the difference between the two runs is judged, so a constant offset between the
    // detector's level and the tone's amplitude cancels out.
    const auto at30 = reductionAt (low, runUnmud (params, { low }, 0.0f).output[0], 120.0);
    params.set (tonvik::ids::unmudThresh, -38.0f);
    const auto at38 = reductionAt (low, runUnmud (params, { low }, 0.0f).output[0], 120.0);

    // 8 dB more overshoot gives 6 dB more reduction.
    EXPECT_NEAR (at38 - at30, 6.0, 0.3);
}

TEST (Unmud, ReductionIsCappedAt24Db)
{
    RawParameters params;
    switchOn (params, -48.0f);
    // A peak of 0 dB lies 48 dB above the threshold. Four to one would take off three quarters of
    // that, 36 dB, so the cap has to act.
    const auto loud = makeSine (120.0, rate, length, 1.0);
    const auto run = runUnmud (params, { loud }, 0.0f);

    EXPECT_FLOAT_EQ (run.lastReduction, 24.0f);
    EXPECT_NEAR (reductionAt (loud, run.output[0], 120.0), 24.0, 0.3);
}

TEST (Unmud, BelowTheThresholdTheSignalIsUntouched)
{
    RawParameters params;
    switchOn (params, 0.0f);
    const auto quiet = makeSine (120.0, rate, length, 0.05);
    const auto run = runUnmud (params, { quiet }, 0.0f);

    EXPECT_EQ (run.lastReduction, 0.0f);
    // The stage is switched on here, so the samples may differ by rounding; bitwise equality is
    // asked only of a stage at rest.
    for (int i = 0; i < length; ++i)
        ASSERT_NEAR (run.output[0][(size_t) i], quiet[(size_t) i], 1e-6f) << i;
}

TEST (Unmud, SumToMonoLinksTheChannelsDualMonoDoesNot)
{
    RawParameters params;
    switchOn (params, -30.0f);
    const auto loud = makeSine (120.0, rate, length, 0.5);
    // About -36 dB, below the threshold of -30, so this channel is cut only if the loud one, at
    // about -6 dB, decides for both.
    const auto quiet = makeSine (120.0, rate, length, 0.015);

    const auto dual = runUnmud (params, { loud, quiet }, 0.0f);
    const auto linked = runUnmud (params, { loud, quiet }, 1.0f);

    const auto loudDual = reductionAt (loud, dual.output[0], 120.0);
    EXPECT_GT (loudDual, 10.0);
    EXPECT_LT (reductionAt (quiet, dual.output[1], 120.0), 0.05);

    EXPECT_NEAR (reductionAt (loud, linked.output[0], 120.0), loudDual, 0.3);
    EXPECT_NEAR (reductionAt (quiet, linked.output[1], 120.0), loudDual, 0.3);

    // With separate channels the reported value is that of the channel cut most, although the
    // quiet one is not cut at all.
    EXPECT_NEAR (dual.lastReduction, loudDual, 0.5);
    EXPECT_NEAR (linked.lastReduction, loudDual, 0.5);
}

TEST (Unmud, SwitchingOffReleasesAndThenLeavesTheSignalAlone)
{
    RawParameters params;
    switchOn (params, -40.0f);
    UnmudStage unmud;
    unmud.prepare (rate, blockSize, params.unmud());

    // Starts at a value no reduction takes, so a meter that was never written would show.
    std::atomic<float> meterDb { -1.0f };
    std::atomic<int> stamp { 0 };

    // A whole number of blocks, because the switch is made by comparing a block's start with this
    // position; anything else would never match.
    const auto switchOff = blockSize * 100;
    const auto input = makeSine (120.0, rate, switchOff * 2, 0.5);
    std::vector<Signal> channels { input, input };
    std::vector<float> meter;

    processInBlocks (channels, blockSize, [&] (juce::AudioBuffer<float>& block, int start)
    {
        if (start == switchOff)
            params.set (tonvik::ids::unmudOn, 0.0f);
        unmud.setBlockParameters();
        // Runs without channel mode values; both channels carry the same signal.
        unmud.process (block, block.getNumSamples(), 2, nullptr);
        unmud.publishMeter (meterDb, stamp);
        meter.push_back (meterDb.load());
    });

    EXPECT_EQ (stamp.load(), (int) meter.size()) << "the stamp moves with every published block";
    // Entry 99, the last block before the switch, proves that there was a cut to release.
    EXPECT_GT (meter[(size_t) switchOff / blockSize - 1], 10.0f);

    // The amount ramp takes 23 ms; allow the same again for the reduction to settle.
    const auto settled = switchOff + (int) (0.046 * rate);
    EXPECT_EQ (meter.back(), 0.0f);
    // Equal to the bit: once released, the stage must hand the samples through and not filter them
    // with a gain near 1.
    for (int i = settled; i < switchOff * 2; ++i)
        ASSERT_EQ (channels[1][(size_t) i], input[(size_t) i]) << i;
}

TEST (Unmud, OnOffAndThresholdMovesDuringPlayEndAsAStageSetThereFromTheStart)
{
    // Switched on after resting off, off again and on at another threshold: each setting
    // ends with the reduction of a stage given it from the start, and off with none.
    struct Phase
    {
        bool on;
        float threshold;
    };
    const Phase phases[] = { { false, -40.0f }, { true, -40.0f }, { false, -40.0f }, { true, -20.0f }, { true, -40.0f } };
    // 38400 samples or 0.8 s, in whole blocks, so each change of phase falls on a block start.
    const auto phaseLength = blockSize * 150;
    const auto steadyReduction = [] (float threshold)
    {
        RawParameters params;
        switchOn (params, threshold);
        // The same 110 Hz tone and amplitude as the moving run below; the reduction depends on the
        // level heard, so another tone would give another reference.
        return runUnmud (params, { makeSine (110.0, rate, length, 0.5) }, 0.0f).lastReduction;
    };

    RawParameters params;
    params.set (tonvik::ids::unmudThresh, -40.0f);
    UnmudStage unmud;
    unmud.prepare (rate, blockSize, params.unmud());
    // Not a whole number of periods per phase: the switches land away from zero crossings.
    const auto input = makeSine (110.0, rate, phaseLength * (int) std::size (phases), 0.5);
    std::vector<Signal> channels { input, input };
    std::vector<float> endOfPhase;
    // Stays negative if the block is never reached, which makes the check below fail.
    float firstBlockOff = -1.0f;

    processInBlocks (channels, blockSize, [&] (juce::AudioBuffer<float>& block, int start)
    {
        const auto& phase = phases[(size_t) (start / phaseLength)];
        params.set (tonvik::ids::unmudOn, phase.on ? 1.0f : 0.0f);
        params.set (tonvik::ids::unmudThresh, phase.threshold);
        unmud.setBlockParameters();
        unmud.process (block, block.getNumSamples(), 2, nullptr);
        // True for the last block of a phase, for instance the one starting at 38144, as 38144 +
        // 256 is 38400. By then the setting has had its full 0.8 s to settle.
        if ((start + blockSize) % phaseLength == 0)
            endOfPhase.push_back (unmud.getBlockReduction());
        // The first block of the third phase, where the stage goes off after cutting at -40 dB.
        if (start == 2 * phaseLength)
            firstBlockOff = unmud.getBlockReduction();
    });

    // Has to hold before the loop, which uses the same index for both lists.
    ASSERT_EQ (endOfPhase.size(), std::size (phases));
    for (size_t p = 0; p < endOfPhase.size(); ++p)
    {
        const auto expected = phases[p].on ? steadyReduction (phases[p].threshold) : 0.0f;
        EXPECT_NEAR (endOfPhase[p], expected, 0.2f) << "phase " << p;
    }
    // Without this gap, a stage that ignored threshold moves could still pass the loop above.
    EXPECT_GT (steadyReduction (-40.0f) - steadyReduction (-20.0f), 5.0f) << "the thresholds differ in what they cut";

    // Switched off, the reduction releases over the amount's ramp before the stage rests.
    EXPECT_GT (firstBlockOff, 0.3f * steadyReduction (-40.0f));

    const auto offEnd = 3 * phaseLength;
    // Only the last block of the off phase is compared, after the release has long ended.
    for (int i = offEnd - blockSize; i < offEnd; ++i)
        ASSERT_EQ (channels[0][(size_t) i], input[(size_t) i]) << "settled off leaves the signal alone, " << i;
}

TEST (Unmud, AfterALoudPassageTheReductionReturnsAllTheWayToNone)
{
    // The reduction released towards 0 in ever smaller steps; it must arrive there and leave
    // the quiet signal that follows as it is (to within rounding), not stop a little short.
    RawParameters params;
    switchOn (params, -30.0f);
    // The loud part lasts about 0.21 s, and the check starts 1.92 s after its end, so a slow
    // release has time to finish.
    const auto loudEnd = blockSize * 40, total = blockSize * 600, checkFrom = blockSize * 400;
    auto input = makeSine (120.0, rate, total, 0.01);
    // Raises 0.01 to 0.5, from about -40 dB to -6 dB, so the threshold of -30 lies between the two
    // passages.
    for (int i = 0; i < loudEnd; ++i)
        input[(size_t) i] *= 50.0f;

    const auto run = runUnmud (params, { input }, 0.0f);
    EXPECT_GT (toDb (peak (input, 0, loudEnd) / peak (run.output[0], loudEnd - 4800, 4800)), 3.0) << "it did cut";
    double largestDifference = 0.0;
    for (int i = checkFrom; i < total; ++i)
        largestDifference = std::max (largestDifference, (double) std::abs (run.output[0][(size_t) i] - input[(size_t) i]));
    // For a peak of 0.01 this is 1e-9, about one float step at that size, so even a tiny leftover
    // reduction would fail.
    EXPECT_LT (largestDifference, 1.0e-7 * peak (input, checkFrom, total - checkFrom));
}

TEST (Unmud, OffReadsZeroOnTheMeterAndPassesAudio)
{
    RawParameters params;
    UnmudStage unmud;
    unmud.prepare (rate, blockSize, params.unmud());

    std::atomic<float> meterDb { -1.0f };
    std::atomic<int> stamp { 0 };
    const auto input = makeSine (120.0, rate, blockSize * 8, 1.0);
    std::vector<Signal> channels { input };

    processInBlocks (channels, blockSize, [&] (juce::AudioBuffer<float>& block, int)
    {
        unmud.setBlockParameters();
        unmud.process (block, block.getNumSamples(), 1, nullptr);
        unmud.publishMeter (meterDb, stamp);
        EXPECT_EQ (meterDb.load(), 0.0f);
    });

    // One step per published block, also while the stage is off and the meter stays at 0.
    EXPECT_EQ (stamp.load(), 8);
    EXPECT_EQ (channels[0], input);
}
} // namespace

namespace
{
/** A low string plucked every half second, alternating 82 Hz and 110 Hz: twelve harmonics
    that die away, the higher ones faster, each note faded in over 2 ms. */
Signal makePluckedNotes (double sampleRate, int numSamples, double amplitude)
{
    Signal out ((size_t) numSamples, 0.0f);
    const auto noteLength = (int) (0.5 * sampleRate);
    const auto fadeIn = 0.002 * sampleRate;

    // Each note is added up to the end of the signal, not just for its own half second, so earlier
    // notes ring on under later ones.
    for (int start = 0, note = 0; start < numSamples; start += noteLength, ++note)
    {
        const auto f0 = note % 2 == 0 ? 82.41 : 110.0;
        for (int i = start; i < numSamples; ++i)
        {
            const auto t = (i - start) / sampleRate;
            auto v = 0.0;
            // Harmonic h has amplitude 1/h and decays at 1.5 + 0.8h per second, 2.3 for the first
            // and 11.1 for the twelfth. The phase offset of h radians keeps the harmonics from all
            // starting at zero together.
            for (int h = 1; h <= 12; ++h)
                v += std::sin (juce::MathConstants<double>::twoPi * f0 * h * t + h) * std::exp (-t * (1.5 + 0.8 * h)) / h;
            // With those phases a note would begin with a jump, which would raise the input's own
            // largest step and hide a click of the stage. At 48000 Hz the fade covers 96 samples.
            const auto fade = std::min (1.0, (i - start) / fadeIn);
            out[(size_t) i] += (float) (0.6 * amplitude * v * fade);
        }
    }
    return out;
}

double largestStep (const Signal& x, int start, int end)
{
    double largest = 0.0;
    // Compares each sample with the one before it, so the step into `start` counts, and index 0,
    // which has none before it, is skipped.
    for (int i = std::max (1, start); i < end; ++i)
        largest = std::max (largest, (double) std::abs (x[(size_t) i] - x[(size_t) i - 1]));
    return largest;
}
} // namespace

TEST (Unmud, SwitchingOnAndOffAtAnyMomentMakesNoStep)
{
    // Off long enough to rest, then on, off during the release, on again before the stage
    // rests, off during the attack, on after resting, off to rest to the end. Around each
    // switch the output steps no further from one sample to the next than the input does.
    // Released, a 55 Hz sine under a 20 dB cut also swings back in phase within the 23 ms
    // of the release, which steepens it by up to 13 %; a click is many times the signal's step.
    struct Source
    {
        const char* name;
        std::function<Signal (double, int)> make;
        // Limit for the output's largest step as a multiple of the input's in the same stretch.
        double allowedRatio;
    };
    const Source sources[] = {
        { "sine 55 Hz", [] (double fs, int n) { return makeSine (55.0, fs, n, 0.5); }, 1.15 },
        { "sine 110 Hz", [] (double fs, int n) { return makeSine (110.0, fs, n, 0.5); }, 1.03 },
        { "sine 220 Hz", [] (double fs, int n) { return makeSine (220.0, fs, n, 0.5); }, 1.03 },
        { "plucked notes", [] (double fs, int n) { return makePluckedNotes (fs, n, 0.5); }, 1.03 },
    };
    enum Layout { mono, perChannel, linked };
    const char* const layoutNames[] = { ", mono", ", per channel", ", linked" };
    const double switchTimes[] = { 0.2013, 0.5007, 0.5321, 0.6049, 0.9011, 1.2031 };
    constexpr double endTime = 1.3;

    for (const auto fs : { 44100.0, 48000.0, 96000.0, 192000.0 })
        for (const auto& source : sources)
        {
            const auto total = (int) (endTime * fs);
            const auto input = source.make (fs, total);

            for (const auto hostBlock : { 1, 64, 512 })
                for (const auto layout : { mono, perChannel, linked })
                {
                    std::vector<Signal> channels (layout == mono ? 1 : 2, input);
                    const auto mode = layout == linked ? 1.0f : 0.0f;
                    std::vector<int> switchAt;
                    // Parameters are read at block starts, so each time is rounded down to one: at
                    // 48000 Hz and blocks of 512, 0.2013 s is sample 9662 and becomes 9216.
                    for (const auto t : switchTimes)
                        switchAt.push_back ((int) (t * fs) / hostBlock * hostBlock);

                    RawParameters params;
                    params.set (tonvik::ids::unmudThresh, -40.0f);
                    UnmudStage unmud;
                    unmud.prepare (fs, hostBlock, params.unmud());
                    const std::vector<float> modeValues ((size_t) hostBlock, mode);
                    float largestReduction = 0.0f;

                    processInBlocks (channels, hostBlock, [&] (juce::AudioBuffer<float>& block, int start)
                    {
                        // The state follows from how many switches have passed, an odd count
                        // meaning on. At 0.55 s three have passed, so the stage is on.
                        const auto switches = std::count_if (switchAt.begin(), switchAt.end(), [start] (int s) { return s <= start; });
                        params.set (tonvik::ids::unmudOn, switches % 2 == 1 ? 1.0f : 0.0f);
                        unmud.setBlockParameters();
                        unmud.process (block, block.getNumSamples(), block.getNumChannels(), modeValues.data());
                        largestReduction = std::max (largestReduction, unmud.getBlockReduction());
                    });

                    const auto where = std::string (source.name) + " at " + std::to_string ((int) fs) + " Hz, blocks of "
                                     + std::to_string (hostBlock) + layoutNames[layout];
                    // Proves that the stage really cut in this run; one that did nothing would
                    // make no click either.
                    EXPECT_GT (largestReduction, 10.0f) << where;

                    for (size_t k = 0; k < switchAt.size(); ++k)
                    {
                        const auto from = switchAt[k];
                        // Each switch is judged up to the next one, the last up to the end of the
                        // signal.
                        const auto to = k + 1 < switchAt.size() ? switchAt[k + 1] : total;
                        const auto own = largestStep (input, from, to);
                        for (size_t ch = 0; ch < channels.size(); ++ch)
                        {
                            const auto made = largestStep (channels[ch], from, to);
                            // For the 55 Hz sine at 48000 Hz the input steps by at most 0.0036, so
                            // the output may step by 0.0041. The added 1e-5 covers rounding where
                            // the input hardly moves.
                            EXPECT_LE (made, source.allowedRatio * own + 1.0e-5) << where << ", switch " << k << " (" << (k % 2 == 0 ? "on" : "off")
                                                                    << "), channel " << ch << ": the input's own step is " << own;
                        }
                    }
                }
        }
}

TEST (Unmud, SwitchedOnAfterRestingItHearsOnlyWhatComesThen)
{
    // Loud, switched off and left to rest, then quiet (below the threshold) and switched on:
    // the detector must not remember the loud passage from before the rest.
    for (const auto layoutChannels : { 1, 2 })
    {
        RawParameters params;
        switchOn (params, -30.0f);
        UnmudStage unmud;
        unmud.prepare (rate, blockSize, params.unmud());

        // The stage is off for 100 blocks, about 0.53 s. The input stays loud for the first 50 of
        // them, so it must neither keep its old level nor go on listening while at rest.
        const auto offAt = blockSize * 100, quietAt = blockSize * 150, onAt = blockSize * 200, total = blockSize * 260;
        auto input = makeSine (120.0, rate, total, 0.01);
        for (int i = 0; i < quietAt; ++i)
            input[(size_t) i] *= 50.0f;
        std::vector<Signal> channels ((size_t) layoutChannels, input);
        float reductionAfterOn = 0.0f;

        processInBlocks (channels, blockSize, [&] (juce::AudioBuffer<float>& block, int start)
        {
            params.set (tonvik::ids::unmudOn, start >= offAt && start < onAt ? 0.0f : 1.0f);
            unmud.setBlockParameters();
            unmud.process (block, block.getNumSamples(), block.getNumChannels(), nullptr);
            // The last block before the switch: without a real cut here there would be nothing to
            // remember, and the test would prove nothing.
            if (start == offAt - blockSize)
                EXPECT_GT (unmud.getBlockReduction(), 10.0f) << "the loud passage is cut";
            // Keeps the largest value over all 60 blocks after switching on, so even a brief
            // reduction at the start is caught.
            if (start >= onAt)
                reductionAfterOn = std::max (reductionAfterOn, unmud.getBlockReduction());
        });

        // The quiet tone lies about 10 dB below the threshold, so any reduction at all must stem
        // from the loud passage.
        EXPECT_EQ (reductionAfterOn, 0.0f) << layoutChannels << " channel(s)";
        for (const auto& channel : channels)
            for (int i = onAt; i < total; ++i)
                ASSERT_NEAR (channel[(size_t) i], input[(size_t) i], 1e-6f) << layoutChannels << " channel(s), " << i;
    }
}
