/*
 * Checks the analysis behind the alignment on plain buffers, without a processor.
 * `findStrongestLag` correlates two IRs over a window and returns the lag with the largest sum,
 * whose sign tells the polarity. `planAlignment` turns that into an outcome, the cab to delay and
 * the delay in milliseconds. Most IRs pass through `normaliseIR` first, as the expected lags refer
 * to trimmed IRs; the tests with hand-placed peaks skip it to keep their sample positions and
 * values.
 */
#include "editor/AlignmentFixtures.h"
#include "editor/CabAlignment.h"
#include "engine/cabpath/IRPreparation.h"

#include <gtest/gtest.h>

using namespace tonvik::align;
using namespace tonvik::test;
using Outcome = AlignmentPlan::Outcome;

namespace
{
/** The IR as the engine plays it: trimmed and normalised. */
juce::AudioBuffer<float> prepared (const std::vector<float>& samples, double rate)
{
    auto buffer = toBuffer (samples);
    // Works on the buffer in place. A failure is recorded but does not stop the test, so later
    // mismatches may stem from here.
    EXPECT_TRUE (normaliseIR (buffer, rate));
    return buffer;
}

// Both IRs are prepared separately, so the lag has to survive two independent trims.
AlignmentPlan planFor (int lag, bool inverted, double rate)
{
    const auto [ir1, ir2] = offsetPair (lag, inverted);
    return planAlignment (prepared (ir1, rate), prepared (ir2, rate), rate);
}
} // namespace

TEST (CabAlignment, ReachAndWindowFollowTheSampleRate)
{
    // Reach is 2 ms rounded up to whole samples: 88.2 becomes 89 at 44.1 kHz and 44.1 becomes 45
    // at 22.05 kHz. The window is 100 ms.
    struct Row { double rate; int reach; int window; };
    for (const auto& row : { Row { 48000.0, 96, 4800 }, Row { 44100.0, 89, 4410 }, Row { 88200.0, 177, 8820 },
                             Row { 96000.0, 192, 9600 }, Row { 192000.0, 384, 19200 }, Row { 22050.0, 45, 2205 } })
    {
        SCOPED_TRACE (row.rate);
        EXPECT_EQ (maxDelaySamples (row.rate), row.reach);
        EXPECT_EQ (analysisWindowSamples (row.rate), row.window);
    }
}

TEST (CabAlignment, FindsTheOffsetAndPolarityOfPreparedIRs)
{
    // `lag` is the offset built into the IRs and must come back as `searchedLag`. `plannedLag` is
    // the same value limited to the reach: 144 at 48 kHz is found as 144 but planned as 96. At
    // 44.1 kHz, 89 is within the rounded-up reach and stays 89, although its 2.018 ms make it too
    // far.
    struct Row
    {
        double rate;
        int lag;
        bool inverted;
        Outcome outcome;
        int plannedLag;
        int delayedCab;
        double delayMs;
    };

    const Row rows[] = {
        { 48000.0, 20, false, Outcome::aligned, 20, 1, 20000.0 / 48000.0 },
        { 48000.0, -20, false, Outcome::aligned, -20, 2, 20000.0 / 48000.0 },
        { 48000.0, 20, true, Outcome::aligned, 20, 1, 20000.0 / 48000.0 },
        { 48000.0, -20, true, Outcome::aligned, -20, 2, 20000.0 / 48000.0 },
        { 48000.0, 0, false, Outcome::aligned, 0, 2, 0.0 },
        { 48000.0, 0, true, Outcome::aligned, 0, 2, 0.0 },
        { 44100.0, 20, false, Outcome::aligned, 20, 1, 20000.0 / 44100.0 },
        // The edge of the 2 ms range.
        { 48000.0, 96, false, Outcome::aligned, 96, 1, 2.0 },
        { 48000.0, -96, false, Outcome::aligned, -96, 2, 2.0 },
        { 96000.0, 192, false, Outcome::aligned, 192, 1, 2.0 },
        { 44100.0, 88, false, Outcome::aligned, 88, 1, 88000.0 / 44100.0 },
        { 88200.0, -176, false, Outcome::aligned, -176, 2, 176000.0 / 88200.0 },
        // 2 ms rounded up to whole samples lies beyond the delay's reach at these rates.
        { 44100.0, 89, false, Outcome::tooFar, 89, 1, 89000.0 / 44100.0 },
        { 44100.0, -89, true, Outcome::tooFar, -89, 2, 89000.0 / 44100.0 },
        { 88200.0, 177, false, Outcome::tooFar, 177, 1, 177000.0 / 88200.0 },
        // 3 ms: the earlier cab takes the full range.
        { 48000.0, 144, false, Outcome::tooFar, 96, 1, 2.0 },
        { 48000.0, -144, true, Outcome::tooFar, -96, 2, 2.0 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.rate) + " Hz, lag " + juce::String (row.lag) + (row.inverted ? ", inverted" : ""));
        const auto plan = planFor (row.lag, row.inverted, row.rate);
        EXPECT_EQ (plan.outcome, row.outcome);
        EXPECT_EQ (plan.lag, row.plannedLag);
        EXPECT_EQ (plan.searchedLag, row.lag);
        EXPECT_EQ (plan.inverted, row.inverted);
        EXPECT_EQ (plan.delayedCab(), row.delayedCab);
        EXPECT_NEAR (plan.delayMs, row.delayMs, 1.0e-5);
        // At most one cab is delayed, so the two delays add up to the planned one. At lag 0 both
        // are zero even though `delayedCab` answers 2.
        EXPECT_FLOAT_EQ (plan.cab1DelayMs() + plan.cab2DelayMs(), plan.delayMs);
        EXPECT_EQ (plan.cab1DelayMs() > 0.0f, row.plannedLag > 0);
        EXPECT_EQ (plan.cab2DelayMs() > 0.0f, row.plannedLag < 0);
    }
}

