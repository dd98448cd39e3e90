/*
 * Checks a convolver slot's output sample by sample while the tests call every step in turn on one
 * thread. A request only records a wish; serviceRequests builds an engine for the newest one and
 * offers it, and the next processed block takes it over, with a long fade-in from silence or a
 * short crossfade from the engine in use. A later service frees the retired engine, so most tests
 * alternate requests, services and runs of audio. IRs are told apart by their level on a DC input
 * or by the ratio of their taps. The last two tests drive slots of their own through the factory
 * IRs.
 */
#include "cabpath/SlotRig.h"
#include "engine/cabpath/IRPreparation.h"

#include <gtest/gtest.h>

using namespace tonvik::test;

namespace
{
using Cat = TestCatalogue;

// Both lengths are in samples. The fade-in lasts 50 ms (0.05 * 44100 = 2205) and the crossfade 5
// ms, where 220.5 samples at 44.1 kHz become 221.
struct RateCase
{
    double rate;
    int fadeIn;
    int crossfade;
};

class SlotRates : public ::testing::TestWithParam<RateCase> {};

/** Plays IR A until its fade-in is over; returns the steady output for a DC input of 0.5. */
float settleOnTapsA (SlotRig& rig)
{
    rig.slot.loadInitialIRs (Cat::tapsA);
    const auto out = rig.runConstant (0.5f, 3000);
    // 3000 samples outlast the fade-in at either rate (2205 or 2400), so the last one is at full
    // level.
    return out.back();
}
} // namespace

TEST_P (SlotRates, FadeInAndCrossfadeLengthsMeasuredOnTheEnvelope)
{
    const auto [rate, fadeIn, crossfade] = GetParam();
    SlotRig rig (rate);

    rig.slot.loadInitialIRs (Cat::tapsA);
    const auto faded = rig.runConstant (0.5f, 3000);
    const auto steady = faded.back();
    ASSERT_GT (steady, 0.0f);

    // The fade-in: a linear rise from silence that reaches full level after `fadeIn` samples.
    EXPECT_EQ (firstIndexReaching (faded, steady), fadeIn);
    // At 44.1 kHz the midpoint is sample 1102 and the envelope 1102 / 2205 = 0.4998, which the
    // tolerance of 0.002 admits.
    EXPECT_NEAR (faded[(size_t) fadeIn / 2], 0.5f * steady, 0.002f * steady);
    // (After the band limit's step response has settled, in under 2 ms.)
    for (int i = (int) (0.002 * rate); i < fadeIn; ++i)
        ASSERT_GT (faded[(size_t) i], faded[(size_t) i - 1]) << i;

    // Switching to the negated IR: a raised-cosine crossfade from +steady to -steady.
    rig.slot.requestFactoryIR (Cat::tapsMinusA);
    // Until this call the request is only a wish, and the run below would go on playing the old
    // IR.
    rig.slot.serviceRequests();
    const auto switched = rig.runConstant (0.5f, 600);
    EXPECT_NEAR (switched[0], steady, 1.0e-5f * steady);
    EXPECT_EQ (firstIndexReaching (switched, -steady), crossfade);
    // With gains g and 1 - g on two opposite IRs the output is steady * (2g - 1). A raised cosine
    // g = (1 + cos) / 2 turns that into a plain cosine: halfway, at 120 of 240 samples, it crosses
    // zero.
    for (int q = 0; q < crossfade; ++q)
        ASSERT_NEAR (switched[(size_t) q], steady * std::cos (juce::MathConstants<double>::pi * q / crossfade), 1.0e-3 * steady) << q;
}

// The cast to int keeps the decimal point out of the test name, since GoogleTest accepts only
// letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P (ConvolverSlot, SlotRates,
                          ::testing::Values (RateCase { 44100.0, 2205, 221 }, RateCase { 48000.0, 2400, 240 }),
                          [] (const auto& info) { return "At" + std::to_string ((int) info.param.rate); });

