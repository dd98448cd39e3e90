/*
 * Checks the two filter ranges that map a knob position in 0..1 to a cutoff in hertz and back.
 * Each joins an Off zone, a straight part and a geometric part, the last two meeting at a
 * frequency given by the caller, with Off held as 0 Hz for the high-pass and 20001 Hz for the
 * low-pass. Tables pin the joins between the parts, then sweeps check the order of the values and
 * that whole-hertz cutoffs come back unchanged.
 */
#include "engine/FilterRanges.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// In the snap tables both fields hold hertz: position is the value before snapping, hertz the
// value after.
struct Pair
{
    float position, hertz;
};

void expectFrequency (float actual, float expected, float position)
{
    // The tolerance grows with the frequency: 0.001 Hz at 0 and about 2 Hz at 20000.
    EXPECT_NEAR (actual, expected, expected * 1e-4f + 1e-3f) << "at position " << position;
}
} // namespace

TEST (FilterRanges, HighPassPositionsAndFrequencies)
{
    const auto range = tonvikFilters::makePlumoHpfRange (80.0f);
    EXPECT_EQ (range.start, 0.0f);
    EXPECT_EQ (range.end, 20000.0f);

    // Below 0.02 is Off. From 0.02 to 0.5 a straight line runs from 10 to 80 Hz, so 0.26,
    // half-way, gives 45. Above 0.5 equal steps multiply the frequency: 0.75 gives sqrt (80 *
    // 20000) = 1264.9.
    const Pair toHertz[] = { { 0.0f, 0.0f }, { 0.01f, 0.0f }, { 0.0199f, 0.0f }, { 0.02f, 10.0f }, { 0.26f, 45.0f },
                             { 0.5f, 80.0f }, { 0.75f, 1264.9f }, { 1.0f, 20000.0f } };
    for (const auto& p : toHertz)
        expectFrequency (range.convertFrom0to1 (p.position), p.hertz, p.position);

    // 9.5 already counts as 10 Hz and gets the first position outside the Off zone; 9.49 stays at
    // 0.
    const Pair toPosition[] = { { 0.0f, 0.0f }, { 0.0f, 9.0f }, { 0.0f, 9.49f }, { 0.02f, 9.5f }, { 0.02f, 10.0f },
                                { 0.26f, 45.0f }, { 0.5f, 80.0f }, { 1.0f, 20000.0f }, { 1.0f, 25000.0f } };
    for (const auto& p : toPosition)
        EXPECT_NEAR (range.convertTo0to1 (p.hertz), p.position, 1e-5f) << p.hertz << " Hz";
}

TEST (FilterRanges, LowPassPositionsAndFrequencies)
{
    const auto range = tonvikFilters::makePlumoLpfRange (5000.0f);
    EXPECT_EQ (range.start, 10.0f);
    EXPECT_EQ (range.end, 20001.0f);

    const Pair toHertz[] = { { 0.0f, 10.0f }, { 0.245f, 2505.0f }, { 0.49f, 5000.0f }, { 0.735f, 10000.0f },
                             { 0.98f, 20000.0f }, { 0.981f, 20001.0f }, { 1.0f, 20001.0f } };
    for (const auto& p : toHertz)
        expectFrequency (range.convertFrom0to1 (p.position), p.hertz, p.position);

    // 9000 Hz lies in the geometric part: 0.49 + 0.49 * ln (9000 / 5000) / ln (20000 / 5000) =
    // 0.6978. From 20000.5 up the value counts as Off.
    const Pair toPosition[] = { { 0.0f, 0.0f }, { 0.0f, 10.0f }, { 0.49f, 5000.0f }, { 0.6978f, 9000.0f },
                                { 0.98f, 20000.0f }, { 0.98f, 20000.4f }, { 1.0f, 20000.5f }, { 1.0f, 20001.0f },
                                { 1.0f, 1.0e6f } };
    for (const auto& p : toPosition)
        EXPECT_NEAR (range.convertTo0to1 (p.hertz), p.position, 1e-4f) << p.hertz << " Hz";
}

