// Drives the whole processor in process on deterministic input, with the
// message-thread service run between blocks, and reports CPU time per second
// of audio, per-block percentiles and audio-thread heap allocations.
#include "AllocationCounter.h"
#include "BenchResults.h"
#include "BenchSignals.h"

#include "engine/FactoryIRs.h"
#include "engine/TonvikAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <functional>

namespace
{
using tonvik::bench::BlockTimes;

struct Scenario
{
    const char* name = "B1";
    double sampleRate = 48000.0;
    int preparedBlock = 128;
    std::vector<int> hostBlocks { 128 };
    double irChangeSeconds = 0.0; // 0: no IR changes
    std::function<void (TonvikAudioProcessor&)> extraSetup;
    std::function<bool (TonvikAudioProcessor&)> isSetUp; // checked once prepared
};

void setPlain (TonvikAudioProcessor& p, const char* id, float value)
{
    if (auto* param = p.apvts.getParameter (id))
        param->setValueNotifyingHost (param->convertTo0to1 (value));
}

int factoryIndexOf (const juce::String& name)
{
    for (const auto& ir : getFactoryIRs())
        if (ir.name == name)
            return ir.index;
    return 1;
}

void applyReferenceSettings (TonvikAudioProcessor& p)
{
    setPlain (p, "monoStereoMode", 0.0f);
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

/** What the message thread does at its ticks. */
void serviceMessageThread (TonvikAudioProcessor& p)
{
    p.rtAsync.timerCallback();
    p.timerCallback();
}

void runScenario (benchmark::State& state, const Scenario& scenario)
{
    TonvikAudioProcessor processor;
    applyReferenceSettings (processor);
    if (scenario.extraSetup)
        scenario.extraSetup (processor);

    processor.setPlayConfigDetails (2, 2, scenario.sampleRate, scenario.preparedBlock);
    processor.prepareToPlay (scenario.sampleRate, scenario.preparedBlock);
    for (int i = 0; i < 20; ++i)
        serviceMessageThread (processor);
    if (scenario.isSetUp && ! scenario.isSetUp (processor))
    {
        state.SkipWithError ("scenario not set up");
        return;
    }

    const double secondsPerRun = 4.0;
    const auto input = tonvik::bench::makeGuitarLikeInput (scenario.sampleRate, secondsPerRun);
    juce::AudioBuffer<float> block (2, juce::jmax (scenario.preparedBlock, 4096));
    juce::MidiBuffer midi;

    BlockTimes times;
    double audioSeconds = 0.0;
    tonvik::bench::resetAllocationCount();
    const int cab1A = factoryIndexOf ("CORAL I"), cab1B = factoryIndexOf ("GARNET II");
    int irToggle = 0;

    for (auto _ : state)
    {
        int pos = 0, blockIndex = 0, samplesSinceService = 0, samplesSinceIrChange = 0;
        const int serviceEvery = (int) (scenario.sampleRate * 0.016);
        const int irChangeEvery = (int) (scenario.sampleRate * scenario.irChangeSeconds);

        while (pos < input.getNumSamples())
        {
            const auto n = juce::jmin (scenario.hostBlocks[(size_t) blockIndex++ % scenario.hostBlocks.size()],
                                       input.getNumSamples() - pos);
            for (int ch = 0; ch < 2; ++ch)
                block.copyFrom (ch, 0, input, ch, pos, n);
            juce::AudioBuffer<float> view (block.getArrayOfWritePointers(), 2, n);

            const auto start = std::chrono::steady_clock::now();
            {
                tonvik::bench::AllocationScope countAllocations;
                processor.processBlock (view, midi);
            }
            times.add (std::chrono::steady_clock::now() - start, 1.0e6 * n / scenario.sampleRate);
            benchmark::DoNotOptimize (view.getReadPointer (0)[0]);

            pos += n;
            samplesSinceService += n;
            samplesSinceIrChange += n;
            if (irChangeEvery > 0 && samplesSinceIrChange >= irChangeEvery)
            {
                samplesSinceIrChange = 0;
                setPlain (processor, "cab1Index", (float) ((++irToggle % 2) ? cab1B : cab1A));
            }
            if (samplesSinceService >= serviceEvery)
            {
                samplesSinceService = 0;
                serviceMessageThread (processor);
            }
        }
        audioSeconds += input.getNumSamples() / scenario.sampleRate;
    }

    // Each block against its own real-time period, so mixed block sizes are judged fairly.
    tonvik::bench::RowResult row;
    row.cpuMsPerSecond = times.total() / 1000.0 / juce::jmax (1.0e-9, audioSeconds);
    row.p99PercentOfPeriod = times.percentileOfPeriod (0.99);
    row.maxPercentOfPeriod = times.maxOfPeriod();
    tonvik::bench::results()[scenario.name] = row;

    state.counters["cpu_ms_per_s"] = row.cpuMsPerSecond;
    state.counters["p50_us"] = times.percentile (0.50);
    state.counters["p99_us"] = times.percentile (0.99);
    state.counters["max_us"] = times.max();
    state.counters["p99_pct_of_period"] = row.p99PercentOfPeriod;
    state.counters["max_pct_of_period"] = row.maxPercentOfPeriod;
    state.counters["audio_allocs"] = (double) tonvik::bench::allocationsCounted();

    processor.releaseResources();
}

void B1_Reference128 (benchmark::State& state) { runScenario (state, {}); }

void B2_Reference512 (benchmark::State& state)
{
    Scenario s;
    s.name = "B2";
    s.preparedBlock = 512;
    s.hostBlocks = { 512 };
    runScenario (state, s);
}

void B3_Prepared4096HostVaries (benchmark::State& state)
{
    Scenario s;
    s.name = "B3";
    s.preparedBlock = 4096;
    s.hostBlocks = { 64, 128, 256, 480 };
    runScenario (state, s);
}

/** Both cabs on one 3 s user IR at 48 kHz, published through the libraries' own result path. */
void publishLongUserIRs (TonvikAudioProcessor& p)
{
    for (int c = 0; c < 2; ++c)
    {
        UserCabLibraries::LoadResultPtr result (new UserCabLibraries::LoadResult());
        result->generation = p.userCabs.beginRequest (c);
        result->ok = true;
        result->fromImport = true;
        result->contents.paths.add ("/bench/long-room-" + juce::String (c + 1) + ".wav");
        result->contents.selected = 1;
        result->contents.irs.push_back (tonvik::bench::makeLongUserIR (3.0, 48000.0, (uint32_t) c + 1));
        p.userCabs.storeResult (c, std::move (result));
    }
}

void B4_TwoLongUserIRs (benchmark::State& state)
{
    Scenario s;
    s.name = "B4";
    s.extraSetup = publishLongUserIRs;
    s.isSetUp = [] (TonvikAudioProcessor& p)
    {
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
    Scenario s;
    s.name = "B5";
    s.irChangeSeconds = 0.1;
    runScenario (state, s);
}

void B7_Reference96k (benchmark::State& state)
{
    Scenario s;
    s.name = "B7";
    s.sampleRate = 96000.0;
    runScenario (state, s);
}
} // namespace

BENCHMARK (B1_Reference128)->Unit (benchmark::kMillisecond)->Iterations (2);
BENCHMARK (B2_Reference512)->Unit (benchmark::kMillisecond)->Iterations (2);
BENCHMARK (B3_Prepared4096HostVaries)->Unit (benchmark::kMillisecond)->Iterations (2);
BENCHMARK (B4_TwoLongUserIRs)->Unit (benchmark::kMillisecond)->Iterations (2);
BENCHMARK (B5_IrChangeEvery100ms)->Unit (benchmark::kMillisecond)->Iterations (2);
BENCHMARK (B7_Reference96k)->Unit (benchmark::kMillisecond)->Iterations (2);
