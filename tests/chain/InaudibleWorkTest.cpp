// Work nobody can hear is skipped: the bypassed equaliser, UNMUD when off, a cab that is off
// or blended out, neutral output stages. These tests check that the skipped work really stops,
// that everything comes back without a click, and that the output is the one the chain gives
// when it runs every stage all along.
#include "ChainFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cmath>
#include <functional>
#include <string>

using namespace tonvik::test;

namespace
{
using Channels = std::vector<std::vector<float>>;

void loadFactoryPreset (ChainFixture& f, const juce::String& name)
{
    auto& presets = *f.processor->presetManager;
    ASSERT_TRUE (presets.loadPresetFile (presets.resolvePresetFile ("Factory/" + name))) << name;
}

/** Test input, the same on both channels: two sines, with quiet noise unless `periodic`. */
Channels testInput (double rate, int length, double level = 0.05, bool periodic = false)
{
    auto x = makeSine (110.0, rate, length, level);
    const auto y = makeSine (220.0, rate, length, 0.5 * level);
    const auto noise = makeWhiteNoise (length, periodic ? 0.0 : 0.1 * level, 21);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] += y[i] + noise[i];
    return { x, x };
}

double errorDb (const Channels& output, const Channels& reference, int from)
{
    double error = 0.0, energy = 0.0;
    for (size_t ch = 0; ch < output.size(); ++ch)
        for (size_t i = (size_t) from; i < output[ch].size(); ++i)
        {
            const double d = (double) output[ch][i] - (double) reference[ch][i];
            error += d * d;
            energy += (double) reference[ch][i] * reference[ch][i];
        }
    return 10.0 * std::log10 (std::max (error, 1.0e-300) / std::max (energy, 1.0e-300));
}

Channels slice (const Channels& channels, int from, int to)
{
    Channels part;
    for (const auto& channel : channels)
        part.emplace_back (channel.begin() + from, channel.begin() + to);
    return part;
}

void append (Channels& into, const Channels& part)
{
    for (size_t ch = 0; ch < into.size(); ++ch)
        into[ch].insert (into[ch].end(), part[ch].begin(), part[ch].end());
}

/** Runs `input` through the chain piece by piece, with changes in between, collecting the output. */
struct PiecewiseRun
{
    PiecewiseRun (ChainFixture& fixture, const Channels& signal) : f (fixture), input (signal), out (slice (signal, 0, 0)) {}

    void until (int from, int to)
    {
        auto part = slice (input, from, to);
        f.run (part);
        append (out, part);
    }

    ChainFixture& f;
    const Channels& input;
    Channels out;
};

/** Counts of the work each stage did, summed over both channels where there are two. */
struct WorkCounts
{
    uint64_t cab1 = 0, cab2 = 0, equaliser = 0, unmud = 0, pushSize = 0, clip = 0;

    static WorkCounts of (const TonvikAudioProcessor& p)
    {
        WorkCounts c;
        for (const auto& engine : p.cabEngines)
        {
            c.cab1 += engine.getCabBlocksRun (1);
            c.cab2 += engine.getCabBlocksRun (2);
        }
        c.equaliser = p.cabEqualiser.getBlocksFiltered();
        c.unmud = p.unmudStage.getBlocksRun();
        c.pushSize = p.outputStage.getPushSizeBlocksRun();
        c.clip = p.outputStage.getClipBlocksRun();
        return c;
    }

    WorkCounts operator- (const WorkCounts& o) const
    {
        return { cab1 - o.cab1, cab2 - o.cab2, equaliser - o.equaliser, unmud - o.unmud, pushSize - o.pushSize, clip - o.clip };
    }
};

double maxStep (const std::vector<float>& x, int start, int end)
{
    double largest = 0.0;
    for (int i = std::max (1, start); i < end; ++i)
        largest = std::max (largest, (double) std::abs (x[(size_t) i] - x[(size_t) i - 1]));
    return largest;
}

double largestWindowRms (const std::vector<float>& x, int start, int end, int window)
{
    double largest = 0.0;
    for (int i = start; i + window <= end; i += window / 2)
        largest = std::max (largest, rms (x, i, window));
    return largest;
}
} // namespace

