// An engine nobody hears only keeps its history; once heard again it must give, sample for
// sample, what an engine that ran all along gives: whether the kept input was only recorded
// (short IRs) or transformed as it came (long ones), however long the silence, and across resets.
#include "support/Signals.h"

#include "engine/cabpath/PartitionedConvolution.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace tonvik::test;

namespace
{
// The noise is seeded with the number of taps, so two calls with equal arguments give engines with
// identical IRs, which the exact comparison below depends on. The envelope falls to about e^-4 at
// the end, so late taps still matter.
std::unique_ptr<PartitionedConvolution> engineFor (int taps, int partition, double rate)
{
    juce::AudioBuffer<float> ir (1, taps);
    juce::Random random (taps);
    for (int i = 0; i < taps; ++i)
        ir.setSample (0, i, (float) ((random.nextDouble() * 2.0 - 1.0) * std::exp (-4.0 * i / (double) taps)));

    auto engine = std::make_unique<PartitionedConvolution> (partition);
    engine->loadImpulseResponse (std::move (ir), rate);
    engine->prepare (rate);
    return engine;
}
} // namespace

TEST (KeptHistory, AnEngineHeardAgainGivesWhatItWouldHaveGivenHadItRun)
{
    struct Case
    {
        int taps, partition, hostBlock;
        bool records; // the kept input is only recorded
    };
    // Host blocks equal to, smaller than and larger than the partition, some of them no multiple
    // or divisor of it, so that switching also happens in the middle of a partition.
    const Case cases[] = {
        { 5000, 64, 64, true },  { 5000, 128, 100, true }, { 2000, 256, 480, true },  { 3000, 64, 32, true },
        { 9000, 64, 64, false }, { 60000, 64, 64, false }, { 60000, 128, 100, false },
    };

    constexpr double rate = 48000.0;
    for (const auto& c : cases)
        for (const auto silence : { 700, 5000, 40000, 90001 })
            for (const bool resetInSilence : { false, true })
            {
                const auto name = std::to_string (c.taps) + " taps, partition " + std::to_string (c.partition) + ", block "
                                + std::to_string (c.hostBlock) + ", " + std::to_string (silence) + " kept"
                                + (resetInSilence ? ", reset within" : "");
                auto running = engineFor (c.taps, c.partition, rate);
                auto keeping = engineFor (c.taps, c.partition, rate);

                // Whole host blocks heard, kept, heard again.
                const int silentFrom = 3000 / c.hostBlock * c.hostBlock;
                // The silence is rounded up to whole host blocks. With blocks of 64 it starts at
                // 2944, and 700 samples become 704, ending at 3648.
                const int silentTo = silentFrom + (silence + c.hostBlock - 1) / c.hostBlock * c.hostBlock;
                // Half the silent blocks, rounded down: 5 of 11 in that example, so the reset
                // comes at 3264, again on a block start.
                const int resetAt = silentFrom + (silentTo - silentFrom) / c.hostBlock / 2 * c.hostBlock;
                // Goes on for the IR's length and 4000 samples more, so the comparison covers the
                // time when kept input still sounds and the time after.
                const auto input = makeWhiteNoise (silentTo + c.taps + 4000, 0.2, 3);
                std::vector<float> expected (input), actual (input);
                int maxDeferred = 0;

                for (int start = 0; start < (int) input.size(); start += c.hostBlock)
                {
                    const auto n = std::min (c.hostBlock, (int) input.size() - start);
                    const bool silent = start >= silentFrom && start < silentTo;
                    if (resetInSilence && start == resetAt)
                    {
                        running->reset();
                        keeping->reset();
                    }

                    // Both vectors start as the input and are processed in place, so each block is
                    // overwritten by its output.
                    float* runningChannels[] = { expected.data() + start };
                    running->process (juce::dsp::AudioBlock<float> (runningChannels, 1, (size_t) n));
                    if (silent)
                    {
                        keeping->keepHistory (actual.data() + start, n);
                        // The largest count is kept, because a single look after the loop would
                        // miss input that was deferred and has since been worked off.
                        maxDeferred = std::max (maxDeferred, keeping->getDeferredSamples());
                    }
                    else
                    {
                        float* keepingChannels[] = { actual.data() + start };
                        keeping->process (juce::dsp::AudioBlock<float> (keepingChannels, 1, (size_t) n));
                    }
                }

                // Confirms that the case took the path it is listed for; otherwise matching output
                // could hide that one path was never run.
                EXPECT_EQ (maxDeferred > 0, c.records) << name;
                // Compares from the first sample heard again, without a tolerance. What the
                // buffers hold during the silence is not compared.
                for (size_t i = (size_t) silentTo; i < input.size(); ++i)
                    ASSERT_EQ (actual[i], expected[i]) << name << ", sample " << i - (size_t) silentTo << " after the silence";
            }
}