//==============================================================================
TEST (ConvolverSlot, ImpulseResponseEqualsTheNormalisedIRThroughTheBandLimit)
{
    SlotRig rig (44100.0, 128);
    rig.slot.loadInitialIRs (Cat::noise);
    // Carries the slot past its 2205-sample fade-in, which would otherwise scale the measured
    // response.
    rig.runConstant (0.0f, 2400);

    // IR indices count from 1, the entries from 0.
    const auto& entry = rig.catalogue.entries[Cat::noise - 1];
    juce::AudioBuffer<float> expected;
    double rate = 0.0;
    ASSERT_TRUE (decodeEmbeddedWav (entry.data, entry.size, expected, rate));
    ASSERT_TRUE (normaliseIR (expected, rate));
    // The two rates are equal, so this step is here for the band limit, not for a change of
    // length. The temporary copy keeps the source apart from the destination, as both are
    // `expected`.
    ASSERT_TRUE (resampleIR (juce::AudioBuffer<float> (expected), rate, rate, expected));

    const auto response = rig.impulseResponse (expected.getNumSamples() + 300);
    for (int i = 0; i < expected.getNumSamples(); ++i)
        ASSERT_NEAR (response[(size_t) i], expected.getSample (0, i), 1.0e-5f) << i;
    // The 300 extra samples show that the response ends with the IR.
    for (size_t i = (size_t) expected.getNumSamples(); i < response.size(); ++i)
        ASSERT_NEAR (response[i], 0.0f, 1.0e-5f) << i;
}

TEST (ConvolverSlot, NewestRequestWins)
{
    SlotRig rig (44100.0);
    settleOnTapsA (rig);

    rig.slot.requestFactoryIR (Cat::taps02);
    rig.slot.requestFactoryIR (Cat::taps03);
    rig.slot.serviceRequests();
    // 512 samples outlast the 221-sample crossfade, so the ratio is measured on the new engine
    // alone.
    rig.runConstant (0.0f, 512);
    EXPECT_NEAR (rig.tapRatio(), 0.3f, 1.0e-4f);

    // The older request was never built: once the retired engine is freed nothing is left to do.
    rig.slot.serviceRequests();
    EXPECT_FALSE (rig.slot.hasPendingWork());

    // More requests than the queue holds: the newest still wins, in one service.
    for (int i = 0; i < 299; ++i)
        rig.slot.requestFactoryIR (i % 2 == 0 ? Cat::taps02 : Cat::tapsA);
    // This is the 300th request and the only one for taps04, so losing it to a full queue would
    // show up as one of the other two IRs.
    rig.slot.requestFactoryIR (Cat::taps04);
    rig.slot.serviceRequests();
    rig.runConstant (0.0f, 512);
    EXPECT_NEAR (rig.tapRatio(), 0.4f, 1.0e-4f);

    rig.slot.serviceRequests();
    EXPECT_FALSE (rig.slot.hasPendingWork());
    // One more round shows that no older request was left behind to replace the newest.
    rig.runConstant (0.0f, 512);
    EXPECT_NEAR (rig.tapRatio(), 0.4f, 1.0e-4f);
}

TEST (ConvolverSlot, NothingIsBuiltWhileAHandOverWaits)
{
    SlotRig rig (44100.0);
    settleOnTapsA (rig);

    rig.slot.requestFactoryIR (Cat::taps02);
    rig.slot.serviceRequests();
    rig.slot.requestFactoryIR (Cat::taps03);
    rig.slot.serviceRequests(); // the first engine is still waiting: this one must not replace it

    rig.runConstant (0.0f, 512);
    EXPECT_NEAR (rig.tapRatio(), 0.2f, 1.0e-4f);
    EXPECT_TRUE (rig.slot.hasPendingWork());

    // The run above has taken over the first engine, so the remembered wish for taps03 can be
    // built now.
    rig.slot.serviceRequests();
    rig.runConstant (0.0f, 512);
    EXPECT_NEAR (rig.tapRatio(), 0.3f, 1.0e-4f);
}

