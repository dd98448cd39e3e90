// B6: one convolver slot alone, for IR lengths of 9600, 24000 and 144000 taps at
// 48 kHz and host blocks of 64, 128 and 512 samples.
#include "AllocationCounter.h"
#include "BenchSignals.h"

#include "engine/cabpath/ConvolverSlot.h"

#include <benchmark/benchmark.h>

namespace
{
// Seeding the generator with the length gives the same noise for the same taps on every run. The
// envelope falls from 1 to about exp(-4), or 0.018, at the last tap whatever the length, so a
// longer IR also decays more slowly.
CabCore::UserIRBank::IR makeDecayingIR (int taps, double sampleRate)
{
    CabCore::UserIRBank::IR ir;
    ir.buffer.setSize (1, taps);
    juce::Random random (taps);
    for (int i = 0; i < taps; ++i)
        ir.buffer.setSample (0, i, (float) ((random.nextDouble() * 2.0 - 1.0) * std::exp (-4.0 * i / (double) taps)));
    ir.sampleRate = sampleRate;
    ir.name = "bench";
    ir.path = "/bench.wav";
    return ir;
}

void B6_ConvolverSlot (benchmark::State& state)
{
    const auto taps = (int) state.range (0);
    const auto blockSize = (int) state.range (1);
    const double sampleRate = 48000.0;

    // Declared before the slot, which is given its address, so the bank is destroyed after it.
    CabCore::UserIRBank bank;
    CabCore::UserIRBank::IRList irs;
    irs.push_back (makeDecayingIR (taps, sampleRate));
    bank.publish (std::move (irs));

    ConvolverSlot slot;
    slot.setBank (&bank);
    slot.prepare ({ sampleRate, (juce::uint32) blockSize, 1 });
    slot.requestUserIR (1);
    slot.loadInitialIRs (1);

    const auto input = tonvik::bench::makeGuitarLikeInput (sampleRate, 2.0);
    juce::AudioBuffer<float> block (1, blockSize);
    tonvik::bench::BlockTimes times;
    double audioSeconds = 0.0;
    // Comes after the setup, so the total read at the end leaves out what building the slot
    // allocated.
    tonvik::bench::resetAllocationCount();

    for (auto _ : state)
    {
        for (int pos = 0; pos + blockSize <= input.getNumSamples(); pos += blockSize)
        {
            // The slot overwrites the block in place, so each pass needs fresh input; the copy
            // stays outside the timed span.
            block.copyFrom (0, 0, input, 0, pos, blockSize);
            juce::dsp::AudioBlock<float> audio (block);
            const auto start = std::chrono::steady_clock::now();
            {
                // The inner braces end this scope before times.add, so the bookkeeping's own
                // allocations fall outside it.
                tonvik::bench::AllocationScope countAllocations;
                slot.process (juce::dsp::ProcessContextReplacing<float> (audio));
            }
            times.add (std::chrono::steady_clock::now() - start);
            benchmark::DoNotOptimize (block.getReadPointer (0)[0]);
        }
        audioSeconds += input.getNumSamples() / sampleRate;
    }

    // The time one block lasts: 128 samples at 48 kHz give about 2667 us, so a worst block of 100
    // us shows as 3.75 percent.
    const double periodMicros = 1.0e6 * blockSize / sampleRate;
    state.counters["cpu_ms_per_s"] = times.total() / 1000.0 / juce::jmax (1.0e-9, audioSeconds);
    state.counters["p50_us"] = times.percentile (0.50);
    state.counters["p99_us"] = times.percentile (0.99);
    state.counters["max_us"] = times.max();
    state.counters["max_pct_of_period"] = 100.0 * times.max() / periodMicros;
    state.counters["audio_allocs"] = (double) tonvik::bench::allocationsCounted();
}
} // namespace

BENCHMARK (B6_ConvolverSlot)
    ->ArgsProduct ({ { 9600, 24000, 144000 }, { 64, 128, 512 } })
    ->ArgNames ({ "taps", "block" })
    ->Unit (benchmark::kMillisecond)
    ->Iterations (2);
