// What a user pays for by default, at 48 kHz with blocks of 64 and 128 samples:
// "defaults" (the Default preset), "one cab" (its cab 1 alone, every other stage off or
// neutral), "no cabs" (both cabs off), "one cab convolvers" (that cab's two convolvers
// alone, on the same IR) and "framework convolvers" (the framework's convolution on the same
// IR, as the reference). They run pass by pass in turn, so that other load on the machine
// weighs on each of them alike and their ratios stay fair.
// "paced": "one cab" and "defaults" with the caches evicted before every block, as a host's
// other work between two blocks does; shorter passes, as each block streams over 64 MB.
// "core-cold": "one cab" and "no cabs" with only this core's caches evicted.
// "two cabs blend 0" and "two cabs blend 0.5": "one cab" with cab 2 on too; at blend 0 cab 2
// is silent and only keeps its convolution history, so the pair shows what that still saves.
// Both against "one cab beside two cabs", the "one cab" row run in turn with them: at 0.5 the
// second cab takes the first's input spectra and pays for its own products and inverses.
// ColdMemoryBench shows the least a cold block pays: per cache line and page, and for one
// pair of transforms.
#include "BenchSettings.h"
#include "ProcessorRunner.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace
{
using namespace tonvik::bench;

/** A row at one block size; a paced row evicts the caches before each block. */
Scenario scenarioAtBlock (std::string name, std::function<void (TonvikAudioProcessor&)> settings, int block, bool paced)
{
    Scenario s;
    s.name = std::move (name);
    s.settings = std::move (settings);
    s.preparedBlock = block;
    s.hostBlocks = { block };
    if (paced)
    {
        s.paced = true;
        s.secondsPerPass = 0.5;
    }
    return s;
}

void DefaultSettings (benchmark::State& state)
{
    const auto block = (int) state.range (0);
    const auto suffix = " " + std::to_string (block);

    const auto scenario = [&] (const char* name, std::function<void (TonvikAudioProcessor&)> settings)
    { return scenarioAtBlock (name + suffix, std::move (settings), block, false); };

    ProcessorRunner defaults (scenario ("defaults", [] (TonvikAudioProcessor& p) { applyDefaultPreset (p); }));
    ProcessorRunner oneCab (scenario ("one cab", applyOneCab));
    ProcessorRunner noCabs (scenario ("no cabs", applyNoCabs));
    const auto cab1 = defaultCab1Index();
    ConvolverRunner convolvers ({ cab1, cab1 }, block);
    ConvolverRunner framework ({ cab1, cab1 }, block, true);

    for (auto _ : state)
    {
        defaults.runPass();
        oneCab.runPass();
        noCabs.runPass();
        convolvers.runPass();
        framework.runPass();
    }

    // The counters shown are those of the "defaults" row; every row goes into the targets.
    oneCab.finish (state);
    noCabs.finish (state);
    convolvers.finish (state, "one cab convolvers" + suffix);
    framework.finish (state, "framework convolvers" + suffix);
    defaults.finish (state);
}

void PacedSettings (benchmark::State& state)
{
    const auto block = (int) state.range (0);
    const auto suffix = " " + std::to_string (block);

    const auto scenario = [&] (const char* name, std::function<void (TonvikAudioProcessor&)> settings)
    { return scenarioAtBlock (name + suffix, std::move (settings), block, true); };

    ProcessorRunner oneCab (scenario ("one cab paced", applyOneCab));
    ProcessorRunner defaults (scenario ("defaults paced", [] (TonvikAudioProcessor& p) { applyDefaultPreset (p); }));
    ProcessorRunner noCabs (scenario ("no cabs paced", applyNoCabs));
    const auto cab1 = defaultCab1Index();
    ConvolverRunner convolvers ({ cab1, cab1 }, block, false, true);
    ConvolverRunner framework ({ cab1, cab1 }, block, true, true);
    for (auto _ : state)
    {
        oneCab.runPass();
        defaults.runPass();
        noCabs.runPass();
        convolvers.runPass();
        framework.runPass();
    }

    noCabs.finish (state);
    convolvers.finish (state, "one cab convolvers paced" + suffix);
    framework.finish (state, "framework convolvers paced" + suffix);
    defaults.finish (state);
    oneCab.finish (state);
}
/** "one cab" and "no cabs" with only this core's caches evicted before each block: for
    comparison with the paced rows, whose eviction also empties the shared last level. */
void CoreColdSettings (benchmark::State& state)
{
    const auto block = (int) state.range (0);
    const auto suffix = " " + std::to_string (block);

    const auto scenario = [&] (const char* name, std::function<void (TonvikAudioProcessor&)> settings)
    {
        auto s = scenarioAtBlock (name + suffix, std::move (settings), block, true);
        s.coreCachesOnly = true;
        s.secondsPerPass = 2.0;
        return s;
    };

    ProcessorRunner oneCab (scenario ("one cab core-cold", applyOneCab));
    ProcessorRunner noCabs (scenario ("no cabs core-cold", applyNoCabs));
    for (auto _ : state)
    {
        oneCab.runPass();
        noCabs.runPass();
    }

    noCabs.finish (state);
    oneCab.finish (state);
}
/** Both cabs on, the blend at an end against the blend in the middle. */
void BlendAtAnEnd (benchmark::State& state)
{
    const auto block = (int) state.range (0);
    const auto suffix = " " + std::to_string (block);

    const auto scenario = [&] (const char* name, std::function<void (TonvikAudioProcessor&)> settings)
    { return scenarioAtBlock (name + suffix, std::move (settings), block, false); };

    ProcessorRunner atEnd (scenario ("two cabs blend 0", [] (TonvikAudioProcessor& p) { applyTwoCabs (p, 0.0f); }));
    ProcessorRunner middle (scenario ("two cabs blend 0.5", [] (TonvikAudioProcessor& p) { applyTwoCabs (p, 0.5f); }));
    ProcessorRunner oneCab (scenario ("one cab beside two cabs", applyOneCab));
    for (auto _ : state)
    {
        atEnd.runPass();
        middle.runPass();
        oneCab.runPass();
    }

    oneCab.finish (state);
    middle.finish (state);
    atEnd.finish (state);
}
} // namespace

BENCHMARK (BlendAtAnEnd)->Name ("two_cabs_blend_at_an_end")->ArgName ("block")->Arg (64)->Arg (128)
    ->Unit (benchmark::kMillisecond)->Iterations (10);
BENCHMARK (CoreColdSettings)->Name ("core_cold_one_cab")->ArgName ("block")->Arg (64)->Arg (128)
    ->Unit (benchmark::kMillisecond)->Iterations (4);
BENCHMARK (DefaultSettings)->Name ("defaults_one_cab_no_cabs")->ArgName ("block")->Arg (64)->Arg (128)
    ->Unit (benchmark::kMillisecond)->Iterations (25);
BENCHMARK (PacedSettings)->Name ("paced_one_cab_defaults")->ArgName ("block")->Arg (64)->Arg (128)
    ->Unit (benchmark::kMillisecond)->Iterations (4);