TEST (ConvolverSlot, HandOverArrivingDuringACrossfadeWaitsForItsEnd)
{
    // With blocks of 64 the 221-sample crossfade ends inside the fourth block, so the next block
    // start is sample 256.
    SlotRig rig (44100.0, 64);
    const auto steady = settleOnTapsA (rig);
    const int length = rig.slot.getCrossfadeLength();
    ASSERT_EQ (length, 221);

    rig.slot.requestFactoryIR (Cat::tapsMinusA);
    rig.slot.serviceRequests();
    auto out = rig.runConstant (0.5f, 64); // crossfade A -> -A under way

    rig.slot.requestFactoryIR (Cat::tapsA);
    rig.slot.serviceRequests(); // offered while the crossfade runs
    const auto rest = rig.runConstant (0.5f, 64 * 8);
    // Joined so that index 0 is the first sample of the first crossfade. The search at the end
    // starts at 256 because the output is already at +steady at index 0.
    out.insert (out.end(), rest.begin(), rest.end());

    // The first crossfade runs to its end undisturbed...
    for (int q = 0; q < length; ++q)
        ASSERT_NEAR (out[(size_t) q], steady * std::cos (juce::MathConstants<double>::pi * q / length), 1.0e-3 * steady) << q;
    // From 221 to 255 the old crossfade is over and the second engine still waits, so the level
    // has to hold.
    for (int q = length; q < 256; ++q)
        ASSERT_NEAR (out[(size_t) q], -steady, 1.0e-4 * steady) << q;

    // ...and the waiting engine takes over at the next block, with a full crossfade of its own.
    EXPECT_EQ (firstIndexReaching (out, steady, 1.0e-5f, 256), 256 + length);
}

TEST (ConvolverSlot, FailedBuildsKeepTheCurrentIR)
{
    SlotRig rig (44100.0);
    CabCore::UserIRBank bank;
    CabCore::UserIRBank::IRList irs;
    // The only IR in the bank, so user index 2 lies beyond its end.
    irs.push_back (makeUserIR ({ 1.0f, 0.7f }, 44100.0));
    bank.publish (std::move (irs));
    rig.slot.setBank (&bank);

    rig.slot.loadInitialIRs (Cat::taps02);
    rig.runConstant (0.5f, 3000);
    const auto steady = rig.runConstant (0.5f, 64).back();

    struct Failure
    {
        const char* name;
        std::function<void()> request;
    };
    const Failure failures[] = {
        { "bytes that are no WAV", [&] { rig.slot.requestFactoryIR (Cat::garbage); } },
        { "an inaudible WAV", [&] { rig.slot.requestFactoryIR (Cat::silent); } },
        { "a user IR beyond the bank", [&] { rig.slot.requestUserIR (2); } },
    };

    for (const auto& failure : failures)
    {
        failure.request();
        rig.slot.serviceRequests();
        // A build that fails has to use up its request; a wish left pending would be tried again
        // at every service.
        EXPECT_FALSE (rig.slot.hasPendingWork()) << failure.name;

        const auto out = rig.runConstant (0.5f, 512);
        for (size_t i = 100; i < out.size(); ++i) // past the band-limited onset after the silence before
            ASSERT_NEAR (out[i], steady, 1.0e-5f) << failure.name;
        // The ratio checks the shape of the IR, which a matching DC level alone would not prove.
        EXPECT_NEAR (rig.tapRatio(), 0.2f, 1.0e-4f) << failure.name;
    }

    // The user IR that exists does play.
    rig.slot.requestUserIR (1);
    rig.slot.serviceRequests();
    rig.runConstant (0.0f, 512);
    EXPECT_NEAR (rig.tapRatio(), 0.7f, 1.0e-4f);

    // So does an IR of one sample (a level, flat through the band limit).
    rig.slot.clearUserIR();
    rig.slot.requestFactoryIR (Cat::oneSample);
    rig.slot.serviceRequests();
    rig.runConstant (0.0f, 512);
    // A single sample has no second tap, hence a ratio of zero.
    EXPECT_NEAR (rig.tapRatio(), 0.0f, 1.0e-4f);
}

TEST (ConvolverSlot, FactoryRequestsInUserModeAreRememberedForLater)
{
    SlotRig rig (48000.0);
    CabCore::UserIRBank bank;
    CabCore::UserIRBank::IRList irs;
    irs.push_back (makeUserIR ({ 1.0f, -0.5f }, 48000.0));
    bank.publish (std::move (irs));
    rig.slot.setBank (&bank);
    settleOnTapsA (rig);

    rig.slot.requestUserIR (1);
    rig.slot.serviceRequests();
    rig.runConstant (0.0f, 512);
    EXPECT_NEAR (rig.tapRatio(), -0.5f, 1.0e-4f);

    rig.slot.requestFactoryIR (Cat::taps04);
    rig.slot.serviceRequests();
    // In user mode the factory request changes only the remembered index: nothing is built, so
    // nothing is pending.
    EXPECT_FALSE (rig.slot.hasPendingWork());
    EXPECT_NEAR (rig.tapRatio(), -0.5f, 1.0e-4f);

    // No factory request follows; the 0.4 below comes from the one made in user mode.
    rig.slot.clearUserIR();
    rig.slot.serviceRequests();
    rig.runConstant (0.0f, 512);
    EXPECT_NEAR (rig.tapRatio(), 0.4f, 1.0e-4f);
}

