// A cab that the blend silences (both cabs on, the blend at an end) only keeps its history, and
// whatever happens to it or around it meanwhile, it must sound as if it had run all along once
// it is heard again. Each sequence of events runs through the chain that skips and the chain
// that runs everything; the two must agree sample by sample, to the engine's rounding, from the
// first sample after every event.
#include "ChainFixture.h"
#include "irlibrary/IRTestFiles.h"
#include "support/UserCabJobs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace tonvik::test;

namespace silencedcab
{
using Channels = std::vector<std::vector<float>>;

/** The chain under test, with what the events need besides parameters. */
struct Rig
{
    Rig (double rate, int block, const juce::File& userIRFile) : f (rate, block), userIR (userIRFile) {}

    void set (const char* id, float value) { f.set (id, value); }

    // The import is settled before this returns, so the event is complete when the next audio
    // runs.
    void importUserIR (int cab)
    {
        f.processor->userCabs.importFiles (cab, { userIR });
        settleUserCabJobs (*f.processor);
        // A fatal assertion in a void method leaves this method alone: the render goes on, with
        // the failure already recorded. Index 0 does not count as a user IR here.
        ASSERT_GT (f.processor->cabEngines[0].getSlot (cab).getUserIndex(), 0);
    }

    void backToFactory (int cab)
    {
        f.processor->userCabs.resetCabToFactory (cab);
        settleUserCabJobs (*f.processor);
    }

    // Servicing the fixture and calling the async update directly finishes the change at this
    // event, with no message loop to wait for.
    void loadPreset (const juce::String& name)
    {
        auto& presets = *f.processor->presetManager;
        // An unknown or unreadable preset ends the method here, before anything is serviced, and
        // the failure names the preset.
        ASSERT_TRUE (presets.loadPresetFile (presets.resolvePresetFile ("Factory/" + name))) << name;
        f.service();
        f.processor->handleAsyncUpdate();
    }

    ChainFixture f;
    juce::File userIR;
};

// One change at one moment. The text in `what` goes into the failure message, so it names the last
// thing that happened before the first wrong sample.
struct Event
{
    double atMs;
    const char* what;
    std::function<void (Rig&)> apply;
};

// A sequence needs at least one event, because the render length is taken from the last one. The
// times must not decrease: audio that has been run is not rewound, so an event with an earlier
// time would apply wherever the run already stands.
struct Sequence
{
    const char* name;
    float blendEnd;    // where the blend starts: 0 silences cab 2, 1 silences cab 1
    std::vector<Event> events;
};

// hostBlock is the size the audio is run in, and may be smaller than the size the chain was
// prepared for.
struct Config
{
    double rate;
    int preparedBlock;
    int hostBlock;
};

// The lambda keeps the pointer and not the text, so `id` has to live as long as the static table;
// the string literals used there do.
Event set (double atMs, const char* what, const char* id, float value)
{
    return { atMs, what, [id, value] (Rig& r) { r.set (id, value); } };
}

/** Two sines and quiet noise, the same on both channels. */
Channels testInput (double rate, int length)
{
    // The two renders of a sequence call this with equal arguments. Their comparison rests on
    // getting equal input, so nothing here may depend on earlier calls.
    auto x = makeSine (110.0, rate, length, 0.1);
    const auto y = makeSine (1330.0, rate, length, 0.04);
    const auto noise = makeWhiteNoise (length, 0.01, 7);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] += y[i] + noise[i];
    return { x, x };
}

