/*
 * Renders test signals through a fixture-held processor and compares the result with a computed
 * convolution, a second render, the other channel, the level before a change, or silence.
 * Parameters are set first, then the chain is prepared and run over sample vectors that are
 * overwritten with the output. Tests of a change split the signal: the first part brings the chain
 * to a steady state, a parameter is changed, and the second part continues on the same processor.
 * The update tests run no audio and look directly at the processor's flags and parameter snapshot.
 */
#include "ChainFixture.h"

#include "resources/FactoryIRs.h"
#include "engine/cabpath/IRPreparation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using namespace tonvik::test;

namespace
{
std::vector<std::vector<float>> stereo (const std::vector<float>& left, const std::vector<float>& right)
{
    return { left, right };
}

/** Short-window RMS envelope of a signal. */
std::vector<double> envelope (const std::vector<float>& x, int window)
{
    std::vector<double> env;
    // Windows do not overlap, and a remainder shorter than one is dropped: 100 samples with a
    // window of 48 give two values.
    for (int start = 0; start + window <= (int) x.size(); start += window)
        env.push_back (rms (x, start, window));
    return env;
}

/** The two parts of a stereo signal before and after sample `at`. */
std::pair<std::vector<std::vector<float>>, std::vector<std::vector<float>>>
    splitAt (const std::vector<std::vector<float>>& channels, int at)
{
    // Both parts are copies, so running them leaves the source untouched. `at` must lie between 0
    // and the length of the shortest channel.
    std::vector<std::vector<float>> head, tail;
    for (const auto& channel : channels)
    {
        head.emplace_back (channel.begin(), channel.begin() + at);
        tail.emplace_back (channel.begin() + at, channel.end());
    }
    return { head, tail };
}

// The room must be at 0 for tests that expect equal channels: in Sum to Mono it is a stereo room,
// whose two outputs differ even for a mono signal.
void setSummedWithUnmudAndNoRoom (ChainFixture& f)
{
    f.set ("monoStereoMode", 1.0f);
    f.set ("shortRoomMix", 0.0f);
    f.set ("unmudOn", 1.0f);
}

/** The largest difference between the two channels from sample `from` on. */
double largestChannelDifference (const std::vector<std::vector<float>>& channels, int from)
{
    double largest = 0.0;
    for (size_t i = (size_t) from; i < channels[0].size(); ++i)
        largest = std::max (largest, (double) std::abs (channels[0][i] - channels[1][i]));
    return largest;
}

// The largest jump between neighbouring samples from `start` up to but not including `end`. Each
// step reads the sample before it, so the range begins at 1 at the earliest; `end` must not exceed
// the size.
double maxStep (const std::vector<float>& x, int start, int end)
{
    double largest = 0.0;
    for (int i = std::max (1, start); i < end; ++i)
        largest = std::max (largest, (double) std::abs (x[(size_t) i] - x[(size_t) i - 1]));
    return largest;
}

// Direct convolution with the first channel of `ir`, summed in double to keep rounding far below
// the tested error. The result is as long as the input, so the tail that rings on after it is cut
// off.
std::vector<double> convolve (const std::vector<float>& x, const juce::AudioBuffer<float>& ir)
{
    std::vector<double> y (x.size(), 0.0);
    const auto* h = ir.getReadPointer (0);
    const auto taps = ir.getNumSamples();
    for (size_t n = 0; n < x.size(); ++n)
    {
        double sum = 0.0;
        // Only samples from index 0 on exist, so the sum is shorter at the start: at n = 2 a long
        // response contributes three products, k = 0 to 2.
        const auto kMax = std::min<size_t> ((size_t) taps, n + 1);
        for (size_t k = 0; k < kMax; ++k)
            sum += (double) h[k] * (double) x[n - k];
        y[n] = sum;
    }
    return y;
}
} // namespace

