/*
 * Checks how the processor decides that a slot differs from its baseline. The fixture sets known
 * values, captures them as the baseline of slot 0 (A) and clears the change notice; the tests then
 * make edits or plant state and read the per-slot mask, the dirty flag, the pending recheck and
 * the notice. Order matters: an edit made before captureBaseline becomes part of the baseline, and
 * a notice has to be cleared before the next step can be judged by it.
 */
#include "SlotFixture.h"
#include "state/DirtyCheck.h"

namespace
{
using tonvik::test::SlotFixture;

struct RoundingCase
{
    const char* id;
    float baseline, current;
    bool equal;
};

// Positions of the two parameters among the tracked ones, used both as mask bits and as indices
// into the baseline vector. Push alone gives the mask 8, size alone 16, both together 24.
constexpr int pushBit = 3, sizeBit = 4;

class DirtyTracking : public SlotFixture
{
protected:
    DirtyTracking()
    {
        set ("push", 50.0f);
        set ("size", 20.0f);
        processor.captureBaseline (0);
        // Cleared last, so that a test sees only the notices its own steps raise.
        processor.nonParameterStateChanged.store (false);
    }

    uint64_t maskA() const { return processor.dirtyMask[0].load(); }
    bool dirtyA() const { return processor.slotDirty[0].load(); }
};
} // namespace

TEST (DirtyCheck, PlainValuesAreComparedAfterTheParameterRounding)
{
    // The rows hold plain values, which the loop normalises because equalForDirtyCheck takes
    // normalised input. A row is equal when both sides round to the same step: a delay of 0.0016
    // rounds to 0.002 and so differs from 0.
    const RoundingCase cases[] = {
        { "outputGain", 0.0f, 0.004f, true },  // 0.00 against 0.00
        { "outputGain", 0.0f, 0.006f, false }, // 0.01 against 0.00
        { "outputGain", -12.0f, -12.0049f, true },
        { "push", 50.0f, 49.6f, true },
        { "push", 50.0f, 50.5f, true },        // a half goes to the even neighbour
        { "push", 51.0f, 51.5f, false },       // 52 against 51
        { "push", 50.0f, 51.0f, false },
        { "size", 0.0f, 0.4f, true },
        { "cab1Delay", 1.0f, 1.0004f, true },  // under half of the 0.001 ms step
        { "cab1Delay", 1.0f, 1.001f, false },
        { "cab2Delay", 0.0f, 0.0016f, false },
        { "cabEqHPF", 80.0f, 80.4f, true },    // the cutoff range snaps to whole hertz
        { "cabEqHPF", 80.0f, 81.0f, false },
        { "eq1k", 0.0f, 0.04f, true },
        { "eq1k", 0.0f, 0.1f, false },
        { "cabBlend", 0.5f, 0.504f, true },
        { "cabBlend", 0.5f, 0.51f, false },
        { "clipMode", 1.0f, 2.0f, false },
        { "cab2Index", 10.0f, 10.0f, true },
        { "cab1On", 1.0f, 0.0f, false },
    };

    TonvikAudioProcessor processor;
    for (const auto& c : cases)
    {
        auto* parameter = processor.apvts.getParameter (c.id);
        ASSERT_NE (parameter, nullptr) << c.id;
        EXPECT_EQ (tonvik::state::equalForDirtyCheck (processor.apvts, c.id, parameter->convertTo0to1 (c.current),
                                                      parameter->convertTo0to1 (c.baseline)),
                   c.equal)
            << c.id << ": " << c.baseline << " against " << c.current;
    }

    // Normalised values outside 0..1 count as their limits.
    auto* blend = processor.apvts.getParameter ("cabBlend");
    EXPECT_TRUE (tonvik::state::equalForDirtyCheck (*blend, "cabBlend", 1.7f, 1.0f));
    EXPECT_TRUE (tonvik::state::equalForDirtyCheck (*blend, "cabBlend", -0.3f, 0.0f));

    // An ID that names no parameter compares the raw numbers.
    EXPECT_TRUE (tonvik::state::equalForDirtyCheck (processor.apvts, "nope", 0.3f, 0.3000005f));
    // The raw comparison allows a tiny gap: 0.0000005 still passes, 0.0001 does not.
    EXPECT_FALSE (tonvik::state::equalForDirtyCheck (processor.apvts, "nope", 0.3f, 0.3001f));
}

TEST_F (DirtyTracking, MaskFollowsEachParameterAndTheFlagFlipsOnce)
{
    set ("push", 51.0f);
    EXPECT_EQ (maskA(), uint64_t { 1 } << pushBit);
    EXPECT_TRUE (dirtyA());
    // The exchange reads and clears in one step, so the second edit starts from false and shows
    // whether it raised a notice of its own.
    EXPECT_TRUE (processor.nonParameterStateChanged.exchange (false));
    EXPECT_TRUE (processor.rtAsync.pending.exchange (false));

    set ("size", 40.0f);
    EXPECT_EQ (maskA(), (uint64_t { 1 } << pushBit) | (uint64_t { 1 } << sizeBit));
    EXPECT_FALSE (processor.nonParameterStateChanged.load()) << "the flag did not flip";
    EXPECT_TRUE (processor.dirtyRecheckPending.load()) << "every change asks for a recheck";

    // 50.2 rounds to the baseline's 50, which clears bit 3 again; the slot stays dirty because
    // size still differs.
    set ("push", 50.2f); // back within rounding
    EXPECT_EQ (maskA(), uint64_t { 1 } << sizeBit);
    EXPECT_TRUE (dirtyA());
    EXPECT_FALSE (processor.nonParameterStateChanged.load());

    set ("size", 20.0f);
    EXPECT_EQ (maskA(), 0u);
    EXPECT_FALSE (dirtyA());
    EXPECT_TRUE (processor.nonParameterStateChanged.load());
}