const std::vector<Sequence>& sequences()
{
    // The short gaps between events are deliberate cases: in the first sequence the blend moves 2
    // ms after the second IR change, 96 samples at 48 kHz, so the cab is heard again while its IR
    // is still being exchanged. The long gaps let the previous change finish first. Widening a
    // short gap would turn it into a test of the settled state.
    static const std::vector<Sequence> table {
        { "factory IR changes of the silenced cab",
          0.0f,
          { set (60, "cab 2 IR", "cab2Index", 3.0f),
            set (200, "blend away from the end", "cabBlend", 0.5f),
            set (300, "blend back to the end", "cabBlend", 0.0f),
            set (360, "cab 2 IR", "cab2Index", 12.0f),
            set (364, "cab 2 IR again within the crossfade", "cab2Index", 22.0f),
            set (366, "blend away during the crossfade", "cabBlend", 0.6f) } },
        { "a long silence, longer than any history",
          0.0f,
          { set (1500, "blend away from the end", "cabBlend", 0.4f),
            set (1600, "blend back to the end", "cabBlend", 0.0f),
            set (2400, "cab 2 off", "cab2On", 0.0f),
            set (2500, "cab 2 on", "cab2On", 1.0f),
            set (3300, "blend away from the end", "cabBlend", 0.4f) } },
        { "factory IR changes of cab 1 silenced at the other end",
          1.0f,
          { set (60, "cab 1 IR", "cab1Index", 4.0f),
            set (200, "blend away from the end", "cabBlend", 0.3f),
            set (300, "blend back to the end", "cabBlend", 1.0f),
            set (400, "cab 1 IR", "cab1Index", 16.0f),
            set (402, "blend away within the crossfade", "cabBlend", 0.4f) } },
        { "user IRs on the silenced cab",
          0.0f,
          { { 60, "user IR into cab 2", [] (Rig& r) { r.importUserIR (2); } },
            set (200, "blend away from the end", "cabBlend", 0.5f),
            set (280, "blend back to the end", "cabBlend", 0.0f),
            { 330, "cab 2 back to its factory IR", [] (Rig& r) { r.backToFactory (2); } },
            { 336, "user IR into cab 2 again", [] (Rig& r) { r.importUserIR (2); } },
            set (340, "blend away", "cabBlend", 0.7f) } },
        { "delay of the silenced cab",
          0.0f,
          { set (60, "cab 2 delay", "cab2Delay", 1.5f),
            set (200, "blend away from the end", "cabBlend", 0.5f),
            set (260, "blend back to the end", "cabBlend", 0.0f),
            set (300, "cab 2 delay back to 0", "cab2Delay", 0.0f),
            set (400, "cab 2 delay", "cab2Delay", 2.0f),
            set (410, "blend away during the delay's glide", "cabBlend", 0.5f),
            set (500, "blend back to the end", "cabBlend", 0.0f),
            set (540, "cab 2 delay back to 0", "cab2Delay", 0.0f),
            set (580, "blend away", "cabBlend", 0.5f) } },
        { "delay of cab 1 silenced at the other end",
          1.0f,
          { set (60, "cab 1 delay", "cab1Delay", 0.7f),
            set (200, "blend away", "cabBlend", 0.2f),
            set (300, "blend back to the end", "cabBlend", 1.0f),
            set (320, "cab 1 delay back to 0", "cab1Delay", 0.0f),
            set (420, "blend away", "cabBlend", 0.2f) } },
        { "level and polarity of the silenced cab",
          0.0f,
          { set (60, "cab 2 level", "cab2Vol", -9.0f),
            set (100, "cab 2 polarity", "cab2PhaseFlip", 1.0f),
            set (200, "blend away from the end", "cabBlend", 0.5f),
            set (300, "blend back to the end", "cabBlend", 0.0f),
            set (310, "cab 2 level", "cab2Vol", 4.0f),
            set (312, "cab 2 polarity back", "cab2PhaseFlip", 0.0f),
            set (320, "blend away during the ramps", "cabBlend", 0.5f),
            set (400, "blend back to the end", "cabBlend", 0.0f),
            set (460, "cab 2 level alone", "cab2Vol", -3.0f),
            set (470, "blend away during the level's ramp", "cabBlend", 0.5f),
            set (560, "blend back to the end", "cabBlend", 0.0f),
            set (620, "cab 2 polarity alone", "cab2PhaseFlip", 1.0f),
            set (630, "blend away during the polarity's ramp", "cabBlend", 0.5f) } },
        { "cab power while the blend sits at an end",
          0.0f,
          { set (60, "silenced cab 2 off", "cab2On", 0.0f),
            set (150, "cab 2 on", "cab2On", 1.0f),
            set (250, "cab 1 off: cab 2 is heard alone", "cab1On", 0.0f),
            set (350, "cab 1 on", "cab1On", 1.0f),
            set (450, "cab 1 off", "cab1On", 0.0f),
            set (455, "cab 2 IR while cab 1 fades out", "cab2Index", 9.0f),
            set (550, "cab 2 off, both off", "cab2On", 0.0f),
            set (650, "both on", "cab1On", 1.0f),
            set (650.5, "both on", "cab2On", 1.0f),
            set (750, "blend away", "cabBlend", 0.5f) } },
        { "cab power with cab 1 silenced",
          1.0f,
          { set (60, "cab 2 off: cab 1 is heard alone", "cab2On", 0.0f),
            set (160, "cab 2 on", "cab2On", 1.0f),
            set (260, "silenced cab 1 off", "cab1On", 0.0f),
            set (300, "cab 1 IR while it is off", "cab1Index", 2.0f),
            set (360, "cab 1 on", "cab1On", 1.0f),
            set (460, "blend away", "cabBlend", 0.5f) } },
        { "bypass",
          0.0f,
          { set (60, "bypass on", "bypassOn", 1.0f),
            set (100, "cab 2 IR under bypass", "cab2Index", 5.0f),
            set (200, "bypass off", "bypassOn", 0.0f),
            set (300, "blend away", "cabBlend", 0.5f) } },
        { "presets and slots",
          0.0f,
          { { 60, "preset with the blend in the middle", [] (Rig& r) { r.loadPreset ("Two Cabs Are Better Than One"); } },
            { 200, "Default preset", [] (Rig& r) { r.loadPreset ("Default"); } },
            set (210, "cab 2 on at the blend's end", "cab2On", 1.0f),
            { 320, "slot B", [] (Rig& r) { r.f.processor->selectSlotB(); r.f.service(); } },
            set (330, "cab 2 on in slot B", "cab2On", 1.0f),
            set (340, "blend to the end in slot B", "cabBlend", 0.0f),
            { 440, "slot A", [] (Rig& r) { r.f.processor->selectSlotA(); r.f.service(); } },
            set (540, "blend away", "cabBlend", 0.5f) } },
    };
    return table;
}