TEST (SignalChain, WholeChainWithNeutralStagesEqualsTheBlendedCabConvolution)
{
    const double fs = 44100.0;
    ChainFixture f (fs, 256);
    setNeutralStages (f);
    f.set ("cab1Index", 7.0f);
    f.set ("cab2Index", 10.0f);
    f.set ("cabBlend", 0.5f);
    f.prepare();

    const int length = (int) (0.6 * fs);
    auto input = makeWhiteNoise (length, 0.05, 7);
    // The same noise on both sides means one pair of convolutions is the reference for both
    // outputs.
    auto channels = stereo (input, input);
    f.run (channels);

    juce::AudioBuffer<float> ir1, ir2;
    // The index and sample rate must match those given to the processor above, or the reference
    // would describe another response.
    ASSERT_TRUE (fetchIRForAnalysis (7, 0, nullptr, ir1, fs));
    ASSERT_TRUE (fetchIRForAnalysis (10, 0, nullptr, ir2, fs));
    const auto y1 = convolve (input, ir1);
    const auto y2 = convolve (input, ir2);

    // After the first engines' 50 ms fade-in the output is the exact convolution, 8.1 dB up
    // (the make-up gain with a cab on).
    const double makeUp = std::pow (10.0, 8.1 / 20.0);
    // 100 ms is 4410 samples here, twice the fade-in, so none of the fade enters the error.
    const int from = (int) (0.1 * fs);
    double errorEnergy = 0.0, referenceEnergy = 0.0;
    for (int i = from; i < length; ++i)
    {
        // The factor 0.5 is the equal share of each cab at a blend of 0.5. With a make-up gain of
        // about 2.54, each convolution counts about 1.27 times.
        const double reference = makeUp * 0.5 * (y1[(size_t) i] + y2[(size_t) i]);
        for (const auto& out : channels)
        {
            const double e = out[(size_t) i] - reference;
            errorEnergy += e * e;
            referenceEnergy += reference * reference;
        }
    }
    const double relativeErrorDb = 10.0 * std::log10 (errorEnergy / referenceEnergy);
    RecordProperty ("relative_error_db", std::to_string (relativeErrorDb));
    // A ratio of energies: -100 dB allows an error of 1e-10 of the reference energy, or 1e-5 in
    // amplitude.
    EXPECT_LT (relativeErrorDb, -100.0);
}

TEST (SignalChain, ChannelModeSwitchCrossfadesOverThirtyMilliseconds)
{
    const double fs = 48000.0;
    ChainFixture f (fs, 128);
    setNeutralStages (f);
    f.set ("monoStereoMode", 0.0f);
    f.prepare();

    // Opposite channels sum to silence, so the left channel fades out exactly as the
    // channel-mode ramp moves (the room stage leaves the left channel alone).
    const int length = (int) (0.5 * fs);
    auto left = makeSine (1000.0, fs, length, 0.1);
    auto right = left;
    for (auto& x : right)
        x = -x;
    auto channels = stereo (left, right);

    const int switchAt = (int) (0.2 * fs);
    auto [head, tail] = splitAt (channels, switchAt);
    f.run (head);
    // The level over the last 100 ms before the switch is the base for the 90 % and 10 % marks, so
    // it has to be well above zero.
    const auto before = rms (head[0], switchAt - 4800, 4800);
    ASSERT_GT (before, 1.0e-3);
    f.set ("monoStereoMode", 1.0f);
    f.run (tail);

    // 48 samples hold one whole period of the 1000 Hz sine, so the level does not waver with the
    // phase, and an index into `env` counts milliseconds.
    const auto env = envelope (tail[0], 48); // 1 ms windows
    // -1 means not crossed yet, and only the first crossing is kept. If neither mark were reached
    // the difference would be 0 and the check below would fail.
    int t90 = -1, t10 = -1;
    for (int i = 0; i < (int) env.size(); ++i)
    {
        if (t90 < 0 && env[(size_t) i] < 0.9 * before) t90 = i;
        if (t10 < 0 && env[(size_t) i] < 0.1 * before) t10 = i;
    }
    // A linear 30 ms ramp goes from 90 % to 10 % in 24 ms, and then to silence.
    EXPECT_NEAR (t10 - t90, 24, 2);
    // The last 100 ms of the tail, which start 200 ms after the switch, long after the ramp has
    // ended.
    EXPECT_LT (rms (tail[0], 9600, 4800), 1.0e-4 * before);
}

