// B8: one engine alone at 48 kHz for IR lengths, partition sizes and host blocks: the
// measurements behind PartitionedConvolution's choice of partition. The worst block
// shows what the calls that finish the later parts' transforms cost. Paced rows evict the
// caches before every block.
#include "BenchSignals.h"
#include "ProcessorRunner.h"

#include "engine/cabpath/PartitionedConvolution.h"

#include <benchmark/benchmark.h>

namespace
{
juce::AudioBuffer<float> makeDecayingIR (int taps)
{
    juce::AudioBuffer<float> ir (1, taps);
    juce::Random random (taps);
    for (int i = 0; i < taps; ++i)
        ir.setSample (0, i, (float) ((random.nextDouble() * 2.0 - 1.0) * std::exp (-4.0 * i / (double) taps)));
    return ir;
}

void B8_Partition (benchmark::State& state)
{
    const auto taps = (int) state.range (0);
    const auto partition = (int) state.range (1);
    const auto blockSize = (int) state.range (2);
    const auto paced = state.range (3) != 0;
    const double sampleRate = 48000.0;

    PartitionedConvolution engine (partition);
    engine.loadImpulseResponse (makeDecayingIR (taps), sampleRate);
    engine.prepare (sampleRate);
    engine.reset();

    const auto input = tonvik::bench::makeGuitarLikeInput (sampleRate, paced ? 0.5 : 3.0);
    juce::AudioBuffer<float> block (1, blockSize);
    tonvik::bench::BlockTimes times;
    double audioSeconds = 0.0;

    for (auto _ : state)
    {
        for (int pos = 0; pos + blockSize <= input.getNumSamples(); pos += blockSize)
        {
            block.copyFrom (0, 0, input, 0, pos, blockSize);
            if (paced)
                tonvik::bench::evictCaches();
            const auto start = std::chrono::steady_clock::now();
            engine.process (juce::dsp::AudioBlock<float> (block));
            times.add (std::chrono::steady_clock::now() - start, 1.0e6 * blockSize / sampleRate);
            benchmark::DoNotOptimize (block.getReadPointer (0)[0]);
        }
        audioSeconds += input.getNumSamples() / sampleRate;
    }

    state.counters["cpu_ms_per_s"] = times.total() / 1000.0 / juce::jmax (1.0e-9, audioSeconds);
    state.counters["p99_us"] = times.percentile (0.99);
    state.counters["max_us"] = times.max();
}

void partitionCases (benchmark::internal::Benchmark* b)
{
    const int tapCounts[] = { 4800, 9600, 24000, 48000, 96000, 144000 };
    struct Run { int partition, block; };
    const Run runs[] = { { 64, 64 }, { 128, 128 }, { 256, 64 }, { 256, 128 }, { 256, 256 } };

    for (auto taps : tapCounts)
        for (const auto& run : runs)
            b->Args ({ taps, run.partition, run.block, 0 });

    // Cold caches before every block, at the partitions the default block sizes get.
    for (auto taps : { 64, 1024, 4800, 9600 })
        for (const auto& run : { Run { 64, 64 }, Run { 128, 128 } })
            b->Args ({ taps, run.partition, run.block, 1 });
}
} // namespace

BENCHMARK (B8_Partition)
    ->Apply (partitionCases)
    ->ArgNames ({ "taps", "partition", "block", "paced" })
    ->Unit (benchmark::kMillisecond)
    ->Iterations (2);