// Audio rendered after the last event, so that its ramps are compared too. The first sequence ends
// at 366 + 200 = 566 ms, which is 27168 samples at 48 kHz.
constexpr double tailMs = 200.0;

/** The output of `sequence` through the chain; `eventStarts` gets the sample at which each event applies. */
Channels render (const Sequence& sequence, const Config& config, bool skips, const juce::File& userIR,
                 std::vector<int>& eventStarts, uint64_t& blocksKept)
{
    Rig rig (config.rate, config.preparedBlock, userIR);
    // The preset comes first, so that the settings below are laid over it and each sequence starts
    // from the same known state.
    rig.loadPreset ("Default");
    rig.set ("cab1Index", 7.0f);
    rig.set ("cab2Index", 19.0f);
    rig.set ("cab1On", 1.0f);
    rig.set ("cab2On", 1.0f);
    rig.set ("cabBlend", sequence.blendEnd);
    // The mode is chosen before prepare and before the first sample, so the whole render runs in
    // one mode.
    rig.f.processor->setSkipsInaudibleWork (skips);
    rig.f.prepare();

    // Times go to the nearest sample: at 44.1 kHz, 650 ms is sample 28665 and 650.5 ms is sample
    // 28687, so the two power switches there stay 22 samples apart.
    const auto toSample = [&] (double ms) { return (int) std::lround (ms * 0.001 * config.rate); };
    const auto length = toSample (sequence.events.back().atMs + tailMs);
    auto input = testInput (config.rate, length);

    eventStarts.clear();
    int done = 0;
    // Runs the samples from `done` up to `end` and puts the output back in their place, so `input`
    // holds output before `done` and unprocessed signal after it. Each event starts a new run and
    // lands on its exact sample: 60 ms at 48 kHz is sample 2880, which is 22.5 blocks of 128 and
    // so not a multiple of the host block.
    const auto runUntil = [&] (int end)
    {
        // Events that round to the same sample apply one after the other with no audio between
        // them, and an empty part never reaches the chain.
        if (end <= done)
            return;
        Channels part;
        for (auto& channel : input)
            part.emplace_back (channel.begin() + done, channel.begin() + end);
        rig.f.run (part, config.hostBlock);
        for (size_t ch = 0; ch < input.size(); ++ch)
            std::copy (part[ch].begin(), part[ch].end(), input[ch].begin() + done);
        done = end;
    };

    for (const auto& event : sequence.events)
    {
        // The audio before the event runs first, under the old settings. After that `done` is the
        // first sample that can sound different, and that is the start recorded for the event.
        runUntil (toSample (event.atMs));
        event.apply (rig);
        eventStarts.push_back (done);
    }
    runUntil (length);

    // Both cabs are added up because a sequence can silence either one, and cab power changes
    // which of them is heard. The counts are read after the last block, so they cover the whole
    // render.
    blocksKept = 0;
    for (const auto& engine : rig.f.processor->cabEngines)
        blocksKept += engine.getCabBlocksKept (1) + engine.getCabBlocksKept (2);
    return input;
}
} // namespace silencedcab