TEST (SignalChain, SumToMonoWithoutRoomGivesIdenticalChannels)
{
    ChainFixture f;
    setSummedWithUnmudAndNoRoom (f);
    f.set ("push", 30.0f);
    f.prepare();

    const int length = 24000;
    // Two different noises, so the outputs can only agree if the chain really sums them.
    auto channels = stereo (makeWhiteNoise (length, 0.1, 1), makeWhiteNoise (length, 0.1, 2));
    f.run (channels);

    EXPECT_LT (largestChannelDifference (channels, 4800), 1.0e-6);
}

TEST (SignalChain, ChannelModeTurnedBackBeforeItsRampEndsSettlesOnItsFormerMode)
{
    // Summed, flipped to Dual Mono and back within the ramp (its last step lands inside a block),
    // then summed for good: every later block sums fully again, so the channels end identical.
    ChainFixture f;
    setSummedWithUnmudAndNoRoom (f);
    f.prepare();

    const int length = 48000;
    auto channels = stereo (makeWhiteNoise (length, 0.1, 3), makeWhiteNoise (length, 0.1, 4));
    auto [head, rest] = splitAt (channels, 9600);
    f.run (head);
    f.set ("monoStereoMode", 0.0f);
    // 200 samples are far fewer than a 30 ms ramp (1440 at 48 kHz), so the mode is turned back
    // while the ramp is still under way.
    auto [flipped, tail] = splitAt (rest, 200);
    f.run (flipped);
    f.set ("monoStereoMode", 1.0f);
    f.run (tail);

    // Compared with exactly 0, not a tolerance: a ramp that stopped just short of its end would
    // leave a small difference for good.
    EXPECT_EQ (largestChannelDifference (tail, 24000), 0.0) << "fully summed, both channels carry the same samples";
}

TEST (SignalChain, MonoInputOnStereoOutputIsDuplicatedAndSummed)
{
    ChainFixture f (48000.0, 128, 1, 2);
    f.set ("monoStereoMode", 0.0f); // forced to Sum to Mono anyway
    f.prepare();

    const int length = 24000;
    // With one input channel, the second vector is only room for output. Its constant 0.7 would
    // make the channels differ if it were left in place.
    auto channels = stereo (makeWhiteNoise (length, 0.1, 3), std::vector<float> ((size_t) length, 0.7f));
    f.run (channels);

    EXPECT_LT (largestChannelDifference (channels, 4800), 1.0e-6);
    // Two silent channels would also be identical, so the output must carry sound.
    EXPECT_GT (rms (channels[0], 4800), 1.0e-3);
}

TEST (SignalChain, MonoLayoutRunsOneChannel)
{
    ChainFixture f (48000.0, 128, 1, 1);
    // The room is on so that its single-channel form runs as well.
    f.set ("shortRoomMix", 0.4f);
    f.prepare();

    const int length = 24000;
    std::vector<std::vector<float>> channels { makeWhiteNoise (length, 0.1, 4) };
    f.run (channels);
    EXPECT_TRUE (allFinite (channels[0].data(), length));
    EXPECT_GT (rms (channels[0], 4800), 1.0e-3);
}

TEST (SignalChain, ExtraHostChannelsComeOutSilent)
{
    ChainFixture f;
    f.prepare();
    const int length = 4800;
    // The third channel starts at 0.5, so zeros at the end show that the chain cleared it and did
    // not merely leave it alone.
    std::vector<std::vector<float>> channels { makeWhiteNoise (length, 0.1, 5), makeWhiteNoise (length, 0.1, 6),
                                               std::vector<float> ((size_t) length, 0.5f) };
    f.run (channels);
    EXPECT_EQ (peak (channels[2]), 0.0);
}