TEST (InaudibleWork, TheDefaultPresetRunsOnlyCabOne)
{
    ChainFixture f;
    loadFactoryPreset (f, "Default");
    f.prepare();

    auto warmUp = testInput (f.sampleRate, 9600);
    f.run (warmUp);
    const auto before = WorkCounts::of (*f.processor);
    const uint64_t blocks = 200;
    auto input = testInput (f.sampleRate, (int) blocks * 128);
    f.run (input);
    const auto work = WorkCounts::of (*f.processor) - before;

    EXPECT_EQ (work.cab1, 2 * blocks) << "both channels";
    EXPECT_EQ (work.cab2, 0u) << "blended out";
    EXPECT_EQ (work.equaliser, 0u) << "bypassed";
    EXPECT_EQ (work.unmud, 0u) << "off";
    EXPECT_EQ (work.pushSize, 0u) << "at 0";
    EXPECT_EQ (work.clip, 0u) << "below the threshold";
    EXPECT_GT (rms (input[0], 4800), 1.0e-3);
    EXPECT_FALSE (f.processor->roomActive);
}

TEST (InaudibleWork, EachSkippedStageRunsAgainOnceItCanBeHeard)
{
    struct Case
    {
        const char* change;
        std::function<void (ChainFixture&)> apply;
        uint64_t WorkCounts::*counter;
        double level = 0.05;
    };
    const Case cases[] = {
        { "EQ bypass off", [] (ChainFixture& f) { f.set ("cabEqBypass", 0.0f); }, &WorkCounts::equaliser },
        { "UNMUD on", [] (ChainFixture& f) { f.set ("unmudOn", 1.0f); }, &WorkCounts::unmud },
        { "blend leaving 0", [] (ChainFixture& f) { f.set ("cabBlend", 0.3f); }, &WorkCounts::cab2 },
        { "cab 1 off", [] (ChainFixture& f) { f.set ("cab1On", 0.0f); }, &WorkCounts::cab2 },
        { "PUSH", [] (ChainFixture& f) { f.set ("push", 10.0f); }, &WorkCounts::pushSize },
        { "SIZE", [] (ChainFixture& f) { f.set ("size", 10.0f); }, &WorkCounts::pushSize },
        { "output above the threshold", [] (ChainFixture& f) { f.set ("outputGain", 24.0f); }, &WorkCounts::clip, 0.5 },
    };

    for (const auto& c : cases)
    {
        ChainFixture f;
        loadFactoryPreset (f, "Default");
        f.prepare();
        auto warmUp = testInput (f.sampleRate, 9600);
        f.run (warmUp);

        c.apply (f);
        auto settle = testInput (f.sampleRate, 4800, c.level);
        f.run (settle);
        const auto before = WorkCounts::of (*f.processor);
        auto input = testInput (f.sampleRate, 9600, c.level);
        f.run (input);
        const auto work = WorkCounts::of (*f.processor) - before;
        EXPECT_GE (work.*(c.counter), (uint64_t) (9600 / 128)) << c.change;
    }
}

TEST (InaudibleWork, TransitionsAreClickFree)
{
    struct Case
    {
        const char* name;
        std::function<void (ChainFixture&)> before, change;
    };
    const auto nothing = [] (ChainFixture&) {};
    const Case cases[] = {
        { "EQ bypass off", [] (ChainFixture& f) { f.set ("eq1k", 6.0f); f.set ("eq125", -6.0f); },
          [] (ChainFixture& f) { f.set ("cabEqBypass", 0.0f); } },
        { "EQ bypass on", [] (ChainFixture& f) { f.set ("eq1k", 6.0f); f.set ("cabEqBypass", 0.0f); },
          [] (ChainFixture& f) { f.set ("cabEqBypass", 1.0f); } },
        { "UNMUD on", [] (ChainFixture& f) { f.set ("unmudThresh", -40.0f); },
          [] (ChainFixture& f) { f.set ("unmudOn", 1.0f); } },
        { "blend leaving 0", nothing, [] (ChainFixture& f) { f.set ("cabBlend", 0.7f); } },
        { "blend back to 0", [] (ChainFixture& f) { f.set ("cabBlend", 0.7f); },
          [] (ChainFixture& f) { f.set ("cabBlend", 0.0f); } },
        { "cab on", [] (ChainFixture& f) { f.set ("cab1On", 0.0f); }, [] (ChainFixture& f) { f.set ("cab1On", 1.0f); } },
        { "delay leaving 0", nothing, [] (ChainFixture& f) { f.set ("cab1Delay", 2.0f); } },
    };

    for (const auto& c : cases)
    {
        ChainFixture f;
        loadFactoryPreset (f, "Default");
        f.set ("cab1Index", 7.0f);
        f.set ("cab2Index", 19.0f);
        c.before (f);
        f.prepare();

        const double fs = f.sampleRate;
        const int length = (int) (0.8 * fs), changeAt = (int) (0.4 * fs);
        auto channels = testInput (fs, length, 0.05, true);
        auto head = slice (channels, 0, changeAt);
        auto tail = slice (channels, changeAt, length);
        f.run (head);
        c.change (f);
        f.run (tail);

        // No step during the change larger than the signal's own steps before and after it,
        // and no burst above the louder of the two levels.
        const double stepBefore = maxStep (head[0], changeAt - 4800, changeAt);
        const double stepAfter = maxStep (tail[0], 9600, 14400);
        EXPECT_LE (maxStep (tail[0], 0, 4800), 1.1 * std::max (stepBefore, stepAfter)) << c.name;

        const double levelBefore = largestWindowRms (head[0], changeAt - 9600, changeAt, 480);
        const double levelAfter = largestWindowRms (tail[0], 9600, 19200, 480);
        EXPECT_LE (largestWindowRms (tail[0], 0, 4800, 480), 1.1 * std::max (levelBefore, levelAfter)) << c.name;
    }
}