using namespace silencedcab;

TEST (SilencedCab, SoundsAsTheChainThatRunsEverythingThroughEveryEvent)
{
    ScratchFolder scratch;
    const auto userIR = scratch.write ("lib/user.wav", makeWav (44100.0, 1, 3000, 24));

    // Two configurations run full prepared blocks. The third runs blocks of 200 in a chain
    // prepared for 512, so block edges fall differently against the prepared size.
    const Config configs[] = { { 48000.0, 128, 128 }, { 44100.0, 32, 32 }, { 96000.0, 512, 200 } };

    for (const auto& config : configs)
        for (const auto& sequence : sequences())
        {
            const auto context = std::string (sequence.name) + " at " + std::to_string ((int) config.rate) + " Hz, block "
                               + std::to_string (config.hostBlock) + " of " + std::to_string (config.preparedBlock);
            // Both renders produce the same event starts, so those of the reference are thrown
            // away.
            std::vector<int> starts, ignored;
            uint64_t kept = 0;
            const auto everything = render (sequence, config, false, userIR, ignored, kept);
            // The reference must really have run everything. If it had skipped a block, the
            // comparison could hide an error common to both renders.
            ASSERT_EQ (kept, 0u) << context;
            const auto skipping = render (sequence, config, true, userIR, starts, kept);
            // Without this a chain that never skips would pass, since it would be compared with
            // itself.
            EXPECT_GT (kept, 0u) << context << ": the silenced cab only kept its history";
            ASSERT_EQ (skipping[0].size(), everything[0].size()) << context;

            // The peak comes from the reference over both channels. It scales the tolerance, and
            // the check on it keeps two silent renders from passing as equal.
            double peak = 0.0;
            for (const auto& channel : everything)
                for (auto x : channel)
                    peak = std::max (peak, (double) std::abs (x));
            ASSERT_GT (peak, 0.01) << context;

            // Rounding: a skipped stage's sums may be added in another order once it runs again.
            const auto tolerance = 1.0e-5 * peak;

            // The tolerance is 100 dB below the peak: with a peak of 0.2 a sample may differ by
            // 0.000002.
            for (size_t ch = 0; ch < everything.size(); ++ch)
                for (size_t i = 0; i < everything[ch].size(); ++i)
                {
                    const auto difference = std::abs ((double) skipping[ch][i] - (double) everything[ch][i]);
                    if (difference <= tolerance)
                        continue;

                    // Finds the last event that starts at or before sample i. With starts at 2880,
                    // 9600 and 14400, sample 10000 gives index 1; where events share a sample, the
                    // later one is named.
                    size_t last = 0;
                    while (last + 1 < starts.size() && (size_t) starts[last + 1] <= i)
                        ++last;
                    // Before the first event `last` is still 0, so that case is told apart here
                    // and not blamed on event 0.
                    const auto* after = starts.empty() || i < (size_t) starts[0] ? "the start" : sequence.events[last].what;
                    // FAIL leaves the test at the first sample that is off, so later sequences and
                    // configurations do not run after it.
                    FAIL() << context << ": channel " << ch << ", sample " << i << " ("
                           << (double) i * 1000.0 / config.rate << " ms, after \"" << after << "\") differs by "
                           << difference << ", " << 20.0 * std::log10 (difference / peak) << " dB of the peak";
                }
        }
}