TEST (FilterRanges, SnapGivesOffOrWholeHertz)
{
    const auto hpf = tonvikFilters::makePlumoHpfRange (80.0f);
    const auto lpf = tonvikFilters::makePlumoLpfRange (5000.0f);
    const auto nan = std::numeric_limits<float>::quiet_NaN();

    // NaN snaps to the Off value of its filter, 0 here and 20001 for the low-pass.
    const Pair hpfSnaps[] = { { -5.0f, 0.0f }, { 9.49f, 0.0f }, { 9.5f, 10.0f }, { 123.4f, 123.0f }, { 123.5f, 124.0f },
                              { 20000.4f, 20000.0f }, { 25000.0f, 20000.0f }, { nan, 0.0f } };
    for (const auto& s : hpfSnaps)
        EXPECT_EQ (hpf.snapToLegalValue (s.position), s.hertz) << "HPF " << s.position;

    const Pair lpfSnaps[] = { { -5.0f, 10.0f }, { 9.0f, 10.0f }, { 4321.6f, 4322.0f }, { 20000.4f, 20000.0f },
                              { 20000.5f, 20001.0f }, { 99999.0f, 20001.0f }, { nan, 20001.0f } };
    for (const auto& s : lpfSnaps)
        EXPECT_EQ (lpf.snapToLegalValue (s.position), s.hertz) << "LPF " << s.position;
}

// Turning the knob never moves the cutoff backwards, and no cutoff inside
// 10 Hz..20 kHz is ever placed in an Off zone.
TEST (FilterRanges, SweepsAreMonotonicAndKeepAudibleCutoffsOutOfTheOffZones)
{
    const auto hpf = tonvikFilters::makePlumoHpfRange (80.0f);
    const auto lpf = tonvikFilters::makePlumoLpfRange (5000.0f);

    float lastHpf = -1.0f, lastLpf = -1.0f;
    for (int i = 0; i <= 100000; ++i)
    {
        const auto x = (float) i / 100000.0f;
        const auto h = hpf.convertFrom0to1 (x), l = lpf.convertFrom0to1 (x);
        ASSERT_GE (h, lastHpf) << x;
        ASSERT_GE (l, lastLpf) << x;
        lastHpf = h;
        lastLpf = l;
    }

    float lastHpfPosition = 0.0f, lastLpfPosition = 0.0f;
    for (int hz = 10; hz <= 20000; ++hz)
    {
        const auto h = hpf.convertTo0to1 ((float) hz), l = lpf.convertTo0to1 ((float) hz);
        ASSERT_GE (h, 0.02f) << hz;
        ASSERT_LE (l, 0.98f) << hz;
        ASSERT_GE (h, lastHpfPosition) << hz;
        ASSERT_GE (l, lastLpfPosition) << hz;
        lastHpfPosition = h;
        lastLpfPosition = l;
    }
}

// Hosts store automation as positions: every legal cutoff must survive the trip.
TEST (FilterRanges, EveryLegalCutoffSurvivesAPositionRoundTrip)
{
    const auto hpf = tonvikFilters::makePlumoHpfRange (80.0f);
    const auto lpf = tonvikFilters::makePlumoLpfRange (5000.0f);

    for (int hz = 10; hz <= 20000; ++hz)
    {
        const auto f = (float) hz;
        // Going to a position and back can miss the whole hertz by a rounding error; the snap
        // removes it, so the comparison can be exact.
        ASSERT_EQ (hpf.snapToLegalValue (hpf.convertFrom0to1 (hpf.convertTo0to1 (f))), f);
        ASSERT_EQ (lpf.snapToLegalValue (lpf.convertFrom0to1 (lpf.convertTo0to1 (f))), f);
    }

    // The Off values lie outside the 10..20000 loop and need a trip of their own.
    EXPECT_EQ (hpf.snapToLegalValue (hpf.convertFrom0to1 (hpf.convertTo0to1 (0.0f))), 0.0f);
    EXPECT_EQ (lpf.snapToLegalValue (lpf.convertFrom0to1 (lpf.convertTo0to1 (20001.0f))), 20001.0f);
}