TEST (SignalChain, OverlongBlocksAreSlicedLikeHostBlocks)
{
    const auto render = [] (int hostBlock)
    {
        ChainFixture f (48000.0, 128);
        f.set ("outputGain", -6.0f);
        f.set ("shortRoomMix", 0.3f);
        f.prepare();
        // Changed after `prepare`, so the gain moves from -6 to 6 dB while audio runs; a slice
        // that restarted or skipped part of the ramp would differ from the reference.
        f.set ("outputGain", 6.0f); // a ramp running across the slices
        f.set ("monoStereoMode", 1.0f);
        auto channels = stereo (makeWhiteNoise (3200, 0.1, 8), makeWhiteNoise (3200, 0.1, 9));
        f.run (channels, hostBlock);
        return channels;
    };

    const auto sliced = render (320); // 2.5 x the prepared size
    // The same audio sent as host blocks of 128, 128 and 64 samples.
    auto expected = [&]
    {
        ChainFixture f (48000.0, 128);
        f.set ("outputGain", -6.0f);
        f.set ("shortRoomMix", 0.3f);
        f.prepare();
        f.set ("outputGain", 6.0f);
        f.set ("monoStereoMode", 1.0f);
        auto channels = stereo (makeWhiteNoise (3200, 0.1, 8), makeWhiteNoise (3200, 0.1, 9));
        const auto length = (int) channels[0].size();
        juce::MidiBuffer midi;
        // The cutting starts afresh at every 320 samples, as slicing does: ten host blocks give 30
        // calls. A plain walk in steps of 128 would put a boundary at 384 instead of 320.
        for (int start = 0; start < length; start += 320)
            for (int offset = 0; offset < 320 && start + offset < length; offset += 128)
            {
                const auto n = std::min ({ 128, 320 - offset, length - start - offset });
                // The buffer only refers to these pointers, so `processBlock` writes its output
                // straight into `channels`.
                float* pointers[] = { channels[0].data() + start + offset, channels[1].data() + start + offset };
                juce::AudioBuffer<float> view (pointers, 2, n);
                f.processor->processBlock (view, midi);
            }
        return channels;
    }();

    double largest = 0.0;
    for (size_t ch = 0; ch < 2; ++ch)
        for (size_t i = 0; i < sliced[ch].size(); ++i)
            largest = std::max (largest, (double) std::abs (sliced[ch][i] - expected[ch][i]));
    EXPECT_LT (largest, 1.0e-6);
}

TEST (SignalChain, CabChangeFromAnotherThreadCrossfadesWithoutAClick)
{
    const double fs = 48000.0;
    ChainFixture f (fs, 128);
    setNeutralStages (f);
    f.set ("cab1Index", 7.0f);
    f.set ("cab2Index", 7.0f);
    f.prepare();

    const int length = (int) (0.8 * fs);
    const auto sine = makeSine (220.0, fs, length, 0.1);
    auto channels = stereo (sine, sine);

    const int changeAt = (int) (0.4 * fs);
    auto [head, tail] = splitAt (channels, changeAt);
    f.run (head);

    std::thread editor ([&] { f.set ("cab1Index", 19.0f); f.set ("cab2Index", 19.0f); });
    // Joining first fixes the order: both indices are set before the update below runs on the
    // test's own thread.
    editor.join();
    f.processor->handleAsyncUpdate(); // one update builds the new engines

    // A processor that kept the old cab shows when the audio changed.
    ChainFixture old (fs, 128);
    setNeutralStages (old);
    old.set ("cab1Index", 7.0f);
    old.set ("cab2Index", 7.0f);
    old.prepare();
    auto oldChannels = stereo (sine, sine);
    old.run (oldChannels);

    f.run (tail);

    int firstDifference = -1;
    // Sample i of the tail lines up with sample changeAt + i of the uncut render. If the two never
    // part, -1 remains and the assertion stops the test.
    for (int i = 0; i < (int) tail[0].size() && firstDifference < 0; ++i)
        if (std::abs (tail[0][(size_t) i] - oldChannels[0][(size_t) (changeAt + i)]) > 1.0e-4)
            firstDifference = i;
    ASSERT_GE (firstDifference, 0);
    EXPECT_LT (firstDifference, 2 * 128);

    // No step during the switch larger than the signal's own steps before and after it.
    const double before = maxStep (head[0], changeAt - 4800, changeAt);
    const double after = maxStep (tail[0], 9600, 14400);
    const double during = maxStep (tail[0], 0, 2400);
    EXPECT_LE (during, 1.1 * std::max (before, after));
}

