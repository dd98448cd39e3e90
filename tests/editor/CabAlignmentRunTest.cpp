/*
 * Runs `alignCabs` on a real processor and checks what it leaves behind: parameter values, host
 * gestures and the ordered calls on its display. The first three tests share one path: install IRs
 * with a known offset, or put a cab into a loading or silent state, run the alignment with a
 * recording display, then compare. Both settings of the `fromRandomise` argument are exercised,
 * because it changes what the display receives. The last test plays an impulse through the chain
 * and measures the lag between the cabs in the output.
 */
#include "chain/ChainFixture.h"
#include "editor/AlignmentFixtures.h"
#include "editor/CabTestSupport.h"
#include "editor/CabAlignment.h"
#include "editor/CabAlignmentRun.h"
#include "plugin/TonvikAudioProcessor.h"

#include <gtest/gtest.h>

using namespace tonvik::test;
namespace align = tonvik::align;

namespace
{
/** Records what the alignment shows, in order. */
struct RecordingDisplay : align::AlignmentDisplay
{
    void clearPendingResult() override { calls.add ("clear"); }
    void setSelectorStatus (int cab, const juce::String& text) override { calls.add ("status " + juce::String (cab) + " " + text); }
    void showAlignResult (float d1, float d2) override { calls.add ("result " + juce::String (d1, 3) + " " + juce::String (d2, 3)); }
    void showDelayReadout (int cab, const juce::String& text) override { calls.add ("readout " + juce::String (cab) + " " + text); }