TEST (ConvolverSlot, HandOverDuringTheFadeInStaysUnderTheFade)
{
    SlotRig rig (48000.0);
    rig.slot.loadInitialIRs (Cat::tapsA);
    auto out = rig.runConstant (0.5f, 512);

    rig.slot.requestFactoryIR (Cat::tapsMinusA);
    rig.slot.serviceRequests();
    const auto rest = rig.runConstant (0.5f, 3000);
    out.insert (out.end(), rest.begin(), rest.end());

    // The output ends on the negated IR, so the sign is flipped to get a positive level.
    const auto steady = -out.back();
    ASSERT_GT (steady, 0.0f);
    const int fadeIn = 2400;
    // 512 + 240 = 752. The lower bound below applies only from here, because the two opposite IRs
    // cancel on the way through the crossfade.
    const int crossfadeEnd = 512 + rig.slot.getCrossfadeLength();

    const int onset = 96; // the band limit's step response overshoots in its first 2 ms
    for (int i = 0; i < fadeIn; ++i)
    {
        // At sample 752 this is 752 / 2400 = 0.31 of the steady level, whereas a fade restarted at
        // the hand-over would still be far below it.
        const auto envelope = (float) i / fadeIn * steady;
        if (i >= onset)
            ASSERT_LE (std::abs (out[(size_t) i]), envelope * 1.001f + 1.0e-6f) << "burst at " << i;
        if (i >= crossfadeEnd)
            ASSERT_GE (std::abs (out[(size_t) i]), envelope * 0.999f) << "fade restarted at " << i;
    }
    for (size_t i = fadeIn; i < out.size(); ++i)
        ASSERT_NEAR (out[i], -steady, 1.0e-4f * steady) << i;
}

TEST (ConvolverSlot, ResetSilencesAndTheNextInstallFadesInAgain)
{
    SlotRig rig (44100.0);
    const auto steady = settleOnTapsA (rig);

    // Drops the engine but keeps the chosen index, from which the next service can rebuild.
    rig.slot.reset();
    EXPECT_EQ (rig.slot.getFactoryIndex(), 1);
    for (auto v : rig.runConstant (0.5f, 256))
        ASSERT_EQ (v, 0.0f);

    // Without an engine the service rebuilds what the slot's fields name.
    rig.slot.serviceRequests();
    // With no engine to crossfade from, the install uses the long fade: 2205 samples, not 221.
    auto out = rig.runConstant (0.5f, 3000);
    EXPECT_EQ (firstIndexReaching (out, steady), 2205);

    // Release and prepare again: the initial load fades in over 50 ms once more.
    rig.slot.reset();
    rig.prepare();
    // Queued before the load and for the same IR. The load has to absorb it, as no service runs
    // before the final check for pending work.
    rig.slot.requestFactoryIR (Cat::tapsA);
    rig.slot.loadInitialIRs (Cat::tapsA);
    out = rig.runConstant (0.5f, 3000);
    EXPECT_EQ (firstIndexReaching (out, steady), 2205);
    EXPECT_FALSE (rig.slot.hasPendingWork());
}

TEST (ConvolverSlot, AnInvalidSpecLeavesTheSlotSilentUntilAValidPrepare)
{
    SlotRig rig (44100.0);
    settleOnTapsA (rig);

    // Two channels make the spec invalid; the slot is mono.
    rig.slot.prepare ({ 44100.0, 64, 2 });
    EXPECT_FALSE (rig.slot.isPrepared());
    rig.slot.requestFactoryIR (Cat::taps03);
    rig.slot.serviceRequests();
    rig.slot.loadInitialIRs (Cat::taps03);
    for (auto v : rig.runConstant (0.5f, 256))
        ASSERT_EQ (v, 0.0f);
    // The wish is remembered even though nothing could be built.
    EXPECT_EQ (rig.slot.getFactoryIndex(), Cat::taps03);

    rig.prepare();
    rig.slot.loadInitialIRs (Cat::taps03);
    rig.runConstant (0.0f, 2400);
    EXPECT_NEAR (rig.tapRatio(), 0.3f, 1.0e-4f);
}

