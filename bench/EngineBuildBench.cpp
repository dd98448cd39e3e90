// What a cab change costs the message thread: the engine build of one slot (decode, prepare,
// resample, the IR's transforms, the priming), CPU time of the building thread, for factory IRs
// changed in turn at 44.1, 48, 96 and 192 kHz and blocks of 64. Median, p99 and worst in ms.
#include "ThreadClocks.h"

#include "engine/cabpath/ConvolverSlot.h"
#include "resources/FactoryIRs.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace
{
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
    std::vector<double> buildMs;
    int next = 1;

    for (auto _ : state)
    {
        for (int change = 0; change < numIRs; ++change)
        {
            next = next % numIRs + 1;
            slot.requestFactoryIR (next);
            const auto before = tonvik::bench::threadCpuSeconds (self);
            slot.serviceRequests();
            buildMs.push_back (1000.0 * (tonvik::bench::threadCpuSeconds (self) - before));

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

    std::sort (buildMs.begin(), buildMs.end());
    const auto at = [&] (double q) { return buildMs[(size_t) std::min ((double) buildMs.size() - 1, q * (double) buildMs.size())]; };
    state.counters["build_p50_ms"] = at (0.5);
    state.counters["build_p99_ms"] = at (0.99);
    state.counters["build_max_ms"] = buildMs.back();
}
} // namespace

BENCHMARK (EngineBuild)->Name ("engine_build")->ArgName ("rate")->Arg (44100)->Arg (48000)->Arg (96000)->Arg (192000)
    ->Iterations (8)->Unit (benchmark::kMillisecond);