TEST (InaudibleWork, OutputEqualsTheChainThatRunsEverything)
{
    // Each preset runs, has the stages that can be skipped made inaudible (EQ bypass on, UNMUD
    // off, both cabs on at blend 0), and then brought back; the chain that skips must end where
    // the one that never skips does. A restarted cab differs from one that ran all along by its
    // convolution's rounding, so the chain after the cabs must not raise a difference that small:
    // the same holds for a rounding-sized nudge of the input of the chain that never skips.
    struct Case
    {
        const char* name;
        const char* preset;
        float blendAfter;
        float unmudThreshold = 0.0f; // 0: the preset's own
        double level = 0.1;
    };
    const Case cases[] = {
        { "Default", "Default", 0.4f },
        { "Two Cabs Are Better Than One", "Two Cabs Are Better Than One", 0.5f },
        { "Mud Be Gone", "Mud Be Gone", 0.4f },
        { "Small Room Big Dreams", "Small Room Big Dreams", 0.3f },
        { "Mud Be Gone, UNMUD cutting", "Mud Be Gone", 0.4f, -48.0f },
        { "Tight Like Skinny Jeans, loud (UNMUD in its knee)", "Tight Like Skinny Jeans", 0.4f, 0.0f, 0.5 },
    };

    constexpr double fs = 48000.0;
    const int length = (int) (3.0 * fs), quietAt = (int) (0.4 * fs), backAt = (int) (1.0 * fs);
    const int settledFrom = (int) (2.2 * fs);

    for (const auto& c : cases)
    {
        float unmudReductionDb = 0.0f;
        const auto render = [&] (bool skips, bool nudged)
        {
            ChainFixture f (fs, 128);
            loadFactoryPreset (f, c.preset);
            if (c.unmudThreshold < 0.0f)
                f.set ("unmudThresh", c.unmudThreshold);
            f.processor->setSkipsInaudibleWork (skips);
            f.processor->setInstancePhase (0); // the renders are compared sample for sample
            f.prepare();

            auto input = testInput (fs, length, c.level);
            if (nudged)
                for (auto& channel : input)
                    for (size_t i = (size_t) backAt; i < channel.size(); ++i)
                        channel[i] *= 1.0f + 1.0e-7f * (float) ((int) ((i * 7919) % 13) - 6);

            PiecewiseRun piecewise (f, input);
            const auto runUntil = [&] (int from, int to) { piecewise.until (from, to); };

            runUntil (0, quietAt);
            f.set ("cabEqBypass", 1.0f);
            f.set ("unmudOn", 0.0f);
            f.set ("cabBlend", 0.0f);
            f.set ("cab2On", 1.0f);
            runUntil (quietAt, backAt);
            f.set ("cabEqBypass", 0.0f);
            f.set ("unmudOn", 1.0f);
            f.set ("cabBlend", c.blendAfter);
            runUntil (backAt, length);
            unmudReductionDb = f.processor->unmudStage.getBlockReduction();
            return piecewise.out;
        };

        const auto everything = render (false, false);
        const auto skipping = render (true, false);
        const auto floorDb = errorDb (render (false, true), everything, settledFrom);
        const auto skipDb = errorDb (skipping, everything, settledFrom);
        RecordProperty (std::string (c.name) + " error dB", std::to_string (skipDb));
        RecordProperty (std::string (c.name) + " nudge error dB", std::to_string (floorDb));
        EXPECT_LT (skipDb, -100.0) << c.name;
        EXPECT_LT (floorDb, -100.0) << c.name << ": a rounding-sized input difference grew";
        if (c.unmudThreshold < 0.0f)
            EXPECT_GT (unmudReductionDb, 1.0f) << c.name;

        // While the stages are inaudible, the two are the same sample for sample.
        for (size_t ch = 0; ch < 2; ++ch)
            for (size_t i = (size_t) (0.8 * fs); i < (size_t) backAt; ++i)
                ASSERT_EQ (skipping[ch][i], everything[ch][i]) << c.name << " channel " << ch << " at " << i;
    }
}