TEST (ConvolverSlot, EveryFactoryIRPlaysAsItsPreparedIR)
{
    const auto& factory = getFactoryIRs();
    if (factory.empty())
        GTEST_SKIP() << "no factory IRs embedded";

    ConvolverSlot slot;
    slot.prepare ({ 44100.0, 512, 1 });

    for (const auto& entry : factory)
    {
        juce::AudioBuffer<float> expected;
        ASSERT_TRUE (fetchIRForAnalysis (entry.index, 0, nullptr, expected, 44100.0)) << entry.name;

        // Each IR starts without an engine or history from the one before, so it fades in afresh.
        slot.reset();
        slot.loadInitialIRs (entry.index);
        ASSERT_TRUE (slot.hasInstalledEngine()) << entry.name;

        // 2560 is five blocks of 512, enough for the 2205-sample fade-in.
        std::vector<float> signal ((size_t) 2560 + (size_t) expected.getNumSamples() + 512, 0.0f);
        signal[2560] = 1.0f; // after the fade-in
        for (size_t start = 0; start < signal.size(); start += 512)
        {
            float* channels[] = { signal.data() + start };
            // The last block may be shorter: an IR of 1000 samples gives 4072 in all, seven full
            // blocks and one of 488.
            juce::dsp::AudioBlock<float> block (channels, 1, std::min ((size_t) 512, signal.size() - start));
            slot.process (juce::dsp::ProcessContextReplacing<float> (block));
        }

        // Sample 0 of the IR is expected at the impulse itself, so the slot may add no latency.
        for (int i = 0; i < expected.getNumSamples(); ++i)
            ASSERT_NEAR (signal[(size_t) 2560 + (size_t) i], expected.getSample (0, i), 1.0e-5f) << entry.name << " at " << i;
    }
}

TEST (ConvolverSlot, AFactoryIRPickedAgainOrAtAnotherRatePlaysAsAFreshBuild)
{
    const auto& factory = getFactoryIRs();
    if (factory.size() < 3)
        GTEST_SKIP() << "no factory IRs embedded";

    // The same entries in a catalogue of their own are built from scratch every time.
    const std::vector<FactoryIR> fresh (factory.begin(), factory.end());

    // A null catalogue leaves the slot on its default one. Each call uses a new slot, so whatever
    // two calls share lies outside it.
    const auto impulseResponse = [] (const std::vector<FactoryIR>* catalogue, double rate, int index)
    {
        ConvolverSlot slot;
        if (catalogue != nullptr)
            slot.setFactoryCatalogue (*catalogue);
        slot.prepare ({ rate, 256, 1 });
        slot.loadInitialIRs (index);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this lambda
        // returns a vector.
        EXPECT_TRUE (slot.hasInstalledEngine());

        std::vector<float> signal ((size_t) (0.3 * rate), 0.0f);
        // 60 ms is past the 50 ms fade-in: about sample 2880 at 48 kHz, where the fade ends at
        // 2400.
        signal[(size_t) (0.06 * rate)] = 1.0f; // after the fade-in
        for (size_t start = 0; start < signal.size(); start += 256)
        {
            float* channels[] = { signal.data() + start };
            juce::dsp::AudioBlock<float> block (channels, 1, std::min ((size_t) 256, signal.size() - start));
            slot.process (juce::dsp::ProcessContextReplacing<float> (block));
        }
        return signal;
    };

    // Index 2 comes back after 3, and 48 kHz after two other rates, so repeated picks are covered.
    // The vectors are compared for exact equality, with no tolerance.
    for (const auto rate : { 48000.0, 96000.0, 44100.0, 48000.0 })
        for (const auto index : { 2, 3, 2 })
            EXPECT_EQ (impulseResponse (nullptr, rate, index), impulseResponse (&fresh, rate, index))
                << "IR " << index << " at " << rate << " Hz";
}