TEST (CabAlignment, LeadingSilenceIsNoOffsetBecausePreparationTrimsIt)
{
    // A delay made of leading zeros is not what the engine plays: the trimmed IRs are equal.
    const auto ir = offsetIR (0);
    // The same IR behind 20 zeros. Without the trim in `prepared` this would read as lag 20.
    auto delayed = std::vector<float> (20, 0.0f);
    delayed.insert (delayed.end(), ir.begin(), ir.end());

    const auto plan = planAlignment (prepared (ir, 48000.0), prepared (delayed, 48000.0), 48000.0);
    EXPECT_EQ (plan.outcome, Outcome::aligned);
    EXPECT_EQ (plan.lag, 0);
    EXPECT_FALSE (plan.inverted);
}

TEST (CabAlignment, EqualPeaksKeepTheEarlierLag)
{
    // Peaks at lags -10 and +10 of the same size; lag 0 only sees the small onset.
    std::vector<float> ir1 (40, 0.0f), ir2 (40, 0.0f);
    // At lag -10, ir1[10] meets ir2[0], and at lag +10 it meets ir2[20]; both products are 0.25.
    // Lag 0 gives 0.01 * 0.5 = 0.005.
    ir1[0] = 0.01f;
    ir1[10] = 0.5f;
    ir2[0] = 0.5f;
    ir2[20] = 0.5f;

    // Window and reach both exceed the 40 samples, so the search must also stay inside short IRs.
    const auto found = findStrongestLag (ir1.data(), 40, ir2.data(), 40, 4800, 192);
    EXPECT_EQ (found.lag, -10);
    EXPECT_DOUBLE_EQ (found.sum, 0.25);

    const auto plan = planAlignment (toBuffer (ir1), toBuffer (ir2), 48000.0);
    EXPECT_EQ (plan.lag, -10);
    EXPECT_EQ (plan.delayedCab(), 2);
}

TEST (CabAlignment, OnlyTheAnalysisWindowCounts)
{
    // The IRs agree within the window and differ only after it.
    std::vector<float> ir1 (200, 0.0f), ir2 (200, 0.0f);
    // Inside 100 samples the sole product is 0.1 * 0.1 = 0.01 at lag 0. With 200 samples the late
    // peaks meet at lag 30 with a product of 1. The reach of 60 covers that lag in both calls, so
    // the window alone makes the difference.
    ir1[0] = ir2[0] = 0.1f;
    ir1[150] = 1.0f;
    ir2[180] = 1.0f;

    EXPECT_EQ (findStrongestLag (ir1.data(), 200, ir2.data(), 200, 100, 60).lag, 0);
    EXPECT_EQ (findStrongestLag (ir1.data(), 200, ir2.data(), 200, 200, 60).lag, 30);
}

TEST (CabAlignment, SilenceHasNoCorrelation)
{
    auto ir = toBuffer (offsetIR (0));
    juce::AudioBuffer<float> silent (1, 3000);
    silent.clear();
    // Has no channels at all, so the plan must be made without reading a sample.
    juce::AudioBuffer<float> noChannel;

    using Pair = std::pair<const juce::AudioBuffer<float>*, const juce::AudioBuffer<float>*>;
    for (const auto& [a, b] : { Pair { &silent, &silent }, Pair { &ir, &silent },
                                Pair { &silent, &ir }, Pair { &ir, &noChannel } })
    {
        const auto plan = planAlignment (*a, *b, 48000.0);
        EXPECT_EQ (plan.outcome, Outcome::noCorrelation);
        EXPECT_FLOAT_EQ (plan.cab1DelayMs(), 0.0f);
        EXPECT_FLOAT_EQ (plan.cab2DelayMs(), 0.0f);
    }

    // Two good IRs still give no plan when the sample rate is 0.
    EXPECT_EQ (planAlignment (ir, ir, 0.0).outcome, Outcome::noCorrelation);
}
