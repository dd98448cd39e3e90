// What a user pays for by default, at 48 kHz with blocks of 64 and 128 samples:
// "defaults" (the Default preset), "one cab" (its cab 1 alone, every other stage off or
// neutral), "no cabs" (both cabs off) and "one cab convolvers" (that cab's two convolvers
// alone, on the same IR). The four run pass by pass in turn, so that other load on the
// machine weighs on each of them alike and their ratios stay fair.
#include "BenchSettings.h"
#include "ProcessorRunner.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace
{
using namespace tonvik::bench;

void DefaultSettings (benchmark::State& state)
{
    const auto block = (int) state.range (0);
    const auto suffix = " " + std::to_string (block);

    const auto scenario = [&] (const char* name, std::function<void (TonvikAudioProcessor&)> settings)
    {
        Scenario s;
        s.name = name + suffix;
        s.settings = std::move (settings);
        s.preparedBlock = block;
        s.hostBlocks = { block };
        return s;
    };

    ProcessorRunner defaults (scenario ("defaults", [] (TonvikAudioProcessor& p) { applyDefaultPreset (p); }));
    ProcessorRunner oneCab (scenario ("one cab", applyOneCab));
    ProcessorRunner noCabs (scenario ("no cabs", applyNoCabs));
    const auto cab1 = defaultCab1Index();
    ConvolverRunner convolvers ({ cab1, cab1 }, block);

    for (auto _ : state)
    {
        defaults.runPass();
        oneCab.runPass();
        noCabs.runPass();
        convolvers.runPass();
    }

    // The counters shown are those of the "defaults" row; every row goes into the targets.
    oneCab.finish (state);
    noCabs.finish (state);
    convolvers.finish (state, "one cab convolvers" + suffix);
    defaults.finish (state);
}
} // namespace

BENCHMARK (DefaultSettings)->Name ("defaults_one_cab_no_cabs")->ArgName ("block")->Arg (64)->Arg (128)
    ->Unit (benchmark::kMillisecond)->Iterations (25);