TEST_F (DirtyTracking, OnlyTheActiveSlotWithABaselineIsTracked)
{
    // B has no baseline: edits made while B is active leave it clean.
    processor.selectSlotB();
    processor.slotHasBaseline[1].store (false);
    set ("push", 90.0f);
    EXPECT_EQ (processor.dirtyMask[1].load(), 0u);
    EXPECT_FALSE (processor.slotDirty[1].load());
    EXPECT_EQ (maskA(), 0u) << "the inactive slot is never touched";

    processor.updateDirtyState (1);
    EXPECT_FALSE (processor.slotDirty[1].load());

    // The global bypass takes no part.
    processor.selectSlotA();
    set ("bypassOn", 1.0f);
    processor.updateDirtyState (0);
    EXPECT_EQ (maskA(), 0u);
    EXPECT_FALSE (dirtyA());
}

TEST_F (DirtyTracking, IgnoreWindowSkipsTheListenerButNotTheRecheck)
{
    auto& now = *clock.now;
    // Opens a window of 300 ticks on the test's clock by hand. Until it ends, the listener has to
    // leave the mask alone and may only ask for a recheck.
    processor.dirtyIgnoreUntil.store (now + 300);
    processor.dirtyRecheckPending.store (false);

    set ("push", 70.0f);
    EXPECT_EQ (maskA(), 0u);
    EXPECT_FALSE (dirtyA());
    EXPECT_TRUE (processor.dirtyRecheckPending.load());

    now += 299;
    set ("size", 30.0f);
    EXPECT_EQ (maskA(), 0u) << "still inside the window";

    // The recheck the listener asked for settles the slot from the baseline.
    processor.handleAsyncUpdate();
    EXPECT_EQ (maskA(), (uint64_t { 1 } << pushBit) | (uint64_t { 1 } << sizeBit));
    EXPECT_TRUE (dirtyA());

    // The clock now equals dirtyIgnoreUntil, so the end is exclusive: a change exactly 300 ticks
    // in is tracked again. Putting size back to 20 clears bit 4 and leaves push as the only
    // difference.
    now += 1; // the window has ended
    set ("size", 20.0f);
    EXPECT_EQ (maskA(), uint64_t { 1 } << pushBit);
}

TEST_F (DirtyTracking, CaptureTakesTheCurrentValuesAndClosesItsWindow)
{
    set ("push", 61.0f);
    ASSERT_TRUE (dirtyA());

    processor.captureBaseline (0);
    EXPECT_FALSE (dirtyA());
    EXPECT_EQ (maskA(), 0u);
    EXPECT_EQ (processor.dirtyIgnoreUntil.load(), 0u);

    std::vector<float> baseline;
    processor.getSlotBaseline (0, baseline);
    ASSERT_EQ (baseline.size(), 30u);
    // Baselines are kept normalised, hence the conversion of the plain 61 before comparing.
    EXPECT_FLOAT_EQ (baseline[(size_t) pushBit], processor.apvts.getParameter ("push")->convertTo0to1 (61.0f));

    set ("push", 50.0f);
    EXPECT_TRUE (dirtyA()) << "tracking resumes at once after a capture";
}

TEST_F (DirtyTracking, FullRecheckComparesUserLibrariesOnlyWhenNoParameterDiffers)
{
    const auto libraries = processor.cabUserBaseline[0];

    // A library difference has no bit of its own, so the slot is expected to turn dirty while its
    // mask stays 0. Code that wants to know whether a slot is dirty therefore has to read the
    // flag, not the mask.
    processor.cabUserBaseline[0] = "<USER_CABS/>"; // as if cab 1's library changed since the baseline
    processor.updateDirtyState (0);
    EXPECT_TRUE (dirtyA());
    EXPECT_EQ (maskA(), 0u);
    EXPECT_TRUE (processor.nonParameterStateChanged.exchange (false));

    processor.cabUserBaseline[0] = libraries;
    processor.updateDirtyState (0);
    EXPECT_FALSE (dirtyA());
    EXPECT_TRUE (processor.nonParameterStateChanged.exchange (false));

    processor.updateDirtyState (0);
    EXPECT_FALSE (processor.nonParameterStateChanged.load()) << "no change, no announcement";
}

TEST_F (DirtyTracking, RecheckOfASlotWithoutBaselineClearsItSilently)
{
    // Plants leftovers on a slot without a baseline, bits 0 and 2 plus the flag, to see both
    // cleared without a notice.
    processor.slotHasBaseline[1].store (false);
    processor.dirtyMask[1].store (5);
    processor.slotDirty[1].store (true);

    processor.updateDirtyState (1);
    EXPECT_EQ (processor.dirtyMask[1].load(), 0u);
    EXPECT_FALSE (processor.slotDirty[1].load());
    EXPECT_FALSE (processor.nonParameterStateChanged.load());
}

TEST_F (DirtyTracking, BaselineTextAndReadOut)
{
    processor.setSlotInfo (1, "User/Half", false, true, std::vector<float> (30, 0.5f));

    const auto text = processor.formatBaseline (1);
    // 30 values of 11 characters each and 29 commas make 330 + 29 = 359.
    EXPECT_EQ (text.length(), 359);
    juce::StringArray expected;
    for (int i = 0; i < 30; ++i)
        expected.add ("0.500000000");
    EXPECT_EQ (text, expected.joinIntoString (","));

    std::vector<float> out;
    processor.getSlotBaseline (1, out);
    EXPECT_EQ (out, std::vector<float> (30, 0.5f));
}