TEST (UpdateCycle, ChangeFlagsFollowTheParameterId)
{
    struct Case
    {
        const char* id;
        float value;
        bool cabFlag, eqFlag;
    };
    const Case cases[] = {
        { "shortRoomMix", 0.5f, true, false },
        { "cab1Vol", -6.0f, true, false },
        { "cabBlend", 0.3f, true, false },
        { "cabEqBypass", 0.0f, false, true },
        { "eq1k", 3.0f, false, true },
        { "unmudThresh", -20.0f, false, true },
        { "unmudOn", 1.0f, false, false },
        { "outputGain", 3.0f, false, false },
        { "push", 50.0f, false, false },
    };

    ChainFixture f;
    for (const auto& c : cases)
    {
        // One processor serves all the cases, so flags raised by an earlier change must be cleared
        // or they would hide a missing or unwanted one.
        f.processor->cabParamsChanged.store (false);
        f.processor->eqParamsChanged.store (false);
        f.processor->rtAsync.pending.store (false);
        f.set (c.id, c.value);
        EXPECT_EQ (f.processor->cabParamsChanged.load(), c.cabFlag) << c.id;
        EXPECT_EQ (f.processor->eqParamsChanged.load(), c.eqFlag) << c.id;
        EXPECT_TRUE (f.processor->rtAsync.pending.load()) << c.id;
        EXPECT_TRUE (f.processor->dirtyRecheckPending.load()) << c.id;
    }
}

TEST (UpdateCycle, CabRevertResetsTheIndexAndNotifiesThePanelOnce)
{
    ChainFixture f;
    f.set ("cab1Index", 5.0f);
    f.set ("cab2Index", 3.0f);
    f.processor->userCabs.onCabReverted (2);
    f.processor->handleCabReverts();

    EXPECT_EQ (f.processor->snapshotCabParams().cab1Index, 5);
    // The expected index is capped by the number of factory responses: 10 with twelve of them, 8
    // with eight. The first cab was not reverted and keeps its 5.
    EXPECT_EQ (f.processor->snapshotCabParams().cab2Index, juce::jmin (10, (int) getFactoryIRs().size()));
    // `exchange` reads the notice and clears it, so the 0 after the second call shows that a
    // revert already handled is not announced again.
    EXPECT_EQ (f.processor->cabRevertNotices.exchange (0), 2);
    f.processor->handleCabReverts();
    EXPECT_EQ (f.processor->cabRevertNotices.load(), 0);
}