    // One string per call, so a single array comparison checks kind, arguments and order, and also
    // fails on an extra or repeated call.
    juce::StringArray calls;
};

// A positive lag puts cab 2's burst later, which makes cab 1 the one to delay. Keep `rate` equal
// to the analysis rate, or resampling shifts the expected milliseconds.
void installPair (TonvikAudioProcessor& processor, int lag, bool inverted, double rate)
{
    const auto [ir1, ir2] = offsetPair (lag, inverted);
    installUserIRs (processor, 1, { ir1 }, rate);
    installUserIRs (processor, 2, { ir2 }, rate);
}

// Reads the value in the parameter's own unit, milliseconds for the delays, not the host's 0 to 1
// range.
float plain (TonvikAudioProcessor& processor, const char* id)
{
    return processor.apvts.getRawParameterValue (id)->load();
}

// setValueNotifyingHost expects 0 to 1, so the plain value is converted first.
void setPlain (TonvikAudioProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// The gesture counts are looked up by parameter index, so IDs are translated here.
int indexOf (TonvikAudioProcessor& processor, const char* id)
{
    return processor.apvts.getParameter (id)->getParameterIndex();
}
} // namespace

TEST (CabAlignmentRun, SetsDelaysAndPolarityAndShowsTheResultOnTheDelayedCab)
{
    // Unprepared processors (sample rate 0) analyse at 48 kHz: the user IRs are at 48 kHz,
    // so the 20-sample offset reads 0.417 ms, not the 0.408 ms a resampled IR would give.
    struct Row
    {
        int lag;
        bool inverted;
        bool cab1Flip;
        float cab1Delay, cab2Delay;
        // Expected flip of cab 2: `inverted` XOR `cab1Flip`. An inverted IR and a flipped cab 1
        // cancel out, so with both set cab 2 stays unflipped.
        bool cab2Flip;
        const char* shown;
    };

    // The delays are rounded to 0.001 ms: 20 / 48000 s is 0.41667 ms and is stored as 0.417. A lag
    // of 144 samples is 3 ms, so the delay stops at 2 ms and a status replaces the readout. At lag
    // 0 the readout goes to cab 2.
    const Row rows[] = {
        { 20, false, false, 0.417f, 0.0f, false, "readout 1 +0.417 ms" },
        { 20, true, false, 0.417f, 0.0f, true, "readout 1 +0.417 ms" },
        { 20, false, true, 0.417f, 0.0f, true, "readout 1 +0.417 ms" },
        { 20, true, true, 0.417f, 0.0f, false, "readout 1 +0.417 ms" },
        { -20, false, false, 0.0f, 0.417f, false, "readout 2 +0.417 ms" },
        { 0, false, false, 0.0f, 0.0f, false, "readout 2 +0.000 ms" },
        { 144, false, false, 2.0f, 0.0f, false, "status 1 MAX 2 ms" },
        { -144, true, false, 0.0f, 2.0f, true, "status 2 MAX 2 ms" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE ("lag " + juce::String (row.lag) + (row.inverted ? " inverted" : "") + (row.cab1Flip ? " cab 1 flipped" : ""));
        TonvikAudioProcessor processor;
        installPair (processor, row.lag, row.inverted, 48000.0);
        setPlain (processor, "cab1PhaseFlip", row.cab1Flip ? 1.0f : 0.0f);
        // Both delays start away from any expected value, so the cab that needs none must be
        // actively reset to 0.
        setPlain (processor, "cab1Delay", 1.5f);
        setPlain (processor, "cab2Delay", 1.5f);

        GestureCounter gestures;
        // Attached after the setup writes so that only the alignment's own gestures are counted,
        // and removed before the second run for the same reason.
        processor.addListener (&gestures);
        RecordingDisplay display;
        align::alignCabs (processor, 0, 0, false, display);
        processor.removeListener (&gestures);

        EXPECT_FLOAT_EQ (plain (processor, "cab1Delay"), row.cab1Delay);
        EXPECT_FLOAT_EQ (plain (processor, "cab2Delay"), row.cab2Delay);
        EXPECT_EQ (plain (processor, "cab2PhaseFlip") > 0.5f, row.cab2Flip);
        EXPECT_EQ (display.calls, juce::StringArray ({ "clear", row.shown }));
        // One complete gesture per parameter is expected whether the flip ends up on or off, so it
        // does not depend on the value changing.
        for (const auto* id : { "cab1Delay", "cab2Delay", "cab2PhaseFlip" })
        {
            EXPECT_EQ (gestures.begins[indexOf (processor, id)], 1) << id;
            EXPECT_EQ (gestures.ends[indexOf (processor, id)], 1) << id;
        }

        // Aligning again changes nothing.
        display.calls.clear();
        // The delays set by the first run must not feed into the second: if they did, the cabs
        // would already match and the delay would fall back to 0.
        align::alignCabs (processor, 0, 0, false, display);
        EXPECT_FLOAT_EQ (plain (processor, "cab1Delay"), row.cab1Delay);
        EXPECT_FLOAT_EQ (plain (processor, "cab2Delay"), row.cab2Delay);
        EXPECT_EQ (display.calls, juce::StringArray ({ "clear", row.shown }));
    }
}

TEST (CabAlignmentRun, AfterRandoThePanelGetsTheDelaysOrAStatus)
{
    struct Row
    {
        int lag;
        double rate;
        juce::StringArray shown;
    };

    // With `fromRandomise` true there is no "clear", and an offset out of reach yields zero delays
    // plus a status, where the plain run sets the full 2 ms. At 44.1 kHz, 20 samples are 0.4535
    // ms, shown as 0.454, and 88 samples are 1.9955 ms, just within reach.
    const Row rows[] = {
        { 20, 48000.0, { "result 0.417 0.000" } },
        { -20, 44100.0, { "result 0.000 0.454" } },
        { 0, 48000.0, { "result 0.000 0.000" } },
        { 144, 48000.0, { "result 0.000 0.000", "status 1 MAX 2 ms" } },
        // 89 samples at 44.1 kHz are 2.018 ms: out of reach, not silently 2.000.
        { 89, 44100.0, { "result 0.000 0.000", "status 1 MAX 2 ms" } },
        { -88, 44100.0, { "result 0.000 1.995" } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE ("lag " + juce::String (row.lag) + " at " + juce::String (row.rate));
        TonvikAudioProcessor processor;
        // Gives the processor a sample rate without preparing it. The IRs are installed at the
        // same rate, so the lag in samples stays as written.
        processor.setRateAndBufferSizeDetails (row.rate, 256);
        installPair (processor, row.lag, false, row.rate);

        RecordingDisplay display;
        align::alignCabs (processor, 0, 0, true, display);
        EXPECT_EQ (display.calls, row.shown);
    }
}

TEST (CabAlignmentRun, LoadingOrMissingIRsChangeNothing)
{
    const auto [ir1, ir2] = offsetPair (20);
    // Not zeros but a constant level of -100 dB, which must still count as having no IR.
    const std::vector<float> silent (400, 0.00001f);

    struct Row
    {
        const char* name;
        std::function<void (TonvikAudioProcessor&)> setUp;
        bool fromRandomise;
        juce::StringArray shown;
    };

    // Progress 0 already counts as loading, and two loading cabs are reported in order. When both
    // IRs are silent, cab 1 alone is named. The last row gives cab 2 an audible IR as well, yet
    // the silent one decides. `ir2 = ir2` copies the structured binding, which lambdas cannot
    // capture directly before C++20.
    const Row rows[] = {
        { "cab 2 loading", [] (auto& p) { p.userCabs.progress[1] = 0.0f; }, false, { "clear", "status 2 LOADING" } },
        { "cab 1 loading", [] (auto& p) { p.userCabs.progress[0] = 0.4f; }, true, { "status 1 LOADING" } },
        { "both loading", [] (auto& p) { p.userCabs.progress[0] = 0.0f; p.userCabs.progress[1] = 0.9f; }, false,
          { "clear", "status 1 LOADING", "status 2 LOADING" } },
        { "cab 1 silent", [&] (auto& p) { installUserIRs (p, 1, { silent }, 48000.0); installUserIRs (p, 2, { silent }, 48000.0); },
          false, { "clear", "status 1 NO IR" } },
        { "cab 2 silent", [&, ir2 = ir2] (auto& p) { installUserIRs (p, 2, { ir2, silent }, 48000.0, 2); }, true,
          { "result 0.000 0.000", "status 2 NO IR" } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        TonvikAudioProcessor processor;
        installUserIRs (processor, 1, { ir1 }, 48000.0);
        // Runs after cab 1 got its good IR, so a row can replace that IR or leave it in place.
        row.setUp (processor);
        setPlain (processor, "cab1Delay", 1.25f);
        setPlain (processor, "cab2Delay", 0.5f);
        setPlain (processor, "cab2PhaseFlip", 1.0f);

        GestureCounter gestures;
        processor.addListener (&gestures);
        RecordingDisplay display;
        align::alignCabs (processor, 0, 0, row.fromRandomise, display);
        processor.removeListener (&gestures);

        EXPECT_EQ (display.calls, row.shown);
        EXPECT_FLOAT_EQ (plain (processor, "cab1Delay"), 1.25f);
        EXPECT_FLOAT_EQ (plain (processor, "cab2Delay"), 0.5f);
        EXPECT_FLOAT_EQ (plain (processor, "cab2PhaseFlip"), 1.0f);
        // Equal values alone would not reveal a gesture that was opened and closed without a
        // change.
        EXPECT_TRUE (gestures.begins.empty());
    }
}

TEST (CabAlignmentRun, AlignedCabsSoundTogether)
{
    // Measured at the output: each cab alone, before and after ALIGN.
    ChainFixture f (48000.0, 128);
    setNeutralStages (f);
    f.set ("cabBlend", 0.5f);
    f.prepare();
    // 30 samples at 48 kHz are 0.625 ms, a value that needs no rounding, so the lag can vanish
    // completely after aligning.
    installPair (*f.processor, 30, true, 48000.0);

    // Returns the first channel's response to one impulse with the chosen cabs switched on.
    const auto render = [&] (bool cab1, bool cab2)
    {
        f.set ("cab1On", cab1 ? 1.0f : 0.0f);
        f.set ("cab2On", cab2 ? 1.0f : 0.0f);
        for (int i = 0; i < 8; ++i)   // let the engines and switches settle
        {
            std::vector<std::vector<float>> quiet (2, std::vector<float> (128, 0.0f));
            f.run (quiet);
        }
        // The impulse sits at sample 1000 and the IRs are 3000 samples long, so the response has
        // ample room in 8192 samples.
        std::vector<std::vector<float>> io (2, std::vector<float> (8192, 0.0f));
        io[0][1000] = io[1][1000] = 1.0f;
        f.run (io);
        // Flushes what still rings, so that nothing leaks into the next render.
        for (int i = 0; i < 8; ++i)
        {
            std::vector<std::vector<float>> tail (2, std::vector<float> (8192, 0.0f));
            f.run (tail);
        }
        return io[0];
    };

    // The window spans the whole recording, since the response starts only after the impulse, and
    // lags up to 192 samples either way are searched.
    const auto lagBetween = [] (const std::vector<float>& a, const std::vector<float>& b)
    {
        return align::findStrongestLag (a.data(), (int) a.size(), b.data(), (int) b.size(), (int) a.size(), 192);
    };

    // C++ leaves the order of these two renders open, so each has to settle and flush by itself.
    // The negative sum shows that cab 2 is inverted.
    const auto before = lagBetween (render (true, false), render (false, true));
    EXPECT_EQ (before.lag, 30);
    EXPECT_LT (before.sum, 0.0);

    // The display calls are covered by the tests above; here the parameters and the sound count.
    struct NullDisplay : align::AlignmentDisplay
    {
        void clearPendingResult() override {}
        void setSelectorStatus (int, const juce::String&) override {}
        void showAlignResult (float, float) override {}
        void showDelayReadout (int, const juce::String&) override {}
    } display;
    align::alignCabs (*f.processor, 0, 0, false, display);
    EXPECT_FLOAT_EQ (plain (*f.processor, "cab1Delay"), 0.625f);
    EXPECT_FLOAT_EQ (plain (*f.processor, "cab2PhaseFlip"), 1.0f);

    // Rendering again proves that the new delay and flip reach the audio: the lag is gone and the
    // sum has turned positive.
    const auto after = lagBetween (render (true, false), render (false, true));
    EXPECT_EQ (after.lag, 0);
    EXPECT_GT (after.sum, 0.0);
}