TEST (InaudibleWork, ACabBroughtInByTheBlendSoundsAsIfItHadBeenRunning)
{
    // Both cabs on, the blend at one end for a second of signal, then away from it, at once or
    // moved by the host block by block: from the first sample after it leaves the end, the chain
    // that skipped the silent cab's work gives what the chain that ran everything gives.
    struct Case
    {
        const char* name;
        float end, target;
        int rampBlocks; // 0: one jump
    };
    const Case cases[] = {
        { "cab 2 brought in, jump", 0.0f, 0.5f, 0 },
        { "cab 2 brought in, host ramp over 100 ms", 0.0f, 0.5f, 38 },
        { "cab 1 brought in, jump", 1.0f, 0.5f, 0 },
        { "cab 1 brought in, host ramp over 100 ms", 1.0f, 0.5f, 38 },
    };

    constexpr double fs = 48000.0;
    constexpr int block = 128;
    const int leaveAt = 375 * block, length = leaveAt + (int) (0.3 * fs);

    for (const auto& c : cases)
    {
        uint64_t keptBlocks = 0;
        const auto render = [&] (bool skips)
        {
            ChainFixture f (fs, block);
            loadFactoryPreset (f, "Default");
            f.set ("cab1Index", 7.0f);
            f.set ("cab2Index", 19.0f);
            f.set ("cab2On", 1.0f);
            f.set ("cabBlend", c.end);
            f.processor->setSkipsInaudibleWork (skips);
            f.prepare();

            auto input = testInput (fs, length, 0.1);
            PiecewiseRun piecewise (f, input);
            const auto runUntil = [&] (int from, int to) { piecewise.until (from, to); };

            runUntil (0, leaveAt);
            const auto kept = f.processor->cabEngines[0].getCabBlocksKept (c.end == 0.0f ? 2 : 1);
            for (int b = 1; b <= std::max (1, c.rampBlocks); ++b)
            {
                const auto t = c.rampBlocks > 0 ? (float) b / (float) c.rampBlocks : 1.0f;
                f.set ("cabBlend", c.end + (c.target - c.end) * t);
                runUntil (leaveAt + (b - 1) * block, leaveAt + b * block);
            }
            runUntil (leaveAt + std::max (1, c.rampBlocks) * block, length);
            keptBlocks = kept;
            return piecewise.out;
        };

        const auto everything = render (false);
        const auto skipping = render (true);
        EXPECT_GT (keptBlocks, 300u) << c.name << ": the silent cab's output work was skipped";

        const auto firstDb = errorDb (slice (skipping, leaveAt, leaveAt + (int) (0.023 * fs)),
                                      slice (everything, leaveAt, leaveAt + (int) (0.023 * fs)), 0);
        const auto allDb = errorDb (slice (skipping, leaveAt, length), slice (everything, leaveAt, length), 0);
        RecordProperty (std::string (c.name) + " first 23 ms dB", std::to_string (firstDb));
        RecordProperty (std::string (c.name) + " 300 ms dB", std::to_string (allDb));
        std::printf ("%-44s first 23 ms %8.1f dB, 300 ms %8.1f dB\n", c.name, firstDb, allDb);
        EXPECT_LT (firstDb, -80.0) << c.name;
        EXPECT_LT (allDb, -80.0) << c.name;
    }
}