TEST (SignalChain, RoomAndCabsComingBackOnDoNotReplayOldTails)
{
    const double fs = 48000.0;
    ChainFixture f (fs, 128);
    setNeutralStages (f);
    f.set ("shortRoomMix", 0.6f);
    f.prepare();

    auto loud = stereo (makeWhiteNoise (24000, 0.3, 11), makeWhiteNoise (24000, 0.3, 12));
    f.run (loud);

    // Room and both cabs off, silence in: the engines stop running.
    f.set ("shortRoomMix", 0.0f);
    f.set ("cab1On", 0.0f);
    f.set ("cab2On", 0.0f);
    auto quiet = stereo (std::vector<float> (24000, 0.0f), std::vector<float> (24000, 0.0f));
    // This output is not checked, since it still holds the fades and decaying tails. The run gives
    // the stages 500 ms to stop.
    f.run (quiet);

    // Back on, still silence in: nothing may come out.
    f.set ("shortRoomMix", 0.6f);
    f.set ("cab1On", 1.0f);
    f.set ("cab2On", 1.0f);
    auto after = stereo (std::vector<float> (24000, 0.0f), std::vector<float> (24000, 0.0f));
    f.run (after);
    EXPECT_LT (peak (after[0]), 1.0e-6);
    EXPECT_LT (peak (after[1]), 1.0e-6);
}

TEST (SignalChain, ADelayedCabSwitchedBackOnStartsFromSilence)
{
    // Switched off while sound runs through it, a cab's delay line stops with that sound in it;
    // heard again it starts from silence, so silence in gives silence out.
    struct Case { const char* cab; const char* on; const char* delay; const char* other; float delayMs; };
    const Case cases[] = {
        { "cab 1, 2 ms", "cab1On", "cab1Delay", "cab2On", 2.0f },
        { "cab 2, 2 ms", "cab2On", "cab2Delay", "cab1On", 2.0f },
        { "cab 1, 0.5 ms", "cab1On", "cab1Delay", "cab2On", 0.5f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.cab);
        ChainFixture f (48000.0, 128);
        setNeutralStages (f);
        // With the other cab off, whatever is heard comes from the delayed cab under test.
        f.set (c.other, 0.0f);
        f.set (c.on, 1.0f);
        f.set (c.delay, c.delayMs);
        f.prepare();

        auto loud = stereo (makeWhiteNoise (24000, 0.3, 13), makeWhiteNoise (24000, 0.3, 14));
        f.run (loud);
        // Proves that the cab was sounding; otherwise the silence checked at the end would say
        // nothing about its delay line.
        ASSERT_GT (rms (loud[0], 12000), 0.01);

        // Off while the sound goes on, until the cab has faded out and stopped running; then silence.
        f.set (c.on, 0.0f);
        auto stillLoud = stereo (makeWhiteNoise (4800, 0.3, 15), makeWhiteNoise (4800, 0.3, 16));
        f.run (stillLoud);
        auto quiet = stereo (std::vector<float> (4800, 0.0f), std::vector<float> (4800, 0.0f));
        f.run (quiet);

        f.set (c.on, 1.0f);
        auto after = stereo (std::vector<float> (4800, 0.0f), std::vector<float> (4800, 0.0f));
        f.run (after);
        // The peak covers the output from its first sample, where leftovers would appear: a 2 ms
        // delay holds 96 samples at 48 kHz, less than one block.
        EXPECT_LT (peak (after[0]), 1.0e-6);
        EXPECT_LT (peak (after[1]), 1.0e-6);
    }
}

TEST (SignalChain, PrepareDoesNotWaitForeverForAStuckLibraryJob)
{
    ChainFixture f;
    juce::WaitableEvent release;
    std::atomic<bool> started { false }, finished { false };
    f.processor->userCabs.submitJob ([&] (juce::ThreadPoolJob&) {
        started = true;
        // The limit ends the test even if `prepare` did wait for the job; `finished` would then be
        // true and the check below would fail.
        release.wait (20000); // a read stuck on a slow file
        finished = true;
    });
    // The job must already be running when `prepare` is called, or it would not be the stuck job
    // this test needs.
    while (! started.load())
        std::this_thread::yield();

    f.prepare();
    // These checks must not leave the function on failure, as an ASSERT would, because the job
    // still has to be released and waited for.
    EXPECT_TRUE (f.processor->prepared);
    EXPECT_FALSE (finished.load());
    release.signal();
    // The job still touches this frame's locals until it finishes.
    while (! finished.load())
        std::this_thread::yield();
}
