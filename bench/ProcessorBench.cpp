// The whole processor on the reference settings (B1 to B7): CPU time per second of audio,
// per-block percentiles and audio-thread heap allocations.
#include "BenchSettings.h"
#include "BenchSignals.h"
#include "ProcessorRunner.h"

#include "resources/FactoryIRs.h"
#include "plugin/TonvikAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <string>

namespace
{
using tonvik::bench::factoryIndexOf;
using tonvik::bench::ProcessorRunner;
using tonvik::bench::Scenario;
using tonvik::bench::setPlain;

// Passed as Scenario::settings, so it runs in the ProcessorRunner constructor before
// prepareToPlay, and the processor is prepared with these values already set.
void applyReferenceSettings (TonvikAudioProcessor& p)
{
    setPlain (p, "monoStereoMode", 0.0f);
    // Keep this the same IR as cab1A in ProcessorRunner::runPass. The first change there goes to
    // cab1B, so starting on that one would make the first change do nothing.
    setPlain (p, "cab1Index", (float) factoryIndexOf ("CORAL I"));
    setPlain (p, "cab2Index", (float) factoryIndexOf ("DIAMOND I"));
    setPlain (p, "cab1On", 1.0f);
    setPlain (p, "cab2On", 1.0f);
    setPlain (p, "cab1Delay", 0.3f);
    setPlain (p, "cab2Delay", 0.0f);
    setPlain (p, "cab1Vol", 0.0f);
    setPlain (p, "cab2Vol", -3.0f);
    setPlain (p, "cabBlend", 0.5f);
    setPlain (p, "shortRoomMix", 0.3f);
    const char* bands[] = { "eq60", "eq125", "eq250", "eq500", "eq1k", "eq2k", "eq4k", "eq8k" };
    // Even positions get 3 and odd ones -3: eq60 is raised, eq125 lowered, and so on to eq8k at
    // -3.
    for (int i = 0; i < 8; ++i)
        setPlain (p, bands[i], (i % 2 == 0) ? 3.0f : -3.0f);
    setPlain (p, "cabEqHPF", 80.0f);
    setPlain (p, "cabEqLPF", 9000.0f);
    setPlain (p, "cabEqBypass", 0.0f);
    setPlain (p, "unmudOn", 1.0f);
    setPlain (p, "unmudThresh", -24.0f);
    setPlain (p, "push", 40.0f);
    setPlain (p, "size", 40.0f);
    setPlain (p, "clipMode", 1.0f);
}

Scenario referenceScenario (const char* name)
{
    // Fields not set here keep the Scenario defaults, 48 kHz with 128 samples for both prepared
    // and host blocks. A benchmark overrides what it varies before calling runScenario.
    Scenario s;
    s.name = name;
    s.settings = applyReferenceSettings;
    return s;
}

void runScenario (benchmark::State& state, const Scenario& scenario)
{
    // Built ahead of the state loop, so construction, preparation and setup do not count as
    // iteration time.
    ProcessorRunner runner (scenario);
    if (! runner.isReady())
    {
        // Returning before finish means that a run whose setup failed stores no row.
        state.SkipWithError ("scenario not set up");
        return;
    }

    for (auto _ : state)
        runner.runPass();
    runner.finish (state);
}

void B1_Reference128 (benchmark::State& state) { runScenario (state, referenceScenario ("B1")); }

void B2_Reference512 (benchmark::State& state)
{
    auto s = referenceScenario ("B2");
    s.preparedBlock = 512;
    s.hostBlocks = { 512 };
    runScenario (state, s);
}

void B3_Prepared4096HostVaries (benchmark::State& state)
{
    auto s = referenceScenario ("B3");
    s.preparedBlock = 4096;
    // runPass cycles through these sizes, 928 samples a round, so the processor gets blocks of
    // changing length, well below the prepared 4096.
    s.hostBlocks = { 64, 128, 256, 480 };
    runScenario (state, s);
}

/** Both cabs on one 3 s user IR at 48 kHz, published through the libraries' own result path. */
void publishLongUserIRs (TonvikAudioProcessor& p)
{
    for (int c = 0; c < 2; ++c)
    {
        UserCabLibraries::LoadResultPtr result (new UserCabLibraries::LoadResult());
        // The result carries the number of the request it answers, so beginRequest has to come
        // before storeResult for the same cab.
        result->generation = p.userCabs.beginRequest (c);
        result->ok = true;
        result->fromImport = true;
        result->contents.paths.add ("/bench/long-room-" + juce::String (c + 1) + ".wav");
        // Counts from 1: it selects the single path and IR added here, and isSetUp in B4 expects
        // the same index 1.
        result->contents.selected = 1;
        result->contents.irs.push_back (tonvik::bench::makeLongUserIR (3.0, 48000.0, (uint32_t) c + 1));
        p.userCabs.storeResult (c, std::move (result));
    }
}

void B4_TwoLongUserIRs (benchmark::State& state)
{
    auto s = referenceScenario ("B4");
    s.extraSetup = publishLongUserIRs;
    s.isSetUp = [] (TonvikAudioProcessor& p)
    {
        // Each engine must have user IR 1 installed in both cabs with no work pending; otherwise
        // the passes would time some other state than two long IRs.
        for (auto& engine : p.cabEngines)
            for (int cab = 1; cab <= 2; ++cab)
                if (engine.getSlot (cab).getUserIndex() != 1 || ! engine.getSlot (cab).hasInstalledEngine()
                    || engine.getSlot (cab).hasPendingWork())
                    return false;
        return true;
    };
    runScenario (state, s);
}

void B5_IrChangeEvery100ms (benchmark::State& state)
{
    auto s = referenceScenario ("B5");
    // 4800 samples at 48 kHz. Changes fall on block ends, so with 128-sample blocks one comes
    // after 38 blocks, or 4864 samples.
    s.irChangeSeconds = 0.1;
    runScenario (state, s);
}

void B7_Reference96k (benchmark::State& state)
{
    auto s = referenceScenario ("B7");
    // The blocks stay at 128 samples, so each block's real-time period halves from about 2.67 ms
    // to 1.33 ms.
    s.sampleRate = 96000.0;
    runScenario (state, s);
}
} // namespace

// The fixed count gives two passes of 4 s each, and the percentiles cover the blocks of both.
BENCHMARK (B1_Reference128)->Unit (benchmark::kMillisecond)->Iterations (2);
BENCHMARK (B2_Reference512)->Unit (benchmark::kMillisecond)->Iterations (2);
BENCHMARK (B3_Prepared4096HostVaries)->Unit (benchmark::kMillisecond)->Iterations (2);
BENCHMARK (B4_TwoLongUserIRs)->Unit (benchmark::kMillisecond)->Iterations (2);
BENCHMARK (B5_IrChangeEvery100ms)->Unit (benchmark::kMillisecond)->Iterations (2);
BENCHMARK (B7_Reference96k)->Unit (benchmark::kMillisecond)->Iterations (2);
