// What a cab change costs the message thread: the engine build of one slot (decode, prepare,
// resample, the IR's transforms, the priming), CPU time of the building thread, for factory IRs
// changed in turn at 44.1, 48, 96 and 192 kHz and blocks of 64, in ms: the first build of each
// IR at the rate in the process ("first") and every later one (median, p99 and worst).
// "blend_leaves_end": the Default preset (cab 2 silenced by the blend, keeping its history),
// the block in which the blend leaves its end and cab 2 catches up, against the blocks before.
#include "BenchSettings.h"
#include "BenchSignals.h"
#include "ThreadClocks.h"

#include "engine/cabpath/ConvolverSlot.h"
#include "resources/FactoryIRs.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace
{
using tonvik::bench::applyDefaultPreset;
using tonvik::bench::setPlain;

void EngineBuild (benchmark::State& state)
{
    const auto sampleRate = (double) state.range (0);
    constexpr int block = 64;
    const auto numIRs = (int) getFactoryIRs().size();
    if (numIRs < 2)
    {
        state.SkipWithError ("no factory IRs");
        return;
    }

    ConvolverSlot slot;
    slot.prepare ({ sampleRate, (juce::uint32) block, 1 });
    slot.loadInitialIRs (1);

    juce::AudioBuffer<float> audio (1, block);
    const auto self = tonvik::bench::currentThreadId();
    std::vector<double> firstMs, buildMs;
    int next = 1;

    for (auto _ : state)
    {
        for (int change = 0; change < numIRs; ++change)
        {
            next = next % numIRs + 1;
            slot.requestFactoryIR (next);
            const auto before = tonvik::bench::threadCpuSeconds (self);
            slot.serviceRequests();
            const auto ms = 1000.0 * (tonvik::bench::threadCpuSeconds (self) - before);
            (firstMs.size() < (size_t) numIRs ? firstMs : buildMs).push_back (ms);

            // The audio thread takes the engine and ends the crossfade; the old one is freed.
            for (int i = 0; i < 8; ++i)
            {
                audio.clear();
                juce::dsp::AudioBlock<float> blockView (audio);
                slot.process (juce::dsp::ProcessContextReplacing<float> (blockView));
            }
            slot.freeRetiredEngines();
        }
    }

    const auto at = [] (std::vector<double> ms, double q)
    {
        std::sort (ms.begin(), ms.end());
        return ms.empty() ? 0.0 : ms[(size_t) std::min ((double) ms.size() - 1, q * (double) ms.size())];
    };
    state.counters["first_p50_ms"] = at (firstMs, 0.5);
    state.counters["first_max_ms"] = at (firstMs, 1.0);
    state.counters["build_p50_ms"] = at (buildMs, 0.5);
    state.counters["build_p99_ms"] = at (buildMs, 0.99);
    state.counters["build_max_ms"] = at (buildMs, 1.0);
}
void BlendLeavesEnd (benchmark::State& state)
{
    const auto sampleRate = (double) state.range (0);
    constexpr int block = 64;
    TonvikAudioProcessor processor;
    applyDefaultPreset (processor);
    processor.setPlayConfigDetails (2, 2, sampleRate, block);
    processor.prepareToPlay (sampleRate, block);

    const auto input = tonvik::bench::makeGuitarLikeInput (sampleRate, 2.0);
    juce::AudioBuffer<float> audio (2, block);
    juce::MidiBuffer midi;
    int position = 0;
    const auto runBlock = [&]
    {
        for (int ch = 0; ch < 2; ++ch)
            audio.copyFrom (ch, 0, input, ch, position, block);
        position = (position + block) % (input.getNumSamples() - block);
        const auto start = std::chrono::steady_clock::now();
        processor.processBlock (audio, midi);
        return std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - start).count();
    };

    std::vector<double> leaving, before;
    for (auto _ : state)
    {
        setPlain (processor, "cabBlend", 0.0f);
        for (int b = 0; b < (int) (0.5 * sampleRate / block); ++b)
            before.push_back (runBlock());
        setPlain (processor, "cabBlend", 0.5f);
        leaving.push_back (runBlock());
        for (int b = 0; b < (int) (0.1 * sampleRate / block); ++b)
            runBlock();
    }

    std::sort (before.begin(), before.end());
    std::sort (leaving.begin(), leaving.end());
    state.counters["before_p50_us"] = before[before.size() / 2];
    state.counters["before_p99_us"] = before[(size_t) (0.99 * (double) before.size())];
    state.counters["leaving_p50_us"] = leaving[leaving.size() / 2];
    state.counters["leaving_max_us"] = leaving.back();
    processor.releaseResources();
}
} // namespace

BENCHMARK (BlendLeavesEnd)->Name ("blend_leaves_end")->ArgName ("rate")->Arg (48000)->Arg (96000)
    ->Iterations (20)->Unit (benchmark::kMillisecond);
BENCHMARK (EngineBuild)->Name ("engine_build")->ArgName ("rate")->Arg (44100)->Arg (48000)->Arg (96000)->Arg (192000)
    ->Iterations (8)->Unit (benchmark::kMillisecond);
